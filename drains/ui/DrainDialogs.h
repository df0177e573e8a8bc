// The drains' dialogs: "Drainage Properties" (the current drain chosen by
// name, its display and general settings, Delete and Rename) and "Drainage
// Volume" (which volume outputs the Volumes command makes).
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CBrantlowDoc;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace drainsui {

class CDrainageProperties : public wxDialog {
public:
    enum {
        IDC_DRAIN_NAME = 1217,
        IDC_DISPLAY = 1223,
        IDC_CLEAR_BACKGROUND = 1218,
        IDC_SHOW_TRIANGLES = 1219,
        IDC_SHOW_CONTOURS = 1220,
        IDC_START_STATION = 1022,
        IDC_MAX_CONTOUR = 1221,
        IDC_MIN_CONTOUR = 1222,
        IDC_CORRIDOR = 1228,
        IDC_CUT_FILL = 1112,
        IDC_ALL_WAY = 1040,
        IDC_DELETE = 1232,
        IDC_RENAME = 1244,
    };
    CDrainageProperties(CBrantlowDoc& doc, wxWindow* parent);
    ~CDrainageProperties() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int m_selected = 0;
    int m_display = 0;
    int m_clearBackground = 0;
    int m_showTriangles = 0;
    int m_showContours = 0;
    double m_startStation = 0;
    double m_maxContour = 0;
    double m_minContour = 0;
    double m_corridor = 40.0;
    double m_cutFillRatio = 120.0;
    int m_allWay = 1;
    std::vector<std::string> m_names;

    wxChoice* NameCtrl() const { return m_pName; }

    // The buttons' work (the handlers call them).
    void DeleteSelected();
    void RenameSelected();

private:
    void FillNames(int select);

    CBrantlowDoc& m_doc;
    wxChoice* m_pName = nullptr;
    wxCheckBox *m_pDisplay = nullptr, *m_pClear = nullptr, *m_pTriangles = nullptr,
               *m_pContours = nullptr, *m_pAllWay = nullptr;
    wxTextCtrl *m_pStart = nullptr, *m_pMax = nullptr, *m_pMin = nullptr, *m_pCorridor = nullptr,
               *m_pRatio = nullptr;
};

class CDrainageVolume : public wxDialog {
public:
    enum { IDC_CSV = 1115, IDC_PDF = 1113, IDC_SUMMARY = 1114 };
    explicit CDrainageVolume(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    int m_csv = 0;
    int m_pdf = 0;
    int m_summary = 0;

private:
    wxCheckBox *m_pCsv = nullptr, *m_pPdf = nullptr, *m_pSummary = nullptr;
};

// "Drain Properties" (32919) on the job's drains: true when the user chose OK.
bool RunDrainProperties(CBrantlowDoc& doc, wxWindow* parent);

}  // namespace drainsui
