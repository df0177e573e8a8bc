// "Surface Parameters", the first page of the surface property sheet: the
// current surface, its triangulation and contour settings, the contour
// colours, and adding, resetting and deleting surfaces.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>

class CBrantlowDoc;
class CPointDatabase;
class CSurfaceParams;
class CSurfaceParamsList;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
namespace surfaceui {
class CColourSwatch;
class SheetView;
}  // namespace surfaceui

// Page values live in the public dialog-data fields and move to and from the controls through the
// two TransferData overrides. The surface list, the current surface and the point database are raw
// pointers that start null, so code using them has to allow for a page that has not been given
// them yet.
class CSurfPge : public wxPanel {
public:
    CSurfPge(wxWindow* parent, CBrantlowDoc& doc, surfaceui::SheetView& view,
             std::int16_t* sheetNumber);

    // Only stores the pointer; nothing on the page is reloaded by this call.
    void SetPointDatabase(CPointDatabase* points) { m_pPoints = points; }
    void SetSurfaceList(CSurfaceParamsList* list);

    // Handlers.
    void OnInitDialog();
    void OnSelChangeSurface();
    void OnAddSurface();
    void OnResetSurface();
    void OnDeleteSurface();
    void OnSaveDefaults();
    void OnNoCheck();
    void OnKillFocusMaxSide();
    // 0 positive major, 1 positive minor, 2 negative major, 3 negative minor.
    void OnColorButton(int which);

    void LoadSurface();
    void ApplyToSurface();
    void ShowColourControls();

    // Members <-> controls.
    bool TransferDataToWindow() override;
    // By wxWidgets convention a false return means the control contents could not be taken over,
    // so a caller must not go on to use the fields as if they were current.
    bool TransferDataFromWindow() override;

    bool IsInitialised() const { return m_initialised; }
    // Null until a surface has become current, so callers have to check it.
    CSurfaceParams* GetCurrent() const { return m_pCurrent; }

    // The page's values (dialog data).
    int m_sideCheck = -1;
    int m_interpolation = -1;
    int m_kind = -1;
    double m_minDistance = 0.001;
    double m_minRL = 0;
    double m_maxRL = 0;
    double m_maxSide = 100;
    double m_minContour = 0;
    double m_maxContour = 0;
    // The starting values give ten minor intervals to each major one: 1.0 / 0.1 = 10.
    double m_majorInterval = 1.0;
    double m_minorInterval = 0.1;
    int m_number = 0;
    std::string m_currentName;
    int m_locked = 0;
    int m_removeSkinny = 1;
    double m_skinnyFactor = 0.05;
    double m_majorWidth = 2;
    double m_minorWidth = 1;
    std::uint32_t m_posMinor = 0;
    std::uint32_t m_posMajor = 0;
    std::uint32_t m_negMinor = 0;
    std::uint32_t m_negMajor = 0;

    // Controls, for the sheet and tests.
    wxComboBox* SurfaceBox() const { return m_pSurface; }
    // Takes a control id, unlike the accessors below that take an array index.
    wxTextCtrl* Edit(int id) const;
    wxCheckBox* LockedCtrl() const { return m_pLocked; }
    wxCheckBox* SkinnyCtrl() const { return m_pSkinny; }
    wxRadioButton* NoCheckCtrl() const { return m_pNoCheck; }
    wxRadioButton* CheckCtrl() const { return m_pCheck; }
    wxRadioButton* TrianglesCtrl() const { return m_pTriangles; }
    wxRadioButton* ContoursCtrl() const { return m_pContours; }
    // There is no range check, so kind must be 0 to 5. m_kind starts at -1 and cannot be passed
    // here until a kind is set.
    wxRadioButton* KindCtrl(int kind) const { return m_pKinds[kind]; }
    // which has to be 0 to 3, numbered as for OnColorButton.
    wxButton* ColourButton(int which) const { return m_pColourButtons[which]; }
    surfaceui::CColourSwatch* ColourSwatch(int which) const { return m_pSwatches[which]; }

private:
    int Unit() const;
    void RefillSurfaceBox();

    // Reference members cannot be rebound, so a page belongs to one job and one sheet view for its
    // whole life, and both must outlive it.
    CBrantlowDoc& m_doc;
    surfaceui::SheetView& m_view;
    // Points at a number stored outside the page, which must stay alive as long as the page may
    // read it.
    std::int16_t* m_pSheetNumber;
    bool m_initialised = false;
    CSurfaceParamsList* m_pList = nullptr;
    CSurfaceParams* m_pCurrent = nullptr;
    CPointDatabase* m_pPoints = nullptr;

    // Null until the controls are created. wxWidgets destroys child windows together with their
    // parent, so these pointers are for access only and must not be deleted here.
    wxComboBox* m_pSurface = nullptr;
    wxRadioButton* m_pNoCheck = nullptr;
    wxRadioButton* m_pCheck = nullptr;
    wxRadioButton* m_pTriangles = nullptr;
    wxRadioButton* m_pContours = nullptr;
    wxRadioButton* m_pKinds[6] = {};
    wxTextCtrl* m_pMinDistance = nullptr;
    wxTextCtrl* m_pMinRL = nullptr;
    wxTextCtrl* m_pMaxRL = nullptr;
    wxTextCtrl* m_pMaxSide = nullptr;
    wxTextCtrl* m_pMinContour = nullptr;
    wxTextCtrl* m_pMaxContour = nullptr;
    wxTextCtrl* m_pMajorInterval = nullptr;
    wxTextCtrl* m_pMinorInterval = nullptr;
    wxTextCtrl* m_pSkinnyFactor = nullptr;
    wxTextCtrl* m_pMajorWidth = nullptr;
    wxTextCtrl* m_pMinorWidth = nullptr;
    wxCheckBox* m_pLocked = nullptr;
    wxCheckBox* m_pSkinny = nullptr;
    // 1056 "Color +" major, 1057 "Color +" minor, 1062 "Color -" major, 1063 "Color -" minor.
    wxButton* m_pColourButtons[4] = {};
    surfaceui::CColourSwatch* m_pSwatches[4] = {};
};
