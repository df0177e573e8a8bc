// The plan view's command map: every command number the view answers or
// passes on, with the label the user finds it under, the handler that
// carries it and where that handler stands today.
//
// Routing (the main frame's): the panes that take commands, then the active
// plan view, its document, the commands subsystems registered, the frame
// and the application. A command the view maps is answered by the view
// itself (Route::View) or left to the commands registry, where its
// subsystem registered the handler (Route::Registered). Commands of other
// subsystems that the view never maps go on along the route
// (Route::Elsewhere): nobody answering them shows them disabled. A view
// handler may be mapped as Route::Disabled, with the reason, while the
// subsystem it needs is left out of the program; every subsystem is in it
// today, so no command is.
#pragma once

#include <string>
#include <vector>

namespace planview {

enum class CommandRoute {
    View,        // the view's own handler (built)
    Registered,  // the subsystem's registered handler (the view does not take it)
    Disabled,    // the view's handler, disabled until its subsystem is built
    Elsewhere,   // not the view's: passed on along the route
};

struct PlanCommand {
    int id = 0;
    const char* label = "";    // ribbon label, or the menu text when there is none
    const char* handler = "";  // the view's handler (empty when it is not the view's)
    bool hasUpdate = false;    // also an update entry
    const char* owner = "";    // the subsystem or the kind of handler
    CommandRoute route = CommandRoute::Elsewhere;
    const char* reason = "";  // why a Disabled command is disabled
};

// The command numbers of the plan view that the tools use.
namespace cmd {
inline constexpr int kInsertFieldEdge = 32771;
inline constexpr int kAddField = 32772;
inline constexpr int kRedefineSection = 32813;
inline constexpr int kMeasureLengthGrade = 32884;
inline constexpr int kMeasureAreaVolume = 32885;
inline constexpr int kInsertDrain = 32897;
inline constexpr int kAddPointConstraint = 32913;
inline constexpr int kSelectSingleTriangles = 33031;
inline constexpr int kSelectTrianglesByPolygon = 33032;
inline constexpr int kClearTriangleSelection = 33033;
inline constexpr int kDeleteSelectedTriangles = 33034;
inline constexpr int kAddTriangles = 33036;
inline constexpr int kSelectTrianglesByLine = 33169;
inline constexpr int kDefineSection = 33233;
inline constexpr int kEnterKey = 33235;
inline constexpr int kEscape = 33236;
inline constexpr int kDeleteKey = 33237;
inline constexpr int kReloadGrids = 33238;
inline constexpr int kDefineSectionAlignment = 33263;
inline constexpr int kInsertContourBank = 33379;
inline constexpr int kPointsSelectPolygon = 33406;
inline constexpr int kInsertBankAlignment = 33410;
inline constexpr int kInsertStop = 33411;
inline constexpr int kInsertAllwayStop = 33416;
inline constexpr int kInsertAllwayOutlet = 33417;
inline constexpr int kPlotWindow = 33441;
inline constexpr int kInsertMainPipe = 33453;
inline constexpr int kInsertSubmainPipe = 33454;
inline constexpr int kInsertLateralPipe = 33455;
inline constexpr int kCopyLateral = 33456;
inline constexpr int kTrimPipe = 33457;
inline constexpr int kSelectPipe = 33458;
// "Select Triangles Not In Section" of the Edit Model menu. The menu once
// sent 33378, the number of the frame's "Tablet Small" display button, so
// that a plan view took the frame's button away; the menu entry has a number
// of its own (the frame's stays, as the display mode it stores).
inline constexpr int kSelectTrianglesNotInSection = 33540;
inline constexpr int kTabletSmall = 33378;
// The plan view's grading setting that the grid gradings (commands 32847 and
// 33256) copy into their solver switch: on, they solve the whole raster and
// each profile as linear programmes. A check entry of the plan window's menu.
inline constexpr int kGradeRasterByLp = 33541;
}  // namespace cmd

// The whole map, in the order of the ribbon's categories.
const std::vector<PlanCommand>& PlanCommandMap();
// The entry of a number; null when the view's map does not hold it.
const PlanCommand* FindPlanCommand(int id);

}  // namespace planview
