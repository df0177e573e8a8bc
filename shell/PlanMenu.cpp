/*
 * Holds the plan window's menu as one constant table of nested entries and tells which ids carry a
 * check mark. The table is built on the first call of PlanMenu and handed out by reference, so
 * walking it again costs no copy. An entry is told apart by its shape: an id with a label is a
 * command, id 0 with a nested list is a sub-menu, and an empty pair of braces is a separator.
 */
#include "shell/PlanMenu.h"

#include "planview/PlanCommandMap.h"

namespace shell {

const std::vector<MenuPopup>& PlanMenu()
{
    // A local static is built once, guarded by the language against two threads arriving together,
    // and lives until the program ends, so a reference kept by a caller stays valid. The raster
    // command is named through planview::cmd and not by a number, which keeps it the same id as in
    // IsPlanMenuCheckEntry.
    static const std::vector<MenuPopup> menu = {
        {"&File",
         {{153, "Store Grid Points into Database", {}},
          {0,
           "&GPS",
           {{32852, "Utilities", {}},
            {133, "&Options", {}},
            {32805, "GPS Serial Port", {}},
            {33171, "&Pickup", {}},
            {132, "StartStop", {}},
            {33188, "Reset Local", {}},
            {134, "Add Point", {}},
            {32941, "Set Code", {}},
            {135, "Cut/Fill Display", {}},
            {136, "StakeOut", {}},
            {32933, "StakeOut Line", {}},
            {32881, "John Deere Elev", {}}}},
          {0,
           "Tillvane",
           {{32820, "&Options", {}},
            {32817, "Start Pickup", {}},
            {32818, "End Pickup", {}},
            {32819, "Start Height Details", {}},
            {32821, "End Height Details", {}}}},
          {33259, "Export to Tillvane (design surfaces)", {}}}},
        {"&View", {{32787, "Design Contours", {}}}},
        {"&Contour", {{33031, "Select Independent Triangles", {}}}},
        {"F&ields", {{32815, "Field Edge List", {}}}},
        {"Grading",
         {{32865, "Grade Current Field (triangle based)", {}},
          {32867, "Smooth Entire Job", {}},
          {32873, "Grade Entire Job (LP)", {}},
          {32910, "Grading (circular pivot)", {}},
          {},
          {33252, "Grade by Planes and Minimum Grades", {}},
          {33261, "Grade All Sections (best fit)", {}},
          {33256, "Simplex Grading of the First Section", {}},
          {planview::cmd::kGradeRasterByLp, "Simplex Grading Solves the Whole Raster by LP", {}},
          {},
          {33247, "Grade Strings Along Sections", {}},
          {33255, "Grade Strings Across Sections", {}},
          {33246, "Smooth Grade Strings", {}},
          {33250, "String Grading", {}}}},
        {"Tools",
         {{32876, "Fix Ponding", {}},
          {32896, "Calculate Ponding", {}},
          {33257, "Ponds on a 5 m Height Grid", {}},
          {},
          {32883, "Options", {}}}},
        {"Reports",
         {{32777, "Point Report (RTF - Word)", {}},
          {32778, "Point Report(CSV - Excell)", {}},
          {32779, "Elevation Report(RTF - Word)", {}},
          {32780, "Elevation Report(CSV - Excell)", {}},
          {32798, "Cut Fill Report(RTF - Word)", {}},
          {32799, "Cut Fill Report(CSV - Excell)", {}},
          {},
          {154, "Elevation Plot Setup", {}},
          {32803, "Elevation Plot", {}},
          {32804, "Elevation Plot Preview", {}},
          {32812, "Section Elevation Plot", {}},
          {32811, "Section Elevation Plot Preview", {}},
          {32859, "Gridded Height Plot", {}},
          {32858, "Gridded Height Preview", {}}}},
    };
    return menu;
}

bool IsPlanMenuCheckEntry(int id)
{
    // An entry that gains a check mark has to be added here by id, as the table above does not
    // mark such entries.
    return id == 32787 || id == planview::cmd::kGradeRasterByLp;
}

}  // namespace shell
