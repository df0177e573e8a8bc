#include "shell/ui/MainFrame.h"

#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/ribbon/bar.h>
#include <wx/settings.h>

#include <cstdio>
#include <map>
#include <sys/stat.h>

#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "resources/StringTable.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/MessageView.h"
#include "shell/ui/ProgressStatusBar.h"
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/ShellIds.h"

namespace {

constexpr const char* kLayoutSection = "Layout";
constexpr const char* kPerspectiveValue = "Perspective";
constexpr const char* kLookValue = "ApplicationLook";
constexpr const char* kTabbedPaneName = "tabbedpane";
constexpr const char* kGpsSignalPaneName = "gpssignal";
constexpr const char* kJobsPaneName = "jobs";
constexpr const char* kRibbonPaneName = "ribbon";
constexpr const char* kArcPrompt = "Specify next point or [Arc]:";

std::map<int, CMainFrame::PaneFactory>& PaneFactories()
{
    static std::map<int, CMainFrame::PaneFactory> factories;
    return factories;
}

// A pane whose subsystem has not put its own window there yet.
class CEmptyPane : public wxPanel
{
public:
    CEmptyPane(wxWindow* parent, wxWindowID id, const wxSize& size)
        : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    }
};

bool IsPlanViewClass(const wxString& name)
{
    return name == "CBrantlowView" || name == "CPlanPlaceholderView";
}

wxString ClassNameOf(const wxObject* object)
{
    return object && object->GetClassInfo() ? wxString(object->GetClassInfo()->GetClassName())
                                            : wxString();
}

}  // namespace

// ---- job notebook --------------------------------------------------------------------------

CJobNotebook::CJobNotebook(wxWindow* parent)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE |
                        wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                        wxAUI_NB_WINDOWLIST_BUTTON | wxNO_BORDER)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
}

size_t CJobNotebook::TabStripCount() const
{
    size_t count = 0;
    wxAuiPaneInfoArray& panes = const_cast<wxAuiManager&>(m_mgr).GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes.Item(i).name != "dummy" && panes.Item(i).IsShown())
            ++count;
    return count;
}

void CJobNotebook::Unsplit()
{
    if (TabStripCount() <= 1)
        return;
    wxWindow* selected = GetCurrentPage();
    std::vector<std::pair<wxWindow*, wxString>> pages;
    while (GetPageCount() > 0) {
        pages.emplace_back(GetPage(0), GetPageText(0));
        RemovePage(0);
    }
    for (auto& [page, text] : pages)
        AddPage(page, text, page == selected);
    m_mgr.Update();
}

void CJobNotebook::ResizeStrips(bool columns, const std::vector<wxWindow*>& pages,
                                const std::vector<int>& sizes)
{
    // Each page's strip is detached and docked anew, so that its dock takes
    // the size asked for; the first page's strip stays in the centre.
    // The docked strips give up their share of the sashes, so that every
    // strip ends up the same size as the centre one.
    const int sash = m_mgr.GetArtProvider()->GetMetric(wxAUI_DOCKART_SASH_SIZE);
    const int n = static_cast<int>(pages.size());
    std::vector<int> docked(sizes);
    for (int& size : docked)
        size = std::max(20, size - (n > 0 ? sash * (n - 1) / n : 0));
    std::vector<wxWindow*> strips;
    for (wxWindow* page : pages) {
        wxAuiTabCtrl* ctrl = nullptr;
        int index = 0;
        if (!FindTab(page, &ctrl, &index) || !ctrl) {
            strips.push_back(nullptr);
            continue;
        }
        wxWindow* strip = nullptr;
        const wxPoint at = ctrl->GetPosition();
        wxAuiPaneInfoArray& panes = m_mgr.GetAllPanes();
        for (size_t p = 0; p < panes.GetCount(); ++p)
            if (panes.Item(p).name != "dummy" && panes.Item(p).rect.Contains(at))
                strip = panes.Item(p).window;
        strips.push_back(strip);
    }
    for (size_t i = 1; i < strips.size(); ++i) {
        if (!strips[i])
            continue;
        wxAuiPaneInfo info = m_mgr.GetPane(strips[i]);
        m_mgr.DetachPane(strips[i]);
        if (columns)
            info.Right().Layer(0).Row(static_cast<int>(strips.size() - 1 - i)).Position(0)
                .BestSize(docked[i], -1).MinSize(docked[i], -1);
        else
            info.Top().Layer(0).Row(static_cast<int>(i)).Position(0)
                .BestSize(-1, docked[i]).MinSize(-1, docked[i]);
        info.dock_direction = columns ? wxAUI_DOCK_RIGHT : wxAUI_DOCK_TOP;
        m_mgr.AddPane(strips[i], info);
    }
    m_mgr.Update();
    // Let the user move the sashes afterwards.
    for (size_t i = 1; i < strips.size(); ++i)
        if (strips[i])
            m_mgr.GetPane(strips[i]).MinSize(20, 20);
    m_mgr.Update();
}

void CJobNotebook::SplitIntoColumns(const std::vector<size_t>& pages, const std::vector<int>& widths)
{
    Unsplit();
    std::vector<wxWindow*> windows;
    for (size_t p : pages)
        windows.push_back(GetPage(p));
    for (size_t i = 1; i < windows.size(); ++i)
        Split(GetPageIndex(windows[i]), wxRIGHT);
    ResizeStrips(true, windows, widths);
}

void CJobNotebook::SplitIntoRows(size_t top, size_t bottom, int topHeight, int bottomHeight)
{
    Unsplit();
    wxWindow* topPage = GetPage(top);
    wxWindow* bottomPage = GetPage(bottom);
    Split(GetPageIndex(topPage), wxTOP);
    ResizeStrips(false, {bottomPage, topPage}, {bottomHeight, topHeight});
}

void CJobNotebook::TileAll(bool vertical)
{
    const size_t n = GetPageCount();
    if (n == 0)
        return;
    Unsplit();
    const wxSize size = GetClientSize();
    std::vector<wxWindow*> windows;
    for (size_t i = 0; i < n; ++i)
        windows.push_back(GetPage(i));
    for (size_t i = 1; i < n; ++i)
        Split(GetPageIndex(windows[i]), vertical ? wxRIGHT : wxTOP);
    const int each = static_cast<int>((vertical ? size.x : size.y) / static_cast<int>(n));
    std::vector<wxWindow*> ordered = windows;
    if (!vertical)
        std::reverse(ordered.begin() + 1, ordered.end());
    ResizeStrips(vertical, ordered, std::vector<int>(n, each));
}

// ---- main frame -----------------------------------------------------------------------------

void CMainFrame::RegisterPaneFactory(int paneId, PaneFactory factory)
{
    PaneFactories()[paneId] = std::move(factory);
}

const std::array<DockingPaneInfo, 10>& CMainFrame::PaneTable()
{
    static const std::array<DockingPaneInfo, 10> table = {{
        {shellid::kFieldPane, resources::LoadString(101), 200},
        {shellid::kGridPane, resources::LoadString(102), 200},
        {shellid::kRainfallPane, resources::LoadString(2370), 200},
        {shellid::kGpsPane, resources::LoadString(103), 200},
        {shellid::kDrainProfilePane, resources::LoadString(104), 200},
        {shellid::kPipeProfilePane, resources::LoadString(1366), 200},
        {shellid::kResultsPane, resources::LoadString(307), 200},
        {shellid::kMessagePane, "Message", 200},
        {shellid::kGpsSignalPane, resources::LoadString(105), 50},
        {shellid::kPointsPane, resources::LoadString(480), 50},
    }};
    return table;
}

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "brantlow", wxDefaultPosition, wxSize(1280, 800),
              wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      m_pollTimer(this, shellid::kPollTimer),
      m_closeTimer(this, shellid::kCloseTimer),
      m_pickupTimer(this, shellid::kPickupTimer)
{
    // Construction: settings the frame keeps.
    platform::Settings& settings = platform::CurrentSettings();
    wxGetApp().m_nAppLook = static_cast<unsigned>(settings.GetInt(kLayoutSection, kLookValue, 210));
    m_documentRibbonShown = 0;
    m_bResetLayoutOnClose = 0;
    m_serial1 = ReadSerialSettings("Comms1");
    m_serial2 = ReadSerialSettings("Comms2");
    m_gps = ReadGpsOptions();
    m_gpsLinkValues = {1e15, 1e15, 4.0, m_gps.alarmPlanDeviation, 5.0, 6.0,
                       m_gps.warningPlanDeviation, 2.0, 0, 0, 0};
    m_satelliteNumbers.fill(-1);
    m_satelliteValues.fill(0.0);

    SetMinSize(wxSize(640, 480));
    OnCreate();

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    Bind(wxEVT_MENU, &CMainFrame::OnApplicationLook, this, shellid::kLookFirst, shellid::kLookLast);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateApplicationLook, this, shellid::kLookFirst,
         shellid::kLookLast);
    Bind(wxEVT_MENU, &CMainFrame::OnWindowsDialog, this, shellid::kWindowsDialog);
    for (int id : {1003, 1006, 1021, 1022, 1075, 1323, 1351, 1352, 32843, 33354, 33465})
        Bind(wxEVT_MENU, &CMainFrame::OnEmptyCommand, this, id);
    Bind(wxEVT_MENU, &CMainFrame::OnGpsSerialPort, this, shellid::kGpsSerialPort);
    Bind(wxEVT_MENU, &CMainFrame::OnOutputSerialPort, this, shellid::kOutputSerialPort);
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, shellid::kHelp);
    Bind(wxEVT_MENU, &CMainFrame::OnProfileWindow, this, shellid::kDisplaySection);
    Bind(wxEVT_MENU, &CMainFrame::OnProfileWindow, this, shellid::kDrainProfile);
    Bind(wxEVT_MENU, &CMainFrame::OnProfileWindow, this, shellid::kPipeProfile);
    Bind(wxEVT_MENU, &CMainFrame::OnTextSize, this, shellid::kTextSmall, shellid::kTextLarge);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAlwaysEnabled, this, shellid::kSurfaceComboLabel);
    Bind(wxEVT_MENU, &CMainFrame::OnTileVertical, this, shellid::kTileVertical);
    Bind(wxEVT_MENU, &CMainFrame::OnTileHorizontal, this, shellid::kTileHorizontal);
    Bind(wxEVT_MENU, &CMainFrame::OnDisplayMode, this, shellid::kDisplayDesktop,
         shellid::kDisplayTabletSmall);
    Bind(wxEVT_MENU, &CMainFrame::OnCloseJob, this, shellid::kCloseJob);
    Bind(wxEVT_MENU, &CMainFrame::OnProfileCommand, this, shellid::kProfileCommand);
    Bind(wxEVT_MENU, &CMainFrame::OnShowResults, this, shellid::kShowResults);
    Bind(wxEVT_MENU, &CMainFrame::OnMessageCommand, this, shellid::kMessageCommand);
    Bind(wxEVT_MENU, &CMainFrame::OnPointsTable, this, shellid::kPointsTable);
    Bind(wxEVT_MENU, &CMainFrame::OnLayoutReset, this, shellid::kLayoutReset);
    Bind(wxEVT_MENU, &CMainFrame::OnLayoutSave, this, shellid::kLayoutSave);
    Bind(wxEVT_MENU, &CMainFrame::OnFullScreen, this, shellid::kFullScreen);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, shellid::kAppExit);
}

CMainFrame::~CMainFrame()
{
    wxGetApp().MainFrameDestroyed(this);
    m_pollTimer.Stop();
    m_closeTimer.Stop();
    m_pickupTimer.Stop();
    m_auiManager.UnInit();
}

void CMainFrame::OnCreate()
{
    m_auiManager.SetManagedWindow(this);
    m_auiManager.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_VENETIAN_BLINDS_HINT |
                          wxAUI_MGR_LIVE_RESIZE | wxAUI_MGR_ALLOW_ACTIVE_PANE);

    CreateRibbon();
    BuildNoDocumentRibbon();

    m_wndStatusBar = new CProgressStatusBar1(this, wxGetApp().m_nDisplayMode);
    SetStatusBar(m_wndStatusBar);

    m_jobNotebook = new CJobNotebook(this);
    m_auiManager.AddPane(m_jobNotebook, wxAuiPaneInfo().Name(kJobsPaneName).CenterPane()
                                            .PaneBorder(false));
    m_jobNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnJobPageChanged, this);
    m_jobNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CMainFrame::OnJobPageClose, this);

    CreateDockingWindows();
    CreateTabbedContainer();
    m_nActivePane = 0;
    ApplyApplicationLook(wxGetApp().m_nAppLook);

    Freeze();
    LoadLayout();
    m_auiManager.Update();
    Thaw();
}

bool CMainFrame::CreateDockingWindows()
{
    const int width = DockingPaneWidth(wxGetApp().m_nDisplayMode);
    m_tabbedPane = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(width, 200),
                                     wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                                         wxNO_BORDER);
    for (size_t i = 0; i < PaneTable().size(); ++i) {
        const DockingPaneInfo& info = PaneTable()[i];
        wxWindow* parent = info.id == shellid::kGpsSignalPane ? static_cast<wxWindow*>(this)
                                                              : m_tabbedPane;
        const wxSize size(width, info.height);
        wxWindow* pane = nullptr;
        if (info.id == shellid::kMessagePane) {
            m_messageView = new CMessageView(parent, info.id, size);
            pane = m_messageView;
        } else if (auto it = PaneFactories().find(info.id); it != PaneFactories().end() && it->second) {
            pane = it->second(parent, info.id, size);
        }
        if (!pane)
            pane = new CEmptyPane(parent, info.id, size);
        pane->SetName(wxString::FromUTF8(info.caption));
        m_panes[i] = pane;
        if (info.id == shellid::kFieldPane)
            AddPaneForCommands(pane);
    }
    return true;
}

void CMainFrame::CreateTabbedContainer()
{
    const int width = DockingPaneWidth(wxGetApp().m_nDisplayMode);
    const int tabOrder[] = {shellid::kMessagePane,      shellid::kGridPane,   shellid::kRainfallPane,
                            shellid::kResultsPane,      shellid::kGpsPane,    shellid::kPointsPane,
                            shellid::kPipeProfilePane,  shellid::kDrainProfilePane,
                            shellid::kFieldPane};
    for (int id : tabOrder) {
        wxWindow* pane = GetPane(id);
        m_tabbedPane->AddPage(pane, pane->GetName(), id == shellid::kFieldPane);
    }
    m_auiManager.AddPane(m_tabbedPane, wxAuiPaneInfo()
                                           .Name(kTabbedPaneName)
                                           .Caption("")
                                           .CaptionVisible(false)
                                           .Right()
                                           .Layer(1)
                                           .BestSize(width, 200)
                                           .MinSize(width / 2, 100)
                                           .CloseButton(false)
                                           .Gripper(false)
                                           .Floatable(true));
    wxWindow* signal = GetPane(shellid::kGpsSignalPane);
    m_auiManager.AddPane(signal, wxAuiPaneInfo()
                                     .Name(kGpsSignalPaneName)
                                     .Caption(signal->GetName())
                                     .Bottom()
                                     .BestSize(width, 50)
                                     .Gripper(false)
                                     .Hide());
}

wxWindow* CMainFrame::GetPane(int paneId) const
{
    for (size_t i = 0; i < PaneTable().size(); ++i)
        if (PaneTable()[i].id == paneId)
            return m_panes[i];
    return nullptr;
}

void CMainFrame::ShowPane(int paneId)
{
    wxWindow* pane = GetPane(paneId);
    if (!pane)
        return;
    if (paneId == shellid::kGpsSignalPane) {
        ShowGpsFeedbackPane();
        return;
    }
    const int page = m_tabbedPane->GetPageIndex(pane);
    if (page != wxNOT_FOUND)
        m_tabbedPane->SetSelection(page);
    wxAuiPaneInfo& info = m_auiManager.GetPane(m_tabbedPane);
    if (!info.IsShown()) {
        info.Show();
        m_auiManager.Update();
    }
}

bool CMainFrame::IsPaneShown(int paneId) const
{
    wxWindow* pane = GetPane(paneId);
    if (!pane)
        return false;
    if (paneId == shellid::kGpsSignalPane)
        return const_cast<wxAuiManager&>(m_auiManager).GetPane(pane).IsShown();
    if (!const_cast<wxAuiManager&>(m_auiManager).GetPane(m_tabbedPane).IsShown())
        return false;
    return m_tabbedPane->GetCurrentPage() == pane;
}

void CMainFrame::AddPaneForCommands(wxWindow* pane)
{
    m_cmdPanes.push_back(pane);
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
        for (wxWindow* pane : m_cmdPanes) {
            if (!pane)
                continue;
            const int id = pane->GetId();
            if (IsPaneShown(id) && pane->GetEventHandler()->ProcessEventLocally(event))
                return true;
        }
        if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
            if (docs->ProcessEventLocally(event))
                return true;
    }
    return wxFrame::TryBefore(event);
}

bool CMainFrame::RunCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    return ProcessWindowEvent(event);
}

// ---- job windows ------------------------------------------------------------------------------

void CMainFrame::AddJobWindow(CChildFrame* page, const wxString& title)
{
    m_jobNotebook->AddPage(page, title, true);
}

void CMainFrame::RemoveJobWindow(CChildFrame* page)
{
    const int index = m_jobNotebook->GetPageIndex(page);
    if (index != wxNOT_FOUND)
        m_jobNotebook->DeletePage(index);
    else
        page->Destroy();
}

void CMainFrame::SetJobWindowTitle(CChildFrame* page, const wxString& title)
{
    const int index = m_jobNotebook->GetPageIndex(page);
    if (index != wxNOT_FOUND)
        m_jobNotebook->SetPageText(index, title);
}

CChildFrame* CMainFrame::GetActiveJobWindow() const
{
    return dynamic_cast<CChildFrame*>(m_jobNotebook->GetCurrentPage());
}

wxView* CMainFrame::GetActiveView() const
{
    CChildFrame* page = GetActiveJobWindow();
    return page ? page->GetView() : nullptr;
}

wxDocument* CMainFrame::GetActiveDocument() const
{
    wxView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CMainFrame::OnJobPageChanged(wxAuiNotebookEvent& event)
{
    if (wxView* view = GetActiveView())
        view->Activate(true);
    if (wxDocument* doc = GetActiveDocument())
        SetTitle(doc->GetUserReadableName() + " - brantlow");
    event.Skip();
}

void CMainFrame::OnJobPageClose(wxAuiNotebookEvent& event)
{
    // The job's close runs its save; the page goes with its view.
    event.Veto();
    auto* page = dynamic_cast<CChildFrame*>(m_jobNotebook->GetPage(event.GetSelection()));
    wxView* view = page ? page->GetView() : nullptr;
    if (!view || !view->GetDocument())
        return;
    wxDocument* doc = view->GetDocument();
    if (doc->GetViewsVector().size() > 1)
        view->Close(true), delete view;
    else if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        docs->CloseDocument(doc, true);
    if (wxGetApp().CountOpenDocuments() == 0)
        SetTitle("brantlow");
}

std::vector<CChildFrame*> CMainFrame::ActiveJobWindows() const
{
    std::vector<CChildFrame*> pages;
    wxDocument* doc = GetActiveDocument();
    if (!doc)
        return pages;
    for (wxView* view : doc->GetViewsVector())
        if (auto* page = dynamic_cast<CChildFrame*>(view->GetFrame()))
            pages.push_back(page);
    return pages;
}

wxSize CMainFrame::JobAreaSize() const
{
    wxSize size = m_jobNotebook->GetClientSize();
    size.y -= m_jobNotebook->GetTabCtrlHeight();
    return size;
}

// ---- ribbon forms ------------------------------------------------------------------------------

void CMainFrame::AfterDocumentOpened()
{
    if (!GetActiveJobWindow() || !GetActiveDocument())
        return;
    if (wxGetApp().CountOpenDocuments() == 1)
        BuildDocumentRibbon();
    if (wxDocument* doc = GetActiveDocument())
        SetTitle(doc->GetUserReadableName() + " - brantlow");
}

// ---- services ------------------------------------------------------------------------------------

void CMainFrame::AddMessage(const std::string& text)
{
    m_messageView->AddText(text);
}

void CMainFrame::ShowMessagePane()
{
    ShowPane(shellid::kMessagePane);
}

void CMainFrame::ShowGpsFeedbackPane()
{
    wxAuiPaneInfo& info = m_auiManager.GetPane(GetPane(shellid::kGpsSignalPane));
    info.Bottom().Show();
    m_auiManager.Update();
}

void CMainFrame::HideGpsFeedbackPane()
{
    m_auiManager.GetPane(GetPane(shellid::kGpsSignalPane)).Hide();
    m_auiManager.Update();
}

void CMainFrame::RecalcLayoutAndTile()
{
    m_auiManager.Update();
    Layout();
    if (!ActiveJobWindows().empty())
        m_jobNotebook->TileAll(false);
}

int CMainFrame::SendToReceiver(const std::string&)
{
    // The output port belongs to the receiver link; nothing is open without it.
    return 1;
}

void CMainFrame::StoreGpsLine(const std::string& text)
{
    auto* doc = dynamic_cast<CBrantlowDocument*>(GetActiveDocument());
    if (!doc)
        return;
    const CBrantlowDoc& job = doc->GetJob();
    const std::string path =
        std::string(job.GetDrive()) + job.GetDirectory() + job.GetJobName() + "_storegps.csv";
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return;
    const std::string line = text + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void CMainFrame::SetTillvanePickup(int on)
{
    if (on == 1) {
        m_bTillvanePickup = 1;
        if (!m_pickupTimer.IsRunning())
            m_pickupTimer.Start(200);
    } else {
        m_pickupTimer.Stop();
        m_bTillvanePickup = 0;
    }
}

unsigned CMainFrame::GetAppLook() const
{
    return wxGetApp().m_nAppLook;
}

void CMainFrame::SaveLayout()
{
    platform::CurrentSettings().SetString(kLayoutSection, kPerspectiveValue,
                                          m_auiManager.SavePerspective().utf8_string());
}

bool CMainFrame::LoadLayout()
{
    const std::string layout =
        platform::CurrentSettings().GetString(kLayoutSection, kPerspectiveValue);
    if (layout.empty())
        return false;
    return m_auiManager.LoadPerspective(wxString::FromUTF8(layout), false);
}

// ---- frame handlers ---------------------------------------------------------------------------------

void CMainFrame::ApplyApplicationLook(unsigned look)
{
    wxGetApp().m_nAppLook = look;
    // The older looks have plain tabs, the newer ones the shaded kind.
    const bool plain = look >= 205 && look <= 207;
    if (plain) {
        m_tabbedPane->SetArtProvider(new wxAuiSimpleTabArt);
        m_jobNotebook->SetArtProvider(new wxAuiSimpleTabArt);
    } else {
        m_tabbedPane->SetArtProvider(new wxAuiGenericTabArt);
        m_jobNotebook->SetArtProvider(new wxAuiGenericTabArt);
    }
    m_auiManager.Update();
    Refresh(true);
    platform::CurrentSettings().SetInt(kLayoutSection, kLookValue, static_cast<int>(look));
}

void CMainFrame::OnApplicationLook(wxCommandEvent& event)
{
    ApplyApplicationLook(static_cast<unsigned>(event.GetId()));
}

void CMainFrame::OnUpdateApplicationLook(wxUpdateUIEvent& event)
{
    event.Check(static_cast<unsigned>(event.GetId()) == wxGetApp().m_nAppLook);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (m_bResetLayoutOnClose == 1)
        platform::CurrentSettings().DeleteValue(kLayoutSection, kPerspectiveValue);
    else
        SaveLayout();
    m_bClosing = 1;
    if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        docs->CloseDocuments(true);
    platform::CurrentSettings().Flush();
    event.Skip();
}

void CMainFrame::OnTimer(wxTimerEvent& event)
{
    const int id = event.GetId();
    if (id == shellid::kCloseTimer) {
        m_closeTimer.Stop();
        return;
    }
    if (m_bStopping)
        return;
    event.Skip();
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    if ((event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a') && m_wndStatusBar &&
        m_wndStatusBar->GetMessageText() == kArcPrompt)
        return;  // swallowed
    event.Skip();
}

void CMainFrame::OnWindowsDialog(wxCommandEvent&)
{
    wxArrayString names;
    for (size_t i = 0; i < m_jobNotebook->GetPageCount(); ++i)
        names.Add(m_jobNotebook->GetPageText(i));
    if (names.IsEmpty())
        return;
    wxSingleChoiceDialog dlg(this, "Select a window:", "Windows", names);
    dlg.SetSelection(m_jobNotebook->GetSelection());
    if (dlg.ShowModal() == wxID_OK)
        m_jobNotebook->SetSelection(dlg.GetSelection());
}

bool CMainFrame::RunSerialDialog(SerialSettings& settings, bool output)
{
    if (m_serialDialog)
        return m_serialDialog(this, settings, output);
    CSerialSettingsDlg dlg(this, settings, output);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    settings = dlg.GetSettings();
    return true;
}

void CMainFrame::OnGpsSerialPort(wxCommandEvent&)
{
    if (m_bTillvanePickup) {
        platform::CurrentPrompt().Message(2330);
        return;
    }
    SerialSettings settings = m_serial1;
    if (!RunSerialDialog(settings, false))
        return;
    m_serial1 = settings;
    WriteSerialSettings("Comms1", m_serial1);
}

void CMainFrame::OnOutputSerialPort(wxCommandEvent&)
{
    SerialSettings settings = m_serial2;
    if (!RunSerialDialog(settings, true))
        return;
    m_serial2 = settings;
    WriteSerialSettings("Comms2", m_serial2);
}

void CMainFrame::OnHelp(wxCommandEvent&)
{
    const std::string help = wxGetApp().GetHelpFilePath();
    struct stat st {};
    if (help.empty() || ::stat(help.c_str(), &st) != 0) {
        platform::CurrentPrompt().Message(shelltext::Format(shelltext::kHelpMissing, help));
        return;
    }
    const platform::StartResult started = platform::OpenWithDefaultApp(help);
    if (!started)
        platform::CurrentPrompt().Message(
            shelltext::Format(shelltext::kHelpNotOpened, help, started.message));
    else
        platform::DetachProgram(started.pid);
}

void CMainFrame::OnTextSize(wxCommandEvent& event)
{
    const int height = event.GetId() == shellid::kTextSmall    ? kTextHeightSmall
                       : event.GetId() == shellid::kTextMedium ? kTextHeightMedium
                                                               : kTextHeightLarge;
    platform::CurrentSettings().SetInt("MODES", "TEXTHEIGHT", height);
    if (CChildFrame* page = GetActiveJobWindow(); page && page->GetView())
        page->Refresh();
}

void CMainFrame::OnTileVertical(wxCommandEvent&)
{
    const std::vector<CChildFrame*> pages = ActiveJobWindows();
    const int n = static_cast<int>(pages.size());
    if (n <= 1)
        return;
    if (n >= 4) {
        m_jobNotebook->TileAll(true);
        return;
    }
    m_jobNotebook->Unsplit();
    const wxSize area = JobAreaSize();
    std::vector<size_t> indexes;
    std::vector<int> widths;
    for (const TileRect& r : TileVerticalColumns(n, area.x, area.y))
        widths.push_back(r.width);
    for (CChildFrame* page : pages)
        indexes.push_back(static_cast<size_t>(m_jobNotebook->GetPageIndex(page)));
    m_jobNotebook->SplitIntoColumns(indexes, widths);
}

void CMainFrame::OnTileHorizontal(wxCommandEvent&)
{
    const std::vector<CChildFrame*> pages = ActiveJobWindows();
    if (pages.empty())
        return;
    if (pages.size() == 2) {
        CChildFrame* plan = nullptr;
        CChildFrame* other = nullptr;
        for (CChildFrame* page : pages) {
            const wxString name = ClassNameOf(page->GetView());
            if (IsPlanViewClass(name))
                plan = page;
            else if (name == "CKelvaroprofileView" || name == "CKelvaropipeView")
                other = page;
        }
        if (plan && other) {
            m_jobNotebook->Unsplit();
            const wxSize area = JobAreaSize();
            TileRect planRect, otherRect;
            TilePlanAndProfile(area.x, area.y, planRect, otherRect);
            m_jobNotebook->SplitIntoRows(static_cast<size_t>(m_jobNotebook->GetPageIndex(other)),
                                         static_cast<size_t>(m_jobNotebook->GetPageIndex(plan)),
                                         otherRect.height, planRect.height);
            return;
        }
    }
    m_jobNotebook->TileAll(false);
}

void CMainFrame::OnDisplayMode(wxCommandEvent& event)
{
    const int mode = event.GetId() - shellid::kDisplayDesktop;
    wxGetApp().m_nDisplayMode = mode;
    platform::CurrentSettings().SetInt("Options", "Display", mode);
    platform::CurrentPrompt().Message(2114);
}

void CMainFrame::OnCloseJob(wxCommandEvent&)
{
    if (!GetActiveJobWindow())
        return;
    wxDocument* doc = GetActiveDocument();
    if (!doc)
        return;
    if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        docs->CloseDocument(doc, true);
    if (wxGetApp().CountOpenDocuments() == 0) {
        BuildNoDocumentRibbon();
        SetTitle("brantlow");
    }
}

void CMainFrame::OnProfileCommand(wxCommandEvent&)
{
    platform::CurrentPrompt().Message(2173);
}

void CMainFrame::OnShowResults(wxCommandEvent&)
{
    platform::CurrentPrompt().Message(2015);
}

void CMainFrame::OnMessageCommand(wxCommandEvent&)
{
    platform::CurrentPrompt().Message(2369);
}

void CMainFrame::OnPointsTable(wxCommandEvent&)
{
    ShowPane(shellid::kPointsPane);
}

void CMainFrame::OnLayoutReset(wxCommandEvent&)
{
    m_bResetLayoutOnClose = 1;
    platform::CurrentPrompt().Message(shelltext::kLayoutReset);
}

void CMainFrame::OnLayoutSave(wxCommandEvent&)
{
    SaveLayout();
    platform::CurrentSettings().Flush();
}

void CMainFrame::OnFullScreen(wxCommandEvent&)
{
    ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_NOMENUBAR | wxFULLSCREEN_NOBORDER |
                                        wxFULLSCREEN_NOCAPTION);
}

void CMainFrame::OnProfileWindow(wxCommandEvent& event)
{
    const int id = event.GetId();
    const int message = id == shellid::kDisplaySection ? 2246 : 2247;
    CChildFrame* active = GetActiveJobWindow();
    wxDocument* doc = GetActiveDocument();
    if (!active || !doc) {
        platform::CurrentPrompt().Message(message);
        return;
    }
    CBrantlowApp& app = wxGetApp();
    wxDocTemplate* tmpl = id == shellid::kDisplaySection ? app.m_pProfileTemplate
                          : id == shellid::kDrainProfile ? app.m_pDrainageTemplate
                                                         : app.m_pPipeTemplate;
    if (id != shellid::kDisplaySection) {
        const char* viewClass = id == shellid::kDrainProfile ? "CKelvarodrainageView"
                                                             : "CKelvaropipeView";
        for (wxView* view : doc->GetViewsVector()) {
            if (ClassNameOf(view) == viewClass) {
                // The second press closes the profile window.
                CallAfter([view] {
                    view->Close(true);
                    delete view;
                });
                return;
            }
        }
    }
    if (!tmpl)
        return;  // no such window yet: nothing is shown
    if (wxView* view = tmpl->CreateView(doc))
        view->OnUpdate(nullptr, nullptr);
}
