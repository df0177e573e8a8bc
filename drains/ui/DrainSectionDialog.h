// "Drainage Section" (181): the cross section of the selected drains - V or
// box drain, and per side its batter, the surface it meets, a bank or a
// table of up to 20 rows, and the variable batter ranges - with a sketch
// that follows every change and the section templates (Local and Archive
// Save and Read). "Variable grade to minimise haul distance" (379) holds
// one side's variable ranges.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <string>

#include "drains/DrainTemplate.h"
#include "drains/SectionDesign.h"
#include "drains/ui/ProfileDialogs.h"

class CBrantlowDoc;
class MyCug;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace drainsui {

class CDrainageCrossSection : public wxDialog {
public:
    enum {
        IDC_WIDTH = 1215,
        IDC_V_DRAIN = 1225,
        IDC_BOX_DRAIN = 1226,
        IDC_LEFT = 1227,
        IDC_RIGHT = 1228,
        IDC_LEFT_VARIABLE = 1118,
        IDC_RIGHT_VARIABLE = 1119,
        IDC_LEFT_RANGES = 1116,
        IDC_RIGHT_RANGES = 1117,
        IDC_LEFT_BANK = 1293,
        IDC_RIGHT_BANK = 1294,
        IDC_LEFT_TABLE = 1009,
        IDC_RIGHT_TABLE = 1010,
        IDC_TYPE_TEXT = 1110,
        IDC_WIDTH_TEXT = 1111,
        IDC_SKETCH = 1240,
        IDC_LEFT_GRID = 1301,
        IDC_RIGHT_GRID = 1302,
        IDC_LOCAL_SAVE = 1321,
        IDC_ARCHIVE_SAVE = 1319,
        IDC_LOCAL_READ = 1001,
        IDC_ARCHIVE_READ = 1002,
    };
    static constexpr const char* kNameQuestion = "Enter template name ?";

    CDrainageCrossSection(CBrantlowDoc& doc, wxWindow* parent);
    ~CDrainageCrossSection() override;

    // The template's values become the dialog's (not yet the controls').
    void SetFromTemplate(const drains::DrainTemplate& t);
    // Shows the values and brings the controls into the state they call for.
    bool TransferDataToWindow() override;
    // Takes the controls' values; false (told) when an edit holds no number
    // or a table row is half filled.
    bool TransferDataFromWindow() override;

    // The dialog's values.
    drains::DrainTemplate m_values;

    // ---- what the buttons and lists do (their handlers call these) --------------
    void OnLocalSave();
    void OnArchiveSave();
    void OnLocalReadSelChange();
    void OnArchiveReadSelChange();
    void OnVariableRanges(bool left);
    // Both lists filled with the saved templates (without a word when there
    // are none), no entry chosen: at the start and after each save.
    void RefreshTemplateLists();

    MyCug* Grid(bool left) const { return left ? m_leftGrid : m_rightGrid; }
    wxPanel* Sketch() const { return m_sketch; }
    wxChoice* LocalList() const { return m_localList; }
    wxChoice* ArchiveList() const { return m_archiveList; }
    // The sketch's lines for the present state of the controls.
    std::vector<drains::SketchLine> SketchLines() const;

private:
    struct Side {
        wxCheckBox* on = nullptr;
        std::array<wxRadioButton*, 4> type{};
        wxTextCtrl *up = nullptr, *down = nullptr, *width = nullptr;
        wxCheckBox* variable = nullptr;
        wxButton* ranges = nullptr;
        wxRadioButton *natural = nullptr, *design = nullptr;
        wxCheckBox* bank = nullptr;
        std::array<wxStaticText*, 3> bankTexts{};
        std::array<wxTextCtrl*, 3> bankEdits{};  // height, grade, top width
        wxCheckBox* table = nullptr;
    };
    wxWindow* BuildSide(bool left);
    MyCug* CreateGrid(wxWindow* parent, int id);
    // Reads the controls into the values; with `strict` a half-filled table
    // row refuses the reading (told).
    bool TakeValues(bool strict);
    void ShowValues();
    void ReadGrid(bool left);
    void FillGrid(bool left);
    drains::SectionCells GridCells(bool left) const;

    // The handlers of the controls.
    void OnDrainType(int type);
    void OnVariable(bool left);
    void OnBank(bool left);
    void OnTable(bool left);
    void OnBatterType(bool left, int type);
    void Repaint();
    void PaintSketch();

    CBrantlowDoc& m_doc;
    Side m_left, m_right;
    wxRadioButton *m_vDrain = nullptr, *m_boxDrain = nullptr;
    wxTextCtrl* m_width = nullptr;
    wxStaticText *m_typeText = nullptr, *m_widthText = nullptr;
    wxPanel* m_sketch = nullptr;
    MyCug* m_leftGrid = nullptr;
    MyCug* m_rightGrid = nullptr;
    wxChoice* m_localList = nullptr;
    wxChoice* m_archiveList = nullptr;
};

}  // namespace drainsui
