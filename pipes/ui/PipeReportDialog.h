// "Pipe Report" (the plan view's PDF Report): the report's file, a logo, a
// header text, whether profiles of the pipes and a quote are added, and the
// plan's orientation. OK checks that the network is ready (pipes joined,
// sizes worked out, asking the user first) and writes the report.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CBrantlowDoc;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace kit {
class IPlanView;
}

namespace pipesui {

class CPipeReport : public wxDialog {
public:
    enum {
        IDD = 437,
        IDC_HEADER = 1000,
        IDC_SECTIONS = 1192,
        IDC_QUOTE = 1193,
        IDC_NAME = 1200,
        IDC_LOGO = 1201,
        IDC_LANDSCAPE = 1202,
        IDC_PORTRAIT = 1203,
        // The supplier's details, one edit each in the order of the quote
        // page's lines.
        IDC_SUPPLIER = 1210,
    };
    static constexpr const char* kNoName = "Enter the name of the PDF file to write.";

    CPipeReport(CBrantlowDoc& doc, kit::IPlanView* view, wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // The OK button's work: the checks, then the report. False when the
    // dialog is to stay open (no report name).
    bool MakeReport();

    bool m_displaySections = false;
    bool m_displayQuote = false;
    std::string m_reportName;
    std::string m_logo;
    std::string m_header;
    int m_orientation = 0;  // 0 landscape, 1 portrait
    // The supplier's details for the quote page, kept in the settings.
    std::vector<std::string> m_supplier;
    // Whether the last OK wrote a report.
    bool m_written = false;

private:
    CBrantlowDoc& m_doc;
    kit::IPlanView* m_view;
    wxCheckBox* m_sections = nullptr;
    wxCheckBox* m_quote = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_logoBox = nullptr;
    wxTextCtrl* m_headerBox = nullptr;
    wxRadioButton* m_landscape = nullptr;
    wxRadioButton* m_portrait = nullptr;
    std::vector<wxTextCtrl*> m_supplierBoxes;

    // The supplier's edits answer only when a quote is added.
    void EnableSupplier();
};

}  // namespace pipesui
