// Ponding: filling the sinks of a graded design surface, and the depth of
// water that would stand on a surface.
//
// Both work on the point graph of a triangle model (its corners joined by the
// triangles' edges) with a priority flood: the points on the outer edge of the
// area start the flood with their heights, and the lowest point reached so far
// passes the flood on to its neighbours. A neighbour that lies lower than the
// point it is reached from (plus the minimum grade over their distance) is
// raised to that height.
//
// CPonding keeps nothing between calls. What it needs of the job comes in a
// CPondingContext, so that it runs on a document (PondingContextFor) or on
// bare points and models (tests and benchmarks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Basetri;
class CAttributeTable;
class CBrantlowDoc;
class CField;
class CPointDatabase;

// The job objects and the program's services a ponding call uses.
struct CPondingContext {
    CPointDatabase* points = nullptr;
    CAttributeTable* attributes = nullptr;
    // The grading field (minimum grades and the sections of the area); null
    // when the job has none.
    const CField* field = nullptr;
    // The document's current triangle model (used when a call is given none
    // and by CalcPonding after the natural surface is made current).
    std::function<Basetri*()> currentModel;
    // Make the design / natural surface the current one; may be empty.
    std::function<void()> selectDesignSurface;
    std::function<void()> selectNaturalSurface;
    // Whether a point lies inside or on the outline of an all-way stop; empty
    // when the job has no stops.
    std::function<bool(double x, double y)> insideStop;
    // The main frame's status line; may be empty.
    std::function<void(const std::string&)> status;
};

namespace hydrology {

// The context of a document: its points, attributes, grading field and
// working model, with the surface selections and status line of the program.
CPondingContext PondingContextFor(CBrantlowDoc& doc);

}  // namespace hydrology

class CPonding {
public:
    // The default minimum grade (percent) where no All Way section gives one.
    static constexpr double kDefaultMinGrade = 0.03;

    static constexpr const char* kNoDesignTriangles =
        "No Design surface tris found! - nothing done.";
    static constexpr const char* kNoNaturalTriangles =
        "No Natural surface tris found! - nothing done.";
    static constexpr const char* kWrongSurfaceKind =
        "This function only works on natural or design triangles - returning";
    static constexpr const char* kNoUsableTriangles =
        "No design triangles with defined heights lie in the grading field - nothing done.";
    static constexpr const char* kFixedUpPonding = "Fixed up ponding";

    // Raises design heights so that every point of the area drains to its
    // edge at no less than its minimum grade. model null: the current model.
    // seedFromDesign: edge points start with their design heights (else their
    // natural heights). pondDepthMode: run CalcPonding instead. allTriangles:
    // use every triangle, not only those touching a grading-field section.
    // Returns the number of points raised (-1 when nothing could be done).
    int FixPonding(Basetri* model, CPondingContext& context, bool seedFromDesign,
                   bool pondDepthMode, bool allTriangles);

    // Fills the model's surface (natural or design by its kind) at the grade
    // (percent) into "TempHeight" and writes "PondDepth" = height − filled
    // height for every point record. Heights of the points are not changed.
    void CalcPondDepth(Basetri* model, CPondingContext& context, double minGrade);

    // The same on the natural surface at grade 0. The edge points start with
    // their natural heights; seedFromDesign is taken for the callers' sake.
    void CalcPonding(CPondingContext& context, bool seedFromDesign);
};
