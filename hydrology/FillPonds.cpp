// "Fill Ponds": the design surface raised in its sinks. The pond depth of
// every point is computed on a copy of the design surface without the drain
// and outlet channels, the cut and fill it would cause is shown, and on Yes
// the depths are taken off the design heights (a pond depth is 0 or
// negative) and the contours of the difference and design surfaces formed
// again.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletCommands.h"
#include "hydrology/Ponding.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceServices.h"

using surface::GetDocumentPlanViews;
using surface::kSurfaceDesign;

namespace hydrology {

namespace {

// The depths pass from CalcPondDepth to the totals and the height update through this attribute
// column, found by its name.
constexpr const char* kPondDepth = "PondDepth";
// A depth larger than this in size, of either sign, is taken as no value.
constexpr double kLargestDepth = 100000.0;
constexpr double kMissing = 1e10;

// A negative number means there is no surface to contour, and nothing is done. Without a plan view
// for the document the forming object is given a null view.
void FormContoursOf(CBrantlowDoc& doc, int number)
{
    if (number < 0) return;
    CSurfaceFormingView* view = nullptr;
    if (CDocumentPlanViews* views = GetDocumentPlanViews()) view = views->FindFirstPlanView(doc);
    CSurfaceForming forming(doc, view);
    forming.View().SetCurrentSurface(number);
    forming.FormContours();
}

}  // namespace

// Each usable triangle is measured between a flat surface at 0 and the negated pond depths, so the
// design heights themselves are not needed. A depth of -0.2 gives the corner the pair 0 and 0.2.
// Without the depth column all totals stay at their initial values.
FillPondsTotals PondFillTotals(CBrantlowDoc& doc, Basetri& model)
{
    FillPondsTotals totals;
    CAttributeTable& table = doc.m_attributes;
    const int column = table.FindColumn(kPondDepth);
    if (column < 0) return totals;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        const std::int32_t r[3] = {model.GetIndex0(s), model.GetIndex1(s), model.GetIndex2(s)};
        if (r[0] < 0 || r[1] < 0 || r[2] < 0) continue;
        double depth[3];
        bool usable = true;
        for (int k = 0; k < 3; ++k) {
            depth[k] = table.GetDouble(r[k], column);
            // The comparison is written negated so that NaN is rejected too: NaN <= limit is
            // false, which makes the corner unusable. One such corner drops the whole triangle.
            if (!(std::fabs(depth[k]) <= kLargestDepth)) usable = false;
        }
        if (!usable) continue;
        double x[3], y[3];
        model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        CutFillResult t;
        TriangleCutFill(x[0], y[0], 0.0, -depth[0], x[1], y[1], 0.0, -depth[1], x[2], y[2], 0.0,
                        -depth[2], t);
        totals.cutArea += t.cutPlanArea;
        totals.cutVolume += t.cutVolume;
        // Every triangle's fill area counts.
        totals.fillArea += t.fillPlanArea;
        totals.fillVolume += t.fillVolume;
        ++totals.triangles;
    }
    return totals;
}

// Returns -1 when it stops before the question is put, 0 when the answer is not Yes or no point
// needed raising, and otherwise the number of points raised.
int FillPondsCommand(CBrantlowDoc& doc)
{
    double grade = CPonding::kDefaultMinGrade;
    if (!AskNumber(kAskFillPondsGrade, CPonding::kDefaultMinGrade, "minimum grade",
                   core::NotNegative(100), grade))
        return -1;
    CSurfaceServices services(doc);
    services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
    FormTri* current = surface::GetWorkingModel(doc);
    // The depths are taken off design heights: only a design surface will do.
    if (!current || current->GetSurfaceKind() != kSurfaceDesign ||
        current->GetTriangleCount() == 0) {
        platform::CurrentPrompt().Message(CPonding::kNoDesignTriangles);
        return -1;
    }

    auto model = std::make_unique<Basetri>();
    model->CopyFrom(*current);
    model->SetPointDatabase(&doc.m_points);
    // These deletions touch the copy alone, so the current design surface keeps its channels.
    // PondFillTotals steps over slots that are marked deleted.
    for (int s : DrainTriangles(doc, *model)) model->DeleteTriangle(s);
    if (const CAllwayOutletList* outlets = GetOutlets(doc))
        for (int i = 0; i < outlets->GetCount(); ++i)
            outlets->RemoveOutletTriangles(doc, *model, i);
    CAttributeTable& table = doc.m_attributes;
    // The old column goes first, so that finding one after CalcPondDepth shows that this run wrote
    // it. Left in place, depths from an earlier run could be taken for new ones.
    if (const int old = table.FindColumn(kPondDepth); old >= 0) table.DeleteColumn(old);

    CPondingContext context = PondingContextFor(doc);
    CPonding().CalcPondDepth(model.get(), context, grade);
    const int column = table.FindColumn(kPondDepth);
    if (column < 0) {
        platform::CurrentPrompt().Message(kFillPondsProblem);
        return -1;
    }
    const FillPondsTotals t = PondFillTotals(doc, *model);
    model.reset();

    char figures[256];
    std::snprintf(figures, sizeof figures, kFillPondsFigures, t.cutArea, t.cutVolume, t.fillArea,
                  t.fillVolume);
    // Any answer but Yes leaves the design heights alone, although the newly computed depth column
    // stays in the attribute table.
    if (platform::CurrentPrompt().Question(std::string(kFillPondsQuestion) + figures,
                                           platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return 0;

    CPointDatabase& db = doc.m_points;
    int raised = 0;
    // Point rows and attribute rows share the same index. A design height of 100.00 with a depth
    // of -0.15 becomes 100.15. Points with a missing height, an unusable depth or a depth of
    // exactly 0 are passed over, so the count holds only points that were changed.
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        const double design = db.GetDesignHeight(r);
        const double depth = table.GetDouble(r, column);
        if (std::fabs(design) > kMissing || !(std::fabs(depth) <= kLargestDepth)) continue;
        if (depth == 0.0) continue;
        db.SetDesignHeight(r, static_cast<float>(design - depth));
        ++raised;
    }
    if (raised) {
        db.SetUnchanged(false);
        doc.SetModifiedFlag(true);
    }
    // The contours are formed again even when no point was raised. The design surface comes
    // second, so it is the last one set as current.
    FormContoursOf(doc, services.SelectDifferenceSurface(CSurfaceServices::kAcceptWithTriangles));
    FormContoursOf(doc, services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles));
    return raised;
}

}  // namespace hydrology
