// The combined report's dialog ("Combined Report (PDF)", or "Report (CSV)"
// for the CSV form): what the report shows, its file name and its header
// text. OK writes the report and closes the dialog; a report name or topsoil
// depth that cannot be used is told, and the dialog stays open with what was
// typed.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBrantlowDoc;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace kit {
class IPlanView;
}

namespace reportsui {

inline constexpr int kCmdCombinedPdf = 32902;
inline constexpr int kCmdCombinedCsv = 33460;

class CCombinedReport : public wxDialog {
public:
    static constexpr int kPipeReportId = 1151;
    static constexpr int kNaturalId = 1197;
    static constexpr int kDesignId = 1198;
    static constexpr int kCutFillId = 1199;
    static constexpr int kReportNameId = 1200;
    static constexpr int kOneToPageId = 1208;
    static constexpr int kTwoToPageId = 1209;
    static constexpr int kHeaderTextId = 1000;
    static constexpr int kPondingId = 1231;
    static constexpr int kTopsoilId = 1145;
    static constexpr int kTopsoilDepthId = 1146;
    static constexpr int kBrowseId = 287;

    enum Mode { kPdf = 0, kCsv = 1 };

    // The view (may be null) gives the pictures their plan window; it shows
    // the surface it showed before once the report is written.
    CCombinedReport(CBrantlowDoc& doc, kit::IPlanView* view, wxWindow* parent, Mode mode);
    ~CCombinedReport() override;

    Mode GetMode() const { return m_mode; }
    // Writes the report from the controls; false (with the reason told) when
    // the controls hold no usable name or depth, and nothing is written.
    bool WriteReport();

private:
    void OnBrowse();
    void OnOk();

    CBrantlowDoc& m_doc;
    kit::IPlanView* m_view;
    Mode m_mode;
    wxCheckBox* m_pipeReport = nullptr;
    wxCheckBox* m_natural = nullptr;
    wxCheckBox* m_design = nullptr;
    wxCheckBox* m_cutFill = nullptr;
    wxCheckBox* m_ponding = nullptr;
    wxCheckBox* m_topsoil = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxTextCtrl* m_depth = nullptr;
    wxRadioButton* m_one = nullptr;
    wxRadioButton* m_two = nullptr;
};

// The plan view's two commands.
void RegisterCombinedReportCommands();

}  // namespace reportsui
