// Plane grading of the job's Plane sections: a least-squares plane through
// the natural heights, or the linear programme of PlaneModels solved by an
// LP run, whose solution becomes the design heights and the section's plane
// record. This is the engine of the plane grading dialog (CGradeAPlane);
// the dialog gathers the user's choice and runs the solver.
//
// The points are the corners of the working triangle model that lie inside
// the graded section (or the sections of a hinged group), taken from the
// job's point database; the section values come from the job's field.
#pragma once

#include <string>
#include <vector>

#include "gridlp/PlaneModels.h"

class Basetri;
class CBrantlowDoc;
class CField;

namespace gridlp {

class CPlaneGrading {
public:
    // The field is the document's (fields::GetField); `model` is the
    // triangle model of the surface to grade on.
    CPlaneGrading(CBrantlowDoc& doc, Basetri& model);

    // What the callers set before grading.
    int m_section = -1;  // -1: the field's current section
    bool m_hinged = false;
    std::vector<int> m_hingedSections;
    std::vector<int> m_hingeLinks;

    // The point numbers of the last collection or model, ascending.
    std::vector<int> m_points;

    int GradedSection() const;

    // The corners inside `section` appended (each with the section) and, when
    // `empty` is set, the list emptied first, sorted and made unique; the
    // message "No valid points found in triangles, aborting!" when nothing
    // was found.
    void CollectTrianglePoints(int section, std::vector<int>& points, std::vector<int>& sections);
    // Listed points inside the section, found and on unlocked layers, go
    // back to their natural heights.
    void ResetDesignHeights(int section, const std::vector<int>& points);
    // Every plain point inside the section back to its natural height.
    void ResetSectionDesignHeights(int section);

    // The least-squares branch, on the spot. True when a plane was stored.
    bool GradeByLeastSquares();

    // The linear programme (hinged or single) as text; false, after its
    // message when it has one, when nothing is to be solved.
    bool WriteModel(std::string& text);
    bool WritePlaneModel(std::string& text);
    bool WriteHingedModel(std::string& text);

    // Applies a solved model (columns X<n>, Y<n>; the plane terms are not
    // read): design = natural + X - Y, then the plane record refitted.
    void ApplySolution(const std::vector<std::string>& names, const std::vector<double>& values);

private:
    PlaneSection SectionValues(int s) const;
    bool CornerHeightValid(int record) const;
    // The weighting triangles of section s; `modelHeights` takes the corner
    // heights from the triangle model (the hinged writer) instead of the
    // point database.
    void WeightingTriangles(int s, bool modelHeights, std::vector<PlaneTriangle>& out);
    void FillPoints(PlaneModelInput& in, const std::vector<int>& sections, bool naturalOnly);
    bool Refit(int s, const std::vector<int>& points);
    // The section's plane given to every point it holds (its edge band
    // included) that is not among `listed` and not on a locked layer.
    void ExtendPlane(int section, std::vector<int> listed);

    CBrantlowDoc& m_doc;
    Basetri& m_model;
    CField& m_field;
    std::vector<int> m_pointSections;  // the section of each entry of m_points
};

// Texts of plane grading.
inline constexpr const char* kNoValidPoints = "No valid points found in triangles, aborting!";
inline constexpr const char* kNoTriangles = "No triangles, aborting!";
inline constexpr int kMsgHingeOneField = 2059;

}  // namespace gridlp
