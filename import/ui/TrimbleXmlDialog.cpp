/*
 * Carries the import of a field-level XML file from the command to the update of the views.
 * RunTrimbleXmlCommand obtains a path, shows the modal window and acts on how it ended. OnRead
 * does the work in one pass on a single button press: it reads the bytes, parses them, sets the
 * job's unit, asks about section lines and adds the result to the job. A failure to read or parse
 * ends the window before the job is touched. The outcome stays in the window's public fields,
 * which the command reads after the window has closed.
 */
#include "import/ui/TrimbleXmlDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "import/BinaryReader.h"
#include "import/ui/ImportCommands.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/WxText.h"
#include "platform/Prompt.h"

namespace {

using kit::W;

// The units are selected and read back by text, not by index, so these names have to agree with
// what FieldLevelTextOfUnit gives and FieldLevelUnitOfText accepts.
const char* const kUnitNames[] = {"meters", "feet", "survey feet"};

std::string ChoiceText(const wxChoice* choice)
{
    return std::string(choice->GetStringSelection().utf8_str());
}

// SetStringSelection changes nothing when no item has the text, so a unit without an entry leaves
// the choice as it was.
void SelectUnit(wxChoice* choice, int unit)
{
    choice->SetStringSelection(W(import::FieldLevelTextOfUnit(unit)));
}

}  // namespace

CImportTrimbleXML::CImportTrimbleXML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import Trimble XML"), m_pDoc(doc), m_strFileName(path)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_Progress = new wxGauge(this, kProgressBar, 100, wxDefaultPosition, wxSize(240, -1));
    row->Add(m_Progress, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_Status = new wxStaticText(this, kStatusText, "", wxDefaultPosition, wxSize(200, -1),
                                wxST_NO_AUTORESIZE);
    row->Add(m_Status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, W(m_strFileName), wxDefaultPosition, wxSize(450, -1),
                              wxST_ELLIPSIZE_MIDDLE),
             0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    wxArrayString units;
    for (const char* name : kUnitNames) units.Add(name);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "xml units"), 0, wxALIGN_CENTER_VERTICAL);
    m_XmlUnits = new wxChoice(this, kXmlUnits, wxDefaultPosition, wxSize(140, -1), units);
    grid->Add(m_XmlUnits);
    grid->Add(new wxStaticText(this, wxID_ANY, "job units"), 0, wxALIGN_CENTER_VERTICAL);
    m_JobUnits = new wxChoice(this, kJobUnits, wxDefaultPosition, wxSize(140, -1), units);
    grid->Add(m_JobUnits);
    top->Add(grid, 0, wxALL, 10);
    m_Read = new wxButton(this, kReadButton, "Read");
    top->Add(m_Read, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    m_Read->SetDefault();
    SetEscapeId(wxID_CANCEL);
    m_Read->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRead(); });
    // Comes last because it selects in both unit choices, which have to exist by then.
    OnInitDialog();
}

void CImportTrimbleXML::OnInitDialog()
{
    // Without a document the choices open on unit 0, and OnRead then returns at once.
    const int unit = m_pDoc ? m_pDoc->m_nLengthUnit : 0;
    SelectUnit(m_XmlUnits, unit);
    SelectUnit(m_JobUnits, unit);
}

void CImportTrimbleXML::SetStatus(const std::string& text)
{
    m_Status->SetLabel(W(text));
    // OnRead keeps the event loop busy while it works, so the label is repainted here and not
    // after the import.
    m_Status->Update();
}

void CImportTrimbleXML::OnRead()
{
    // The button is never enabled again: each path below ends the window. A second press that
    // arrives while a prompt is open is therefore ignored.
    if (!m_pDoc || !m_Read->IsEnabled()) return;
    m_Read->Disable();
    platform::Prompt& prompt = platform::CurrentPrompt();
    const int chosenJob = import::FieldLevelUnitOfText(ChoiceText(m_JobUnits));
    const int chosenXml = import::FieldLevelUnitOfText(ChoiceText(m_XmlUnits));
    // A negative result for the file's unit becomes 0. The job's choice is passed on as it came,
    // negative or not.
    m_nXmlUnits = chosenXml < 0 ? 0 : chosenXml;

    SetStatus("Reading file into memory");
    // A folder or a pipe is refused before it is opened.
    const import::FileBytes read = import::ReadWholeFile(m_strFileName);
    if (!read.error.empty()) {
        prompt.Message(read.notAFile ? "Error opening file: " + read.error + "."
                                     : "Error opening file");
        m_result.status = import::ReadStatus::Failed;
        EndModal(wxID_CANCEL);
        return;
    }
    const std::string bytes(read.bytes.begin(), read.bytes.end());
    SetStatus("Looking for field_level");
    import::FieldLevelFile file;
    std::string error;
    bool noFieldLevel = false;
    if (!import::ReadFieldLevel(bytes, file, error, &noFieldLevel)) {
        // The flag separates a file without the expected part, whose message names the file, from
        // other failures, which bring their own text.
        prompt.Message(noFieldLevel ? core::Format(import::kNoFieldLevel, m_strFileName) : error);
        m_result.status = import::ReadStatus::Failed;
        EndModal(wxID_CANCEL);
        return;
    }
    // The job's unit changes only now that the file is known to be readable.
    m_nJobUnits = import::ApplyFieldLevelJobUnit(*m_pDoc, chosenJob, prompt);
    if (!file.hasOrigin) prompt.Message(import::kNoOrigin);

    import::FieldLevelOptions options;
    options.xmlUnits = m_nXmlUnits;
    m_bPipes = m_bDrains = false;
    if (!file.lines.empty()) {
        CAskQuestion ask(this);
        ask.m_strQuestion = import::kPipesOrDrainsQuestion;
        ask.m_strAnswer = import::kPipesAnswer;
        const bool answered = ask.DoModal() == kit::IDOK_RESULT;
        // An answered question sets exactly one of the two flags. A dismissed one leaves both
        // false, and options.lines is then Drains.
        if (answered &&
            import::SectionLineKindOfAnswer(ask.m_strAnswer) == import::SectionLineKind::Pipes)
            m_bPipes = true;
        else if (answered)
            m_bDrains = true;
        options.lines = m_bPipes ? import::SectionLineKind::Pipes : import::SectionLineKind::Drains;
    }
    m_bDesigns = file.hasDesigns;
    options.beforeDesigns = m_beforeDesigns;
    SetStatus("Adding to the job");
    m_result = import::AddFieldLevelToJob(*m_pDoc, file, options);
    prompt.Message(import::FieldLevelResultText(m_result));
    m_Progress->SetValue(100);
    // The job's views are told of a change only after wxID_OK, so the status decides here whether
    // the command goes on.
    EndModal(m_result.status == import::ReadStatus::Imported ? wxID_OK : wxID_CANCEL);
}

namespace importui {

void RunTrimbleXmlCommand(wxWindow* frame, CBrantlowDocument& doc)
{
    std::string path;
    if (!ChooseImportPath(frame, import::kTrimbleXmlInitialName, import::kTrimbleXmlFilter, path))
        return;
    CImportTrimbleXML dialog(&doc.GetJob(), path, frame);
    const import::TailServices services = TailServicesFor(frame, doc);
    // Set before DoModal, because the import calls it from inside the window. The services are
    // captured by value, so the hook holds its own copy.
    dialog.m_beforeDesigns = [services] {
        import::OfferAutoSurfaces(platform::CurrentPrompt(), services);
    };
    if (dialog.DoModal() != wxID_OK) return;
    document::NotifyViewsImported(doc.GetJob());
    if (!dialog.m_bDesigns) import::OfferAutoSurfaces(platform::CurrentPrompt(), services);
}

void RegisterTrimbleXmlCommand()
{
    kit::Register(
        import::kCommandTrimbleXml,
        [](const kit::Context& context, int) {
            if (context.document) RunTrimbleXmlCommand(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
}

}  // namespace importui

namespace {

// Set up with the import commands: the field-level XML command runs this dialog.
const kit::DeclareFormatWindow kTrimbleXmlDialogWindow(kit::FormatKind::Import,
                                                       importui::RegisterTrimbleXmlCommand);

}  // namespace
