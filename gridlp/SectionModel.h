// The LP model of constrained (free-form) section grading.
//
// Every corner of the accepted triangles gets a cut X<n> and a fill Y<n>;
// the design height is natural - X + Y. Triangle and grid-aligned edge grades
// are held inside the section's limits through slack variables, the cut/fill
// ratio is held within 0.1 of the section's ratio, and the weighted cut is
// minimised. The caller (constrained section grading) prepares the lists.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gridlp {

// What the model needs of a point-database record.
struct CsPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;          // natural height
    bool fixed = false;      // flag bit 0
    double fixedDht = 1e15;  // the "fixed dht" attribute
};

struct CsTriangle {
    int p[3] = {0, 0, 0};
    int section = 0;
    bool edgeGraded = false;
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
    double z[3] = {0, 0, 0};
};

// An edge between two points of a section, graded across or along.
struct CsEdge {
    int section = 0;
    int from = 0;
    int to = 0;
    bool swapped = false;
};

struct CsLimit {
    bool on = false;
    double value = 0.0;
};

struct CsSection {
    double bearing = 0.0;  // degrees
    double ratio = 100.0;  // cut/fill, percent
    double borrow = 0.0;   // volume
    int type = 1;          // 0 Plane, 1 Variable, 2 All Way
    CsLimit minX, maxX, minY, maxY, minRL, maxRL, maxCut;
    // Least-squares grades (percent) for a Plane section in a hinged run.
    bool hasLsGrades = false;
    double lsGradeX = 0.0;
    double lsGradeY = 0.0;
};

enum class CsMode { Single, AllWay, Hinged, AllSections };

struct CsModelInput {
    std::vector<int> points;  // ascending, each once
    std::map<int, CsPoint> database;
    std::vector<CsTriangle> triangles;
    std::vector<CsEdge> across;
    std::vector<CsEdge> along;
    bool lpCoordinates = false;
    std::map<int, CsSection> sections;
    CsMode mode = CsMode::Single;
    int runSection = 0;
    std::vector<int> hinged;
    double tolerance = 0.005;
};

struct CsModel {
    std::string text;
    bool fineTune = true;
    std::string warnings;
    int skippedTriangles = 0;  // of zero plan area: no grade rows
};

// The grade ranges of section s in percent: cross [clo, chi], main [mlo, mhi].
void GetGradeLimits(const CsModelInput& input, int s, double& clo, double& chi, double& mlo,
                    double& mhi);

// The slack suffix of a range for index k; `cross` picks C/D, else E/F.
std::string SlackSuffix(double lo, double hi, int k, bool cross);

// The whole model text.
CsModel WriteSectionModel(const CsModelInput& input);

}  // namespace gridlp
