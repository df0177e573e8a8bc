// The main window of brantlow: the ribbon at the top, the job windows as pages
// of one notebook in the centre, the docking panes around it (nine as tabs of
// one container on the right, the GPS signal pane at the bottom when needed)
// and the status bar. Commands are offered to the Field pane first, then to
// the active view and its document, then to the frame and the application.
// Views and dialogs reach the panes and the status bar only through the
// frame's services.
#pragma once

#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gps/GpsSettings.h"
#include "kit/ui/FrameServices.h"

class CPlanMenuBar;
class CProgressStatusBar1;
class CMessageView;
class CChildFrame;
class CBrantlowDocument;
class CBrantlowRibbon;
class CPointsView;
class CField;
namespace gridlp {
class CGrid;
}
using CGrid = gridlp::CGrid;
class wxComboBox;
class wxDocument;
class wxRibbonBar;
class wxRibbonBarEvent;
class wxView;
namespace kit {
class CQrvReceiver;
}
namespace gps {
class CReceiverLink;
class ILinkDisplay;
}  // namespace gps
namespace kit {
struct Context;
}

// One receiver fix as the GPS pane shows it.
struct GpsFixRecord {
    double east = 0, north = 0, height = 0, hdop = 0;
    int satellites = 0;
    std::string status;
};

// The job windows' notebook; tiling splits it into side-by-side columns.
class CJobNotebook : public wxAuiNotebook {
public:
    explicit CJobNotebook(wxWindow* parent);
    // Puts every page back into one tab strip.
    void Unsplit();
    // Shows the given pages side by side with the given widths, in order.
    void SplitIntoColumns(const std::vector<size_t>& pages, const std::vector<int>& widths);
    // Shows page `top` above page `bottom` with the given heights.
    void SplitIntoRows(size_t top, size_t bottom, int topHeight, int bottomHeight);
    // Every page in its own strip, evenly in a row (vertical) or a column.
    void TileAll(bool vertical);
    // The number of tab strips shown.
    size_t TabStripCount() const;

private:
    void ResizeStrips(bool columns, const std::vector<wxWindow*>& pages,
                      const std::vector<int>& sizes);
};

// The panes' table: id, caption, whether it is a tab of the container.
struct DockingPaneInfo {
    int id;
    const char* caption;
    int height;
};

class CMainFrame : public wxFrame, public kit::IFrameServices {
public:
    // The pane windows' factory: subsystems register the window of their pane
    // before the frame is created; panes without one get an empty window.
    using PaneFactory =
        std::function<wxWindow*(wxWindow* parent, wxWindowID id, const wxSize& size)>;
    static void RegisterPaneFactory(int paneId, PaneFactory factory);

    // The serial-port settings dialog; true on OK. `output` selects the
    // output port's form.
    using SerialDialogRunner =
        std::function<bool(wxWindow* parent, gps::SerialSettings& settings, bool output)>;

    CMainFrame();
    ~CMainFrame() override;

    // ---- frame services (the rest are the members of the same names below) ---------------
    wxWindow* GetFrameWindow() override { return this; }
    void RefreshPointsPane() override;
    wxWindow* GetJobNotebookWindow() const override;
    void UnsplitJobWindows() override;

    // ---- panes ----------------------------------------------------------------------
    static const std::array<DockingPaneInfo, 10>& PaneTable();
    wxWindow* GetPane(int paneId) const;
    wxAuiManager& GetAuiManager() { return m_auiManager; }
    wxAuiNotebook* GetTabbedPane() const { return m_tabbedPane; }
    // Shows (and activates) a pane: a tab of the container is selected.
    void ShowPane(int paneId);
    bool IsPaneShown(int paneId) const;
    // Panes offered commands before the normal routing.
    void AddPaneForCommands(wxWindow* pane);

    // ---- job windows ------------------------------------------------------------------
    CJobNotebook* GetJobNotebook() const { return m_jobNotebook; }
    void AddJobWindow(CChildFrame* page, const wxString& title);
    void RemoveJobWindow(CChildFrame* page);
    void SetJobWindowTitle(CChildFrame* page, const wxString& title);
    CChildFrame* GetActiveJobWindow() const;
    // The plan window's menu on the frame; its entries answer once a job is open.
    CPlanMenuBar* GetPlanMenu() const;
    wxView* GetActiveView() const;
    wxDocument* GetActiveDocument() const;
    CBrantlowDocument* GetActiveJob() const;
    // What a registered command gets: this frame, the active job and view.
    kit::Context CommandContext() const;

    // ---- ribbon (the no-job and the job form) ---------------------------------------------
    void CreateRibbon();
    void BuildNoDocumentRibbon();
    void BuildDocumentRibbon();
    CBrantlowRibbon* GetRibbon() const { return m_ribbon; }
    wxRibbonBar* GetRibbonBar() const;
    bool IsDocumentRibbonShown() const { return m_documentRibbonShown == 1; }

    // ---- surface chooser (33364) ---------------------------------------------------------
    // The entries "name (kind)" of the active job's surfaces; the result is
    // the position to select (-1 none, also for a view that is no plan view).
    int GetSurfaceComboItems(std::vector<std::string>& items) const;
    // Refills the chooser when the job's surface list has changed.
    void UpdateSurfaceCombo();
    // The plan view calls it when it updates; the number is not used.
    void RefreshSurfaceCombo(int surfaceNumber = 0);
    void SetSurfaceComboSel(int position);
    // Makes the surface at that position of the list current for the active
    // job and its view, and redraws the view.
    void SelectSurface(int position);
    wxComboBox* GetSurfaceCombo() const;

    // ---- services to views, documents and panes ----------------------------------------------
    CProgressStatusBar1& GetStatusBar() { return *m_wndStatusBar; }
    CMessageView* GetMessageView() const { return m_messageView; }
    void AddMessage(const std::string& text);
    void ShowMessagePane();
    // Field, Grid, GPS, profile and Rainfall panes (through the panes' own
    // interfaces; a pane that has none yet is left alone).
    void UpdateFieldPane(CField* field, int section);
    void SelectFieldSection(int section);
    void UpdateGridPane(CGrid* firstGrid);
    bool IsGridShown() const;
    void ShowStakeOutPane() override;
    void ShowGpsPosition(const GpsFixRecord& fix);
    void ShowGpsPosition(double east, double north, double height, double hdop, int satellites,
                         const std::string& fixType) override;
    void ShowDrainProfile(int outletMode) override;
    void ShowPipeProfile(int outletMode) override;
    void RefreshPipeProfilePane() override;
    void OnProfileViewClosed() override;
    int GetRainfallRate() const;
    void SetRainfallPassCount(int passes);
    // Points pane.
    CPointsView* GetPointsView() const;
    void ClearPointsSelection();
    void DeletePointsSelection();
    void ShowPointInTable(int pointNumber);
    // The active job shown in the Points pane (null: none).
    void BindPointsPane(CBrantlowDocument* doc);
    // Whether the active job has a pipe profile window (message 2247 without a job).
    bool HasPipeProfileView();
    // Receiver link: whether it runs (gates the fixes), and one fix handed
    // to the active job's first plan view. 1 when no view takes it, 0
    // without an active job window.
    void SetGpsRunning(bool running) { m_bGpsRunning = running ? 1 : 0; }
    bool IsGpsRunning() const override { return m_bGpsRunning != 0; }
    int OnGpsInput(const std::string& fix);
    // GPS Start/Stop (132): the receiver port ("Comms1") opened and polled
    // every 50 ms; Stop closes it a second later.
    void StartGps() override;
    void StopGps();
    gps::CReceiverLink& GetReceiverLink() { return *m_link; }
    // "Store Collected Points": every fix also goes into the pickup file.
    bool IsStoreCollectedPoints() const;
    // The on-screen keyboard (the rectangle of the caller is not used).
    void ShowKeyboard();
    void HideKeyboard();
    // Companion programs: the QRV receiver started with the frame.
    kit::CQrvReceiver* GetQrvReceiver() const { return m_qrvReceiver.get(); }
    // Opens a job received from QRV: raises the frame, shows the job form.
    void OpenReceivedJob(const std::string& path);
    void ShowGpsFeedbackPane() override;
    void HideGpsFeedbackPane();
    void SetActivePane(int pane) override { m_nActivePane = pane; }
    int GetActivePane() const override { return m_nActivePane; }
    void RecalcLayoutAndTile();
    void AfterDocumentOpened();
    void StoreGpsLine(const std::string& text);
    void SetTillvanePickup(int on) override;
    bool IsTillvanePickup() const override { return m_bTillvanePickup != 0; }

    // ---- state the commands change ---------------------------------------------------------
    void SetSerialDialogRunner(SerialDialogRunner runner) { m_serialDialog = std::move(runner); }
    bool IsClosing() const { return m_bClosing != 0; }
    // The layout (panes, docking) stored under "Layout".
    void SaveLayout();
    bool LoadLayout();

    // Runs a command the way a ribbon button sends it.
    bool RunCommand(int id);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    void OnCreate();
    bool CreateDockingWindows();
    void CreateTabbedContainer();

    // Commands.
    void OnApplicationLook(wxCommandEvent& event);
    void OnUpdateApplicationLook(wxUpdateUIEvent& event);
    void ApplyApplicationLook(unsigned look);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnJobPageChanged(wxAuiNotebookEvent& event);
    void OnJobPageClose(wxAuiNotebookEvent& event);
    void OnWindowsDialog(wxCommandEvent&);
    void OnEmptyCommand(wxCommandEvent&) {}
    void OnGpsSerialPort(wxCommandEvent&);
    void OnGpsStartStop(wxCommandEvent&);
    void OnUpdateGpsStartStop(wxUpdateUIEvent& event);
    void OnOutputSerialPort(wxCommandEvent&);
    void OnHelp(wxCommandEvent&);
    void OnTextSize(wxCommandEvent& event);
    void OnTileVertical(wxCommandEvent&);
    void OnTileHorizontal(wxCommandEvent&);
    void OnWindowCascade(wxCommandEvent&);
    void OnWindowTileVertical(wxCommandEvent&);
    void OnUpdateWindowArrange(wxUpdateUIEvent& event);
    void OnDisplayMode(wxCommandEvent& event);
    void OnCloseJob(wxCommandEvent&);
    void OnProfileCommand(wxCommandEvent&);
    void OnShowResults(wxCommandEvent&);
    void OnMessageCommand(wxCommandEvent&);
    void OnPointsTable(wxCommandEvent&);
    void OnLayoutReset(wxCommandEvent&);
    void OnLayoutSave(wxCommandEvent&);
    void OnFullScreen(wxCommandEvent&);
    void OnProfileWindow(wxCommandEvent& event);
    void OnUpdateAlwaysEnabled(wxUpdateUIEvent& event) { event.Enable(true); }
    void OnSurfaceCombo(wxCommandEvent& event);
    void OnSurfaceComboText(wxCommandEvent& event);
    void OnRibbonPageChanged(wxRibbonBarEvent& event);
    void OnDeleteSection(wxCommandEvent&);
    void OnUpdateDeleteSection(wxUpdateUIEvent& event);
    void OnResetGrid(wxCommandEvent&);
    void OnUpdateResetGrid(wxUpdateUIEvent& event);
    void OnRainfallStart(wxCommandEvent&);
    void OnRainfallStop(wxCommandEvent&);
    void OnUpdateRainfall(wxUpdateUIEvent& event);
    void OnGpsUtilities(wxCommandEvent&);
    void OnKeyboardOption(wxCommandEvent&);
    void OnUpdateKeyboardOption(wxUpdateUIEvent& event);
    void OnKeyCommand(wxCommandEvent& event);
    void OnOpenInQrv(wxCommandEvent&);
    void FitRibbonPane();
    // Whether the window is the ribbon or lies inside it.
    bool IsInRibbon(const wxWindow* window) const;
    // Closes the job, which saves it first; with no job left the
    // ribbon shows its no-job form. False when the job stays open.
    bool CloseJob(wxDocument* doc);
    // The frame's title names the active job (unchanged without one).
    void ShowActiveJobTitle();
    // Repaints the active job window and its drawing window.
    void RedrawActiveJobWindow();
    // Refills the surface chooser from the active job; unless forced only
    // when the job's surface list has its changed mark.
    void FillSurfaceCombo(bool force);
    template <class Pane>
    Pane* PaneAs(int paneId) const;

    bool RunSerialDialog(gps::SerialSettings& settings, bool output);
    // The views of the active job, in the document's order, with their pages.
    std::vector<CChildFrame*> ActiveJobWindows() const;
    wxSize JobAreaSize() const;

    // Receiver settings and state.
    std::array<double, 11> m_gpsLinkValues{};
    gps::GpsOptions m_gps;
    unsigned char m_bGpsRunning = 0;
    gps::SerialSettings m_serial1;
    gps::SerialSettings m_serial2;
    unsigned char m_bTillvanePickup = 0;
    int m_nActivePane = -1;
    unsigned char m_bResetLayoutOnClose = 0;
    int m_documentRibbonShown = 0;
    unsigned char m_bClosing = 0;
    unsigned char m_bStopping = 0;  // the receiver link was stopped: its poll ticks are ignored
    std::unique_ptr<gps::ILinkDisplay> m_linkDisplay;
    std::unique_ptr<gps::CReceiverLink> m_link;

    wxAuiManager m_auiManager;
    CBrantlowRibbon* m_ribbon = nullptr;
    std::unique_ptr<kit::CQrvReceiver> m_qrvReceiver;
    CBrantlowDocument* m_pointsJob = nullptr;
    int m_closeObserver = 0;
    wxWeakRef<wxWindow> m_lastFocus;
    CProgressStatusBar1* m_wndStatusBar = nullptr;
    wxAuiNotebook* m_tabbedPane = nullptr;
    CJobNotebook* m_jobNotebook = nullptr;
    // The plan window's menu (the frame owns it once set).
    CPlanMenuBar* m_planMenu = nullptr;
    std::array<wxWindow*, 10> m_panes{};
    CMessageView* m_messageView = nullptr;
    std::list<wxWindow*> m_cmdPanes;

    wxTimer m_pollTimer;
    wxTimer m_closeTimer;
    wxTimer m_pickupTimer;
    SerialDialogRunner m_serialDialog;
};
