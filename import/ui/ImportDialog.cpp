/*
 * Offers the import formats as buttons or, when a reader flag is set, runs the flagged readers
 * without showing the window. Both ways end in the engine's readers, which get the job, the shared
 * work arrays, a progress object and the dialog itself, through which they ask for a file, wizard
 * settings, a start number or a range. The constructor builds the buttons from the engine's format
 * tables; a click runs one reader and keeps its summary. DoModal looks at the flags once to pick
 * the mode, so they must be set before it is called.
 */
#include "import/ui/ImportDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/BrantlowDoc.h"
#include "import/ImportCommands.h"
#include "import/ui/VariableAsciiDialogs.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/WxText.h"

using kit::IDOK_RESULT;

namespace {

using kit::W;

kit::IFrameServices* MainFrame()
{
    return kit::GetFrameServices();
}

}  // namespace

// Progress of a reader: the dialog's text and bar, and (the dialog being
// hidden in flag mode) the main frame's status bar. Updated at most every
// tenth of a second.
class CImportDialog::DialogProgress : public platform::Progress {
public:
    explicit DialogProgress(CImportDialog& dialog) : m_dialog(dialog) {}
    // The status line shows the reader's steps while it reads, not after.
    ~DialogProgress() override
    {
        // When no text was written, the status bar is left alone, so a message from elsewhere
        // survives a silent reader.
        if (!m_wroteStatus) return;
        if (kit::IFrameServices* frame = MainFrame()) frame->GetStatusBar().SetMessageText("");
    }
    void SetText(const std::string& text) override
    {
        const auto now = std::chrono::steady_clock::now();
        // A text that comes within 100 ms of the last one shown is dropped, not kept for later.
        // The bar is not held back this way.
        if (now - m_last < std::chrono::milliseconds(100)) return;
        m_last = now;
        m_dialog.m_Status->SetLabel(W(text));
        if (kit::IFrameServices* frame = MainFrame()) {
            frame->GetStatusBar().SetMessageText(text);
            m_wroteStatus = true;
        }
    }
    void SetPercent(int percent) override
    {
        m_dialog.m_Progress->SetValue(std::clamp(percent, 0, 100));
    }
    void SetRange(int steps) override
    {
        // At least 1, because Step divides by it.
        m_range = std::max(steps, 1);
        m_steps = 0;
        m_dialog.m_Progress->SetValue(0);
    }
    // With a range of 250 the fifth step gives 5 * 100 / 250 = 2. Steps beyond the range stay at
    // 100 through the clamp in SetPercent.
    void Step() override { SetPercent(static_cast<int>(++m_steps * 100 / m_range)); }

private:
    CImportDialog& m_dialog;
    std::chrono::steady_clock::time_point m_last{};
    long m_range = 100;
    long m_steps = 0;
    bool m_wroteStatus = false;
};

// m_strFileName and m_Codes are references into m_work, so a change made through either name
// reaches the readers. m_work must stay declared before them, since members are initialised in
// declaration order.
CImportDialog::CImportDialog(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import"),
      m_work(doc),
      m_strFileName(m_work.m_strFileName),
      m_Codes(m_work.m_Codes)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The flagged formats' buttons top to bottom in their places.
    std::vector<const import::ImportFormat*> buttons;
    // The pointers collected here are used after the loop, so the table behind ImportFormats() has
    // to outlive it.
    for (const import::ImportFormat& format : import::ImportFormats())
        if (format.flag != import::kNoFlag && format.buttonPlace >= 0) buttons.push_back(&format);
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto* a, const auto* b) { return a->buttonPlace < b->buttonPlace; });
    for (const import::ImportFormat* format : buttons) {
        const auto flag = static_cast<import::ReaderFlag>(format->flag);
        auto* button = new wxButton(this, format->button, format->buttonText);
        button->Bind(wxEVT_BUTTON, [this, flag](wxCommandEvent&) { RunButton(flag); });
        top->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    }
    // The formats whose readers have windows of their own, read here without them.
    for (const import::OwnDialogReader& reader : import::OwnDialogReaders()) {
        auto* button = new wxButton(this, wxID_ANY, W(reader.buttonText));
        // The command is copied into the handler, which runs after the loop variable is gone.
        button->Bind(wxEVT_BUTTON, [this, command = reader.command](wxCommandEvent&) {
            RunOwnDialogReader(command);
        });
        top->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    }
    m_Status = new wxStaticText(this, 1038, "Static");
    top->Add(m_Status, 0, wxEXPAND | wxALL, 6);
    m_Progress = new wxGauge(this, 1039, 100);
    top->Add(m_Progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
}

CImportDialog::~CImportDialog() = default;

// Gives the readers' windows a parent that can be seen: in flag mode this dialog stays hidden, so
// its own parent serves, then the application's top window. Null when there is no application.
wxWindow* CImportDialog::DialogParent()
{
    if (IsShown()) return this;
    if (GetParent()) return GetParent();
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Flag mode returns the readers' success directly. Button mode returns wxID_OK only when a reader
// ran and RunButton or RunOwnDialogReader ended the window with that code.
int CImportDialog::DoModal()
{
    if (m_work.AnyFlag()) {
        DialogProgress progress(*this);
        m_summary = m_work.RunFlagged(platform::CurrentPrompt(), progress, this);
        return m_summary.Succeeded() ? wxID_OK : wxID_CANCEL;
    }
    const int result = ShowModal();
    return result == wxID_OK && m_bRan ? wxID_OK : wxID_CANCEL;
}

void CImportDialog::RunButton(import::ReaderFlag flag)
{
    if (!m_work.m_pDoc) return;
    DialogProgress progress(*this);
    import::ImportContext context{
        *m_work.m_pDoc, m_strFileName, false, m_work, platform::CurrentPrompt(),
        progress,       this,          {}};
    // The reader works inside this call, with the dialog passed as its user interface, so the
    // progress object on the stack lives long enough.
    m_summary = import::RunReader(flag, context);
    m_bRan = true;
    // Some leave the dialog open for another choice.
    const import::ImportFormat* format = import::FindFormatOfFlag(flag);
    if (format && format->keepsDialogOpen) return;
    // A failed or cancelled read leaves the window open for another try, while one that found
    // nothing to import still closes it with OK.
    if (m_summary.status == import::ReadStatus::Imported ||
        m_summary.status == import::ReadStatus::NothingImported)
        EndModal(wxID_OK);
}

void CImportDialog::RunOwnDialogReader(int command)
{
    if (!m_work.m_pDoc) return;
    for (const import::OwnDialogReader& reader : import::OwnDialogReaders()) {
        // The first entry with this command is run and ends the search; an unknown command does
        // nothing.
        if (reader.command != command) continue;
        DialogProgress progress(*this);
        import::ImportContext context{
            *m_work.m_pDoc, m_strFileName, false, m_work, platform::CurrentPrompt(),
            progress,       this,          {}};
        m_summary = reader.read(context);
        m_bRan = true;
        // Stricter than RunButton: here a read that imported nothing leaves the window open.
        if (m_summary.status == import::ReadStatus::Imported) EndModal(wxID_OK);
        return;
    }
}

wxWindow* CImportDialog::ButtonOf(import::ReaderFlag flag) const
{
    // An id of 0 marks a format without a button, and gives null.
    const int id = import::InfoOf(flag).button;
    return id ? FindWindow(id) : nullptr;
}

// Returns the path as UTF-8, or an empty string when the user cancels. The filter goes through
// WxFilter first, as the readers' tables do not write it in the wxWidgets form.
std::string CImportDialog::ChooseFile(const std::string& initialName, const std::string& filter)
{
    wxFileDialog dialog(DialogParent(), "Open", "", W(initialName),
                        W(import::WxFilter(filter.c_str())), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return "";
    return std::string(dialog.GetPath().utf8_str());
}

bool CImportDialog::RunWizard(const std::string& path, const std::vector<std::string>& preview,
                              import::VariableAsciiSettings& settings)
{
    importui::CVariableAsciiWizard wizard(DialogParent());
    return wizard.Run(path, preview, settings);
}

// The number is both the proposal and the answer, and stays unchanged on cancel.
bool CImportDialog::AskStartNumber(std::int32_t& number)
{
    importui::CStartPointDialog dialog(DialogParent());
    dialog.m_nStart = number;
    if (dialog.DoModal() != wxID_OK) return false;
    number = dialog.m_nStart;
    return true;
}

bool CImportDialog::AskAllOrRange(int& choice, std::int32_t& minimum, std::int32_t& maximum)
{
    CAllOrRangeDlg dialog(DialogParent());
    dialog.ProposeRange(minimum, maximum);
    // This dialog answers with the kit's result code, not with wxID_OK. On cancel the three
    // arguments keep the values they came with.
    if (dialog.DoModal() != IDOK_RESULT) return false;
    choice = dialog.m_nChoice;
    minimum = dialog.m_nMin;
    maximum = dialog.m_nMax;
    return true;
}
