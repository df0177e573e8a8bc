// Dialog 317 "Grid CurrentField": grid points over the current section of
// the grading field, or over every section. Check counts the points inside
// and the points that would be made and changes nothing; OK lays them
// (gridlp/GridPoints.h) and closes, or stays open when the current section
// is out of range.
#pragma once

#include <wx/dialog.h>

#include "gridlp/GridPoints.h"

class CBrantlowDoc;
class CField;
class wxCheckBox;
class wxTextCtrl;

namespace gridlpui {

class CGridCurrentFieldDlg : public wxDialog {
public:
    enum {
        IDD = 317,
        IDC_DO_ALL_SECTIONS = 1021,
        IDC_CURRENT_FIELD = 1017,
        IDC_EDGE_OFFSET = 1185,
        IDC_GRID_SIZE = 1014,
        IDC_CHECK = 1018,
        IDC_INSIDE_COUNT = 1019,
        IDC_NEW_COUNT = 1020,
    };
    static constexpr const char* kCaption = "Grid CurrentField";

    CGridCurrentFieldDlg(CBrantlowDoc& doc, CField& field, wxWindow* parent);

    bool TransferDataToWindow() override;
    // False (a message shown) when an edit does not hold a usable number.
    bool TransferDataFromWindow() override;

    void OnDoAllSections();
    void OnCheck();
    void OnOK();

    // The dialog's values.
    gridlp::GridPointsOptions m_options;
    int m_insideCount = 0;
    int m_newCount = 0;
    std::string m_sectionText;
    // What the last OK did.
    gridlp::GridPointsReport m_report;

    wxCheckBox* AllSectionsCtrl() const { return m_all; }
    wxTextCtrl* SectionCtrl() const { return m_section; }
    wxTextCtrl* OffsetCtrl() const { return m_offset; }
    wxTextCtrl* GridSizeCtrl() const { return m_size; }
    wxTextCtrl* InsideCountCtrl() const { return m_inside; }
    wxTextCtrl* NewCountCtrl() const { return m_new; }

private:
    std::string SectionText();

    CBrantlowDoc& m_doc;
    CField& m_field;
    wxCheckBox* m_all = nullptr;
    wxTextCtrl* m_section = nullptr;
    wxTextCtrl* m_offset = nullptr;
    wxTextCtrl* m_size = nullptr;
    wxTextCtrl* m_inside = nullptr;
    wxTextCtrl* m_new = nullptr;
};

}  // namespace gridlpui
