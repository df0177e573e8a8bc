/*
 * Runs the program's main window: a notebook of job windows in the centre, with the ribbon, the
 * tabbed panes and the GPS feedback pane docked around it by one AUI manager. Ribbon clicks, menu
 * entries and keys become menu events, which TryBefore offers to the command panes, the active job
 * window and the command registry before the frame's own handlers. What a command acts on follows
 * from the selected tab, through job window, view and document. Panes are reached by id and cast
 * to an interface, so a call to an absent one does nothing. The receiver link is polled by a timer
 * between StartGps and StopGps.
 */
#include "shell/ui/MainFrame.h"

#include <wx/accel.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/settings.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <sys/stat.h>

#include "core/PointDatabase.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gps/GpsFiles.h"
#include "gps/GpsSettings.h"
#include "gps/HeightOutput.h"
#include "gps/PortSettings.h"
#include "gps/ReceiverLink.h"
#include "gps/ui/CommDialog.h"
#include "planview/GeoPosition.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "resources/StringTable.h"
#include "kit/DisplayModes.h"
#include "shell/FrameRules.h"
#include "shell/JobOpening.h"
#include "surface/SurfaceChooser.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/PlanMenuBar.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/Companions.h"
#include "kit/ui/FrameInterfaces.h"
#include "shell/ui/MessageView.h"
#include "shell/ui/PointsView.h"
#include "kit/ui/ProgressStatusBar.h"
#include "shell/ui/Ribbon.h"
#include "shell/ui/ShellDialogs.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using gps::ReadGpsOptions;
using gps::ReadSerialSettings;
using gps::SerialSettings;
using gps::WriteSerialSettings;
using kit::DockingPaneWidth;
using shell::kTextHeightLarge;
using shell::kTextHeightMedium;
using shell::kTextHeightSmall;
using shell::TilePlanAndProfile;
using shell::TileRect;
using shell::TileVerticalColumns;

namespace {

// What the receiver link shows goes to the GPS pane and the feedback pane,
// as far as they take part; the port's failures are told once the poll's
// tick is done (a box opened inside the timer's tick would hold the poll up
// for as long as it stays open).
class CFrameLinkDisplay : public gps::ILinkDisplay {
public:
    explicit CFrameLinkDisplay(CMainFrame& frame) : m_frame(frame) {}
    void SetStatus1(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetStatus1(t);
    }
    void SetStatus2(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetStatus2(t);
    }
    void SetBuffer(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetBuffer(t);
    }
    void SetUtc(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetUtc(t);
    }
    void SetLat(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetLat(t);
    }
    void SetLon(const std::string& t) override
    {
        if (auto* p = Gps()) p->SetLon(t);
    }
    void SetSignalStrengths(const gps::SatelliteTable& table) override
    {
        // The bars show the first 16 slots.
        if (auto* p = Gps())
            p->SetSignalStrengths(table.Numbers().data(), table.Values().data(), 16);
    }
    void Heartbeat() override
    {
        if (auto* p = Feedback()) p->Heartbeat();
    }
    void SetFixType(const std::string& t, std::uint32_t colour) override
    {
        if (auto* p = Feedback()) p->SetFixType(t, colour);
    }
    void SetSatellites(int n, std::uint32_t colour) override
    {
        if (auto* p = Feedback()) p->SetSatellites(n, colour);
    }
    void SetHdop(double hdop, std::uint32_t colour) override
    {
        if (auto* p = Feedback()) p->SetHdop(hdop, colour);
    }
    void SetPosition(double e, double n, double h) override
    {
        if (auto* p = Feedback()) p->SetPosition(e, n, h);
    }
    void ShowFeedbackPane() override { m_frame.ShowGpsFeedbackPane(); }
    void HideFeedbackPane() override { m_frame.HideGpsFeedbackPane(); }
    void PortError(const std::string& message) override
    {
        // The text is captured by value, because the closure runs from the event loop after this
        // call has returned and the reference may be gone.
        m_frame.CallAfter([message] { platform::CurrentPrompt().Message(message); });
    }

private:
    // Looks the pane up anew for each call. While no subsystem has supplied a GPS pane the slot
    // holds a CEmptyPane, the cast gives null and the setters above drop their text.
    kit::IGpsPane* Gps() const
    {
        return dynamic_cast<kit::IGpsPane*>(m_frame.GetPane(kit::kGpsPane));
    }
    kit::IGpsFeedbackPane* Feedback() const
    {
        return dynamic_cast<kit::IGpsFeedbackPane*>(m_frame.GetPane(kit::kGpsSignalPane));
    }
    // A plain reference: the frame owns this display and must outlive it. The frame's destructor
    // ends the link that calls it before the window itself goes.
    CMainFrame& m_frame;
};

constexpr const char* kLayoutSection = "Layout";
constexpr const char* kPerspectiveValue = "Perspective";
constexpr const char* kLookValue = "ApplicationLook";
// These pane names are written into the saved perspective, and LoadPerspective finds the panes by
// them. A renamed pane no longer matches the layouts users have stored.
constexpr const char* kTabbedPaneName = "tabbedpane";
constexpr const char* kGpsSignalPaneName = "gpssignal";
constexpr const char* kJobsPaneName = "jobs";
constexpr const char* kRibbonPaneName = "ribbon";
// OnCharHook compares the whole status bar text with this, so it must stay equal, character for
// character, to the prompt that is put there.
constexpr const char* kArcPrompt = "Specify next point or [Arc]:";
// The constructor binds no handler for this number and the next one. Ctrl+Shift+S and Ctrl+P send
// them, and they go along TryBefore's route to whoever answers.
constexpr int kSaveAsCommand = 57604;
constexpr int kPrintCommand = 57607;

// The table lives inside a function so that it exists from the first call on, even when a factory
// is registered before any frame has been made.
std::map<int, CMainFrame::PaneFactory>& PaneFactories()
{
    static std::map<int, CMainFrame::PaneFactory> factories;
    return factories;
}

// A pane whose subsystem has not put its own window there yet.
class CEmptyPane : public wxPanel {
public:
    // Keeps the slot and its tab filled, so GetPane still returns a window, while the interface
    // casts fail on it and the pane services do nothing.
    CEmptyPane(wxWindow* parent, wxWindowID id, const wxSize& size)
        : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    }
};

// A null view gives false as well, since casting a null pointer gives null; IsProfileOfKind
// behaves the same way, so callers need not test first.
bool IsPlanView(wxView* view)
{
    return dynamic_cast<kit::IPlanSurfaceView*>(view) != nullptr;
}

// The kind of a profile window's view; false for any other view.
bool IsProfileOfKind(wxView* view, kit::IProfileView::Kind kind)
{
    auto* profile = dynamic_cast<kit::IProfileView*>(view);
    return profile && profile->GetProfileKind() == kind;
}

}  // namespace

// ---- frame services ------------------------------------------------------------------------

void CMainFrame::RefreshPointsPane()
{
    CPointsView* pane = GetPointsView();
    if (!pane) return;
    // The job's points may have changed in number: the rows follow at once.
    pane->AdjustLayout();
    // Painting is skipped unless the Points tab is in front. The row count above is adjusted in
    // either case, so the table is right when it is next brought forward. Update then paints at
    // once instead of waiting for the event loop.
    if (!IsPaneShown(kit::kPointsPane)) return;
    pane->Refresh(true);
    pane->Update();
}

wxWindow* CMainFrame::GetJobNotebookWindow() const
{
    return m_jobNotebook;
}

void CMainFrame::UnsplitJobWindows()
{
    if (m_jobNotebook) m_jobNotebook->Unsplit();
}

// ---- job notebook --------------------------------------------------------------------------

CJobNotebook::CJobNotebook(wxWindow* parent)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE |
                        wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                        wxAUI_NB_WINDOWLIST_BUTTON | wxNO_BORDER)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
}

// Counts the tab strips the notebook is split into. wxAuiNotebook keeps each strip as a pane of
// its own inner manager, next to a placeholder pane named "dummy" that holds the centre and must
// not count. Two strips side by side give 2, an unsplit notebook 1.
size_t CJobNotebook::TabStripCount() const
{
    size_t count = 0;
    wxAuiPaneInfoArray& panes = const_cast<wxAuiManager&>(m_mgr).GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes.Item(i).name != "dummy" && panes.Item(i).IsShown()) ++count;
    return count;
}

// Brings the pages back into one tab strip by taking them all out and adding them again in the
// same order. RemovePage only detaches a page, so the job windows survive. With one strip or none
// nothing is touched, which makes repeated calls cheap.
void CJobNotebook::Unsplit()
{
    if (TabStripCount() <= 1) return;
    // Remembered before the first removal, because the notebook chooses another selection as pages
    // leave. The page is selected again when it is added back below.
    wxWindow* selected = GetCurrentPage();
    std::vector<std::pair<wxWindow*, wxString>> pages;
    while (GetPageCount() > 0) {
        // Index 0 each time: the remaining pages move down after every removal.
        pages.emplace_back(GetPage(0), GetPageText(0));
        RemovePage(0);
    }
    for (auto& [page, text] : pages) AddPage(page, text, page == selected);
    m_mgr.Update();
}

// Gives each page's strip its own dock with a set size. The two vectors run in parallel, so sizes
// must have at least as many entries as pages. pages[0] is the centre strip, which takes the room
// left over, and the other strips are docked to its right or above it.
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
    // With a sash of 4 pixels and three pages, each docked strip gives up 4 * 2 / 3 = 2 pixels, so
    // 400 becomes 398. The floor of 20 keeps a strip visible when the area is very small.
    for (int& size : docked) size = std::max(20, size - (n > 0 ? sash * (n - 1) / n : 0));
    std::vector<wxWindow*> strips;
    for (wxWindow* page : pages) {
        wxAuiTabCtrl* ctrl = nullptr;
        int index = 0;
        if (!FindTab(page, &ctrl, &index) || !ctrl) {
            // A null entry keeps strips in step with docked, which is read by the same index
            // below.
            strips.push_back(nullptr);
            continue;
        }
        wxWindow* strip = nullptr;
        // A tab control does not name the pane it sits in. The pane is found by its rectangle: the
        // one that contains the control's top left corner, the placeholder aside.
        const wxPoint at = ctrl->GetPosition();
        wxAuiPaneInfoArray& panes = m_mgr.GetAllPanes();
        for (size_t p = 0; p < panes.GetCount(); ++p)
            if (panes.Item(p).name != "dummy" && panes.Item(p).rect.Contains(at))
                strip = panes.Item(p).window;
        strips.push_back(strip);
    }
    for (size_t i = 1; i < strips.size(); ++i) {
        if (!strips[i]) continue;
        // A copy, not a reference: DetachPane removes the manager's entry, and the copy is what
        // AddPane gets back afterwards.
        wxAuiPaneInfo info = m_mgr.GetPane(strips[i]);
        m_mgr.DetachPane(strips[i]);
        if (columns)
            info.Right()
                .Layer(0)
                .Row(static_cast<int>(strips.size() - 1 - i))
                .Position(0)
                .BestSize(docked[i], -1)
                .MinSize(docked[i], -1);
        else
            info.Top()
                .Layer(0)
                .Row(static_cast<int>(i))
                .Position(0)
                .BestSize(-1, docked[i])
                .MinSize(-1, docked[i]);
        info.dock_direction = columns ? wxAUI_DOCK_RIGHT : wxAUI_DOCK_TOP;
        m_mgr.AddPane(strips[i], info);
    }
    m_mgr.Update();
    // Let the user move the sashes afterwards.
    for (size_t i = 1; i < strips.size(); ++i)
        if (strips[i]) m_mgr.GetPane(strips[i]).MinSize(20, 20);
    m_mgr.Update();
}

// Puts the given pages side by side. The indexes must be those of an unsplit notebook, because
// Unsplit runs before they are looked up; OnTileVertical therefore unsplits before it collects
// them.
void CJobNotebook::SplitIntoColumns(const std::vector<size_t>& pages,
                                    const std::vector<int>& widths)
{
    Unsplit();
    // Windows are kept instead of indexes: Split moves pages between strips, so the index is asked
    // for again just before each split.
    std::vector<wxWindow*> windows;
    for (size_t p : pages) windows.push_back(GetPage(p));
    for (size_t i = 1; i < windows.size(); ++i) Split(GetPageIndex(windows[i]), wxRIGHT);
    ResizeStrips(true, windows, widths);
}

void CJobNotebook::SplitIntoRows(size_t top, size_t bottom, int topHeight, int bottomHeight)
{
    Unsplit();
    wxWindow* topPage = GetPage(top);
    wxWindow* bottomPage = GetPage(bottom);
    Split(GetPageIndex(topPage), wxTOP);
    // The bottom page comes first because the first entry is the centre strip, and a strip docked
    // at the top lies above it. The heights are swapped to match.
    ResizeStrips(false, {bottomPage, topPage}, {bottomHeight, topHeight});
}

// Shares the area equally among the pages of the notebook, whichever job they belong to. A client
// width of 1200 with four pages gives 300 each, before ResizeStrips takes off the sashes.
void CJobNotebook::TileAll(bool vertical)
{
    const size_t n = GetPageCount();
    if (n == 0) return;
    Unsplit();
    const wxSize size = GetClientSize();
    std::vector<wxWindow*> windows;
    for (size_t i = 0; i < n; ++i) windows.push_back(GetPage(i));
    for (size_t i = 1; i < n; ++i) Split(GetPageIndex(windows[i]), vertical ? wxRIGHT : wxTOP);
    const int each = static_cast<int>((vertical ? size.x : size.y) / static_cast<int>(n));
    std::vector<wxWindow*> ordered = windows;
    // Rows are docked from the top down while each split puts a page above the ones before. For
    // pages A, B and C the order becomes A, C, B: C on top, B in the middle and A in the centre
    // strip at the bottom.
    if (!vertical) std::reverse(ordered.begin() + 1, ordered.end());
    ResizeStrips(vertical, ordered, std::vector<int>(n, each));
}

// ---- main frame -----------------------------------------------------------------------------

void CMainFrame::RegisterPaneFactory(int paneId, PaneFactory factory)
{
    // A later registration for the same id replaces the earlier one. Factories are asked only in
    // CreateDockingWindows, so registering after the frame is built has no effect on that frame.
    PaneFactories()[paneId] = std::move(factory);
}

// The position in this table is also the slot in m_panes, which GetPane relies on. Ids are
// searched for, so the order can change as long as both stay the same length. Captions are loaded
// once, at the first call.
const std::array<DockingPaneInfo, 10>& CMainFrame::PaneTable()
{
    static const std::array<DockingPaneInfo, 10> table = {{
        {kit::kFieldPane, resources::LoadString(101), 200},
        {kit::kGridPane, resources::LoadString(102), 200},
        {kit::kRainfallPane, resources::LoadString(2370), 200},
        {kit::kGpsPane, resources::LoadString(103), 200},
        {kit::kDrainProfilePane, resources::LoadString(104), 200},
        {kit::kPipeProfilePane, resources::LoadString(1366), 200},
        {kit::kResultsPane, resources::LoadString(307), 200},
        {kit::kMessagePane, "Message", 200},
        {kit::kGpsSignalPane, resources::LoadString(105), 50},
        {kit::kPointsPane, resources::LoadString(480), 50},
    }};
    return table;
}

// The order of the steps counts. Settings are read before the link and the panes that use them,
// OnCreate builds the child windows, and the handlers below are bound afterwards, so these do not
// run on a half-built frame.
CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "brantlow", wxDefaultPosition, wxSize(1280, 800),
              wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      m_pollTimer(this, kit::kPollTimer),
      m_closeTimer(this, kit::kCloseTimer),
      m_pickupTimer(this, kit::kPickupTimer)
{
    // Construction: settings the frame keeps.
    platform::Settings& settings = platform::CurrentSettings();
    // Kept in the application object because OnCreate reads it there to style the tabs. Without a
    // stored value it is 210, which ApplyApplicationLook treats as one of the shaded looks.
    wxGetApp().m_nAppLook = static_cast<unsigned>(settings.GetInt(kLayoutSection, kLookValue, 210));
    m_documentRibbonShown = 0;
    m_bResetLayoutOnClose = 0;
    m_serial1 = ReadSerialSettings("Comms1");
    m_serial2 = ReadSerialSettings("Comms2");
    m_gps = ReadGpsOptions();
    // Entries 3 and 6, counted from 0, come from the GPS options read just above, so this must
    // follow ReadGpsOptions.
    m_gpsLinkValues = {
        1e15, 1e15, 4.0, m_gps.alarmPlanDeviation, 5.0, 6.0, m_gps.warningPlanDeviation, 2.0,
        0,    0,    0};
    // Made before the link, which is constructed on a reference to it.
    m_linkDisplay = std::make_unique<CFrameLinkDisplay>(*this);
    m_link = std::make_unique<gps::CReceiverLink>(
        *m_linkDisplay, [this](const std::string& fix) { return OnGpsInput(fix); },
        [this]() -> std::optional<planview::GeoPositionJob> {
            // The fixes are placed in the active job window's job.
            auto* doc = dynamic_cast<CBrantlowDocument*>(GetActiveDocument());
            // No value means there is no job to place a fix in. The answer is built for each
            // request, since it holds pointers into the active job and another tab may be in front
            // the next time.
            if (!GetActiveJobWindow() || !doc) return std::nullopt;
            CBrantlowDoc& job = doc->GetJob();
            return planview::GeoPositionJob{job.GetJobStorage(), &job.m_points, job.m_nLengthUnit2};
        });
    // The link's colours and the plan views' stop options read the GPS settings.
    gps::ReloadGuidanceSettings();
    m_link->SetStoreLine([this](const std::string& text) { StoreGpsLine(text); });
    // The check is put off to the frame's event loop, so it does not run inside the call that
    // posted it. The link is tested when the closure runs, not when it is posted, as it may have
    // been reset in between.
    m_link->SetPortEventPoster([this] {
        CallAfter([this] {
            if (m_link) m_link->CheckPort();
        });
    });
    // A receiver that went away stopped the link: Start/Stop shows it stopped.
    m_link->SetStoppedHandler([this] {
        // Unlike StopGps this neither sets m_bStopping nor starts the close timer: the link has
        // already stopped by itself, and only the frame's own state has to follow.
        m_bGpsRunning = 0;
        m_pollTimer.Stop();
    });

    SetMinSize(wxSize(640, 480));
    OnCreate();

    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        // The key commands type into the window that had the focus before
        // the ribbon was clicked.
        wxWindow* focused = wxWindow::FindFocus();
        if (focused && !IsInRibbon(focused)) m_lastFocus = focused;
        event.Skip();
    });
    Bind(wxEVT_MENU, &CMainFrame::OnApplicationLook, this, kit::kLookFirst, kit::kLookLast);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateApplicationLook, this, kit::kLookFirst,
         kit::kLookLast);

    // The frame's own commands; each one answers its update request, so the
    // ribbon shows it enabled.
    auto command = [this](int id, void (CMainFrame::*handler)(wxCommandEvent&)) {
        Bind(wxEVT_MENU, handler, this, id);
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAlwaysEnabled, this, id);
    };
    command(kit::kWindowsDialog, &CMainFrame::OnWindowsDialog);
    for (int id : {1003, 1006, 1021, 1022, 1075, 1323, 1351, 1352, 32843, 33354, 33465})
        command(id, &CMainFrame::OnEmptyCommand);
    command(kit::kGpsSerialPort, &CMainFrame::OnGpsSerialPort);
    Bind(wxEVT_MENU, &CMainFrame::OnGpsStartStop, this, kit::kGpsStartStop);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateGpsStartStop, this, kit::kGpsStartStop);
    command(kit::kOutputSerialPort, &CMainFrame::OnOutputSerialPort);
    command(kit::kHelp, &CMainFrame::OnHelp);
    command(kit::kDisplaySection, &CMainFrame::OnProfileWindow);
    command(kit::kDrainProfile, &CMainFrame::OnProfileWindow);
    command(kit::kPipeProfile, &CMainFrame::OnProfileWindow);
    for (int id = kit::kTextSmall; id <= kit::kTextLarge; ++id)
        command(id, &CMainFrame::OnTextSize);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAlwaysEnabled, this, kit::kSurfaceComboLabel);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAlwaysEnabled, this, kit::kSurfaceCombo);
    Bind(wxEVT_COMBOBOX, &CMainFrame::OnSurfaceCombo, this, kit::kSurfaceCombo);
    Bind(wxEVT_TEXT_ENTER, &CMainFrame::OnSurfaceComboText, this, kit::kSurfaceCombo);
    command(kit::kTileVertical, &CMainFrame::OnTileVertical);
    command(kit::kTileHorizontal, &CMainFrame::OnTileHorizontal);
    for (int id : {kit::kWindowCascade, kit::kWindowTileVertical})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateWindowArrange, this, id);
    Bind(wxEVT_MENU, &CMainFrame::OnWindowCascade, this, kit::kWindowCascade);
    Bind(wxEVT_MENU, &CMainFrame::OnWindowTileVertical, this, kit::kWindowTileVertical);
    for (int id = kit::kDisplayDesktop; id <= kit::kDisplayTabletSmall; ++id)
        command(id, &CMainFrame::OnDisplayMode);
    command(kit::kCloseJob, &CMainFrame::OnCloseJob);
    command(kit::kProfileCommand, &CMainFrame::OnProfileCommand);
    command(kit::kShowResults, &CMainFrame::OnShowResults);
    command(kit::kMessageCommand, &CMainFrame::OnMessageCommand);
    command(kit::kPointsTable, &CMainFrame::OnPointsTable);
    command(kit::kLayoutReset, &CMainFrame::OnLayoutReset);
    command(kit::kLayoutSave, &CMainFrame::OnLayoutSave);
    command(kit::kFullScreen, &CMainFrame::OnFullScreen);
    command(kit::kKeyboardOption, &CMainFrame::OnKeyboardOption);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateKeyboardOption, this, kit::kKeyboardOption);
    // Ids in the range that have no key assigned are left unbound, so they do not show as enabled
    // commands.
    for (int id = kit::kKeyFirst; id <= kit::kKeyLast; ++id)
        if (kit::KeyForCommand(id) != 0) command(id, &CMainFrame::OnKeyCommand);
    command(kit::kOpenInQrv, &CMainFrame::OnOpenInQrv);
    // Close sends the close event, so leaving by the command or by Ctrl+Q runs the same OnClose as
    // the window's own close button.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, kit::kAppExit);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateAlwaysEnabled, this, kit::kAppExit);

    // The usual keys of the file commands and help; they send the same
    // commands as the ribbon.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'N', kit::kFileNew},  {wxACCEL_CTRL, 'O', kit::kFileOpen},
        {wxACCEL_CTRL, 'S', kit::kFileSave}, {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', kSaveAsCommand},
        {wxACCEL_CTRL, 'P', kPrintCommand},  {wxACCEL_CTRL, 'W', kit::kCloseJob},
        {wxACCEL_CTRL, 'Q', kit::kAppExit},  {wxACCEL_NORMAL, WXK_F1, kit::kHelp},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));

    // Commands that need a pane, view or subsystem that installs itself:
    // disabled until it is there.
    Bind(wxEVT_MENU, &CMainFrame::OnDeleteSection, this, kit::kDeleteSection);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateDeleteSection, this, kit::kDeleteSection);
    Bind(wxEVT_MENU, &CMainFrame::OnResetGrid, this, kit::kResetGrid);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateResetGrid, this, kit::kResetGrid);
    Bind(wxEVT_MENU, &CMainFrame::OnRainfallStart, this, kit::kRainfallStart);
    Bind(wxEVT_MENU, &CMainFrame::OnRainfallStop, this, kit::kRainfallStop);
    // One update handler covers the id range from start to stop and tells the two apart by the
    // event's id.
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateRainfall, this, kit::kRainfallStart,
         kit::kRainfallStop);
    Bind(wxEVT_MENU, &CMainFrame::OnGpsUtilities, this, kit::kGpsUtilities);
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e) { e.Enable(static_cast<bool>(kit::GetGpsUtilitiesHook())); },
        kit::kGpsUtilities);

    // The Points pane follows the active job; a job that closes lets go of it.
    m_closeObserver = CBrantlowDocument::AddCloseObserver([this](CBrantlowDocument& doc) {
        // Done at once, while the job still exists, because the pane holds pointers to its points
        // and attributes.
        if (m_pointsJob == &doc) BindPointsPane(nullptr);
        // The next job is looked for only after the close has run its course, when the notebook
        // has settled on another page. During shutdown nothing is bound any more.
        CallAfter([this] {
            if (!m_bClosing) BindPointsPane(GetActiveJob());
        });
    });

    // Jobs that QRV sends; another running copy of the program may be the
    // one listening, which leaves this one without.
    m_qrvReceiver = std::make_unique<kit::CQrvReceiver>();
    m_qrvReceiver->Start([this](const std::string& path) { OpenReceivedJob(path); });
    kit::SetKeyboardOption(wxGetApp().m_nKeyboard);
}

// Takes apart whatever could still call into the frame before its members go: the close observer,
// the QRV receiver, the timers and the link. UnInit is last, as the AUI manager must let go of the
// frame before the window is destroyed.
CMainFrame::~CMainFrame()
{
    // The observer's closure holds this frame's pointer; left registered, it would run on a
    // destroyed frame when a job closes later.
    CBrantlowDocument::RemoveCloseObserver(m_closeObserver);
    m_qrvReceiver.reset();
    // The file history keeps a pointer to the ribbon's menu and belongs to the document manager,
    // not to the frame, so the menu is taken out while it still exists.
    if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        if (wxFileHistory* history = docs->GetFileHistory();
            history && m_ribbon && m_ribbon->GetRecentFilesMenu())
            history->RemoveMenu(m_ribbon->GetRecentFilesMenu());
    if (CPointsView* points = GetPointsView()) points->SetDatabase(nullptr, nullptr);
    wxGetApp().MainFrameDestroyed(this);
    m_pollTimer.Stop();
    m_link.reset();  // its port's reader ends before the frame goes
    m_closeTimer.Stop();
    m_pickupTimer.Stop();
    m_auiManager.UnInit();
}

// Builds the child windows in the order they need one another. The ribbon must exist before its
// form is chosen, both notebooks before ApplyApplicationLook gives them tab art, and all panes
// must be docked under their names before LoadLayout can place them.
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
    m_auiManager.AddPane(m_jobNotebook,
                         wxAuiPaneInfo().Name(kJobsPaneName).CenterPane().PaneBorder(false));
    // The plan window's menu stays on the frame: taking it off and putting it
    // back as jobs close and open left the ribbon's other tabs unlaid.
    m_planMenu = new CPlanMenuBar(this);
    SetMenuBar(m_planMenu);
    m_jobNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnJobPageChanged, this);
    m_jobNotebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CMainFrame::OnJobPageClose, this);

    CreateDockingWindows();
    CreateTabbedContainer();
    m_nActivePane = 0;
    ApplyApplicationLook(wxGetApp().m_nAppLook);

    Freeze();
    LoadLayout();
    // A stored layout also carries the ribbon pane's old sizes, so the height is fitted again.
    // This also runs the manager's update that LoadLayout leaves out.
    FitRibbonPane();
    Thaw();
}

// Fills m_panes in the order of PaneTable. The Message and Points panes are made here, and the
// others come from a registered factory.
bool CMainFrame::CreateDockingWindows()
{
    const int width = DockingPaneWidth(wxGetApp().m_nDisplayMode);
    m_tabbedPane =
        new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(width, 200),
                          wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxNO_BORDER);
    for (size_t i = 0; i < PaneTable().size(); ++i) {
        const DockingPaneInfo& info = PaneTable()[i];
        // The GPS signal pane is a child of the frame because it is docked by itself; the other
        // panes become pages of the tabbed notebook and need it as parent.
        wxWindow* parent =
            info.id == kit::kGpsSignalPane ? static_cast<wxWindow*>(this) : m_tabbedPane;
        const wxSize size(width, info.height);
        wxWindow* pane = nullptr;
        if (info.id == kit::kMessagePane) {
            m_messageView = new CMessageView(parent, info.id, size);
            pane = m_messageView;
        } else if (info.id == kit::kPointsPane) {
            auto* points = new CPointsView(parent, info.id);
            points->SetSize(size);
            points->onShown = [this](int paneNumber) { SetActivePane(paneNumber); };
            // The job is tested when points are deleted, not now: at this moment no job is bound,
            // and later there may be none again.
            points->onPointsDeleted = [this] {
                if (m_pointsJob) m_pointsJob->UpdateAllViews();
            };
            pane = points;
        } else if (auto it = PaneFactories().find(info.id);
                   it != PaneFactories().end() && it->second) {
            pane = it->second(parent, info.id, size);
        }
        // Covers both a missing factory and one that returned null, so no slot in m_panes stays
        // null.
        if (!pane) pane = new CEmptyPane(parent, info.id, size);
        // The window name doubles as the visible caption: CreateTabbedContainer reads it back for
        // the tab text and for the signal pane's title.
        pane->SetName(wxString::FromUTF8(info.caption));
        m_panes[i] = pane;
        // Only these two panes get commands ahead of the job window. They are asked in table
        // order, the Field pane before the GPS pane.
        if (info.id == kit::kFieldPane || info.id == kit::kGpsPane) AddPaneForCommands(pane);
    }
    return true;
}

namespace {

// The width of the work area of the screen that shows `window`.
int ScreenWidthOf(const wxWindow* window)
{
    // A window that lies on no screen, for instance one not placed yet, gives wxNOT_FOUND; the
    // first display is used then.
    const int display = wxDisplay::GetFromWindow(window);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
        .GetClientArea()
        .width;
}

}  // namespace

// Docks the tabbed panes on the right and the GPS signal pane at the bottom. It needs the windows
// CreateDockingWindows has made, both to add them as pages and to ask the Points table for its
// full width.
void CMainFrame::CreateTabbedContainer()
{
    // As wide as the Points table needs to show its columns whole (height,
    // design height and code too), within a third of the screen.
    int width = DockingPaneWidth(wxGetApp().m_nDisplayMode);
    if (auto* points = dynamic_cast<CPointsView*>(GetPane(kit::kPointsPane))) {
        width = kit::TabbedPaneWidth(wxGetApp().m_nDisplayMode, points->FullWidth(),
                                     ScreenWidthOf(this));
        // The frame is laid out first at its starting size, before it takes
        // the screen: the dock may take that width there already.
        const int client = GetClientSize().x;
        // The constraint is a share of the frame's width. A pane of 400 in a client area of 1280
        // gives 408 / 1280 = 0.32, which is used as it is; a pane of 700 would give 0.55 and is
        // held to 0.5. The share never falls below 0.3.
        if (client > 0)
            m_auiManager.SetDockSizeConstraint(std::max(0.3, std::min(0.5, (width + 8.0) / client)),
                                               0.3);
    }
    // The order of the tabs, which differs from that of the table. The Field pane comes last and
    // is the one selected at the start.
    const int tabOrder[] = {kit::kMessagePane,     kit::kGridPane,         kit::kRainfallPane,
                            kit::kResultsPane,     kit::kGpsPane,          kit::kPointsPane,
                            kit::kPipeProfilePane, kit::kDrainProfilePane, kit::kFieldPane};
    for (int id : tabOrder) {
        wxWindow* pane = GetPane(id);
        m_tabbedPane->AddPage(pane, pane->GetName(), id == kit::kFieldPane);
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
    wxWindow* signal = GetPane(kit::kGpsSignalPane);
    // Starts hidden; a stored layout or ShowGpsFeedbackPane brings it up.
    m_auiManager.AddPane(signal, wxAuiPaneInfo()
                                     .Name(kGpsSignalPaneName)
                                     .Caption(signal->GetName())
                                     .Bottom()
                                     .BestSize(width, 50)
                                     .Gripper(false)
                                     .Hide());
}

// Returns null only for an id that is not in the table, once CreateDockingWindows has filled the
// slots. The result may be a CEmptyPane, so a non-null window does not mean that its subsystem is
// there.
wxWindow* CMainFrame::GetPane(int paneId) const
{
    for (size_t i = 0; i < PaneTable().size(); ++i)
        if (PaneTable()[i].id == paneId) return m_panes[i];
    return nullptr;
}

// Brings a pane to the user by selecting its tab and then showing the tabbed container if that is
// hidden. The signal pane is not a page of the container and takes its own path.
void CMainFrame::ShowPane(int paneId)
{
    wxWindow* pane = GetPane(paneId);
    if (!pane) return;
    if (paneId == kit::kGpsSignalPane) {
        ShowGpsFeedbackPane();
        return;
    }
    const int page = m_tabbedPane->GetPageIndex(pane);
    if (page != wxNOT_FOUND) m_tabbedPane->SetSelection(page);
    wxAuiPaneInfo& info = m_auiManager.GetPane(m_tabbedPane);
    if (!info.IsShown()) {
        info.Show();
        m_auiManager.Update();
    }
}

// A tabbed pane counts as shown only when the container is visible and its own tab is in front.
// TryBefore depends on this: a pane behind another tab gets no commands.
bool CMainFrame::IsPaneShown(int paneId) const
{
    wxWindow* pane = GetPane(paneId);
    if (!pane) return false;
    if (paneId == kit::kGpsSignalPane)
        return const_cast<wxAuiManager&>(m_auiManager).GetPane(pane).IsShown();
    if (!const_cast<wxAuiManager&>(m_auiManager).GetPane(m_tabbedPane).IsShown()) return false;
    return m_tabbedPane->GetCurrentPage() == pane;
}

void CMainFrame::AddPaneForCommands(wxWindow* pane)
{
    m_cmdPanes.push_back(pane);
}

// Decides who answers a command. Menu and update events take the same route, so the one who
// enables a command is also the one who runs it. The first to handle the event ends the search.
// ProcessEventLocally asks one handler without passing the event on to its parents, so it cannot
// come back to this frame and loop.
bool CMainFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
        // 1. The panes that take commands first (the Field pane), while shown.
        for (wxWindow* pane : m_cmdPanes) {
            if (!pane) continue;
            const int id = pane->GetId();
            if (IsPaneShown(id) && pane->GetEventHandler()->ProcessEventLocally(event)) return true;
        }
        // 2. The active job window: its drawing window, its view and the
        // view's document.
        if (CChildFrame* page = GetActiveJobWindow()) {
            if (wxWindow* canvas = page->GetViewWindow())
                if (canvas->GetEventHandler()->ProcessEventLocally(event)) return true;
            if (wxView* view = page->GetView()) {
                // The framework's view offers its document first; here the
                // view is asked before the document, so that a view that
                // answers the same number wins.
                wxDocument* doc = view->GetDocument();
                bool handled = false;
                {
                    const bool docEnabled = doc && doc->GetEvtHandlerEnabled();
                    // With its handler switched off the document declines the event, so the
                    // framework's document-first step passes over it and the view gets its turn.
                    if (doc) doc->SetEvtHandlerEnabled(false);
                    // Puts the earlier state back on leaving the block, by an exception too. The
                    // block ends before the document is asked below, so by then it answers again.
                    struct Restore {
                        wxDocument* doc;
                        bool enabled;
                        ~Restore()
                        {
                            if (doc) doc->SetEvtHandlerEnabled(enabled);
                        }
                    } restore{doc, docEnabled};
                    handled = view->ProcessEventLocally(event);
                }
                if (handled || (doc && doc->ProcessEventLocally(event))) return true;
            }
        }
        // 3. The commands subsystems registered.
        const int id = event.GetId();
        // A registered id ends here whether or not its command is enabled. The frame's own
        // handlers never see it, so a binding in the constructor for the same id would have no
        // effect.
        if (kit::IsRegistered(id)) {
            const kit::Context context = CommandContext();
            if (type == wxEVT_UPDATE_UI)
                static_cast<wxUpdateUIEvent&>(event).Enable(kit::IsEnabled(id, context));
            else
                kit::Run(id, context);
            return true;
        }
    }
    // 4. The frame's own handlers, then the application.
    return wxFrame::TryBefore(event);
}

// With no job open, document and view are null, and registered commands must be ready for that.
// The context is a snapshot of the active tab, made for one call.
kit::Context CMainFrame::CommandContext() const
{
    kit::Context context;
    context.frame = const_cast<CMainFrame*>(this);
    context.document = GetActiveJob();
    context.view = GetActiveView();
    return context;
}

// Sends a command as if it came from the menu: the event passes through TryBefore, so panes and
// views can answer it first. Returns false when nobody handled it.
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

// DeletePage both removes the page and destroys it. A window that never became a page, as when
// opening failed early, is destroyed directly.
void CMainFrame::RemoveJobWindow(CChildFrame* page)
{
    const int index = m_jobNotebook->GetPageIndex(page);
    if (index != wxNOT_FOUND)
        m_jobNotebook->DeletePage(index);
    else
        page->Destroy();
    // A job that failed to open, or closed, leaves the title to the next one.
    CallAfter([this] {
        if (!m_bClosing) ShowActiveJobTitle();
    });
}

CPlanMenuBar* CMainFrame::GetPlanMenu() const
{
    return m_planMenu;
}

void CMainFrame::SetJobWindowTitle(CChildFrame* page, const wxString& title)
{
    const int index = m_jobNotebook->GetPageIndex(page);
    if (index != wxNOT_FOUND) m_jobNotebook->SetPageText(index, title);
    if (page == GetActiveJobWindow()) ShowActiveJobTitle();
}

// The starting point for finding the active job. Null means that no job window is there: before
// the notebook is made, with no pages, or in the moment described below. Callers treat null as
// having no job.
CChildFrame* CMainFrame::GetActiveJobWindow() const
{
    if (!m_jobNotebook) return nullptr;
    // While pages are moved between tab strips the selection can briefly
    // name a page that is not there.
    const int selection = m_jobNotebook->GetSelection();
    if (selection < 0 || static_cast<size_t>(selection) >= m_jobNotebook->GetPageCount())
        return nullptr;
    return dynamic_cast<CChildFrame*>(m_jobNotebook->GetPage(static_cast<size_t>(selection)));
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

CBrantlowDocument* CMainFrame::GetActiveJob() const
{
    return dynamic_cast<CBrantlowDocument*>(GetActiveDocument());
}

void CMainFrame::ShowActiveJobTitle()
{
    // The job shown, by its present name (Save As renames it); none: the
    // program's name alone.
    if (wxDocument* doc = GetActiveDocument())
        SetTitle(doc->GetUserReadableName() + " - brantlow");
    else
        SetTitle("brantlow");
}

void CMainFrame::RedrawActiveJobWindow()
{
    if (CChildFrame* page = GetActiveJobWindow()) {
        page->Refresh();
        if (wxWindow* canvas = page->GetViewWindow()) canvas->Refresh();
    }
}

// Walks up through the parents, because the focus sits on a child of the ribbon, such as the
// surface chooser, and not on the ribbon itself.
bool CMainFrame::IsInRibbon(const wxWindow* window) const
{
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == m_ribbon) return true;
    return false;
}

void CMainFrame::OnJobPageChanged(wxAuiNotebookEvent& event)
{
    if (wxView* view = GetActiveView()) view->Activate(true);
    ShowActiveJobTitle();
    CBrantlowDocument* job = GetActiveJob();
    // Moving between two windows of the same job leaves the pane and the chooser alone; they are
    // filled again only when the job itself changes.
    if (job != m_pointsJob) {
        BindPointsPane(job);
        FillSurfaceCombo(true);
    }
    event.Skip();
}

// Closes a job window from its tab. With several windows on a job only the chosen one goes:
// closing a drain profile leaves the plan open. The last window closes the whole document through
// the document manager.
void CMainFrame::OnJobPageClose(wxAuiNotebookEvent& event)
{
    // The job's close runs its save; the page goes with its view.
    event.Veto();
    auto* page = dynamic_cast<CChildFrame*>(m_jobNotebook->GetPage(event.GetSelection()));
    wxView* view = page ? page->GetView() : nullptr;
    if (!view || !view->GetDocument()) return;
    wxDocument* doc = view->GetDocument();
    if (doc->GetViewsVector().size() > 1)
        view->Close(true), delete view;
    else if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        docs->CloseDocument(doc, true);
    if (wxGetApp().CountOpenDocuments() == 0) SetTitle("brantlow");
}

// Lists the windows of the active job in the order of the document's views, which need not be the
// order of the tabs. Windows of other open jobs are left out.
std::vector<CChildFrame*> CMainFrame::ActiveJobWindows() const
{
    std::vector<CChildFrame*> pages;
    wxDocument* doc = GetActiveDocument();
    if (!doc) return pages;
    for (wxView* view : doc->GetViewsVector())
        if (auto* page = dynamic_cast<CChildFrame*>(view->GetFrame())) pages.push_back(page);
    return pages;
}

// The room for a page below one tab strip. The height of only one strip is taken off, so the
// callers unsplit the notebook before they ask.
wxSize CMainFrame::JobAreaSize() const
{
    wxSize size = m_jobNotebook->GetClientSize();
    size.y -= m_jobNotebook->GetTabCtrlHeight();
    return size;
}

// ---- ribbon forms ------------------------------------------------------------------------------

void CMainFrame::AfterDocumentOpened()
{
    if (!GetActiveJobWindow() || !GetActiveDocument()) return;
    // Only the first job changes the ribbon's form; with a second one the job form is already
    // shown and need not be laid out again.
    if (wxGetApp().CountOpenDocuments() == 1) BuildDocumentRibbon();
    ShowActiveJobTitle();
    BindPointsPane(GetActiveJob());
    FillSurfaceCombo(true);
}

// ---- services
// ------------------------------------------------------------------------------------

void CMainFrame::AddMessage(const std::string& text)
{
    m_messageView->AddText(text);
}

void CMainFrame::ShowMessagePane()
{
    ShowPane(kit::kMessagePane);
}

void CMainFrame::ShowGpsFeedbackPane()
{
    wxAuiPaneInfo& info = m_auiManager.GetPane(GetPane(kit::kGpsSignalPane));
    info.Bottom().Show();
    m_auiManager.Update();
}

void CMainFrame::HideGpsFeedbackPane()
{
    m_auiManager.GetPane(GetPane(kit::kGpsSignalPane)).Hide();
    m_auiManager.Update();
}

// The tiling covers every page of the notebook, though it is done only when the active job has
// windows.
void CMainFrame::RecalcLayoutAndTile()
{
    m_auiManager.Update();
    Layout();
    if (!ActiveJobWindows().empty()) m_jobNotebook->TileAll(false);
}

bool CMainFrame::IsStoreCollectedPoints() const
{
    return gps::CurrentGuidanceSettings().storeCollectedPoints;
}

// Starts reading with the port settings held at this moment, polling every 50 milliseconds.
// Clearing m_bStopping lets OnTimer pass the ticks on again, and m_bGpsRunning must be set for
// OnGpsInput to hand fixes to a view.
void CMainFrame::StartGps()
{
    // A close still pending after a Stop happens first (in the link).
    m_closeTimer.Stop();
    m_bStopping = 0;
    m_bGpsRunning = 1;
    m_link->Start(gps::PortOfSettings(m_serial1));
    m_pollTimer.Start(50);
}

// Stops polling now but closes the port a second later, when the close timer fires. m_bStopping
// stays set until the next start and makes OnTimer drop a poll tick that was already on its way.
void CMainFrame::StopGps()
{
    m_bGpsRunning = 0;
    m_bStopping = 1;
    m_link->Stop();
    m_pollTimer.Stop();
    m_closeTimer.StartOnce(1000);
}

void CMainFrame::OnGpsStartStop(wxCommandEvent&)
{
    if (m_bGpsRunning)
        StopGps();
    else
        StartGps();
}

void CMainFrame::OnUpdateGpsStartStop(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(m_bGpsRunning != 0);
}

// Adds one line to the active job's pickup file, with a carriage return and line feed. Without a
// job the line is dropped. The reporter is static because it has to remember an earlier failure
// from call to call.
void CMainFrame::StoreGpsLine(const std::string& text)
{
    auto* doc = dynamic_cast<CBrantlowDocument*>(GetActiveDocument());
    if (!doc) return;
    // A pickup file that cannot be written is told once.
    static gps::CAppendReporter pickup;
    pickup.Append(gps::PickupPath(doc->GetJob()), text + "\r\n");
}

// Only the value 1 switches the pickup on; any other value switches it off. A second 1 leaves the
// running 200 millisecond timer alone. While the flag is set, OnGpsSerialPort refuses to change
// the receiver's port.
void CMainFrame::SetTillvanePickup(int on)
{
    if (on == 1) {
        m_bTillvanePickup = 1;
        if (!m_pickupTimer.IsRunning()) m_pickupTimer.Start(200);
    } else {
        m_pickupTimer.Stop();
        m_bTillvanePickup = 0;
    }
}

void CMainFrame::SaveLayout()
{
    platform::CurrentSettings().SetString(kLayoutSection, kPerspectiveValue,
                                          m_auiManager.SavePerspective().utf8_string());
}

// False when no layout has been stored, which keeps the arrangement the panes were docked with.
// The manager is told not to update yet, so the caller must do so, as OnCreate does through
// FitRibbonPane.
bool CMainFrame::LoadLayout()
{
    const std::string layout =
        platform::CurrentSettings().GetString(kLayoutSection, kPerspectiveValue);
    if (layout.empty()) return false;
    return m_auiManager.LoadPerspective(wxString::FromUTF8(layout), false);
}

// ---- frame handlers
// ---------------------------------------------------------------------------------

void CMainFrame::ApplyApplicationLook(unsigned look)
{
    wxGetApp().m_nAppLook = look;
    // The older looks have plain tabs, the newer ones the shaded kind.
    const bool plain = look >= 205 && look <= 207;
    if (plain) {
        // Each notebook takes ownership of its art provider, so the two cannot share one object.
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

// The command ids are the look numbers themselves, so the id is stored and compared without a
// conversion table.
void CMainFrame::OnApplicationLook(wxCommandEvent& event)
{
    ApplyApplicationLook(static_cast<unsigned>(event.GetId()));
}

void CMainFrame::OnUpdateApplicationLook(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(static_cast<unsigned>(event.GetId()) == wxGetApp().m_nAppLook);
}

// Saves the layout while the panes still stand, or drops the stored one if a reset was asked for,
// and only then closes the jobs. Flush follows so that what closing jobs write to the settings is
// kept too. Skip lets the default handling destroy the frame.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (m_ribbon) m_ribbon->StoreQuickAccess();
    if (m_bResetLayoutOnClose == 1)
        platform::CurrentSettings().DeleteValue(kLayoutSection, kPerspectiveValue);
    else
        SaveLayout();
    // Set before the jobs close: their closing posts calls that would otherwise retitle the frame
    // and bind a pane during shutdown.
    m_bClosing = 1;
    if (CBrantlowDocManager* docs = wxGetApp().GetDocManager()) docs->CloseDocuments(true);
    platform::CurrentSettings().Flush();
    event.Skip();
}

void CMainFrame::OnTimer(wxTimerEvent& event)
{
    const int id = event.GetId();
    // Handled before the m_bStopping test, since that flag is still set after StopGps and would
    // otherwise keep the port from being closed.
    if (id == kit::kCloseTimer) {
        m_closeTimer.Stop();
        m_link->ClosePort();
        return;
    }
    if (m_bStopping) return;
    if (id == kit::kPollTimer) {
        m_link->Tick();
        return;
    }
    event.Skip();
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    if ((event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a') && m_wndStatusBar &&
        m_wndStatusBar->GetMessageText() == kArcPrompt)
        return;  // swallowed
    event.Skip();
}

// The names are listed in page order, so the chosen position is the page index. Without any pages
// there is nothing to choose and no dialog appears.
void CMainFrame::OnWindowsDialog(wxCommandEvent&)
{
    wxArrayString names;
    for (size_t i = 0; i < m_jobNotebook->GetPageCount(); ++i)
        names.Add(m_jobNotebook->GetPageText(i));
    if (names.IsEmpty()) return;
    wxSingleChoiceDialog dlg(this, "Select a window:", "Windows", names);
    dlg.SetSelection(m_jobNotebook->GetSelection());
    if (dlg.ShowModal() == wxID_OK) m_jobNotebook->SetSelection(dlg.GetSelection());
}

// Edits the settings in place and returns true only on OK; with the program's own dialog a cancel
// leaves them as they were. If m_serialDialog is set, it answers instead of the dialog.
bool CMainFrame::RunSerialDialog(SerialSettings& settings, bool output)
{
    if (m_serialDialog) return m_serialDialog(this, settings, output);
    gpsui::CCommdlg dlg(this, settings, output);
    if (dlg.DoModal() != wxID_OK) return false;
    settings = dlg.GetSettings();
    return true;
}

// Works on a copy, so a cancelled dialog changes neither the member nor the stored settings.
// StartGps hands m_serial1 to the link, so a new choice reaches it at the next start.
void CMainFrame::OnGpsSerialPort(wxCommandEvent&)
{
    if (m_bTillvanePickup) {
        platform::CurrentPrompt().Message(2330);
        return;
    }
    SerialSettings settings = m_serial1;
    if (!RunSerialDialog(settings, false)) return;
    m_serial1 = settings;
    WriteSerialSettings("Comms1", m_serial1);
}

void CMainFrame::OnOutputSerialPort(wxCommandEvent&)
{
    SerialSettings settings = m_serial2;
    if (!RunSerialDialog(settings, true)) return;
    m_serial2 = settings;
    WriteSerialSettings("Comms2", m_serial2);
}

void CMainFrame::OnHelp(wxCommandEvent&)
{
    const std::string help = wxGetApp().GetHelpFilePath();
    struct stat st {};
    // The file is tested first so that a missing help file and one that no program could open give
    // different messages.
    if (help.empty() || ::stat(help.c_str(), &st) != 0) {
        platform::CurrentPrompt().Message(shell::Format(shell::kHelpMissing, help));
        return;
    }
    const platform::StartResult started = platform::OpenWithDefaultApp(help);
    if (!started)
        platform::CurrentPrompt().Message(
            shell::Format(shell::kHelpNotOpened, help, started.message));
    else
        platform::DetachProgram(started.pid);
}

void CMainFrame::OnTextSize(wxCommandEvent& event)
{
    const int height = event.GetId() == kit::kTextSmall    ? kTextHeightSmall
                       : event.GetId() == kit::kTextMedium ? kTextHeightMedium
                                                           : kTextHeightLarge;
    platform::CurrentSettings().SetInt("MODES", "TEXTHEIGHT", height);
    if (CChildFrame* page = GetActiveJobWindow(); page && page->GetView()) page->Refresh();
}

// With two or three windows of the active job, these take columns of computed widths. From four
// on, all pages of the notebook are tiled in equal columns. A single window is left as it is.
void CMainFrame::OnTileVertical(wxCommandEvent&)
{
    const std::vector<CChildFrame*> pages = ActiveJobWindows();
    const int n = static_cast<int>(pages.size());
    if (n <= 1) return;
    if (n >= 4) {
        m_jobNotebook->TileAll(true);
        return;
    }
    // Comes before measuring and indexing: the area assumes one tab strip, and splitting or
    // joining strips can change page indexes.
    m_jobNotebook->Unsplit();
    const wxSize area = JobAreaSize();
    std::vector<size_t> indexes;
    std::vector<int> widths;
    for (const TileRect& r : TileVerticalColumns(n, area.x, area.y)) widths.push_back(r.width);
    for (CChildFrame* page : pages)
        indexes.push_back(static_cast<size_t>(m_jobNotebook->GetPageIndex(page)));
    m_jobNotebook->SplitIntoColumns(indexes, widths);
}

// A plan together with a section or pipe profile gets a layout of its own, the profile above the
// plan with heights from TilePlanAndProfile. Any other set, including a plan with a drain profile,
// is tiled in equal rows over the whole notebook.
void CMainFrame::OnTileHorizontal(wxCommandEvent&)
{
    const std::vector<CChildFrame*> pages = ActiveJobWindows();
    if (pages.empty()) return;
    if (pages.size() == 2) {
        CChildFrame* plan = nullptr;
        CChildFrame* other = nullptr;
        for (CChildFrame* page : pages) {
            wxView* view = page->GetView();
            if (IsPlanView(view))
                plan = page;
            else if (IsProfileOfKind(view, kit::IProfileView::Kind::Section) ||
                     IsProfileOfKind(view, kit::IProfileView::Kind::Pipe))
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

// The Window tab's two arrangements act on every job window, of every open
// job, and are there while at least one job window is.
void CMainFrame::OnUpdateWindowArrange(wxUpdateUIEvent& event)
{
    event.Enable(m_jobNotebook && m_jobNotebook->GetPageCount() > 0);
}

void CMainFrame::OnWindowCascade(wxCommandEvent&)
{
    // One tab strip again; the active window stays in front and the others
    // come forward one at a time from their tabs.
    if (m_jobNotebook) m_jobNotebook->Unsplit();
}

void CMainFrame::OnWindowTileVertical(wxCommandEvent&)
{
    if (m_jobNotebook) m_jobNotebook->TileAll(true);
}

// The mode is the distance from the first id: Desktop gives 0, Tablet 1 and Tablet Small 2, so the
// three ids must stay consecutive. The status bar, ribbon and panes were given the mode when they
// were built and are not rebuilt here.
void CMainFrame::OnDisplayMode(wxCommandEvent& event)
{
    const int mode = event.GetId() - kit::kDisplayDesktop;
    wxGetApp().m_nDisplayMode = mode;
    platform::CurrentSettings().SetInt("Options", "Display", mode);
    platform::CurrentPrompt().Message(2114);
}

void CMainFrame::OnCloseJob(wxCommandEvent&)
{
    if (!GetActiveJobWindow()) return;
    if (wxDocument* doc = GetActiveDocument()) CloseJob(doc);
}

// Returns false when the document was not closed, in which case the readouts stay. The ribbon goes
// back to its form without a job only when no document is left, so closing one of two jobs keeps
// the job form.
bool CMainFrame::CloseJob(wxDocument* doc)
{
    CBrantlowDocManager* docs = wxGetApp().GetDocManager();
    const bool closed = docs && docs->CloseDocument(doc, true);
    // The closed job's mouse readouts are not the next job's.
    if (closed) GetStatusBar().ResetPanes();
    if (wxGetApp().CountOpenDocuments() == 0) {
        BuildNoDocumentRibbon();
        SetTitle("brantlow");
    }
    return closed;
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
    ShowPane(kit::kPointsPane);
}

void CMainFrame::OnLayoutReset(wxCommandEvent&)
{
    m_bResetLayoutOnClose = 1;
    platform::CurrentPrompt().Message(shell::kLayoutReset);
}

void CMainFrame::OnLayoutSave(wxCommandEvent&)
{
    SaveLayout();
    platform::CurrentSettings().Flush();
}

void CMainFrame::OnFullScreen(wxCommandEvent&)
{
    ShowFullScreen(!IsFullScreen(),
                   wxFULLSCREEN_NOMENUBAR | wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
}

// Serves three commands. The section command opens a new window each time; drain and pipe work as
// a toggle with one window of their kind per job. Without a job a message is shown instead.
void CMainFrame::OnProfileWindow(wxCommandEvent& event)
{
    const int id = event.GetId();
    const int message = id == kit::kDisplaySection ? 2246 : 2247;
    CChildFrame* active = GetActiveJobWindow();
    wxDocument* doc = GetActiveDocument();
    if (!active || !doc) {
        platform::CurrentPrompt().Message(message);
        return;
    }
    CBrantlowApp& app = wxGetApp();
    wxDocTemplate* tmpl = id == kit::kDisplaySection ? app.m_pProfileTemplate
                          : id == kit::kDrainProfile ? app.m_pDrainageTemplate
                                                     : app.m_pPipeTemplate;
    if (id != kit::kDisplaySection) {
        const auto kind = id == kit::kDrainProfile ? kit::IProfileView::Kind::Drain
                                                   : kit::IProfileView::Kind::Pipe;
        for (wxView* view : doc->GetViewsVector()) {
            if (IsProfileOfKind(view, kind)) {
                // The second press closes the profile window.
                CallAfter([view] {
                    // Deferred to the event loop, because the command may have been offered to
                    // this very view and its window on the way here; deleting it now would pull it
                    // out from under the event in progress.
                    view->Close(true);
                    delete view;
                });
                return;
            }
        }
    }
    if (!tmpl) return;  // no such window yet: nothing is shown
    // A null sender and hint ask for a full update, which gives the new window its first content.
    if (wxView* view = tmpl->CreateView(doc)) view->OnUpdate(nullptr, nullptr);
}

// ---- ribbon
// ----------------------------------------------------------------------------------------

void CMainFrame::CreateRibbon()
{
    m_ribbon = new CBrantlowRibbon(this, platform::CurrentSettings(), wxGetApp().m_nDisplayMode);
    m_documentRibbonShown = m_ribbon->IsJobFormShown() ? 1 : 0;
    // Layer 10 lies outside the tabbed panes' layer 1, so the ribbon spans the whole width of the
    // frame. The other settings keep the user from floating, moving, closing or resizing it.
    m_auiManager.AddPane(m_ribbon, wxAuiPaneInfo()
                                       .Name(kRibbonPaneName)
                                       .Top()
                                       .Layer(10)
                                       .CaptionVisible(false)
                                       .PaneBorder(false)
                                       .Gripper(false)
                                       .Floatable(false)
                                       .Movable(false)
                                       .Dockable(false)
                                       .CloseButton(false)
                                       .Resizable(false));
    m_ribbon->GetRibbonBar()->Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, &CMainFrame::OnRibbonPageChanged,
                                   this);
    // The application menu's "Recent Documents" lists the recent files.
    if (CBrantlowDocManager* docs = wxGetApp().GetDocManager())
        if (wxFileHistory* history = docs->GetFileHistory();
            history && m_ribbon->GetRecentFilesMenu()) {
            // UseMenu makes files opened later appear in the menu, and AddFilesToMenu lists those
            // the history already holds. The destructor takes the menu out again.
            history->UseMenu(m_ribbon->GetRecentFilesMenu());
            history->AddFilesToMenu(m_ribbon->GetRecentFilesMenu());
        }
}

wxRibbonBar* CMainFrame::GetRibbonBar() const
{
    return m_ribbon ? m_ribbon->GetRibbonBar() : nullptr;
}

// Has to follow each change of form. The window caches its best size, so that is thrown away
// first; otherwise the pane would keep the height of the previous form.
void CMainFrame::FitRibbonPane()
{
    if (!m_ribbon) return;
    m_ribbon->InvalidateBestSize();
    const int height = m_ribbon->GetBestSize().y;
    m_auiManager.GetPane(m_ribbon).MinSize(-1, height).BestSize(-1, height);
    m_auiManager.Update();
}

void CMainFrame::BuildNoDocumentRibbon()
{
    if (!m_ribbon) return;
    m_ribbon->ShowJobForm(false);
    m_documentRibbonShown = 0;
    FitRibbonPane();
}

void CMainFrame::BuildDocumentRibbon()
{
    if (!m_ribbon) return;
    m_ribbon->ShowJobForm(true);
    m_documentRibbonShown = 1;
    FitRibbonPane();
    // Forced, because the surface list reports no change when only the ribbon's form has changed,
    // yet the chooser still has to be filled.
    FillSurfaceCombo(true);
}

void CMainFrame::OnRibbonPageChanged(wxRibbonBarEvent& event)
{
    event.Skip();
    wxRibbonBar* bar = GetRibbonBar();
    const int active = bar ? bar->GetActivePage() : -1;
    wxRibbonPage* page = active >= 0 ? bar->GetPage(active) : nullptr;
    // The tab is recognised by its window name, which must equal string 385. The chooser is
    // brought up to date only when this tab comes to the front.
    if (page && page->GetName() == wxString::FromUTF8(resources::LoadString(385)))
        UpdateSurfaceCombo();
}

// ---- surface chooser
// ------------------------------------------------------------------------------

wxComboBox* CMainFrame::GetSurfaceCombo() const
{
    if (!m_ribbon) return nullptr;
    return m_ribbon->GetSurfaceCombo();
}

// Appends the active job's surfaces to items and returns the position to select. The result is 0
// without a job or surfaces, and -1 when the active view is not a plan; in that last case the
// entries are still added. Items are appended, so callers pass an empty vector.
int CMainFrame::GetSurfaceComboItems(std::vector<std::string>& items) const
{
    CBrantlowDocument* doc = GetActiveJob();
    if (!GetActiveJobWindow() || !doc) return 0;
    CSurfaceParamsList* list = surface::GetSurfaceList(doc->GetJob());
    if (!list || list->GetCount() == 0) return 0;
    const std::vector<std::string> entries = surface::Entries(*list);
    items.insert(items.end(), entries.begin(), entries.end());
    wxView* view = GetActiveView();
    if (!view) return 0;
    auto* plan = dynamic_cast<kit::IPlanSurfaceView*>(view);
    if (!plan) return -1;
    return surface::PositionOfNumber(*list, plan->GetCurrentSurfaceNumber());
}

// Refills the surface chooser from the active job. Unforced calls return unless the list is marked
// as changed, so they can be made often; a forced call is for a new job or a new ribbon form.
void CMainFrame::FillSurfaceCombo(bool force)
{
    wxComboBox* combo = GetSurfaceCombo();
    CBrantlowDocument* doc = GetActiveJob();
    if (!combo || !doc) return;
    CSurfaceParamsList* list = surface::GetSurfaceList(doc->GetJob());
    if (!force && (!list || list->GetCount() == 0 || !list->GetChanged())) return;
    // The mark is cleared once the refill is under way, so the next unforced call does nothing
    // until the list changes again.
    if (list) list->SetChanged(false);
    std::vector<std::string> items;
    const int selection = GetSurfaceComboItems(items);
    if (items.empty()) return;  // the chooser keeps what it shows
    combo->Clear();
    for (const std::string& item : items) combo->Append(wxString::FromUTF8(item));
    // A position of -1, from a view that is not a plan, leaves the chooser filled with nothing
    // selected.
    if (selection >= 0 && selection < static_cast<int>(combo->GetCount()))
        combo->SetSelection(selection);
    combo->Refresh();
    if (m_ribbon) m_ribbon->RefreshCommandStates();
}

void CMainFrame::UpdateSurfaceCombo()
{
    FillSurfaceCombo(false);
}

void CMainFrame::RefreshSurfaceCombo(int)
{
    FillSurfaceCombo(false);
}

// Changes only what the chooser shows. Setting a selection from code raises no event, so the job's
// current surface stays as it is; positions out of range are ignored.
void CMainFrame::SetSurfaceComboSel(int position)
{
    wxComboBox* combo = GetSurfaceCombo();
    if (!combo || position < 0 || position >= static_cast<int>(combo->GetCount())) return;
    combo->SetSelection(position);
    combo->Refresh();
    if (m_ribbon) m_ribbon->RefreshCommandStates();
}

// Turns a position in the list into a surface number and makes that the current one. A plan view
// keeps its own current number and gets it too; with any other view only the job is changed.
void CMainFrame::SelectSurface(int position)
{
    CChildFrame* page = GetActiveJobWindow();
    CBrantlowDocument* doc = GetActiveJob();
    wxView* view = GetActiveView();
    if (!page || !doc || !view) return;
    CBrantlowDoc& job = doc->GetJob();
    const int number = surface::NumberAtPosition(surface::GetSurfaceList(job), position);
    if (auto* plan = dynamic_cast<kit::IPlanSurfaceView*>(view))
        plan->SetCurrentSurfaceNumber(number);
    surface::MakeCurrent(job, number);
    RedrawActiveJobWindow();
}

void CMainFrame::OnSurfaceCombo(wxCommandEvent& event)
{
    wxComboBox* combo = GetSurfaceCombo();
    const int selection = combo ? combo->GetSelection() : event.GetSelection();
    if (selection != wxNOT_FOUND) SelectSurface(selection);
}

void CMainFrame::OnSurfaceComboText(wxCommandEvent& event)
{
    // A typed entry chooses the surface whose whole entry or whole name it
    // is (letter case aside); a part of a name chooses nothing.
    wxComboBox* combo = GetSurfaceCombo();
    CBrantlowDocument* doc = GetActiveJob();
    if (!combo) return;
    const wxString typed = event.GetString().Strip(wxString::both);
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < combo->GetCount() && found == wxNOT_FOUND; ++i)
        if (combo->GetString(i).CmpNoCase(typed) == 0) found = static_cast<int>(i);
    // Second pass, by name alone. The position found in the list is used as a position in the
    // chooser, so the chooser's entries must stand in the list's order.
    if (found == wxNOT_FOUND && doc)
        if (CSurfaceParamsList* list = surface::GetSurfaceList(doc->GetJob()))
            for (int i = 0; i < list->GetCount() && found == wxNOT_FOUND; ++i)
                if (wxString::FromUTF8(list->PeekAt(i)->GetName()).CmpNoCase(typed) == 0) found = i;
    // The second test covers a chooser that shows fewer entries than the list now holds, where the
    // position would be out of range.
    if (found == wxNOT_FOUND || found >= static_cast<int>(combo->GetCount())) {
        // Back to what was chosen before.
        std::vector<std::string> items;
        const int selection = GetSurfaceComboItems(items);
        if (selection >= 0 && selection < static_cast<int>(combo->GetCount()))
            combo->SetSelection(selection);
        return;
    }
    combo->SetSelection(found);
    // Called here because the SetSelection above sends no combo box event.
    SelectSurface(found);
}

// ---- pane services
// --------------------------------------------------------------------------------

template <class Pane>
Pane* CMainFrame::PaneAs(int paneId) const
{
    // Null for an unknown id and also for a pane that lacks the interface, such as a CEmptyPane,
    // so one test in the caller covers both cases.
    return dynamic_cast<Pane*>(GetPane(paneId));
}

void CMainFrame::UpdateFieldPane(CField* field, int section)
{
    if (auto* pane = PaneAs<kit::IFieldPane>(kit::kFieldPane)) pane->SetField(field, section);
}

void CMainFrame::SelectFieldSection(int section)
{
    if (auto* pane = PaneAs<kit::IFieldPane>(kit::kFieldPane)) pane->ShowSection(section);
}

void CMainFrame::UpdateGridPane(CGrid* firstGrid)
{
    // A null grid leaves the pane with the grid it last showed.
    if (!firstGrid) return;
    if (auto* pane = PaneAs<kit::IGridPane>(kit::kGridPane)) pane->SetGrid(firstGrid);
}

bool CMainFrame::IsGridShown() const
{
    auto* pane = PaneAs<kit::IGridPane>(kit::kGridPane);
    return pane && pane->GetShowGrid();
}

void CMainFrame::ShowStakeOutPane()
{
    if (auto* pane = PaneAs<kit::IGpsPane>(kit::kGpsPane)) pane->SetMode(3);
    ShowPane(kit::kGpsPane);
}

void CMainFrame::ShowGpsPosition(const GpsFixRecord& fix)
{
    auto* pane = PaneAs<kit::IGpsPane>(kit::kGpsPane);
    if (!pane) return;
    // Padded to twelve characters with three decimals, so the values line up: 1234.5 becomes four
    // spaces and 1234.500.
    pane->SetEast(wxString::Format("%12.3f", fix.east).utf8_string());
    pane->SetNorth(wxString::Format("%12.3f", fix.north).utf8_string());
    pane->SetHeight(wxString::Format("%12.3f", fix.height).utf8_string());
    pane->SetHdop(wxString::Format("%.3f", fix.hdop).utf8_string());
    pane->SetSats(wxString::Format("%d", fix.satellites).utf8_string());
    pane->SetStatus2(fix.status);
}

void CMainFrame::ShowGpsPosition(double east, double north, double height, double hdop,
                                 int satellites, const std::string& fixType)
{
    GpsFixRecord fix;
    fix.east = east;
    fix.north = north;
    fix.height = height;
    fix.hdop = hdop;
    fix.satellites = satellites;
    fix.status = fixType;
    ShowGpsPosition(fix);
}

void CMainFrame::ShowDrainProfile(int outletMode)
{
    ShowPane(kit::kDrainProfilePane);
    if (auto* pane = PaneAs<kit::IDrainProfilePane>(kit::kDrainProfilePane)) {
        pane->SetOutletMode(outletMode);
        pane->UpdateFromDrain();
    }
}

void CMainFrame::ShowPipeProfile(int outletMode)
{
    ShowPane(kit::kPipeProfilePane);
    if (auto* pane = PaneAs<kit::IPipeProfilePane>(kit::kPipeProfilePane)) {
        pane->SetOutletMode(outletMode);
        pane->UpdateFromPipe();
    }
}

void CMainFrame::RefreshPipeProfilePane()
{
    if (auto* pane = PaneAs<kit::IPipeProfilePane>(kit::kPipeProfilePane)) {
        pane->UpdateFromPipe();
        GetPane(kit::kPipeProfilePane)->Layout();
    }
}

void CMainFrame::OnProfileViewClosed()
{
    // The pane's values go to the drain before the Field pane takes its place.
    if (auto* pane = PaneAs<kit::IDrainProfilePane>(kit::kDrainProfilePane)) pane->ApplyToDrain();
    ShowPane(kit::kFieldPane);
}

int CMainFrame::GetRainfallRate() const
{
    auto* pane = PaneAs<kit::IRainfallPane>(kit::kRainfallPane);
    return pane ? pane->GetRainfallRate() : 0;
}

void CMainFrame::SetRainfallPassCount(int passes)
{
    if (auto* pane = PaneAs<kit::IRainfallPane>(kit::kRainfallPane)) pane->SetPassCount(passes);
}

// ---- Points pane
// ---------------------------------------------------------------------------------

CPointsView* CMainFrame::GetPointsView() const
{
    return PaneAs<CPointsView>(kit::kPointsPane);
}

// Points the Points and Field panes at one job, or at nothing for null. The table is given
// addresses inside the job, so null must be bound before that job is destroyed; the close observer
// does this.
void CMainFrame::BindPointsPane(CBrantlowDocument* doc)
{
    // The Field pane follows the same job: its field, or nothing once the
    // job has closed.
    CField* field = doc ? fields::GetField(doc->GetJob()) : nullptr;
    UpdateFieldPane(field, field ? field->GetCurrentSection() : 0);
    CPointsView* points = GetPointsView();
    // Recorded even if there is no Points pane, since OnJobPageChanged compares with it to see
    // whether the job has changed.
    m_pointsJob = doc;
    if (!points) return;
    if (doc)
        points->SetDatabase(&doc->GetJob().m_points, &doc->GetJob().m_attributes, &doc->GetJob());
    else
        points->SetDatabase(nullptr, nullptr);
}

void CMainFrame::ClearPointsSelection()
{
    if (CPointsView* points = GetPointsView()) points->ClearSelection();
}

void CMainFrame::DeletePointsSelection()
{
    if (CPointsView* points = GetPointsView()) points->DeleteSelectedPoints();
}

void CMainFrame::ShowPointInTable(int pointNumber)
{
    if (CPointsView* points = GetPointsView()) points->ShowPoint(pointNumber);
}

// ---- views of the active job
// ---------------------------------------------------------------------

bool CMainFrame::HasPipeProfileView()
{
    CBrantlowDocument* doc = GetActiveJob();
    if (!GetActiveJobWindow() || !doc) {
        platform::CurrentPrompt().Message(2247);
        return false;
    }
    for (wxView* view : doc->GetViewsVector())
        if (IsProfileOfKind(view, kit::IProfileView::Kind::Pipe)) return true;
    return false;
}

// Passes a fix to the active job and returns the view's answer. The result is 1 when the receiver
// is stopped or the job has no view that takes fixes, and 0 when no job window is open.
int CMainFrame::OnGpsInput(const std::string& fix)
{
    if (!m_bGpsRunning) return 1;
    CChildFrame* page = GetActiveJobWindow();
    wxDocument* doc = GetActiveDocument();
    if (!page || !doc) return 0;
    // The first plan view of the job takes it (only plan views take fixes).
    for (wxView* view : doc->GetViewsVector())
        if (auto* receiver = dynamic_cast<kit::IGpsInputView*>(view))
            return receiver->OnGpsInput(fix);
    return 1;
}

// ---- frame commands that need a subsystem
// ---------------------------------------------------------

void CMainFrame::OnUpdateDeleteSection(wxUpdateUIEvent& event)
{
    event.Enable(kit::GetFieldSectionHooks() && GetActiveJob() && GetActiveView());
}

void CMainFrame::OnDeleteSection(wxCommandEvent&)
{
    const kit::FieldSectionHooks& hooks = kit::GetFieldSectionHooks();
    CBrantlowDocument* doc = GetActiveJob();
    wxView* view = GetActiveView();
    if (!hooks || !doc || !view) return;
    // Sections count from 0 and the question shows them from 1. When none is current and the hook
    // gives -1, section 0 is used and the user is asked about section 1.
    const int section = std::max(0, hooks.currentSection(*doc));
    const std::string question = wxString::Format(shell::kDeleteSection, section + 1).utf8_string();
    if (platform::CurrentPrompt().Question(question, platform::QuestionButtons::OkCancel) !=
        platform::Answer::Ok)
        return;
    hooks.deleteSection(*doc, view, section);
    RedrawActiveJobWindow();
}

void CMainFrame::OnUpdateResetGrid(wxUpdateUIEvent& event)
{
    auto* view = dynamic_cast<kit::IPlanGridView*>(GetActiveView());
    event.Enable(view && GetActiveJob() && view->GetFirstGrid());
}

// Moves the first grid's origin to the middle of the points' extent: with x from 100 to 300 the
// origin's x becomes 200. If the view declines the origin, neither the pane nor the drawing is
// touched.
void CMainFrame::OnResetGrid(wxCommandEvent&)
{
    auto* view = dynamic_cast<kit::IPlanGridView*>(GetActiveView());
    CBrantlowDocument* doc = GetActiveJob();
    if (!view || !doc || !view->GetFirstGrid()) return;
    const CPointDatabase& points = doc->GetJob().m_points;
    const double x = (points.GetMinX() + points.GetMaxX()) / 2;
    const double y = (points.GetMinY() + points.GetMaxY()) / 2;
    if (!view->SetFirstGridOrigin(x, y)) return;
    UpdateGridPane(view->GetFirstGrid());
    RedrawActiveJobWindow();
}

void CMainFrame::OnUpdateRainfall(wxUpdateUIEvent& event)
{
    const bool view = dynamic_cast<kit::IPlanRainfallView*>(GetActiveView()) != nullptr;
    const bool pane = PaneAs<kit::IRainfallPane>(kit::kRainfallPane) != nullptr;
    // Starting needs the pane for its grid size and water colour, while stopping needs only the
    // view. A running simulation can therefore be stopped even without the pane.
    event.Enable(view && (pane || event.GetId() == kit::kRainfallStop));
}

void CMainFrame::OnRainfallStart(wxCommandEvent&)
{
    auto* view = dynamic_cast<kit::IPlanRainfallView*>(GetActiveView());
    auto* pane = PaneAs<kit::IRainfallPane>(kit::kRainfallPane);
    if (view && pane) view->StartRainfallSimulation(pane->GetGridSize(), pane->GetWaterColor());
}

void CMainFrame::OnRainfallStop(wxCommandEvent&)
{
    if (auto* view = dynamic_cast<kit::IPlanRainfallView*>(GetActiveView()))
        view->StopRainfallSimulation();
}

void CMainFrame::OnGpsUtilities(wxCommandEvent&)
{
    if (const kit::GpsUtilitiesHook& hook = kit::GetGpsUtilitiesHook()) hook(this);
    // Its "Port" button may have changed the receiver port's settings.
    m_serial1 = ReadSerialSettings("Comms1");
}

// ---- companion programs and keys
// ------------------------------------------------------------------

void CMainFrame::ShowKeyboard()
{
    kit::ShowKeyboard();
}

void CMainFrame::HideKeyboard()
{
    kit::HideKeyboard();
}

void CMainFrame::OnKeyboardOption(wxCommandEvent&)
{
    wxGetApp().m_nKeyboard = kit::ToggleKeyboardOption();
}

void CMainFrame::OnUpdateKeyboardOption(wxUpdateUIEvent& event)
{
    event.Enable(true);
    event.Check(kit::KeyboardOption() != 0);
}

void CMainFrame::OnKeyCommand(wxCommandEvent& event)
{
    // A click on the ribbon may have taken the focus: the key goes to the
    // window that had it before.
    wxWindow* focused = wxWindow::FindFocus();
    // If nothing has the focus, the last window is used as well. The focus must be moved before
    // the key is sent, as the key goes to the focused window.
    if ((!focused || IsInRibbon(focused)) && m_lastFocus) m_lastFocus->SetFocus();
    kit::OnKeyCommand(event.GetId());
}

void CMainFrame::OnOpenInQrv(wxCommandEvent&)
{
    CBrantlowDocument* doc = GetActiveJob();
    if (!GetActiveJobWindow() || !doc) return;
    // Copied before the callback runs, because the document is gone once CloseJob succeeds.
    const std::string path = doc->GetFilename().utf8_string();
    kit::OpenInQrv(path, [this, doc] {
        // The job is saved before it is closed, so that QRV gets all of it.
        if (doc->GetJob().HasJobStorage() && !doc->GetJob().OnFileSave()) return false;
        return CloseJob(doc);
    });
}

// Opens a job that came from QRV and raises the frame, as another program is likely in front.
// Paths that arrive during shutdown are ignored, and a job that cannot be opened leaves the
// ribbon, title and panes as they were.
void CMainFrame::OpenReceivedJob(const std::string& path)
{
    if (m_bClosing) return;
    if (!wxGetApp().OpenDocumentFile(path)) return;
    Raise();
    BuildDocumentRibbon();
    ShowActiveJobTitle();
    BindPointsPane(GetActiveJob());
}
