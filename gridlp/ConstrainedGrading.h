// Constrained section grading: Variable and All Way sections graded by the
// linear programme of SectionModel, every corner of the sections' triangles
// getting its own design height. This is the engine of the constrained
// section dialog (CGradeConstrainedSection): it picks the sections, the
// triangles, the points and the grid-aligned edges of a run from the job's
// field, triangle model and point database, writes the model text, and
// applies a solution to the design heights.
#pragma once

#include <string>
#include <vector>

#include "gridlp/SectionModel.h"

class Basetri;
class CBrantlowDoc;
class CField;

namespace gridlp {

class CConstrainedSectionGrading {
public:
    // What WriteModel did.
    enum class Prepared {
        Written,      // the model text is ready to solve
        NothingToDo,  // no grade constraints (2200/2201): nothing was graded
        Failed,       // a check failed after its message; nothing was graded
    };

    // `model` is the triangle model to grade on (the dialog's own copy).
    CConstrainedSectionGrading(CBrantlowDoc& doc, Basetri& model);

    // What the callers set.
    bool m_allSections = false;
    bool m_allWay = false;
    bool m_hinged = false;
    int m_section = -1;  // -1: the field's current section
    std::vector<int> m_hingedSections;
    double m_tolerance = 0.005;

    // What a run leaves for the callers.
    bool m_fineTune = true;
    std::string m_warnings;

    // The run's working lists.
    std::vector<CsEdge> m_acrossFound, m_alongFound;
    std::vector<CsEdge> m_across, m_along;
    std::vector<int> m_points;
    std::vector<CsTriangle> m_triangles;
    bool m_lpCoordinates = false;

    int RunSection() const;
    // The sections of the run, ascending.
    std::vector<int> RunSections() const;
    bool HasGradeConstraints(int s) const;

    // The checks, the collection and the model text. `lines` receives the
    // run's description for the log list.
    Prepared WriteModel(std::string& text, std::vector<std::string>& lines);

    bool CheckBoundary();
    void SortPointList();
    void CollectTriangles();
    void FindGradeEdges();
    void GetTriangleGeometry();
    void RemoveUnusableTriangles();
    // The model's inputs from the working lists.
    CsModelInput ModelInput() const;

    // design = natural - X<n> + Y<n> for every point of the list; the number
    // of design heights written.
    int ApplySolution(const std::vector<std::string>& names, const std::vector<double>& values);

private:
    CBrantlowDoc& m_doc;
    Basetri& m_model;
    CField& m_field;
};

// Texts of constrained section grading.
inline constexpr int kMsgNothingInOneSection = 2200;
inline constexpr int kMsgNothingToDo = 2201;
inline constexpr int kMsgNoPointsInFields = 2308;
inline constexpr int kMsgFillsIndex = 2063;
inline constexpr int kMsgCutsIndex = 2091;
inline constexpr const char* kBoundaryNotValid =
    "Section boundary %d not valid\r\nCheck whether section is closed\r\nCheck whether section "
    "cuts "
    "back on itself\r\nRedefine the section boundary!";
inline constexpr const char* kNotAllVariable =
    "Section %d is not a Variable section.\r\nEvery section must be Variable to grade the entire "
    "job in one model - nothing has been graded.";
inline constexpr const char* kNoSolution =
    "It is not possible to get a solution!\rTry removing or relaxing some of the\rgrading "
    "constraints";

}  // namespace gridlp
