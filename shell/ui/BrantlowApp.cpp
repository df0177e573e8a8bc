/*
 * Carries the program from start to end: installs settings, prompts and panes, registers the
 * subsystems, creates the document manager and main frame, opens jobs, and takes it down again.
 * File - Open and the command line first pass a path through OpenForeignFile, while New and the
 * recent list go straight to OpenDocumentFile, where these routes meet. A successful open there
 * enters the recent list, which the document manager copies to the settings on each change. Import
 * state lives in the application object, and kit reads it through pointers given in the
 * constructor. StartUp and ShutDown are a pair, and their order of steps follows who owns whom:
 * the manager comes before the frame and goes after it.
 */
#include "shell/ui/BrantlowApp.h"

#include <wx/cmndata.h>
#include <wx/filehistory.h>
#include <wx/printdlg.h>
#include <wx/dcprint.h>

#include <cstdio>
#include <sys/stat.h>

#include "document/ui/ArchiveContents.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "drains/ui/DrainProfilePane.h"
#include "drains/ui/DrainProfileView.h"
#include "drains/ui/SectionProfileView.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldParamsView.h"
#include "gps/RecordingJournal.h"
#include "gps/ui/GpsFeedBackView.h"
#include "gps/ui/GpsParamsView.h"
#include "gridlp/ui/GridCommands.h"
#include "hydrology/HydrologyJobParts.h"
#include "pipes/PipeJobParts.h"
#include "pipes/ui/PipeProfilePane.h"
#include "pipes/ui/PipeProfileView.h"
#include "gridlp/ui/GridHooks.h"
#include "hydrology/ui/RainfallPane.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/ui/WxPrompt.h"
#include "platform/ui/WxSettings.h"
#include "resources/StringTable.h"
#include "planview/BackgroundImage.h"
#include "planview/PlanLayers.h"
#include "planview/ui/BrantlowView.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/FrameServices.h"
#include "shell/ui/ShellDialogs.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"

using documentui::ArchiveContentsCommand;
using documentui::kJobFileFilter;
using shell::DefaultJobFolder;
using shell::HelpFilePath;
using shell::JobFilesOf;
using shell::NameClashChooser;
using shell::NewJobPathFromChoice;
using shell::ProgramHelpPath;
using shell::UsageText;
using shell::WantsHelp;
using shellui::ChooseJobFile;
using shellui::ChooseNameClash;

namespace {

constexpr const char* kRecentSection = "Recent File List";
// wx reads this as pairs of description and pattern split by bars, so a new type needs both halves
// or the pairs after it shift.
constexpr const char* kOpenFilter =
    "Database (*.qrvdat)|*.qrvdat|Variable Ascii (*.csv)|*.csv|Trimble Machine (*.gps)|*.gps|"
    "Farmscan Path (*.path)|*.path|AMW (*.nez)|*.nez|AMW (*.ags)|*.ags|ESRI (*.shp)|*.shp|"
    "Multiplane (*.txt)|*.txt|Optisurface (*.agd)|*.agd|LandXML (*.xml)|*.xml";
constexpr const char* kNewFilter = kJobFileFilter;

}  // namespace

// ---- document manager ---------------------------------------------------------------

CBrantlowDocManager::CBrantlowDocManager() : wxDocManager(0, false) {}

// Called by wxDocManager::Initialize. The constructor passes false to the base class because a
// virtual call from there would not reach this override, so StartUp calls Initialize itself. The
// manager owns the returned history. Its menu entries are numbered from kRecentMenuFirst, the
// second id range OnOpenRecentFile is bound to.
wxFileHistory* CBrantlowDocManager::OnCreateFileHistory()
{
    return new wxFileHistory(kRecentFiles, kit::kRecentMenuFirst);
}

// Saves after each addition, so the stored list follows the one in memory.
void CBrantlowDocManager::AddFileToHistory(const wxString& file)
{
    wxDocManager::AddFileToHistory(file);
    SaveRecentFiles();
}

// Removing an entry moves the later ones up one place, so the whole list is written again and the
// number left over at the end is deleted.
void CBrantlowDocManager::RemoveFileFromHistory(size_t i)
{
    wxDocManager::RemoveFileFromHistory(i);
    SaveRecentFiles();
}

// Fills the history from the settings. wxFileHistory puts a new entry at the front, so the loop
// runs from the highest number down to 1: with File1=a and File2=b, b is added first, then a,
// giving a, b again.
void CBrantlowDocManager::LoadRecentFiles()
{
    wxFileHistory* history = GetFileHistory();
    if (!history) return;
    platform::Settings& settings = platform::CurrentSettings();
    for (int i = kRecentFiles; i >= 1; --i) {
        const std::string file = settings.GetString(kRecentSection, "File" + std::to_string(i));
        // Adds to the history itself, not through this class's AddFileToHistory, which would save
        // after each entry. With File1=a and File2=b, adding b would write File1=b before File1
        // was read, and a would be lost. Missing values are skipped, so gaps close up.
        if (!file.empty()) history->AddFileToHistory(wxString::FromUTF8(file));
    }
}

// History positions count from 0 and setting names from 1. With two files in the history, File1
// and File2 are written and the names from File3 up to kRecentFiles are deleted, so old entries do
// not come back at the next load.
void CBrantlowDocManager::SaveRecentFiles() const
{
    wxFileHistory* history = GetFileHistory();
    if (!history) return;
    platform::Settings& settings = platform::CurrentSettings();
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::string name = "File" + std::to_string(i + 1);
        if (i < static_cast<int>(history->GetCount()))
            settings.SetString(kRecentSection, name, history->GetHistoryFile(i).utf8_string());
        else
            settings.DeleteValue(kRecentSection, name);
    }
}

// Returns a copy, newest file first, and an empty list when there is no history.
// GetDefaultJobFolder relies on that order and OnOpenRecentFile on its being a copy.
std::vector<std::string> CBrantlowDocManager::RecentFiles() const
{
    std::vector<std::string> files;
    if (wxFileHistory* history = GetFileHistory())
        for (size_t i = 0; i < history->GetCount(); ++i)
            files.push_back(history->GetHistoryFile(i).utf8_string());
    return files;
}

// ---- application ----------------------------------------------------------------------

CBrantlowApp::CBrantlowApp()
{
    // Hands out the addresses of two members, not their values, so kit sees later changes to them.
    // The destructor has to withdraw them.
    kit::SetPendingImportSource(&m_pendingImport, &m_bStartedWithImports);
    Bind(wxEVT_MENU, &CBrantlowApp::OnFileNew, this, kit::kFileNew);
    Bind(wxEVT_MENU, &CBrantlowApp::OnFileOpen, this, kit::kFileOpen);
    // Two id ranges share one handler, which works out the list position from whichever range the
    // id belongs to.
    Bind(wxEVT_MENU, &CBrantlowApp::OnOpenRecentFile, this, kit::kRecentFirst, kit::kRecentLast);
    Bind(wxEVT_MENU, &CBrantlowApp::OnOpenRecentFile, this, kit::kRecentMenuFirst,
         kit::kRecentMenuLast);
    Bind(wxEVT_MENU, &CBrantlowApp::OnAppAbout, this, kit::kAppAbout);
    Bind(wxEVT_MENU, &CBrantlowApp::OnPrintSetup, this, kit::kFilePrintSetup);
    // Archive contents works on any archive file, with or without a job.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ArchiveContentsCommand(m_pMainFrame); },
        kit::kArchiveContents);
    // The application's commands are always available.
    auto enable = [](wxUpdateUIEvent& event) { event.Enable(true); };
    for (int id : {kit::kFileNew, kit::kFileOpen, kit::kAppAbout, kit::kFilePrintSetup,
                   kit::kArchiveContents})
        Bind(wxEVT_UPDATE_UI, enable, id);
    Bind(wxEVT_UPDATE_UI, enable, kit::kRecentFirst, kit::kRecentLast);
    Bind(wxEVT_UPDATE_UI, enable, kit::kRecentMenuFirst, kit::kRecentMenuLast);
}

CBrantlowApp::~CBrantlowApp()
{
    // The members these pointers refer to are about to be destroyed, so kit must stop using them
    // first.
    kit::SetPendingImportSource(nullptr, nullptr);
}

// Publishes the new frame as kit's frame services and as wx's top window. The frame is never
// deleted directly: ShutDown calls Destroy and clears both the pointer and the services.
CMainFrame* CBrantlowApp::CreateMainFrame()
{
    m_pMainFrame = new CMainFrame();
    kit::SetFrameServices(m_pMainFrame);
    SetTopWindow(m_pMainFrame);
    return m_pMainFrame;
}

bool CBrantlowApp::OnInit()
{
    // The command line is read by the program itself (import flags), not by wx's parser.
    SetVendorName("Quillmar");
    SetAppName("brantlow");
    // Settings and prompts go in before StartUp, which reads the display options and may report a
    // missing job.
    platform::UseWxSettings();
    platform::UseWxPrompt();
    RegisterProgramPanes();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    if (WantsHelp(args)) {
        std::fputs(UsageText().c_str(), stdout);
        std::fflush(stdout);
        // No window: the loop ends as soon as it starts.
        CallAfter([this] { ExitMainLoop(); });
        // Returning false would make wx end the program as a failed start. After the usage text
        // StartUp has not run, so there is no document manager, and OnExit copes with that.
        return true;
    }
    return StartUp(args);
}

// Gives the frame class a maker function for each pane id. It runs before StartUp, so the
// factories are known when the frame is constructed.
void CBrantlowApp::RegisterProgramPanes()
{
    CMainFrame::RegisterPaneFactory(kit::kGridPane, gridlpui::MakeGridPane);
    CMainFrame::RegisterPaneFactory(kit::kResultsPane, gridlpui::MakeResultsPane);
    CMainFrame::RegisterPaneFactory(kit::kFieldPane, fieldsui::MakeFieldPane);
    CMainFrame::RegisterPaneFactory(kit::kGpsPane, gpsui::MakeGpsParamsPane);
    CMainFrame::RegisterPaneFactory(kit::kGpsSignalPane, gpsui::MakeGpsFeedbackPane);
    CMainFrame::RegisterPaneFactory(kit::kDrainProfilePane, drainsui::MakeDrainProfilePane);
    CMainFrame::RegisterPaneFactory(kit::kPipeProfilePane, pipesui::MakePipeProfilePane);
    CMainFrame::RegisterPaneFactory(kit::kRainfallPane, hydrologyui::MakeRainfallPane);
}

int CBrantlowApp::OnExit()
{
    // Releases the manager here instead of leaving it to the application's destructor, then writes
    // the settings out before wx closes down.
    m_docManager.reset();
    platform::CurrentSettings().Flush();
    return wxApp::OnExit();
}

// Forgets imports and command line arguments. StartUp calls it before parsing, and ShutDown calls
// it so that nothing carries over into another StartUp in the same process.
void CBrantlowApp::ResetRunState()
{
    m_pendingImport.Clear();
    m_bStartedWithImports = 0;
    m_bStartedByGuidance = 0;
    m_importFiles.clear();
    m_cmdInfo = CBrantlowCommandLine();
}

// Takes the arguments without the program name. It sets the vendor and application names itself,
// so it does not depend on OnInit having done so.
bool CBrantlowApp::StartUp(const std::vector<std::string>& args)
{
    SetVendorName("Quillmar");
    SetAppName("brantlow");
    m_bStartedByGuidance = 0;

    // The subsystems' parts of the job, their plan layers and their commands
    // are installed before the first document is made (fuzz/fuzz_job_open.cpp
    // registers the same job parts).
    static bool registered = false;
    // The registrations outlive a ShutDown, so a second StartUp in the same process must not
    // repeat them.
    if (!registered) {
        registered = true;
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        drains::RegisterDrainJobPart();
        hydrology::RegisterHydrologyJobParts();
        pipes::RegisterPipeJobParts();
        planview::RegisterBackgroundImagesJobPart();
        gps::RegisterRecordingJournal();
        gridlp::InstallGridListHooks();
        planview::RegisterStandardLayers();
        kit::RegisterAll();
    }

    platform::Settings& settings = platform::CurrentSettings();
    m_nDisplayMode = settings.GetInt("Options", "Display", 0);
    m_nKeyboard = settings.GetInt("Options", "Keyboard", 0);

    // The templates' manager comes first: the frame's job windows belong to it.
    m_docManager = std::make_unique<CBrantlowDocManager>();
    // Creates the file history. Without this call LoadRecentFiles would find none and return with
    // nothing loaded.
    m_docManager->Initialize();
    CMainFrame* frame = CreateMainFrame();
    if (!frame) return false;

    m_docManager->LoadRecentFiles();

    // The template adds itself to the manager, which deletes it in the end. The four template
    // members are therefore borrowed pointers, valid only as long as the manager. OpenDocumentFile
    // uses this one for each job it opens.
    m_pPlanTemplate = new wxDocTemplate(m_docManager.get(), "brantlow", "*.qrvdat", "", "qrvdat",
                                        "brantlow.Document", "brantlow",
                                        CLASSINFO(CBrantlowDocument), CLASSINFO(CBrantlowView));
    m_pDrainageTemplate =
        drainsui::CreateDrainProfileTemplate(m_docManager.get(), CLASSINFO(CBrantlowDocument));
    m_pProfileTemplate =
        drainsui::CreateSectionProfileTemplate(m_docManager.get(), CLASSINFO(CBrantlowDocument));
    m_pPipeTemplate =
        pipesui::CreatePipeProfileTemplate(m_docManager.get(), CLASSINFO(CBrantlowDocument));

    ResetRunState();
    // The HTML guide; without one, the framework's help file as before.
    m_strHelpFilePath = ProgramHelpPath(platform::ProgramFolder(), platform::DataFolder());
    if (m_strHelpFilePath.empty())
        m_strHelpFilePath = HelpFilePath(platform::DataFolder() + "brantlow.hlp");

    // Parse expects the usual argv layout, with the program name first, so it is put back here:
    // one argument gives a count of 2. The pointers refer to the strings in args, which must stay
    // unchanged meanwhile.
    std::vector<const char*> argv{"brantlow"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    m_cmdInfo.Parse(static_cast<int>(argv.size()), argv.data());
    m_importFiles = m_cmdInfo.ImportFiles();
    // Only the first import file is opened here; the full list stays in m_importFiles. The flags
    // are set before opening, so code that reads them during the open already sees 1.
    if (!m_importFiles.empty()) {
        m_bStartedWithImports = 1;
        m_bStartedByGuidance = 1;
        OpenFromCommandLine(m_importFiles.front());
    }
    // Jobs named on the command line open as File - Open opens them.
    for (const std::string& job : JobFilesOf(m_cmdInfo)) {
        struct stat st {};
        // A missing path, a folder or anything else that is not a regular file is reported, and
        // the loop goes on with the next job.
        if (::stat(job.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            platform::CurrentPrompt().Message("The job " + job + " could not be found.");
            continue;
        }
        OpenFromCommandLine(job);
    }

    // Without a window manager maximising does not resize: take the work area.
    frame->SetSize(wxGetClientDisplayRect());
    frame->Maximize(true);
    frame->Show(true);
    frame->Update();
    m_crPlanBackground = 0xFFFFFF;
    frame->AfterDocumentOpened();
    return true;
}

// Closes the documents while their frame still exists, then the frame, then the manager. Passing
// true goes on closing even when a document's own Close refuses.
void CBrantlowApp::ShutDown()
{
    if (m_docManager) m_docManager->CloseDocuments(true);
    if (m_pMainFrame) {
        // Destroy does not delete a top-level window at once but puts it on wx's pending list, so
        // the pointer is cleared here to keep it from being used.
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        kit::SetFrameServices(nullptr);
    }
    // Let the frame go before its documents' manager.
    ProcessPendingEvents();
    // Does the actual deletion of the frame, without waiting for the event loop to become idle.
    DeletePendingObjects();
    m_docManager.reset();
    m_pPlanTemplate = nullptr;
    m_pDrainageTemplate = nullptr;
    m_pProfileTemplate = nullptr;
    m_pPipeTemplate = nullptr;
    ResetRunState();
}

// ---- opening ---------------------------------------------------------------------------

void CBrantlowApp::GetCommandLineLists(std::vector<std::string>& params,
                                       std::vector<std::string>& flags) const
{
    m_cmdInfo.CopyParams(params);
    m_cmdInfo.CopyFlags(flags);
}

// Starts from the newest recent file; with no manager or an empty list, DefaultJobFolder gets an
// empty name along with the program folder.
std::string CBrantlowApp::GetDefaultJobFolder() const
{
    std::string first;
    if (m_docManager) {
        const auto recent = m_docManager->RecentFiles();
        if (!recent.empty()) first = recent.front();
    }
    return DefaultJobFolder(first, GetProgramFolder());
}

// Uses m_nameClashChooser when one is set and the dialog otherwise. The path is passed by
// reference, so callers go on with whatever it holds afterwards, and a false result means they
// open nothing.
bool CBrantlowApp::OpenForeignFile(std::string& path)
{
    NameClashChooser choose = m_nameClashChooser;
    if (!choose)
        choose = [this](const std::string& job) { return ChooseNameClash(m_pMainFrame, job); };
    return ::OpenForeignFile(path, m_pendingImport, choose);
}

bool CBrantlowApp::CreateEmptyJobFile(const std::string& path)
{
    // The leading :: matters: without it the name would mean this member, which would call itself
    // without end.
    return ::CreateEmptyJobFile(path);
}

// The first field of the request tells the open dialog (false) from the new-job one (true). A set
// m_jobFileChooser gets the same request in place of the dialog. An empty choice counts as
// cancelled and returns false.
bool CBrantlowApp::PromptForJobFile(std::string& path)
{
    JobDialogRequest request{false, GetDefaultJobFolder(), kOpenFilter};
    path = m_jobFileChooser ? m_jobFileChooser(request)
                            : ChooseJobFile(nullptr, false, request.initialFile, request.filter);
    if (path.empty()) return false;
    return OpenForeignFile(path);
}

// Returns the open document, or null when there is nothing to open with or opening fails. A path
// that is already open gets no second document.
wxDocument* CBrantlowApp::OpenDocumentFile(const std::string& path)
{
    if (!m_docManager || !m_pPlanTemplate || path.empty()) return nullptr;
    const wxString wxPath = wxString::FromUTF8(path);
    if (wxDocument* open = m_docManager->FindDocumentByPath(wxPath)) {
        if (wxView* view = open->GetFirstView()) view->Activate(true);
        // Brings the job's tab to the front as well. A view whose frame is not a CChildFrame has
        // no tab to select, so that step is skipped.
        if (m_pMainFrame && open->GetFirstView())
            if (auto* page = dynamic_cast<CChildFrame*>(open->GetFirstView()->GetFrame()))
                m_pMainFrame->GetJobNotebook()->SetSelection(
                    m_pMainFrame->GetJobNotebook()->GetPageIndex(page));
        return open;
    }
    wxDocument* doc = m_pPlanTemplate->CreateDocument(wxPath, wxDOC_SILENT);
    if (!doc) return nullptr;
    doc->SetDocumentName(m_pPlanTemplate->GetDocumentName());
    doc->SetDocumentTemplate(m_pPlanTemplate);
    if (!doc->OnOpenDocument(wxPath)) {
        // In wx, removing the last view also deletes the document, so doc must neither be deleted
        // nor used after this.
        doc->DeleteAllViews();
        return nullptr;
    }
    // Reached only after a successful open, so a file that fails to load does not enter the recent
    // list.
    m_docManager->AddFileToHistory(wxPath);
    doc->Activate();
    return doc;
}

// Takes the path by value because OpenForeignFile may change it.
void CBrantlowApp::OpenFromCommandLine(std::string path)
{
    if (OpenForeignFile(path)) OpenDocumentFile(path);
}

void CBrantlowApp::PromptAndOpen()
{
    std::string path;
    if (PromptForJobFile(path)) OpenDocumentFile(path);
}

// Makes an empty job file on disk first, then opens it like an existing job, so a new job also
// lands in the recent list. A cancelled dialog, an empty resulting path or a failed creation ends
// it without opening anything.
void CBrantlowApp::CreateNewJob()
{
    // The open job's folder, but never its name: New is for another job.
    std::string openJob;
    if (m_docManager) {
        // No document is current when no view is active; the first one in the manager's list then
        // stands in.
        wxDocument* doc = m_docManager->GetCurrentDocument();
        if (!doc && !m_docManager->GetDocuments().empty())
            doc = static_cast<wxDocument*>(m_docManager->GetDocuments().GetFirst()->GetData());
        if (doc) openJob = doc->GetFilename().utf8_string();
    }
    JobDialogRequest request{true, shell::NewJobStartingName(openJob, GetDefaultJobFolder()),
                             kNewFilter};
    const std::string chosen =
        m_jobFileChooser ? m_jobFileChooser(request)
                         : ChooseJobFile(nullptr, true, request.initialFile, request.filter);
    if (chosen.empty()) return;
    const std::string path = NewJobPathFromChoice(chosen);
    if (!path.empty() && CreateEmptyJobFile(path)) OpenDocumentFile(path);
}

void CBrantlowApp::OnFileNew(wxCommandEvent&)
{
    // The job dialogs take typed names: the on-screen keyboard comes up.
    if (m_pMainFrame) m_pMainFrame->ShowKeyboard();
    CreateNewJob();
    // Cancelling simply returns from CreateNewJob, so the keyboard is hidden and the frame updated
    // in that case too.
    if (m_pMainFrame) m_pMainFrame->HideKeyboard();
    if (m_pMainFrame) m_pMainFrame->AfterDocumentOpened();
}

void CBrantlowApp::OnFileOpen(wxCommandEvent&)
{
    if (m_pMainFrame) m_pMainFrame->ShowKeyboard();
    PromptAndOpen();
    if (m_pMainFrame) m_pMainFrame->HideKeyboard();
    if (m_pMainFrame) m_pMainFrame->AfterDocumentOpened();
}

void CBrantlowApp::OnOpenRecentFile(wxCommandEvent& event)
{
    // An id of kRecentFirst + 2 gives index 2, and so does kRecentMenuFirst + 2. This holds only
    // while the kRecentMenuFirst range lies below kRecentFirst.
    const int index = event.GetId() >= kit::kRecentFirst ? event.GetId() - kit::kRecentFirst
                                                         : event.GetId() - kit::kRecentMenuFirst;
    const auto recent = m_docManager ? m_docManager->RecentFiles() : std::vector<std::string>();
    // The id ranges can be longer than the current list, so positions past its end are ignored.
    if (index < 0 || index >= static_cast<int>(recent.size())) return;
    // Opening reorders the history, but recent is a copy, so the path passed here stays valid
    // throughout.
    OpenDocumentFile(recent[index]);
    if (m_pMainFrame) m_pMainFrame->AfterDocumentOpened();
}

// ---- services -------------------------------------------------------------------------

int CBrantlowApp::CountOpenDocuments() const
{
    // Gives 0 before StartUp and after ShutDown, when there is no manager.
    return m_docManager ? static_cast<int>(m_docManager->GetDocumentsVector().size()) : 0;
}

// Drops one trailing slash, so "/opt/app/" becomes "/opt/app". The data folder below is returned
// as it comes.
std::string CBrantlowApp::GetProgramFolder() const
{
    std::string folder = platform::ProgramFolder();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string CBrantlowApp::GetCommonAppDataFolder() const
{
    return platform::DataFolder();
}

std::string CBrantlowApp::GetPipesFolder() const
{
    // Appends directly, so the data folder has to end in a slash: "/data/" gives "/data/pipes/".
    // StartUp builds the help file path on the same rule.
    return GetCommonAppDataFolder() + "pipes/";
}

void CBrantlowApp::OnAppAbout(wxCommandEvent&)
{
    CAboutDlg dlg(m_pMainFrame);
    dlg.ShowModal();
}

void CBrantlowApp::OnPrintSetup(wxCommandEvent&)
{
    PrinterSetup();
}

// Shows the page setup dialog and stores the chosen printer, paper and page size. The static data
// keeps the last confirmed choice for the rest of the run; cancelling leaves both it and the
// settings alone.
void CBrantlowApp::PrinterSetup()
{
    static wxPageSetupDialogData setupData;
    wxPageSetupDialog dialog(m_pMainFrame, &setupData);
    if (dialog.ShowModal() != wxID_OK) return;
    setupData = dialog.GetPageSetupDialogData();
    const wxPrintData& data = setupData.GetPrintData();
    if (!data.IsOk()) return;
    // Opened only to test the printer and measure its page. If that fails, a message appears and
    // the stored defaults stay as they were.
    wxPrinterDC dc(data);
    if (!dc.IsOk()) {
        platform::CurrentPrompt().Message(2214);
        return;
    }
    platform::Settings& settings = platform::CurrentSettings();
    // Page size in millimetres as the chosen printer reports it, stored as whole numbers.
    const wxSize mm = dc.GetSizeMM();
    settings.SetString("PrinterDefaults", "Printername", data.GetPrinterName().utf8_string());
    settings.SetInt("PrinterDefaults", "Printerpaper", static_cast<int>(data.GetPaperId()));
    settings.SetInt("PrinterDefaults", "Printerwidth", mm.x);
    settings.SetInt("PrinterDefaults", "Printerheight", mm.y);
}
