// The figures of a grading section that every grading report prints, worked
// out here once so that the reports agree with each other and with the
// field's pane: the bearings of its grades, the grades of its design plane
// and its area.
//
// A section's bearing is its main grade's (the pane's "Bearing"); the cross
// grade runs a right angle anticlockwise of it. The main grade is the X
// grade of the pane, the cross grade the Y grade.
#pragma once

#include <cstddef>
#include <vector>

class CField;

namespace gradingreports {

// Whether a field's per-section list holds an entry for section i.
template <class T>
bool Has(const std::vector<T>& list, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size();
}

// Section i's entry of a per-section list, or `none` when it has none.
template <class T>
T At(const std::vector<T>& list, int i, T none = T{})
{
    return Has(list, i) ? list[static_cast<std::size_t>(i)] : none;
}

// A bearing in degrees brought into 0 to 360.
double Bearing0To360(double degrees);
// The bearing of a section's cross grade: its main bearing less a right
// angle, in 0 to 360.
double CrossBearing(double mainBearing);

// Whether section s has a design plane: its plane constant and east and
// north grades are stored and not all three within 1e-6 of 0.
bool HasDesignPlane(const CField& field, int s);
// The grade (a fraction, rising) of section s's plane along the bearing
// (decimal degrees): the plane rises by its east grade to the east and by
// its north grade to the north. 0 when the section has no plane.
double PlaneGradeAlong(const CField& field, int s, double bearing);
// The main and cross grades of the design of plane section s in percent:
// its plane's along its bearing and along its cross bearing. False (the
// grades left as they are) when the section has no design plane.
bool DesignPlaneGrades(const CField& field, int s, double& mainGrade, double& crossGrade);

// The main grade (main true) or the cross grade, in percent, that the
// reports give plane section s: its design plane's (DesignPlaneGrades);
// before there is one, the grade fixed for it (its minimum), else its
// least-squares grade, else its stored plane grade. False when there is
// none of these.
bool PlaneSectionGrade(const CField& field, int s, bool main, double& grade);

// The area of section s as the grading counts it: its cut, fill and level
// areas together (square units of the job).
double SectionArea(const CField& field, int s);

}  // namespace gradingreports
