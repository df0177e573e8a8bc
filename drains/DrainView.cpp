// The engine's drain view: the job's surfaces and the installed crossings.
#include "drains/DrainView.h"

#include <algorithm>
#include <cstdint>

#include "core/HookList.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace drains {

namespace {

// Routes a drain's questions about its surroundings to whatever can answer them. Crossing queries
// go to callbacks held in one process-wide set, which the setters fill and which all views share;
// until a callback is installed, its query finds nothing. Height queries go to the working model
// of the view's job, looked up afresh on each call. The paired and batch height methods fall back
// to the virtual single-height methods when there is no model, so an overriding view still gets
// its say.
struct Finders {
    CrossingFinder linkNearest;
    CrossingFinder linkCollected;
    CrossingFinder stopLine;
    CrossingCollector bankCrossings;
};

// The function-local static is built on first call, so a setter or listing run during static
// initialisation of another source file still finds a constructed set.
Finders& Installed()
{
    static Finders finders;
    return finders;
}

// The two link finders count as one hook: with only one of them set, the lambda returns false.
const core::ListedHook kFieldLinkListing(
    "drains: the grading field's links that a drain's batters meet (grading fields)",
    [] { return Installed().linkNearest && Installed().linkCollected; });
const core::ListedHook kStopLineListing("drains: the bank stop lines (banks)",
                                        [] { return static_cast<bool>(Installed().stopLine); });
const core::ListedHook kBankCrossingListing(
    "drains: the bank alignments a section line crosses (banks)",
    [] { return static_cast<bool>(Installed().bankCrossings); });

// Calling an empty std::function throws, so the finder is tested before the call; the document is
// tested because it is dereferenced. If either is missing, x and y keep the caller's values.
bool Ask(const CrossingFinder& finder, const CBrantlowDoc* doc, double x1, double y1, double x2,
         double y2, double& x, double& y)
{
    return finder && doc && finder(*doc, x1, y1, x2, y2, x, y);
}

}  // namespace

// Both finders are replaced together, so passing an empty one uninstalls it and its query then
// returns false.
void SetFieldLinkFinders(CrossingFinder nearest, CrossingFinder collected)
{
    Installed().linkNearest = std::move(nearest);
    Installed().linkCollected = std::move(collected);
}

void SetStopLineFinder(CrossingFinder finder)
{
    Installed().stopLine = std::move(finder);
}

void SetBankCrossingCollector(CrossingCollector collector)
{
    Installed().bankCrossings = std::move(collector);
}

void CDrainView::CollectBankCrossings(double x1, double y1, double x2, double y2,
                                      std::vector<double>& xs, std::vector<double>& ys)
{
    // Nothing is cleared here: xs and ys keep what the caller already had in them.
    if (Installed().bankCrossings && m_doc)
        Installed().bankCrossings(*m_doc, x1, y1, x2, y2, xs, ys);
}

planview::ScreenPoint CDrainView::WorldToScreen(double x, double y) const
{
    return m_conversion.WorldToScreen(x, y);
}

planview::WorldPoint CDrainView::ScreenToWorld(int x, int y) const
{
    return m_conversion.ScreenToWorld(x, y);
}

int CDrainView::GetLengthUnit() const
{
    return m_doc ? m_doc->m_nLengthUnit2 : 0;
}

bool CDrainView::SelectNaturalSurface()
{
    return m_doc && CSurfaceServices(*m_doc).SelectNaturalSurface(
                        CSurfaceServices::kAcceptWithTriangles) >= 0;
}

bool CDrainView::SelectDesignSurface()
{
    return m_doc && CSurfaceServices(*m_doc).SelectDesignSurface(
                        CSurfaceServices::kAcceptWithTriangles) >= 0;
}

double CDrainView::NaturalHeightAt(double x, double y)
{
    FormTri* model = m_doc ? surface::GetWorkingModel(*m_doc) : nullptr;
    return model ? model->NaturalHeightAt(x, y) : kNoValue;
}

double CDrainView::DesignHeightAt(double x, double y)
{
    FormTri* model = m_doc ? surface::GetWorkingModel(*m_doc) : nullptr;
    return model ? model->DesignHeightAt(x, y) : kNoValue;
}

void ModelHeightsAt(FormTri& model, double x, double y, double& natural, double& design)
{
    // Set before the search so that the early return below leaves both outputs defined.
    natural = design = kNoValue;
    double X[3], Y[3], Z[3];
    bool known = false;
    const int t = model.FindTriangle(x, y, X, Y, Z, known);
    CPointDatabase* db = model.GetPointDatabase();
    if (t < 0 || !db) return;
    const std::int32_t index[3] = {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)};

    // The search's copy gives the corners' heights of the model's own kind.
    const bool naturalKnown = known && model.GetSurfaceKind() == 0;
    // The kind cannot be both 0 and 1, so at most one of the two flags holds and the other height
    // comes from the point database.
    const bool designKnown = known && model.GetSurfaceKind() == 1;
    double n[3], d[3];
    for (int k = 0; k < 3; ++k) {
        // For a kind 0 model with known set, n[k] is Z[k] while d[k] is read from the database by
        // index. A negative index has no database point, so that corner gets kNoValue.
        n[k] = naturalKnown ? Z[k] : index[k] >= 0 ? db->GetHeight(index[k]) : kNoValue;
        d[k] = designKnown ? Z[k] : index[k] >= 0 ? db->GetDesignHeight(index[k]) : kNoValue;
    }
    natural =
        Basetri::InterpolateHeight(x, y, X[0], Y[0], n[0], X[1], Y[1], n[1], X[2], Y[2], n[2]);
    design = Basetri::InterpolateHeight(x, y, X[0], Y[0], d[0], X[1], Y[1], d[1], X[2], Y[2], d[2]);
}

void ModelHeightsAlong(FormTri& model, const double* x, const double* y, std::size_t n,
                       double* natural, double* design)
{
    // Gives the same answer as ModelHeightsAt without a database, for all n entries.
    if (!model.GetPointDatabase()) {
        std::fill(natural, natural + n, kNoValue);
        std::fill(design, design + n, kNoValue);
        return;
    }
    model.NaturalAndDesignHeightsAlong(x, y, n, natural, design);
}

void CDrainView::HeightsAlong(const double* x, const double* y, std::size_t n, double* natural,
                              double* design)
{
    FormTri* model = m_doc ? surface::GetWorkingModel(*m_doc) : nullptr;
    if (model) {
        ModelHeightsAlong(*model, x, y, n, natural, design);
        return;
    }
    // HeightsAt is virtual, so a derived view that overrides it also supplies these samples.
    for (std::size_t i = 0; i < n; ++i) HeightsAt(x[i], y[i], natural[i], design[i]);
}

void CDrainView::HeightsAt(double x, double y, double& natural, double& design)
{
    FormTri* model = m_doc ? surface::GetWorkingModel(*m_doc) : nullptr;
    if (!model) {
        // These calls are virtual too; the versions in this class return kNoValue here, since they
        // look up the same absent model.
        natural = NaturalHeightAt(x, y);
        design = DesignHeightAt(x, y);
        return;
    }
    ModelHeightsAt(*model, x, y, natural, design);
}

bool CDrainView::FindFieldLinkCrossing(double x1, double y1, double x2, double y2, double& x,
                                       double& y)
{
    return Ask(Installed().linkNearest, m_doc, x1, y1, x2, y2, x, y);
}

bool CDrainView::FindFieldLinkCrossingCollected(double x1, double y1, double x2, double y2,
                                                double& x, double& y)
{
    return Ask(Installed().linkCollected, m_doc, x1, y1, x2, y2, x, y);
}

bool CDrainView::FindStopLineCrossing(double x1, double y1, double x2, double y2, double& x,
                                      double& y)
{
    return Ask(Installed().stopLine, m_doc, x1, y1, x2, y2, x, y);
}

}  // namespace drains
