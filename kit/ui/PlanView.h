// What the subsystems' windows ask of a plan view: its job, its drawing
// window and conversion, its current surface, its grading grids and
// drainage lines, its mouse tools and the display state the grading
// commands keep on it. The plan view (planview/ui/BrantlowView) implements
// it; a subsystem's window finds it with PlanViewOf and never names the
// plan view's class.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gridlp/GridDesignContours.h"
#include "hydrology/CatchmentAreas.h"
#include "hydrology/DrainageLines.h"
#include "kit/ui/FrameInterfaces.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"
#include "planview/PlanViewProfile.h"
#include "planview/ScreenConversions.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxView;
class wxWindow;

namespace gps {
class CGpsFixHandler;
}

namespace kit {

struct Context;

// The surface chooser's part (GetCurrentSurfaceNumber and
// SetCurrentSurfaceNumber, which drops what the view caches of the old
// surface) comes with it.
class IPlanView : public IPlanSurfaceView {
public:
    ~IPlanView() override = default;

    // The job's document and its engine job (null before the view is attached).
    virtual CBrantlowDocument* GetDocument() const = 0;
    virtual CBrantlowDoc* GetJob() const = 0;
    // The drawing window (parent of the view's dialogs), and the view itself
    // as the document framework knows it.
    virtual wxWindow* GetWindow() const = 0;
    virtual wxView* GetView() = 0;

    // The surface the view shows (a stored surface number).
    virtual int GetCurrentSurface() const = 0;
    virtual void SetCurrentSurface(int number) = 0;

    // The world-to-DIP transform for the window's present size, the window's
    // pixels per DIP and the display switches as the layers see them.
    virtual void UpdateViewTransform() = 0;
    virtual planview::ViewConversion GetViewConversion() const = 0;
    virtual double GetDpiScale() const = 0;
    virtual planview::PlanDisplayFlags GetDisplayFlags() const = 0;
    // A full redraw of the scene without erase.
    virtual void InvalidateScene() = 0;

    // The view's grading grids: loaded from the job, and the list itself.
    virtual void LoadGridList() = 0;
    virtual CPlanGridList& GetGridList() = 0;
    // The grids' drawing: cell volumes, or else node heights.
    virtual bool ShowsGridCutFill() const = 0;
    virtual bool ShowsGridHeights() const = 0;
    // The grading setting the grid gradings copy into their solver switch.
    virtual bool GradesRasterByLp() const { return false; }
    // The design contour segments last built from the field's planes.
    virtual gridlp::DesignContours& GetDesignContours() = 0;
    virtual const gridlp::DesignContours& GetDesignContours() const = 0;

    // The view's drainage-line model (its traces, flow links and ponds).
    virtual hydrology::CDrainageLines& GetDrainageLines() = 0;
    // The view's catchment raster; null when it keeps none.
    virtual hydrology::CCatchmentAreas* GetCatchments() { return nullptr; }

    // The mouse tools (null before the view has its job); PrepareTools makes
    // their conversion, field and window state current; HandleEscape drops
    // what a tool holds, as Esc does.
    virtual planview::CPlanToolController* GetTools() const = 0;
    virtual void PrepareTools() = 0;
    virtual void HandleEscape() = 0;
    // What the view makes of the receiver's fixes: its recording rules, its
    // local corrections and the points it records.
    virtual gps::CGpsFixHandler& GetGpsFix() = 0;
    // The dialog that takes the points picked on the plan (null: none).
    virtual void SetPointReceiver(planview::IPointReceiver* receiver) = 0;
};

// The plan view a command runs on: the context's own view when it is one, else
// the first plan view of the context's document; null when there is none.
IPlanView* PlanViewOf(const Context& context);

// The settings of the drainage lines' "Tributary" setup.
struct TributarySetupValues {
    int gridCount = 100;
    int threshold = 30;
    int method = 0;  // 0 Tributary, 1 Rolling Ball
    int lineCount = 100;
    bool showPonding = true;
};
// Shows the setup with the values and reads them back: true on OK. The
// hydrology windows install it; without it the plan's Calculate of the
// drainage lines shows disabled.
using TributarySetupRunner = std::function<bool(wxWindow* parent, TributarySetupValues& values)>;
void SetTributarySetupRunner(TributarySetupRunner runner);
const TributarySetupRunner& GetTributarySetupRunner();

// Grades the sections again by best fit and rebuilds the design contours. The
// grading subsystem installs it; the plan view runs it for the sections at a
// dropped field vertex while the Design Contours display is on.
using SectionRegrader =
    std::function<void(IPlanView& view, const std::vector<std::uint16_t>& sections)>;
void SetSectionRegrader(SectionRegrader regrader);
const SectionRegrader& GetSectionRegrader();

}  // namespace kit
