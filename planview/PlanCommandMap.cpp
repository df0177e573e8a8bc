/*
 * Holds the plan view's commands as one constant table and offers it in two ways: the whole list
 * in its written order, and a lookup by command number. The table is built on first use, and the
 * lookup index is built from it on the first search, so there is no setup call to make. The index
 * points into the table instead of copying it, so both ways reach the same entries. Nothing here
 * runs a command: an entry only says who answers it, and the handler is a name in text, not a
 * function pointer.
 */
#include "planview/PlanCommandMap.h"

#include <unordered_map>

namespace planview {

namespace {

// One-letter names keep each table row short; they fill the route, the sixth value of a row. V
// marks a command the view answers itself, so a row may carry it only when the view has that
// handler. Neighbouring commands can differ: 134, Add Point, is V, while 133, Options, in the same
// group is R.
constexpr CommandRoute V = CommandRoute::View;
// The view leaves these to the commands registry. The row still names a handler, as 33441 does
// with OnPlotWindow, but that text does not make the view answer the command. Changing a row
// between R and V therefore has to go together with moving the handler itself, or the map will
// name the wrong side as the one that answers.
constexpr CommandRoute R = CommandRoute::Registered;
// Used by one row, 32903, which is also the one row with a reason text. Keep the two together: a
// row given this route needs its reason in the last value, and a row that leaves it should go back
// to an empty one.
constexpr CommandRoute D = CommandRoute::Disabled;
// For commands that belong to other subsystems. Their rows leave the handler empty, as 32813,
// Redefine, does, and some, such as 33246, have no label either. Code that shows a label or a
// handler name has to cope with empty text, though the pointers themselves are not null.
constexpr CommandRoute E = CommandRoute::Elsewhere;

// Reasons a command of the view is disabled today: what is missing for it.

const std::vector<PlanCommand>& Table()
{
    // Values are given by position, so they must follow the order of the fields in PlanCommand:
    // number, label, handler, update flag, owner, route, reason. Four of them are plain text
    // pointers, so swapping two, such as handler and owner, still compiles. Each number must
    // appear once, because the lookup keeps a single entry per number. Labels may repeat:
    // "Heights" stands for 32782, 32788 and 32790, so a label cannot identify a command. New rows
    // go under the comment of their ribbon or menu group, since callers receive the rows in this
    // order.
    static const std::vector<PlanCommand> table = {
        // File
        {32797, "Params", "OnPlotViewParameters", false, "plot parameters", R, ""},
        {33441, "Plot Window", "OnPlotWindow", false, "plot parameters", R, ""},
        {57607, "Print", "print handler", true, "reports and printing", R, ""},
        {57609, "Preview", "print preview handler", false, "reports and printing", R, ""},
        {57608, "Quick Print", "print handler", false, "reports and printing", R, ""},
        // Export
        {32822, "Croplane", "OnExportCroplane", false, "guidance hand-off", R, ""},
        {32849, "Google Earth", "OnExportGoogleEarth", false, "design export", R, ""},
        {32942, "Bitmap", "OnExportGeoBitmap", false, "georeferenced bitmap", R, ""},
        // GPS
        {133, "Options", "OnGpsOptions", false, "GPS link", R, ""},
        {134, "Add Point", "OnGpsAddPoint", false, "plan tool commands", V, ""},
        {135, "Cut/Fill", "OnGpsCutFillDisplay", false, "GPS link", R, ""},
        {136, "Stakeout", "OnGpsStakeOutPoint", false, "GPS link", R, ""},
        {32881, "Height,Depth", "OnJohnDeereElev", false, "GPS link", R, ""},
        {32933, "Stakeout Line", "OnGpsStakeOutLine", false, "GPS link", R, ""},
        {32941, "Set Code", "OnGpsSetCode", false, "plan tool commands", V, ""},
        // Fields
        {32771, "Field Edge", "OnInsertFieldEdge", false, "plan view", V, ""},
        {32772, "Add Field", "OnAddField", false, "plan view", V, ""},
        {32813, "Redefine", "", false, "grading fields", E, ""},
        {32823, "Sections to Strings", "OnSectionsToStrings", false, "field links", R, ""},
        {32835, "Smoothing", "OnToggleFenceLinks", false, "field links", R, ""},
        {32863, "Add", "", false, "grading fields", E, ""},
        {32866, "Remove", "", false, "grading fields", E, ""},
        {32868, "Parallel Sections", "", false, "grading fields", E, ""},
        {32877, "Hinge", "", false, "grading fields", E, ""},
        {33403, "Grid", "", false, "grading fields", E, ""},
        {33420, "Defaults", "OnFieldDefaults", false, "grading fields", R, ""},
        {33437, "Remove All", "", false, "grading fields", E, ""},
        {33446, "Strings to Links", "OnStringsToLinks", false, "field links", R, ""},
        {33486, "Pivot Sections", "", false, "grading fields", E, ""},
        {33487, "Select All", "OnSelectAllLinks", false, "field links", R, ""},
        // View
        {32781, "Point Numbers", "OnViewPointNumbers", true, "display toggles", V, ""},
        {32782, "Heights", "OnViewHeights", true, "display toggles", V, ""},
        {32783, "Design Heights", "OnViewDesignHeights", true, "display toggles", V, ""},
        {32784, "Difference Heights", "OnViewDifferenceHeights", true, "display toggles", V, ""},
        {32785, "Triangles", "OnViewTriangles", true, "display toggles", V, ""},
        {32786, "Contours", "OnViewContours", true, "display toggles", V, ""},
        {32788, "Heights", "OnViewFieldEdgeHeights", true, "display toggles", V, ""},
        {32789, "Cut/Fill", "OnViewGridCutFill", true, "display toggles", V, ""},
        {32790, "Heights", "OnViewGridHeights", true, "display toggles", V, ""},
        {32801, "Extents", "OnZoomExtents", false, "plan view", V, ""},
        {32826, "Points", "OnShowPoints", true, "display toggles", V, ""},
        {32891, "Window", "OnZoomWindow", false, "plan view", V, ""},
        {32925, "Drains", "OnViewDrains", true, "display toggles", R, ""},
        {32926, "Codes", "OnViewCodes", true, "display toggles", V, ""},
        {32927, "Descriptions", "OnViewDescriptions", true, "display toggles", V, ""},
        {32935, "Tributaries", "OnShowDrainageLines", true, "hydrology", V, ""},
        {32943, "Calculate", "OnCalculateDrainageLines", false, "hydrology", V, ""},
        {33435, "Image", "OnViewImage", true, "display toggles", V, ""},
        {33490, "Strings", "OnViewStrings", true, "display toggles", V, ""},
        {33493, "Pipes", "OnViewPipes", true, "display toggles", V, ""},
        {33498, "Catch ments", "OnCatchments", true, "hydrology", V, ""},
        // Grading
        {32845, "Get Least Squares", "", false, "grading fields", E, ""},
        {32847, "Grid Based", "", false, "grid and LP design", E, ""},
        {32875, "Triangle Based", "", false, "grading fields", E, ""},
        {33444, "Link", "", false, "grid and LP design", E, ""},
        {33445, "Fill Ponds", "", false, "grid and LP design", E, ""},
        // Contour
        {32792, "Surface Parameters", "OnSurfaceParameters", false, "surface commands", R, ""},
        {32794, "Form Model", "OnFormModel", false, "surface commands", R, ""},
        {32860, "Auto Create", "OnAutocreateSurfaces", false, "surface commands", R, ""},
        {33240, "Form Contours", "OnCalculateContours", false, "surface commands", R, ""},
        {33384, "Surface Colors", "OnSurfaceColors", false, "surface commands", R, ""},
        // Measure
        {32884, "Length Grade", "OnMeasureLengthGrade", false, "plan view", V, ""},
        {32885, "Area Volume", "OnMeasureAreaVolume", false, "plan view", V, ""},
        {33233, "Define Section", "OnDefineSection", false, "plan view", V, ""},
        {33449, "Drain", "OnSectionFromDrain", false, "plan tool commands", R, ""},
        {33471, "East North", "OnPositionEastNorth", true, "display toggles", V, ""},
        {33472, "Dec LatLon", "OnPositionDecLatLon", true, "display toggles", V, ""},
        {33473, "DMS LatLon", "OnPositionDmsLatLon", true, "display toggles", V, ""},
        {33475, "Outlet", "OnSectionFromOutlet", false, "outlets", R, ""},
        // Tools
        {32882, "Bench Mark", "OnAddBenchMark", false, "grid, link and mark points", V, ""},
        {32894, "Boundary Offset", "OnBoundaryOffset", false, "surface tools", R, ""},
        {32906, "Grid Along", "OnGridAlongPivot", false, "section alignment", R, ""},
        {32908, "Pivot Point", "OnAddPivotPoint", false, "grid, link and mark points", V, ""},
        {32913, "Point Constraint", "OnAddPointConstraint", false, "grid, link and mark points", V,
         ""},
        {32932, "Points On Grid", "OnAddPointsOnGrid", false, "grid, link and mark points", R, ""},
        {32944, "Sections Links", "OnRemoveSectionsAndLinks", false, "field links", R, ""},
        {33429, "Background", "OnBackgroundImagery", false, "background imagery", R, ""},
        {33526, "Lat Long", "OnSetPointLatLong", false, "coordinate systems", R, ""},
        // Banks
        {33379, "Insert Contour", "OnInsertContourBank", false, "banks", R, ""},
        {33410, "Insert Align", "OnInsertBankAlignment", false, "banks", R, ""},
        {33411, "Insert Stop", "OnInsertStop", false, "banks", R, ""},
        {33412, "Calculate", "OnBankProperties", false, "banks", R, ""},
        // Outlets
        {33416, "Insert", "", false, "grading fields", E, ""},
        {33417, "Insert", "", false, "grading fields", E, ""},
        {33418, "Grid", "OnOutletGrid", false, "outlets", R, ""},
        {33419, "Insert Node", "OnOutletParameters", false, "outlets", R, ""},
        {33481, "UnGrid", "OnOutletUngrid", false, "outlets", R, ""},
        {33482, "Grid All", "OnOutletGridAll", false, "outlets", R, ""},
        {33525, "Selected Tributary", "OnSelectedTributaryOutlets", false, "outlets", R, ""},
        // Drain
        {32897, "Insert Drain", "OnInsertDrain", false, "drains", R, ""},
        {32917, "Sections", "OnDrainSections", false, "drains", R, ""},
        {32919, "Properties", "OnDrainProperties", false, "drains", R, ""},
        {32920, "Merge Drain", "OnMergeDrain", false, "drains", R, ""},
        {32921, "Unmerge Drain", "OnUnmergeDrain", false, "drains", R, ""},
        {32949, "Waterway Spreadsheet", "OnWaterwaySpreadsheet", false, "drains", R, ""},
        {33380, "Create Links", "OnDrainEdgesToLinks", false, "drains", R, ""},
        {33383, "Insert Node", "OnInsertDrainNode", false, "drains", R, ""},
        {33402, "Align Table", "OnDrainAlignTable", false, "drains", R, ""},
        {33415, "Unmerge All", "OnUnmergeAllDrains", false, "drains", R, ""},
        {33459, "Merge All", "OnMergeAllDrains", false, "drains", R, ""},
        {33524, "Select", "OnTributariesToDrains", false, "drains", R, ""},
        // Pipes
        {33453, "Insert Main", "OnInsertMainPipe", false, "pipes", R, ""},
        {33454, "Insert SubMain", "OnInsertSubmainPipe", false, "pipes", R, ""},
        {33455, "Insert Lateral", "OnInsertLateralPipe", false, "pipes", R, ""},
        {33456, "Copy", "OnCopyLateral", false, "pipes", R, ""},
        {33457, "Trim", "OnTrimPipe", false, "pipes", R, ""},
        {33458, "Select", "OnSelectPipe", false, "pipes", R, ""},
        {33497, "PDF Report", "OnPipeReport", false, "pipes", R, ""},
        // Reports
        {32902, "PDF", "OnCombinedReport", false, "reports", R, ""},
        {33439, "Planar", "OnPlanarReport", false, "reports", R, ""},
        {33460, "CSV report", "OnCombinedReportCsv", false, "reports", R, ""},
        // Edit Model (menu 314)
        {33032, "Select Triangle by Polygon", "OnSelectTrianglesByPolygon", false, "plan view", V,
         ""},
        {33033, "Clear Selection", "OnClearTriangleSelection", false, "plan view", V, ""},
        {33034, "Delete Selected Triangles", "OnDeleteSelectedTriangles", false, "plan view", V,
         ""},
        {33036, "Add Triangles", "OnAddTriangles", false, "edit model", V, ""},
        {33169, "Select Triangle by Intersecting Line", "OnSelectTrianglesByLine", false,
         "plan view", V, ""},
        {cmd::kSelectTrianglesNotInSection, "Select Triangles Not In Section",
         "OnSelectTrianglesNotInSection", false, "plan view", V, ""},
        {33406, "Points Select Polygon", "OnPointsSelectPolygon", false, "plan view", V, ""},
        {33413, "Select Drain Triangles", "OnSelectDrainTriangles", false, "outlets", R, ""},
        // Menu 129
        {153, "Store Grid Points into Database", "OnStoreGridPoints", false, "grid points", R, ""},
        {154, "Elevation Plot Setup", "OnElevationPlotColours", false, "plan tool commands", V, ""},
        {32777, "Point Report (RTF - Word)", "", false, "reports", E, ""},
        {32778, "Point Report(CSV - Excell)", "", false, "reports", E, ""},
        {32779, "Elevation Report(RTF - Word)", "", false, "reports", E, ""},
        {32780, "Elevation Report(CSV - Excell)", "", false, "reports", E, ""},
        {32787, "Design Contours", "OnViewDesignContours", true, "display toggles", V, ""},
        {32798, "Cut Fill Report(RTF - Word)", "", false, "reports", E, ""},
        {32799, "Cut Fill Report(CSV - Excell)", "", false, "reports", E, ""},
        {32803, "Elevation Plot", "", false, "reports", E, ""},
        {32804, "Elevation Plot Preview", "", false, "reports", E, ""},
        {32811, "Section Elevation Plot Preview", "", false, "reports", E, ""},
        {32812, "Section Elevation Plot", "", false, "reports", E, ""},
        {32815, "Field Edge List", "", false, "reports", E, ""},
        {32817, "Start Pickup", "OnTillvaneStartPickup", false, "GPS link", R, ""},
        {32818, "End Pickup", "OnTillvaneEndPickup", false, "GPS link", R, ""},
        {32819, "Start Height Details", "OnTillvaneStartHeights", false, "GPS link", R, ""},
        {32820, "&Options", "OnTillvaneOptions", false, "GPS link", R, ""},
        {32821, "End Height Details", "OnTillvaneEndHeights", false, "GPS link", R, ""},
        {32858, "Gridded Height Preview", "", false, "grading fields", E, ""},
        {32859, "Gridded Height Plot", "", false, "grading fields", E, ""},
        {32865, "Grade Current Field (triangle based)", "", false, "grading fields", E, ""},
        {32867, "Smooth Entire Job", "", false, "grading fields", E, ""},
        {32873, "Grade Entire Job (LP)", "", false, "grading fields", E, ""},
        {32876, "Fix Ponding", "OnFixPonding", false, "grading fields", R, ""},
        {32883, "Options", "OnGeographicOptions", false, "plan tool commands", V, ""},
        {32896, "Calculate Ponding", "OnCalculatePonding", false, "hydrology", R, ""},
        {32903, "testing", "OnTesting", false, "plan tool commands", D,
         "a test hook with no action"},
        {32910, "Grading (circular pivot)", "OnGradePivot", false, "section alignment", R, ""},
        {33031, "Select Independent Triangles", "OnSelectSingleTriangles", false, "plan view", V,
         ""},
        {33171, "&Pickup", "OnGpsPickup", false, "GPS link", R, ""},
        // No button or menu item
        {33235, "Enter", "OnEnterKey", false, "plan view", V, ""},
        {33236, "Esc", "OnEscape", false, "plan view", V, ""},
        {33237, "Delete", "OnDeleteKey", false, "plan view", V, ""},
        {33238, "Reload grids", "OnReloadGrids", false, "plan view", V, ""},
        {33239, "Grade all fields best fit", "OnGradeAllFieldsBestFit", false, "grading fields", R,
         ""},
        {33241, "Add grid", "OnAddGrid", false, "design contours", R, ""},
        {33242, "Rotate GDI", "OnToggleRotateGdi", true, "display toggles", V, ""},
        {33246, "", "", false, "grading fields", E, ""},
        {33247, "", "", false, "grading fields", E, ""},
        {33248, "Reset drain heights", "OnResetDrainHeights", false, "grading fields", R, ""},
        {33250, "", "", false, "grading fields", E, ""},
        {33251, "", "", false, "grading fields", E, ""},
        {33252, "", "", false, "grading fields", E, ""},
        {33253, "Design contours", "ComputeDesignContours", false, "design contours", R, ""},
        {33255, "", "", false, "grading fields", E, ""},
        {33256, "", "", false, "grid and LP design", E, ""},
        {33257, "Height grid ponds", "OnHeightGridPonds", false, "plan view", V, ""},
        {33258, "Common link points", "OnAddCommonLinkPoints", false, "grid, link and mark points",
         V, ""},
        {33259, "", "", false, "design export", E, ""},
        {33260, "", "", false, "grading fields", E, ""},
        {33261, "", "", false, "grading fields", E, ""},
        {33262, "", "", false, "grading fields", E, ""},
        {33263, "Define section alignment", "OnDefineSectionAlignment", false, "plan view", V, ""},
        {33264, "Section alignment coordinates", "OnSectionAlignmentCoordinates", false,
         "section alignment", R, ""},
        {33265, "Remove alignment coordinates", "OnRemoveAlignmentCoordinates", false,
         "section alignment", R, ""},
        {33267, "", "", false, "grading fields", E, ""},
        {33483, "", "OnRainfall", false, "rainfall run", V, ""},
        {cmd::kGradeRasterByLp, "Simplex grading by LP", "grading setting", true, "plan view", V,
         ""},
    };
    // Returned by reference, so every caller sees the same vector. It is constant and lives until
    // the program ends, so its entries never move and their addresses can be kept. Returning a
    // copy would break FindPlanCommand, whose index would then point into a vector that is already
    // gone.
    return table;
}

}  // namespace

// Gives read access to the table for callers that walk all the commands, for example to list them
// by group. Entries come in written order: the ribbon groups first, then the Edit Model menu and
// menu 129, and last the commands with no button or menu item. That order is not sorted by number,
// so do not search it by halves; use FindPlanCommand for a single number.
const std::vector<PlanCommand>& PlanCommandMap()
{
    // Passes the reference straight on. The first call from anywhere builds the table, whether it
    // comes through here or through FindPlanCommand.
    return Table();
}

// Finds an entry through a hash index, so the cost does not grow with the length of the table. The
// result points into the shared table: the caller does not own it, must not delete it, and may
// keep it while the program runs. Any number may be asked for, but a caller must test for null
// before reading the route. A found entry does not mean the view answers the command; that depends
// on its route.
const PlanCommand* FindPlanCommand(int id)
{
    // Built once, on the first search, and only read afterwards. The language makes other threads
    // wait while a static local like this is being built, so simultaneous first searches still get
    // one complete index. The table is finished while this index is being built, so at program end
    // the index is destroyed first and never outlives the entries it points to.
    static const std::unordered_map<int, const PlanCommand*> byId = [] {
        // Filled as a local so that the finished index can be constant.
        std::unordered_map<int, const PlanCommand*> m;
        // The loop variable has to be a reference. With a copy, &c would be the address of a loop
        // local that is gone after each pass, and every pointer in the index would dangle. Note
        // that emplace leaves an existing key alone: if a number were listed twice, the earlier
        // row would be found and the later one would appear only in the full list.
        for (const PlanCommand& c : Table()) m.emplace(c.id, &c);
        // The parentheses after the closing brace call the lambda at once, so the index is
        // initialised with the filled map and not with the lambda itself.
        return m;
    }();
    // A search with find adds nothing on a miss. The index is constant, so the bracket operator,
    // which inserts an empty entry for an unknown key, would not compile here.
    auto it = byId.find(id);
    // Null is the ordinary answer for a number outside the table. For example, 33540 gives the
    // entry "Select Triangles Not In Section" with route View, while 33378, kTabletSmall, has a
    // constant in the header but no row, so it gives null. Adding a constant to the header is
    // therefore not enough to make a command known here; it needs a row as well.
    return it == byId.end() ? nullptr : it->second;
}

}  // namespace planview
