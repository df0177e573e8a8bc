// What the program's main frame offers the subsystem windows: its panes, its
// status bar, the job notebook their views live in, the surface chooser and
// the foreign file waiting to be imported. The main frame implements it; a
// subsystem's window reaches it through GetFrameServices() and never names
// the frame or the application.
#pragma once

#include <cstdint>
#include <string>

class CBrantlowDocument;
class CChildFrame;
struct CPendingImport;
class CProgressStatusBar1;
class wxString;
class wxWindow;

class CField;

namespace kit {

class IFrameServices {
public:
    virtual ~IFrameServices() = default;

    // The frame as a window (parent for dialogs, target of commands).
    virtual wxWindow* GetFrameWindow() = 0;

    // ---- panes ---------------------------------------------------------------------
    virtual void AddMessage(const std::string& text) = 0;
    virtual void ShowMessagePane() = 0;
    virtual bool IsPaneShown(int paneId) const = 0;
    // Lays out and repaints the Points pane when it is shown.
    virtual void RefreshPointsPane() = 0;
    // The Grid pane's "View" tick.
    virtual bool IsGridShown() const = 0;

    // ---- status bar ------------------------------------------------------------------
    virtual CProgressStatusBar1& GetStatusBar() = 0;

    // ---- job notebook ----------------------------------------------------------------
    // The notebook job windows are made in, and their coming and going.
    virtual wxWindow* GetJobNotebookWindow() const = 0;
    virtual void AddJobWindow(CChildFrame* page, const wxString& title) = 0;
    virtual void RemoveJobWindow(CChildFrame* page) = 0;
    virtual void SetJobWindowTitle(CChildFrame* page, const wxString& title) = 0;
    // All job windows back into one strip.
    virtual void UnsplitJobWindows() = 0;
    virtual void RecalcLayoutAndTile() = 0;
    virtual CBrantlowDocument* GetActiveJob() const = 0;

    // ---- surface chooser -------------------------------------------------------------
    virtual void UpdateSurfaceCombo() = 0;
    virtual void RefreshSurfaceCombo(int surfaceNumber = 0) = 0;
    virtual void SetSurfaceComboSel(int position) = 0;

    // ---- Points and Field panes as the plan view's tools use them ---------------------
    // The pane shown last (6: the Points pane); 0 when none is known.
    virtual int GetActivePane() const { return 0; }
    // A pane was shown: it becomes the pane shown last.
    virtual void SetActivePane(int pane) { (void)pane; }
    // Deletes the points of the Points table's selected rows.
    virtual void DeletePointsSelection() {}
    virtual void ClearPointsSelection() {}
    // Moves the Points table to the point (-1: none).
    virtual void ShowPointInTable(int pointNumber) { (void)pointNumber; }
    // The field pane shows that section of the job's field.
    virtual void SelectFieldSection(int section) { (void)section; }

    // ---- profile windows ---------------------------------------------------------------
    // The Drain Profile pane shown and filled from the current drain (a drain
    // profile window opened); a profile window closed: the pane's rows go
    // back into the current drain and the Field pane comes to the front.
    virtual void ShowDrainProfile(int outletMode) { (void)outletMode; }
    virtual void OnProfileViewClosed() {}
    // The Pipe Profile pane shown and filled from the current pipe (a pipe
    // profile window opened), and filled again (the design moved to
    // another pipe).
    virtual void ShowPipeProfile(int outletMode) { (void)outletMode; }
    virtual void RefreshPipeProfilePane() {}
    // ---- GPS -------------------------------------------------------------------------
    // Docks the GPS feedback pane at the bottom and shows it.
    virtual void ShowGpsFeedbackPane() {}
    // The receiver link (GPS Start/Stop): whether it runs, and its start.
    virtual bool IsGpsRunning() const { return false; }
    virtual void StartGps() {}
    // The GPS pane in its stake-out layout, shown.
    virtual void ShowStakeOutPane() {}
    // The GPS pane's values of one fix (the position as the plan shows it).
    virtual void ShowGpsPosition(double east, double north, double height, double hdop,
                                 int satellites, const std::string& fixType)
    {
        (void)east, (void)north, (void)height, (void)hdop, (void)satellites, (void)fixType;
    }
    // The Tillvane pickup: 1 starts it, 0 ends it.
    virtual void SetTillvanePickup(int on) { (void)on; }
    virtual bool IsTillvanePickup() const { return false; }
};

// The running program's frame; null before it is made and after it has gone
// (and in tests that make no frame).
IFrameServices* GetFrameServices();
// The frame's Field pane shows the field at that section (nothing without a
// frame or a Field pane).
void ShowFieldInPane(CField& field, int section);
// The frame registers itself when made and clears itself when destroyed.
void SetFrameServices(IFrameServices* services);

// The foreign file the program was asked to open, waiting for a job. The
// application holds it from its start, with or without a frame; null when no
// application has published one.
CPendingImport* GetPendingImport();
// Whether the program was started with files to import.
bool StartedWithImports();
// The application publishes its pending import and its started-with-imports flag.
void SetPendingImportSource(CPendingImport* pending, const std::uint8_t* startedWithImports);

}  // namespace kit
