/*
 * Runs the grading of one section, either on a raster or directly on the model's triangles. The
 * raster runs share one path: lay out the nodes, sample heights from the working model, hand
 * limits and raster to a CSimplexGrading, solve, and write heights back only after the solve
 * succeeds. They differ in the solver call, in which nodes get heights and in the corrections that
 * follow. The triangle run skips the raster and passes point and corner lists to the solver
 * instead.
 */
#include "gridlp/SectionRasterGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/GradingJobOfDocument.h"
#include "fields/SectionGrading.h"
#include "gridlp/LpGradingSupport.h"
#include "gridlp/SectionRaster.h"
#include "gridlp/SimplexGrading.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace gridlp {

using support::At;

namespace {

constexpr double kNone = 1e15;
constexpr double kMissing = 1e10;
constexpr const char* kTempSmooth = "TempSmooth";

void Status(const char* text)
{
    platform::CurrentProgress().SetText(text);
}

bool On(const std::vector<std::uint16_t>& list, int s)
{
    return At<std::uint16_t>(list, s, 0) != 0;
}

// The section's ratio and grade limits (and, with heights, its height
// limits) handed to the grader: the values of the switches that are on.
void TakeLimits(CSimplexGrading& g, const CField& f, int s, bool heights)
{
    // Each flag is set together with its value, and a switch that is off leaves both as the grader
    // had them. The missing-value defaults do not bind: -1e15 for a lowest height and 1e15 for a
    // highest.
    g.m_ratio = At(f.m_cutFill, s, 150.0);
    if (On(f.m_useMinX, s)) g.m_minXSet = 1, g.m_minXGrade = At(f.m_minX, s, kNone);
    if (On(f.m_useMinY, s)) g.m_minYSet = 1, g.m_minYGrade = At(f.m_minY, s, kNone);
    if (On(f.m_useMaxX, s)) g.m_maxXSet = 1, g.m_maxXGrade = At(f.m_maxX, s, kNone);
    if (On(f.m_useMaxY, s)) g.m_maxYSet = 1, g.m_maxYGrade = At(f.m_maxY, s, kNone);
    if (!heights) return;
    if (On(f.m_useMinRL, s)) g.m_minRLSet = 1, g.m_minRL = At(f.m_minRL, s, -kNone);
    if (On(f.m_useMaxRL, s)) g.m_maxRLSet = 1, g.m_maxRL = At(f.m_maxRL, s, kNone);
}

enum class Source { Design, Current };

// Natural and design heights of the nodes from the job's model; with
// `insideOnly` the nodes outside the outline keep none.
void FillHeights(SectionRaster& raster, FormTri& model, Source source, bool insideOnly)
{
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.columns; ++c) {
            const auto i = static_cast<std::size_t>(r), j = static_cast<std::size_t>(c);
            const double x = raster.x[i][j], y = raster.y[i][j];
            if (insideOnly && !raster.Inside(x, y)) continue;
            const double h =
                source == Source::Design ? model.DesignHeightAt(x, y) : model.HeightAt(x, y);
            // Natural and design start out equal, so the grader begins with no cut or fill.
            // Skipped nodes keep the 1e15 from the layout.
            raster.natural[i][j] = raster.design[i][j] = h;
        }
}

// Hands over the addresses of the raster's lists, not copies made here. The raster is therefore
// declared before the grader in each run, so that it is destroyed after it.
void Init(CSimplexGrading& g, SectionRaster& raster, int section)
{
    g.Init(raster.rows, raster.columns, &raster.x, &raster.y, &raster.natural, &raster.design,
           &raster.minX, &raster.minY, &raster.maxX, &raster.maxY, &raster.bearing);
    g.m_section = section;
}

// The smoothing pass of an All Way run: every point of the model that lies
// in a section takes its smoothed height.
void SmoothSectionPoints(CBrantlowDoc& doc, Basetri& model)
{
    CPointDatabase& db = doc.m_points;
    CAttributeTable& table = doc.m_attributes;
    // Dereferenced without a test, so the caller must already have checked that the document has a
    // field, as GradeAllWaySectionOnGrid does.
    const CField& f = *fields::GetField(doc);
    const int column = table.AddColumn(kTempSmooth, CAttributeTable::kDouble);
    // Records the design heights of all rows before the loop below starts to overwrite them one by
    // one.
    for (int r = 0; r < db.GetCount(); ++r) table.SetDouble(r, column, db.GetDesignHeight(r));
    fields::CSectionGrading grading(fields::GradingJobOf(doc));
    std::vector<std::int32_t> numbers;
    model.GetSurfacePoints(numbers);
    const auto n = static_cast<long long>(numbers.size());
    int shown = 0;
    for (long long m = 0; m < n; ++m) {
        // Integer percent of points done, shown only when it grows. With 1000 points the text
        // first changes at m = 10, and the last value is 99. An empty list never enters the loop,
        // so n is not zero here.
        const int percent = static_cast<int>(m * 100 / n);
        if (percent > shown) {
            shown = percent;
            char text[64];
            std::snprintf(text, sizeof text, fields::kPercentProcessed, percent);
            platform::CurrentProgress().SetText(text);
        }
        const std::int32_t number = numbers[static_cast<std::size_t>(m)];
        const int r = db.FindPoint(number, false);
        if (r < 0) continue;
        const double x = db.GetX(r), y = db.GetY(r);
        bool inSection = false;
        // The search stops at the first section that contains the point, so overlapping sections
        // do not smooth it twice.
        for (int s = 0; s < f.GetSectionCount() && !inSection; ++s)
            inSection = f.IsPointInSection(s, x, y);
        if (!inSection) continue;
        const double h = grading.GetSmoothedHeight(90, kNone, kNone, kNone, kNone, number, x, y);
        // A NaN result is reported and the point keeps its height; the loop goes on with the next
        // one.
        if (std::isnan(h)) {
            platform::CurrentPrompt().Message(gridlp::kNanSmoothed);
            continue;
        }
        // A result above 1e10 means no height was found. Points on a locked layer are left as they
        // are.
        if (h <= kMissing && !db.IsLayerLocked(r)) db.SetDesignHeight(r, static_cast<float>(h));
    }
    // The column is looked up again by name, so the delete does not depend on the index obtained
    // before the loop.
    const int now = table.FindColumn(kTempSmooth);
    if (now >= 0) table.DeleteColumn(now);
}

}  // namespace

bool GradeVariableSectionOnGrid(CBrantlowDoc& doc, Basetri& model, double cell, int section)
{
    const CField* f = fields::GetField(doc);
    FormTri* current = surface::GetWorkingModel(doc);
    if (!f || !current) return false;
    SectionRaster raster;
    if (!LayOutSectionRaster(*f, doc.m_points, section, cell, raster)) return false;
    if (!AcceptRasterSize(raster, section)) return false;
    // Nodes outside the outline get heights too, unlike in the other raster runs, but
    // SetSectionLimits gives them no limits.
    FillHeights(raster, *current, Source::Design, false);
    Status(gridlp::kStage1);
    SetSectionLimits(*f, section, raster);
    CSimplexGrading g;
    g.SetJob(&doc.m_points, f);
    TakeLimits(g, *f, section, true);
    Init(g, raster, section);
    // The heights are copied before Iterate starts, and a failed Iterate returns before anything
    // reaches the model.
    g.CopyHeights();
    if (!g.Iterate(false)) {
        Status(gridlp::kGetResults);
        return false;
    }
    // The cut/fill correction has to come before SetPointHeights, or the uncorrected heights would
    // be written.
    g.CorrectCutFill();
    Status(gridlp::kGetResults);
    g.SetPointHeights(model);
    Status(gridlp::kObtainedResults);
    return true;
}

bool GradeAllWaySectionOnGrid(CBrantlowDoc& doc, Basetri& model, double cell, int section,
                              bool smooth)
{
    const CField* f = fields::GetField(doc);
    FormTri* current = surface::GetWorkingModel(doc);
    if (!f || !current) return false;
    SectionRaster raster;
    if (!LayOutSectionRaster(*f, doc.m_points, section, cell, raster)) return false;
    FillHeights(raster, *current, Source::Design, true);
    CSimplexGrading g;
    g.SetJob(&doc.m_points, f);
    // Height limits are not handed over in an All Way run. SetSectionLimits is not called either,
    // so the per-node limits and bearings stay 1e15 and the grade limits reach the grader only
    // through its own members.
    TakeLimits(g, *f, section, false);
    Init(g, raster, section);
    g.CopyHeights();
    if (!g.Iterate(true)) return false;
    // Ponds are filled before the cut/fill correction, so the correction also covers the earth
    // that the filling takes.
    g.FillPonds();
    g.CorrectCutFill();
    g.SetPointHeights(model);
    Status(gridlp::kObtainedResults);
    // Smoothing comes last because it starts from the design heights left by the grading.
    if (smooth) SmoothSectionPoints(doc, model);
    return true;
}

bool GradeSectionBySimplex(CBrantlowDoc& doc, double cell, int section)
{
    const CField* f = fields::GetField(doc);
    FormTri* current = surface::GetWorkingModel(doc);
    if (!f || !current) return false;
    SectionRaster raster;
    if (!LayOutSectionRaster(*f, doc.m_points, section, cell, raster)) return false;
    // Samples the current surface instead of the design one, and the result goes back into that
    // same working model.
    FillHeights(raster, *current, Source::Current, true);
    Status(gridlp::kStage1);
    SetSectionLimits(*f, section, raster);
    CSimplexGrading g;
    g.SetJob(&doc.m_points, f);
    TakeLimits(g, *f, section, true);
    Init(g, raster, section);
    // A failed solve leaves the raster natural: writing it would put the
    // natural heights over the section's design, so nothing is written.
    const bool solved = g.SolveSectionModel();
    Status(gridlp::kGetResults);
    if (!solved) return false;
    g.SetPointHeights(*current);
    Status(gridlp::kObtainedResults);
    return true;
}

bool EnforceGradeLimits(CBrantlowDoc& doc, double, int section)
{
    const CField* f = fields::GetField(doc);
    if (!f) return false;
    // At least one grade switch must be on; height limits alone do not start the run.
    if (!On(f->m_useMinX, section) && !On(f->m_useMaxX, section) && !On(f->m_useMinY, section) &&
        !On(f->m_useMaxY, section))
        return false;
    return GradeSectionTriangles(doc, section);
}

bool GradeSectionTriangles(CBrantlowDoc& doc, int section)
{
    const CField* f = fields::GetField(doc);
    FormTri* model = surface::GetWorkingModel(doc);
    if (!f || !model) return false;
    std::vector<double> X, Y;
    const bool outlined = f->GetSectionOutline(section, X, Y) && !X.empty();
    // Only section 0 may lack an outline, and it then takes in every triangle that is not deleted.
    if (section >= 1 && !outlined) return false;
    auto inside = [&](double x, double y) {
        return !outlined ||
               PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), x, y) != 0;
    };
    std::vector<std::uint32_t> points, A, B, C;
    for (int t = 0; t < model->GetTriangleCount(); ++t) {
        if (model->IsDeleted(t)) continue;
        std::int32_t corner[3];
        model->GetTrianglePoints(t, corner);
        double x[3], y[3];
        model->GetTriangleCoordinates(t, x[0], y[0], x[1], y[1], x[2], y[2]);
        int in = 0;
        // Points and triangles are chosen separately. A triangle with two corners inside adds
        // those two points but is not itself listed; only one with all three inside is.
        for (int k = 0; k < 3; ++k)
            if (inside(x[k], y[k])) {
                points.push_back(static_cast<std::uint32_t>(corner[k]));
                ++in;
            }
        if (in == 3) {
            A.push_back(static_cast<std::uint32_t>(corner[0]));
            B.push_back(static_cast<std::uint32_t>(corner[1]));
            C.push_back(static_cast<std::uint32_t>(corner[2]));
        }
    }
    // A corner shared by several triangles was added once for each, so the list is sorted and
    // reduced to ascending, unique numbers.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    CSimplexGrading g;
    g.SetJob(&doc.m_points, f);
    g.m_ratio = At(f->m_cutFill, section, 150.0);
    if (On(f->m_useMinRL, section)) g.m_minRLSet = 1, g.m_minRL = At(f->m_minRL, section, -kNone);
    if (On(f->m_useMaxRL, section)) g.m_maxRLSet = 1, g.m_maxRL = At(f->m_maxRL, section, kNone);
    g.m_section = section;
    // The X limits count only as a pair: with one switch off, both are passed as 1e15.
    const bool bothX = On(f->m_useMinX, section) && On(f->m_useMaxX, section);
    const double bearing = At(f->m_bearing, section, 90.0);
    // The grade limits go in as arguments, while ratio and height limits were set on the grader
    // above. The last two angles are the main and cross directions in radians; a bearing of 90
    // gives pi/2 and 0.
    return g.SolveTriangleModel(1.0, At(f->m_minY, section, kNone), At(f->m_maxY, section, kNone),
                                bothX ? At(f->m_minX, section, kNone) : kNone,
                                bothX ? At(f->m_maxX, section, kNone) : kNone, bearing * M_PI / 180,
                                (bearing - 90) * M_PI / 180, points, A, B, C);
}

}  // namespace gridlp
