// The plan view: the window in which a job is seen from above. One
// CBrantlowView per plan window of a job, made by the job's document
// template; its drawing window (CPlanViewWindow) fills the job's page.
//
// The view keeps the world window and the view transform, the scene cache
// (an image surface of the window's size that the last full redraw drew), the
// redraw mode, the temporary lines, the back buffer, the display flags and
// the settings GPS guidance and the elevation plot read. Drawing goes
// through the plan layers (planview/PlanLayers.h); the pass itself is
// planview/DrawingPass.h.
#pragma once

#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/CalcMsg.h"
#include "gps/FixHandler.h"
#include "gridlp/GridDesignContours.h"
#include "planview/MeasureOverlays.h"
#include "hydrology/CatchmentAreas.h"
#include "hydrology/DrainageLines.h"
#include "hydrology/RainfallModel.h"
#include "planview/DrawingPass.h"
#include "planview/PlanTools.h"
#include "fields/FieldToolAdapter.h"
#include "gridlp/GridToolAdapter.h"
#include "planview/ScreenConversions.h"
#include "planview/TempLines.h"
#include "planview/ViewZoom.h"
#include "planview/PlanViewProfile.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/PlanView.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"

class CBrantlowDocument;
class CBrantlowDoc;
namespace planview {
class CPlotControlParams;
}
class CBrantlowView;
namespace kit {
class IFrameServices;
struct Context;
}  // namespace kit
class wxMenu;
class wxGestureEvent;
class wxPanGestureEvent;
class wxZoomGestureEvent;

// The drawing window of a plan view: paints, input and size go to its view.
class CPlanViewWindow : public wxWindow {
public:
    CPlanViewWindow(wxWindow* parent, CBrantlowView* view);
    ~CPlanViewWindow() override;

    CBrantlowView* GetView() const { return m_view; }
    void DetachView() { m_view = nullptr; }

private:
    CBrantlowView* m_view;
};

class CBrantlowView : public wxView,
                      public FormTriView,
                      public CContourFormView,
                      public kit::IPlanView,
                      public kit::IPlanRainfallView,
                      public kit::IGpsInputView {
public:
    // A receiver's fix: marked, fed to the guidance windows, shown and
    // recorded under the view's rules (gps/FixHandler.h); 0 while busy.
    int OnGpsInput(const std::string& fix) override;
    gps::CGpsFixHandler& GetGpsFix() override;
    wxView* GetView() override { return this; }
    // A point the receiver recorded, drawn at once over the plan.
    void DrawRecordedPoint(std::int32_t number);
    // Command numbers the view answers itself.
    static constexpr int kCmdZoomExtents = 32801;
    static constexpr int kCmdZoomWindow = 32891;
    static constexpr int kCmdAutomaticSurfaces = 32860;
    // The question of the first pass after an import.
    static constexpr int kAskAutomaticSurfaces = 2324;

    CBrantlowView();
    ~CBrantlowView() override;

    // The run-time class the job's document template makes plan views of.
    static wxClassInfo* ClassInfo() { return wxCLASSINFO(CBrantlowView); }
    // Makes the template's views plan views (the shell's plan template).
    static void UseForPlanWindows(wxDocTemplate* planTemplate);
    // Tests: makes the scene cache through this function (null: the normal way).
    using SceneSurfaceFactory =
        std::function<std::unique_ptr<platform::ImageSurface>(int width, int height, double scale)>;
    static void SetSceneSurfaceFactoryForTesting(SceneSurfaceFactory factory);
    // Tests: pops the plan's context menu through this function, which gets
    // the menu and the window point it opens at and answers the chosen
    // command (wxID_NONE for none); null: the menu pops up.
    using ContextMenuRunner = std::function<int(wxMenu& menu, const wxPoint& at)>;
    static void SetContextMenuRunnerForTesting(ContextMenuRunner runner);
    // Whether the view told the user that it could not make its drawing surface.
    bool HasReportedSurfaceFailure() const { return m_surfaceFailureShown; }

    // ---- framework -----------------------------------------------------------------
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnChangeFilename() override;
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    // The drawing entry: the window's paint hands its DC here.
    void OnDraw(wxDC* dc) override;
    // Once, after the view is attached and its window exists (OnCreate runs it).
    void OnInitialUpdate();

    CBrantlowDocument* GetDocument() const override;
    // The engine job of the document; null before the view is attached.
    CBrantlowDoc* GetJob() const override;
    CPlanViewWindow* GetWindow() const override { return m_window; }

    // ---- surfaces ---------------------------------------------------------------------
    int GetCurrentSurface() const override { return m_currentSurface; }
    void SetCurrentSurface(int number) override
    {
        m_currentSurface = static_cast<std::int16_t>(number);
    }
    // The surface chooser's access: another surface drops the caches of the old one.
    int GetCurrentSurfaceNumber() const override { return m_currentSurface; }
    void SetCurrentSurfaceNumber(int number) override;

    // ---- zoom and pan -----------------------------------------------------------------
    // Window = the extents of the job's points, fitted to the client.
    // A new job's first grid, made before the job had points, is laid over
    // them once they come (while nobody has moved it).
    void FirstGridFollowsPoints();
    void ZoomExtents();
    // Command 32801: ZoomExtents and a redraw without erase.
    void OnZoomExtents();
    void FitWindowToClient();
    void ZoomByFactor(double factor);
    // About the world point under the client pixel (x, y).
    void ZoomAtPoint(double factor, int x, int y);
    // Command 32891: the next left drag outlines the window to show.
    void OnZoomWindow();
    bool IsZoomWindowArmed() const { return m_zoomWindowArmed; }
    int GetZoomWindowStage() const { return m_zoomWindowStage; }
    const planview::WorldWindow& GetWorldWindow() const { return m_zoom.window; }
    void SetWorldWindow(const planview::WorldWindow& window) { m_zoom.window = window; }

    // ---- conversions ----------------------------------------------------------------------
    // The world-to-DIP transform for the window's present size.
    void UpdateViewTransform() override;
    planview::ViewConversion GetViewConversion() const override;
    planview::ScreenPoint WorldToScreen(double x, double y) const;
    planview::WorldPoint ScreenToWorld(int x, int y) const;
    // The window's pixels per DIP (its content scale).
    double GetDpiScale() const override;

    // ---- drawing ----------------------------------------------------------------------------
    // A full redraw of the scene (redraw mode 0) without erase.
    void InvalidateScene() override;
    // A redraw in the given mode (an overlay over the cached scene).
    void InvalidateOverlay(int dragMode);
    // A redraw after the world window moved (a pan or zoom): the next paint
    // may reuse the cached scene. With `now` the window is painted at once.
    void RedrawMoved(bool now);
    // Draws a world line at once onto the cached scene and the window (the
    // forming progress); nothing is stored, the next full redraw replaces it.
    void DrawWorldLine(double x1, double y1, double x2, double y2, std::uint32_t colour) override;
    // The contour forming's segments (drawn like DrawWorldLine, in the
    // contour forming colour).
    void DrawSegment(double x1, double y1, double x2, double y2) override;
    void AddMessage(const std::string& text) override;
    void ShowMessagePane() override;
    // The display switches as the layers see them.
    planview::PlanDisplayFlags GetDisplayFlags() const override;
    // The scene cache (null before the first paint or when it could not be made).
    const platform::ImageSurface* GetSceneCache() const { return m_sceneCache.get(); }
    // How many full scenes and overlays were drawn (tests follow the passes).
    int GetFullPassCount() const { return m_fullPasses; }
    int GetOverlayPassCount() const { return m_overlayPasses; }
    // Pans that moved the cached scene and drew only what came into view,
    // and zoom steps shown from the cached scene before it is drawn afresh.
    int GetShiftPassCount() const { return m_shiftPasses; }
    int GetPreviewPassCount() const { return m_previewPasses; }
    // Whether a zoom step's fresh redraw is still to come.
    bool IsRefinePending() const;
    // What the scene cache was last drawn for.
    const planview::SceneStamp& GetSceneStamp() const { return m_sceneStamp; }
    // The layers the last pass drew.
    const std::vector<planview::PlanLayer>& GetLastPassLayers() const { return m_lastLayers; }

    // ---- calculation messages -----------------------------------------------------------------
    // Handles one message of the job (codes of document::Code). False when the
    // record does not fit the code or names something that does not exist
    // (nothing is changed then).
    bool OnCalcMsg(const document::Message& message);

    // ---- grids ---------------------------------------------------------------------------------
    void LoadGridList() override;
    void SaveGridList();
    CPlanGridList& GetGridList() override { return m_grids; }
    bool ShowsGridCutFill() const override { return m_gridShowCutFill; }
    bool ShowsGridHeights() const override { return m_gridShowHeights; }
    bool GradesRasterByLp() const override { return m_gradeRasterByLp; }
    gridlp::DesignContours& GetDesignContours() override { return m_designContours; }
    const gridlp::DesignContours& GetDesignContours() const override { return m_designContours; }

    // ---- drainage lines, catchments and rainfall ------------------------------------------------
    // The view's drainage-line model (its traces, flow links and ponds).
    hydrology::CDrainageLines& GetDrainageLines() override { return m_drainageLines; }
    // The catchment raster of the last Catch ments press.
    hydrology::CCatchmentAreas* GetCatchments() override { return &m_catchments; }
    static constexpr int kCmdShowDrainageLines = 32935;
    static constexpr int kCmdCalculateDrainageLines = 32943;
    static constexpr int kCmdCatchments = 33498;
    static constexpr int kCmdRainfall = 33483;
    // The rainfall run's timers: one pass, and the repaint every tenth pass.
    static constexpr int kTimerRainfallPass = 1001;
    static constexpr int kTimerRefineScene = 1003;
    // How long after the last zoom step the scene is drawn afresh.
    static constexpr int kRefineDelayMs = 150;
    static constexpr int kTimerRainfallRepaint = 1002;
    // Command 32935: shows the drainage lines of the current surface
    // (calculating them first when it has none), or hides them.
    void OnShowDrainageLines();
    // Command 32943: the Tributary setup, then the grid or the traces of the
    // natural or design surface; false when refused or cancelled.
    bool OnCalculateDrainageLines();
    // Command 33498: the catchments of the current surface computed again,
    // and shown or hidden.
    void OnCatchments();
    // The rainfall run (the Rainfall pane's Start and End, command 33483):
    // a new raster of gridSize cells along the longer side; the timer's
    // number, 0 when the raster was refused (told).
    int StartRainfallSimulation(int gridSize, std::uint32_t waterColour) override;
    void StopRainfallSimulation() override;
    bool IsRainfallRunning() const { return m_rainfallRun.IsRunning(); }
    int GetRainfallPassCount() const { return m_rainfallRun.GetPassCount(); }
    hydrology::CRainfallModel& GetRainfall() { return m_rainfall; }
    // One tick of the pass timer and of the repaint timer (the timers call them).
    void OnRainfallPassTick();
    void OnRainfallRepaintTick();

    // ---- tools
    // ----------------------------------------------------------------------------------- The mouse
    // tools (null before the view has its job).
    planview::CPlanToolController* GetTools() const override { return m_tools.get(); }
    // Command 32787: the Design Contours switch (on: every section regraded).
    void OnViewDesignContours();
    // Makes the tools' conversion, field and window state current.
    void PrepareTools() override;
    // Command 32771: arms the field edge tool with empty vertex lists.
    void OnInsertFieldEdge();
    void ResetToolPoints();
    // The dialog waiting for picked points (null: none).
    void SetPointReceiver(planview::IPointReceiver* receiver) override;
    // Whether the view answers the command itself (its handler is bound).
    bool HandlesCommand(int id) const;
    // Runs one of the view's commands as the ribbon sends it.
    bool RunViewCommand(int id);

    // ---- tool commands ------------------------------------------------------------------
    static constexpr int kCmdElevationPlotSetup = 154;
    static constexpr int kCmdGeographicOptions = 32883;
    static constexpr int kCmdGpsAddPoint = 134;
    static constexpr int kCmdGpsSetCode = 32941;
    static constexpr int kCmdAddBenchMark = 32882;
    static constexpr int kCmdAddPivotPoint = 32908;
    static constexpr int kCmdAddCommonLinkPoints = 33258;
    // Command 33257: the ponds of the current surface on a raster over
    // section 0, as every point's design height and "PondDepth".
    static constexpr int kCmdHeightGridPonds = 33257;
    static constexpr double kPondRasterCell = 5.0;
    static constexpr int kCmdViewPipes = 33493;
    // The first grading grid's cell volumes and node heights from the
    // current surface; false without a grid or a surface.
    bool SetGridHeightsAndVolumes();
    // Command 154: the elevation plot's colour bands.
    void OnElevationPlotColours();
    // Command 32941: the code of the points collected from the receiver.
    void OnGpsSetCode();
    // Commands 32882 (bench mark) and 32908 (pivot centre).
    void OnAddMark(bool pivot);
    void OnHeightGridPonds();
    // Command 33258: points to both sides of the links two sections share.
    void OnAddCommonLinkPoints();

    // ---- input (the drawing window hands its events here)
    // -----------------------------------------
    void HandleSize(int cx, int cy);
    void HandleMouseWheel(int delta, int x, int y);
    void HandleMiddleDown(int x, int y);
    void HandleMiddleUp(int x, int y);
    void HandleMouseMove(int x, int y, bool middleDown, bool leftDown);
    void HandleLeftDown(int x, int y);
    void HandleLeftUp(int x, int y);
    void HandleRightUp(int x, int y);
    void HandleKeyDown(int keyCode);
    void HandleKeyUp(int keyCode);
    void HandleEscape() override;
    void HandleZoomGesture(wxZoomGestureEvent& event);
    void HandlePanGesture(wxPanGestureEvent& event);
    void PanByDrag(int x, int y);

    // ---- members
    // ------------------------------------------------------------------------------------ Redraw
    // mode (planview::RedrawMode): 0 full redraw; others draw one overlay over the cached scene.
    int m_dragMode = planview::kRedrawFull;
    CTempLines m_tempLines;
    CMyMemDC m_backBuffer;
    // Set when input is waiting (wheel, drag) or Esc: long drawing loops stop.
    std::atomic<int> m_abortDraw{0};
    std::int16_t m_currentSurface = 1;
    bool m_initialised = false;
    bool m_firstDraw = true;
    bool m_skipErase = false;

    // Display switches.
    bool m_showPoints = true;
    bool m_labelNumbers = false, m_labelHeights = false, m_labelDesignHeights = false;
    bool m_labelDifferenceHeights = false, m_labelCodes = false, m_labelDescriptions = false;
    bool m_showTriangles = false;
    bool m_showContours = true;
    bool m_showTributaries = false;
    bool m_showCatchments = false;
    bool m_showImages = true;
    bool m_showDesignContours = false;
    // The grading setting the grid gradings copy into their solver switch
    // (command kGradeRasterByLp); off when the view is made.
    bool m_gradeRasterByLp = false;
    // The design contour segments last built from the field's planes.
    gridlp::DesignContours m_designContours;
    bool m_showFieldEdgeHeights = false;
    bool m_gridShowCutFill = true, m_gridShowHeights = false;
    // Copied into the page's screen conversion when a page is drawn.
    bool m_rotateGdi = false;
    // Stands for the plot parameters' strings-shown value until they exist.
    bool m_showStrings = true;
    // The job's plot and display settings, made at the first update.
    std::shared_ptr<planview::CPlotControlParams> m_plotParams;
    // Test hook: the grid pane's View tick when there is no main frame.
    bool m_showGridsWithoutFrame = false;
    bool m_drainageOnNatural = false, m_drainageOnDesign = false;
    bool m_interactive = true;

    // Settings read at construction ("GPS") and kept ("SURFACEELEVATION").
    CPlanViewProfile m_profile;

    // A command that takes the mouse for a while (the plot window's
    // placing): it sees the moves and left presses (client pixels) before
    // the tools and answers true when it took them; Esc drops it after
    // calling its cancel.
    struct MouseInterceptor {
        std::function<bool(int x, int y)> move;
        std::function<bool(int x, int y)> leftDown;
        std::function<void()> cancel;
    };
    std::shared_ptr<MouseInterceptor> m_mouseInterceptor;

    // Point receiver of the picks ("CoordMsg"); none while null.
    void* m_pointReceiver = nullptr;

    bool m_captured = false;
    bool m_ctrlDown = false;
    bool m_arcNext = false;
    // The marked GPS position (1e15: none).
    double m_markedPosition[2] = {1e15, 1e15};
    // Client size at the last size event; -1 unknown.
    int m_lastClientWidth = -1, m_lastClientHeight = -1;
    // Anchor of the middle-button pan and of the zoom window; last band corner.
    planview::ScreenPoint m_panAnchor{-1, -1}, m_zoomAnchor{-1, -1};

private:
    friend class CPlanViewWindow;

    void PaintWindow(wxDC& dc);
    void RunFirstDrawDuties();
    planview::FirstDrawServices MakeFirstDrawServices();
    bool EnsureSceneCache(int width, int height, double scale);
    void DropSceneCache();
    planview::PassTargets MakeTargets(platform::Canvas* scene, platform::Canvas* screen,
                                      double width, double height);
    planview::PointExtents GetExtents() const;
    void SyncZoomState();
    // Keeps the marked position the zoom state has after a zoom or pan.
    void TakeMarkedPosition();
    void RedrawNow();
    void DrawZoomBand(int x, int y);
    void Subscribe();
    void Unsubscribe();
    void BindCommands();
    void BindToolCommands();
    // The drainage lines, catchments and rainfall commands and timers.
    void BindHydrologyCommands();
    void EndRainfall();
    // After a command added or marked points: panes, caches and a redraw.
    void PointsChangedByCommand();
    // The context menu, at the place of the right click that opened it.
    void ShowContextMenu();
    wxPoint m_contextMenuAt = wxDefaultPosition;
    class ToolHost;
    friend class ToolHost;
    kit::IFrameServices* GetMainFrame() const;

    CPlanViewWindow* m_window = nullptr;
    std::unique_ptr<ToolHost> m_toolHost;
    std::unique_ptr<gps::IFixHandlerHost> m_gpsHost;
    std::unique_ptr<gps::CGpsFixHandler> m_gpsFix;
    std::unique_ptr<planview::CPlanToolController> m_tools;
    fields::CFieldToolAdapter m_fieldAdapter;
    std::unique_ptr<gridlp::CGridToolAdapter> m_gridTools;
    class DrainageLineTools;
    std::unique_ptr<DrainageLineTools> m_drainageLineTools;
    std::vector<int> m_boundCommands;
    // Calls queued for later check it: the view may be gone by then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Matrix3x2D m_viewTransform;
    // The text label calculation messages 26 and 27 put on the window, over
    // the scene, until the scene is drawn again.
    std::optional<planview::PlanTextLabel> m_windowLabel;
    planview::ViewZoomState m_zoom;
    std::unique_ptr<platform::ImageSurface> m_sceneCache;
    // The cache needs a full redraw before overlays can use it.
    bool m_sceneValid = false;
    // What the cache shows (its transform and the job's state then), and
    // whether the next paint follows a pan or zoom and may reuse it.
    planview::SceneStamp m_sceneStamp;
    bool m_reuseArmed = false;
    int m_shiftPasses = 0, m_previewPasses = 0;
    // The fresh redraw after zoom steps shown from the cache.
    std::unique_ptr<wxTimer> m_refineTimer;
    // Asks a running pass to stop (m_abortDraw), counted so that a scene
    // drawn while one came is known to be unfinished.
    void RequestAbort();
    int m_abortRequests = 0;
    planview::SceneStamp StampNow(const CBrantlowDoc& job) const;
    // A paint after a pan or zoom from the cached scene; false when it
    // cannot serve and the scene is to be drawn afresh.
    bool PaintFromCache(CBrantlowDoc& job, platform::Canvas& screen, const wxSize& size);
    bool m_surfaceFailureShown = false;
    int m_calcSubscription = 0;
    int m_fullPasses = 0, m_overlayPasses = 0;
    std::vector<planview::PlanLayer> m_lastLayers;
    CPlanGridList m_grids;
    hydrology::CDrainageLines m_drainageLines;
    hydrology::CCatchmentAreas m_catchments;
    hydrology::CRainfallModel m_rainfall;
    hydrology::CRainfallRun m_rainfallRun;
    std::unique_ptr<wxTimer> m_rainfallPassTimer, m_rainfallRepaintTimer;
    // Puts the grids into the job whenever the job is written.
    int m_writeObserver = 0;
    // Zoom window: armed by command 32891, stage 0 idle, 1 waiting, 2 dragging.
    bool m_zoomWindowArmed = false;
    int m_zoomWindowStage = 0;
    bool m_zoomBandShown = false;
    planview::ScreenPoint m_zoomLast{-1, -1};
    bool m_middlePanning = false;
    double m_gestureReference = 0.0;
    // Forming progress: the last time the cache was copied to the window.
    std::chrono::steady_clock::time_point m_lastProgressBlit{};
    bool m_progressPending = false;

    wxDECLARE_DYNAMIC_CLASS(CBrantlowView);
};

namespace planviewui {

// The plan view a command runs on: the context's own view when it is one, else
// the first plan view of the context's document; null when there is none.
CBrantlowView* BrantlowViewOf(const kit::Context& context);

}  // namespace planviewui
