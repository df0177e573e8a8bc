/*
 * Works out the bearings, grades and area of a grading section from the per-section lists of a
 * CField. Has and At guard the reads, so a list too short for the section gives no entry or a
 * zero. The design plane's grades come first, through HasDesignPlane and PlaneGradeAlong;
 * PlaneSectionGrade falls back to other figures in the field.
 */
#include "gradingreports/SectionFigures.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "fields/Field.h"

namespace gradingreports {

double Bearing0To360(double degrees)
{
    // fmod keeps the sign of its first argument, so -45 stays -45 and needs the added 360 to
    // become 315.
    double b = std::fmod(degrees, 360.0);
    if (b < 0) b += 360.0;
    return b;
}

double CrossBearing(double mainBearing)
{
    return Bearing0To360(mainBearing - 90.0);
}

bool HasDesignPlane(const CField& f, int s)
{
    if (!Has(f.m_aa, s) || !Has(f.m_bb, s) || !Has(f.m_cc, s)) return false;
    return std::fabs(At(f.m_aa, s)) >= 1e-6 || std::fabs(At(f.m_bb, s)) >= 1e-6 ||
           std::fabs(At(f.m_cc, s)) >= 1e-6;
}

double PlaneGradeAlong(const CField& f, int s, double bearing)
{
    if (!HasDesignPlane(f, s)) return 0.0;
    const double b = bearing * std::numbers::pi / 180.0;
    return std::sin(b) * At(f.m_bb, s) + std::cos(b) * At(f.m_cc, s);
}

bool DesignPlaneGrades(const CField& f, int s, double& mainGrade, double& crossGrade)
{
    if (!HasDesignPlane(f, s) || !Has(f.m_bearing, s)) return false;
    const double bearing = At(f.m_bearing, s);
    mainGrade = 100.0 * PlaneGradeAlong(f, s, bearing);
    crossGrade = 100.0 * PlaneGradeAlong(f, s, bearing - 90.0);
    return true;
}

bool PlaneSectionGrade(const CField& f, int s, bool main, double& grade)
{
    double along = 0, across = 0;
    if (DesignPlaneGrades(f, s, along, across)) {
        grade = main ? along : across;
        return true;
    }
    // A fixed grade outranks the worked one only while its flag is set; this and the later
    // fallbacks are passed on unscaled.
    if (At(main ? f.m_useMinX : f.m_useMinY, s) != 0) {
        grade = At(main ? f.m_minX : f.m_minY, s);
        return true;
    }
    const std::vector<double>& worked = main ? f.m_lsqGradeX : f.m_lsqGradeY;
    if (Has(worked, s)) {
        grade = At(worked, s);
        return true;
    }
    const std::vector<double>& stored = main ? f.m_designGradeX : f.m_designGradeY;
    if (Has(stored, s)) {
        grade = At(stored, s);
        return true;
    }
    return false;
}

double SectionArea(const CField& f, int s)
{
    return At(f.m_cutArea, s) + At(f.m_fillArea, s) + At(f.m_matchArea, s);
}

}  // namespace gradingreports
