/*
 * Replaces a job's survey points with a polar grid whose heights come from the surface those same
 * points formed. InterpolatePivot therefore works in a fixed order: find the pivot, have the job
 * saved, gather the heights in memory, and only then add points, delete old ones and rebuild the
 * surface. Each early return comes before the first point is added or deleted. Old and new points
 * are told apart by number, since CircularGridFirstNumber starts above the highest live one.
 */
#include "surface/CircularGrid.h"

#include <cmath>
#include <numbers>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/MinDistThinning.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace surface {

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The record of the first live point coded "pivot...", or -1.
std::int32_t FindPivot(const CPointDatabase& points)
{
    for (std::int32_t r = 0; r < points.GetCount(); ++r)
        if (points.GetPointNumber(r) > 0 &&
            StartsWith(core::LowerAscii(points.GetCode(r)), "pivot"))
            return r;
    return -1;
}

std::int32_t HighestLiveNumber(const CPointDatabase& points)
{
    std::int32_t highest = 0;
    for (std::int32_t r = 0; r < points.GetCount(); ++r)
        highest = std::max(highest, points.GetPointNumber(r));
    return highest;
}

}  // namespace

std::int32_t CircularGridFirstNumber(std::int32_t highest)
{
    // Integer division drops the remainder: 12,345 gives 12,346 / 10000 = 1, then (1 + 1) * 10000
    // = 20,000.
    return ((highest + 1) / 10000 + 1) * 10000;
}

bool KeptByCircularGrid(const std::string& code)
{
    const std::string lower = core::LowerAscii(code);
    for (const char* prefix : {"mb", "bm", "pivot", "b"})
        if (StartsWith(lower, prefix)) return true;
    return false;
}

CircularGridResult InterpolatePivot(CBrantlowDoc& doc, const std::function<bool()>& saveAs)
{
    CircularGridResult result;
    platform::Prompt& prompt = platform::CurrentPrompt();
    CPointDatabase& points = doc.m_points;
    const std::int32_t pivot = FindPivot(points);
    // The result still holds its default status, NoPivot.
    if (pivot < 0) {
        prompt.Message(kDefinePivotId);
        return result;
    }
    const double px = points.GetX(pivot), py = points.GetY(pivot);
    // The points the circles replace are gone for good: the user keeps the
    // survey in the job saved before, or the command does nothing.
    if (saveAs && !saveAs()) {
        prompt.Message(kCircularGridNotSaved);
        result.status = CircularGridResult::Status::NotSaved;
        return result;
    }
    CSurfaceServices(doc).SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    FormTri* model = GetWorkingModel(doc);

    // The positions with a natural height, before anything changes.
    struct Position {
        double x, y, height;
    };
    std::vector<Position> positions;
    // Without a model the loop never runs, so the empty list below ends the command.
    for (int c = 1; c <= kCircleCount && model; ++c) {
        const double r = kCircleSpacing * c;
        // The 0.001 margin absorbs rounding in the summed angle; without it a 145th bearing could
        // repeat bearing 0.
        for (double a = 0; a < 2 * std::numbers::pi - 0.001; a += kBearingStep) {
            double dx = 0, dy = 0;
            PolarOffset(a, r, &dx, &dy);
            const double h = model->NaturalHeightAt(px + dx, py + dy);
            // A NaN height fails this comparison too, so it is dropped along with the huge ones.
            if (std::fabs(h) <= 1e10) positions.push_back({px + dx, py + dy, h});
        }
    }
    if (positions.empty()) {
        // Deleting the survey now would leave the job without a surface.
        prompt.Message(kNoCircularGridPoints);
        result.status = CircularGridResult::Status::NoPoints;
        return result;
    }

    result.firstNumber = CircularGridFirstNumber(HighestLiveNumber(points));
    CAttributeTable& attributes = doc.m_attributes;
    for (const char* column : {kPivotEastColumn, kPivotNorthColumn, kPivotBearingColumn})
        attributes.AddColumn(column, 1);
    std::int32_t number = result.firstNumber;
    // Taken before the additions, so the deletion loop stops short of the records they append.
    const std::int32_t survey = points.GetCount();
    for (const Position& p : positions) {
        if (doc.AddPoint(kGridLayer, number, p.x, p.y, static_cast<float>(p.height), "", "", 0, 0,
                         0, 1e15f, 0, 0, false) == CBrantlowDoc::kPointRefused)
            continue;
        // Moves on only after an accepted point, so a refused position leaves no gap in the
        // numbers.
        ++number;
        ++result.added;
    }
    points.RebuildIndexes();

    for (std::int32_t r = 0; r < survey; ++r) {
        const std::int32_t n = points.GetPointNumber(r);
        if (n <= 0 || n >= result.firstNumber) continue;
        if (KeptByCircularGrid(points.GetCode(r)) || points.IsLayerLocked(r)) continue;
        points.DeletePointAt(r);
        ++result.deleted;
    }
    doc.SetModifiedFlag(true);
    // Runs after the deletions, so that the replaced points have no part in the new surface.
    CMinDistDataThinning::RebuildNaturalSurface(doc);
    result.status = CircularGridResult::Status::Done;
    return result;
}

}  // namespace surface
