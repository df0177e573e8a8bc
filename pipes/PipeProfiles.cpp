// The natural and design profiles of a pipe: filling a pipe from a polyline
// with heights, the natural profile from the ground, heights at a chainage
// and at a point, the size-run breaks and the samples along the alignment.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "pipes/Pipe.h"
#include "pipes/PipeMath.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

namespace pipes {

namespace {

constexpr double kMergeDistance = 0.005;
constexpr double kSameChainage = 0.001;
constexpr std::uint32_t kNoRunColour = 0xFF0000;

// Lets a height list be shorter than its chainage list: the entries it lacks read as missing
// heights.
double At(const std::vector<double>& v, std::size_t i)
{
    return i < v.size() ? v[i] : kNoValue;
}

// Drops every point closer than 0.001 in chainage to the point kept before it.
void DropRepeatedChainages(std::vector<double>& c, std::vector<double>& h)
{
    std::vector<double> keptC, keptH;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The test is against the last point kept, not the last one seen. Of the chainages 0,
        // 0.0006 and 0.0012 the second goes and the third stays. The height of a dropped point
        // goes with it, even where the kept point has none.
        if (!keptC.empty() && c[i] - keptC.back() < kSameChainage) continue;
        keptC.push_back(c[i]);
        keptH.push_back(At(h, i));
    }
    c = std::move(keptC);
    h = std::move(keptH);
}

// Missing heights filled along the line of the two nearest known ones:
// forward for a gap or tail, backward for a head.
void FillGaps(const std::vector<double>& c, std::vector<double>& h)
{
    const std::size_t n = c.size();
    if (n <= 2) return;
    // Each height filled here serves the next one, so a long gap carries on in a straight line.
    // With chainages 0, 10, 20, 30 and heights 5, 6 and two missing, the third becomes 5 + 20 / 10
    // * 1 = 7 and the fourth 6 + 20 / 10 * 1 = 8. A gap in the middle follows the slope before it
    // and does not aim at the known height beyond it.
    for (std::size_t r = 2; r < n; ++r) {
        if (!IsNoValue(h[r]) || IsNoValue(h[r - 1]) || IsNoValue(h[r - 2])) continue;
        if (c[r - 1] - c[r - 2] < kSameChainage) continue;
        h[r] = h[r - 2] + (c[r] - c[r - 2]) / (c[r - 1] - c[r - 2]) * (h[r - 1] - h[r - 2]);
    }
    // Runs from the third last point down to the first. The early return for two points or fewer
    // keeps the unsigned start from wrapping. With chainages 0, 10, 20 and heights missing, 6, 7
    // the first becomes 7 + 2 * (6 - 7) = 5.
    for (std::size_t s = n - 2; s-- > 0;) {
        if (!IsNoValue(h[s]) || IsNoValue(h[s + 1]) || IsNoValue(h[s + 2])) continue;
        if (c[s + 2] - c[s + 1] < kSameChainage) continue;
        h[s] = h[s + 2] + (c[s] - c[s + 2]) / (c[s + 1] - c[s + 2]) * (h[s + 1] - h[s + 2]);
    }
}

// The end of both fills: vertices closer than 0.005 to the next one go (the
// profiles keep their points), one node flag per vertex, the samples and
// the natural profile.
void FinishFill(CPipe& p, CBrantlowDoc& doc)
{
    // The order matters: the flags are counted from the merged vertices, the samples are taken
    // along them, and the natural profile is read at the samples.
    detail::MergeClose(p.alignmentX, p.alignmentY, kMergeDistance);
    p.nodeFlags.assign(p.alignmentX.size(), 0);
    p.SampleAlignment(doc);
    p.UpdateNaturalProfile(doc);
}

}  // namespace

// Fills the pipe from a polyline whose heights serve as design and as first natural profile.
// FinishFill then replaces the natural one where a surface gives heights, and keeps this one where
// none does. Fewer than two points return false before anything in the pipe has changed.
bool CPipe::CreateFromHeights(CBrantlowDoc& doc, const std::vector<double>& x,
                              const std::vector<double>& y, const std::vector<double>& heights,
                              const std::string& pipeName, int pipeKind, bool reverse)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return false;
    name = pipeName;
    kind = pipeKind;
    ApplyAllDefaults();

    std::vector<std::size_t> order(n);
    // Reversing goes through an index list, so each height stays with its own point.
    for (std::size_t i = 0; i < n; ++i) order[i] = reverse ? n - 1 - i : i;
    alignmentX.clear();
    alignmentY.clear();
    designChainages.clear();
    designHeights.clear();
    naturalChainages.clear();
    naturalHeights.clear();
    double chainage = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        if (k > 0) {
            const std::size_t j = order[k - 1];
            // Chainage is summed in the order of travel. Points (0,0), (30,40), (30,100) get 0,
            // 50, 110; reversed they get 0, 60, 110.
            chainage += PointDistance(x[j], y[j], x[i], y[i]);
        }
        alignmentX.push_back(x[i]);
        alignmentY.push_back(y[i]);
        designChainages.push_back(chainage);
        designHeights.push_back(At(heights, i));
        naturalChainages.push_back(chainage);
        naturalHeights.push_back(At(heights, i));
    }
    FinishFill(*this, doc);
    return true;
}

// Like CreateFromHeights, but with separate design and natural heights and without reversing. The
// alignment takes every vertex that has both coordinates, while the profiles may stop earlier:
// four vertices with three design heights give three profile points. A natural height that was not
// supplied is stored as missing.
bool CPipe::CreateFromImport(CBrantlowDoc& doc, const std::vector<double>& x,
                             const std::vector<double>& y,
                             const std::vector<double>& importedDesign,
                             const std::vector<double>& importedNatural,
                             const std::string& pipeName, int pipeKind)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return false;
    name = pipeName;
    kind = pipeKind;
    ApplyAllDefaults();
    alignmentX.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    alignmentY.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    designChainages.clear();
    designHeights.clear();
    naturalChainages.clear();
    naturalHeights.clear();
    // One profile point per design height that has a vertex.
    const std::size_t points = std::min(importedDesign.size(), n);
    double chainage = 0;
    for (std::size_t i = 0; i < points; ++i) {
        if (i > 0) chainage += PointDistance(x[i - 1], y[i - 1], x[i], y[i]);
        designChainages.push_back(chainage);
        designHeights.push_back(importedDesign[i]);
        naturalChainages.push_back(chainage);
        naturalHeights.push_back(At(importedNatural, i));
    }
    FinishFill(*this, doc);
    return true;
}

void CPipe::UpdateNaturalProfile(CBrantlowDoc& doc)
{
    // Tested before a surface is selected, so a locked pipe causes no selection either.
    if (locked) return;
    CSurfaceServices services(doc);
    // Without a usable surface the model stays null and the sampler answers kNoValue everywhere,
    // which lets the overload below keep a profile the pipe already has.
    FormTri* model = nullptr;
    if (services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles) >= 0)
        model = surface::GetWorkingModel(doc);
    UpdateNaturalProfile(
        [model](double x, double y) { return model ? model->NaturalHeightAt(x, y) : kNoValue; });
}

// Builds the profile from the alignment samples, so SampleAlignment has to run first after a
// change of the alignment. Chainages are the summed distances between samples, starting at 0. An
// empty heightAt counts as a surface without heights.
void CPipe::UpdateNaturalProfile(const HeightAt& heightAt)
{
    if (locked) return;
    const std::size_t n = std::min(sampleX.size(), sampleY.size());
    std::vector<double> c, h;
    c.reserve(n);
    h.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        c.push_back(i == 0 ? 0.0
                           : c.back() + PointDistance(sampleX[i - 1], sampleY[i - 1], sampleX[i],
                                                      sampleY[i]));
        const double height = heightAt ? heightAt(sampleX[i], sampleY[i]) : kNoValue;
        // Whatever form of missing value the sampler returns, one marker is stored.
        h.push_back(IsNoValue(height) ? kNoValue : height);
    }
    const auto known = [](const std::vector<double>& v) {
        return std::count_if(v.begin(), v.end(), [](double x) { return !IsNoValue(x); });
    };
    // Off the surface altogether, a profile the pipe has (an imported one) stays.
    if (known(h) > 0 || known(naturalHeights) == 0) {
        naturalChainages = std::move(c);
        naturalHeights = std::move(h);
    }
    // A profile that was kept may have lists of different lengths; FillGaps indexes both by the
    // chainage count.
    naturalHeights.resize(naturalChainages.size(), kNoValue);
    // Repeated chainages go before the gaps are filled, because the fill takes its slope from two
    // neighbouring points and skips pairs that are too close.
    DropRepeatedChainages(naturalChainages, naturalHeights);
    FillGaps(naturalChainages, naturalHeights);
}

// The height of the ground at a chainage, held at the end values beyond the profile. A segment
// whose start is missing is passed over, so a later one may answer by extending its line backward:
// chainages 0, 10, 20, 30 with heights missing, missing, 5, 6 give 3.5 at chainage 5. A known
// start with a missing end gives kNoValue.
double CPipe::GetNaturalHeightAt(double chainage) const
{
    const std::size_t n = std::min(naturalChainages.size(), naturalHeights.size());
    if (n == 0) return kNoValue;
    const auto& c = naturalChainages;
    const auto& h = naturalHeights;
    // std::clamp requires its lower limit not to exceed the upper one, so the ends are sorted
    // first.
    chainage = std::clamp(chainage, std::min(c.front(), c[n - 1]), std::max(c.front(), c[n - 1]));
    for (std::size_t i = 1; i < n; ++i) {
        if (c[i] - c[i - 1] < kSameChainage) continue;
        if (chainage < c[i] + kSameChainage && !IsNoValue(h[i - 1])) {
            if (IsNoValue(h[i])) return kNoValue;
            return h[i - 1] + (chainage - c[i - 1]) / (c[i] - c[i - 1]) * (h[i] - h[i - 1]);
        }
    }
    // No segment answers (every height missing, or a single point): no value,
    // and nothing shown, since drawing, the mouse and reports ask this.
    return kNoValue;
}

// Unlike PipeDesignHeightAt, this one takes a chainage beyond either end back to that end, and it
// answers at the last node too. A single node has no segment and gives kNoValue.
double CPipe::GetDesignHeightAt(double chainage) const
{
    const std::size_t n = std::min(designChainages.size(), designHeights.size());
    if (n == 0) return kNoValue;
    const auto& c = designChainages;
    const auto& h = designHeights;
    if (chainage < c.front()) chainage = c.front();
    if (chainage > c[n - 1] + kSameChainage) chainage = c[n - 1];
    for (std::size_t i = 1; i < n; ++i) {
        // The 0.001 of tolerance lets the last segment answer for a chainage that rounding has put
        // just past the last node.
        if (c[i] - c[i - 1] < kSameChainage || !(chainage < c[i] + kSameChainage)) continue;
        return h[i - 1] + (chainage - c[i - 1]) / (c[i] - c[i - 1]) * (h[i] - h[i - 1]);
    }
    return kNoValue;
}

double CPipe::GetDesignHeightAtPoint(double x, double y) const
{
    double c = GetChainageOfPoint(x, y);
    const std::size_t n = std::min(designChainages.size(), designHeights.size());
    // Only the upper limit needs the max: it keeps the limits in order for std::clamp if the last
    // chainage lies below the first.
    if (n > 0)
        c = std::clamp(c, designChainages.front(),
                       std::max(designChainages.front(), designChainages[n - 1]));
    return GetDesignHeightAt(c);
}

// Merges the ends of the size runs and the alignment vertices into one list sorted by chainage,
// each entry with the colour that applies from there on. Runs of 40 and 60 with colours A and B
// give A at 0, B at 40 and B at 100; a vertex at 55 then joins as B.
std::vector<CPipe::Break> CPipe::GetBreaks() const
{
    std::map<double, Break> entries;
    auto add = [&](double c, double x, double y, std::uint32_t colour) {
        // emplace leaves an existing entry alone, so a vertex at exactly the chainage of a run's
        // end does not replace that entry. The runs therefore have to be added first.
        entries.emplace(c, Break{c, x, y, colour});
    };
    const std::size_t runs = std::min(sizeRunLengths.size(), sizeRunColours.size());
    if (runs > 0) {
        double x = 0, y = 0;
        GetPointAtChainage(0, x, y);
        add(0, x, y, sizeRunColours[0]);
        double at = 0;
        for (std::size_t j = 0; j < runs; ++j) {
            at += sizeRunLengths[j];
            GetPointAtChainage(at, x, y);
            // The entry at the end of a run takes the next run's colour; after the last run there
            // is none, so the last colour is repeated.
            add(at, x, y, sizeRunColours[std::min(j + 1, runs - 1)]);
        }
    }
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    double c = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0)
            c += PointDistance(alignmentX[k - 1], alignmentY[k - 1], alignmentX[k], alignmentY[k]);
        std::uint32_t colour = kNoRunColour;
        // Finds the last entry before c + 0.01. The margin lets a vertex that rounding has put
        // just short of a run's end take the colour after it.
        auto it = entries.lower_bound(c + 0.01);
        if (it != entries.begin()) colour = std::prev(it)->second.colour;
        add(c, alignmentX[k], alignmentY[k], colour);
    }
    std::vector<Break> list;
    list.reserve(entries.size());
    for (const auto& [chainage, entry] : entries) list.push_back(entry);
    return list;
}

// Appends to the four lists without clearing them and adds one value to each per break, so lists
// that start equally long stay parallel. The y list comes before the x list in the parameters.
void CPipe::GetDiameterBreaks(std::vector<double>& y, std::vector<double>& x,
                              std::vector<double>& heights,
                              std::vector<std::uint32_t>& colours) const
{
    for (const Break& b : GetBreaks()) {
        y.push_back(b.y);
        x.push_back(b.x);
        // The entry's own chainage: a zig-zag pipe passes near its vertices
        // more than once, and the point's nearest chainage may be another leg's.
        heights.push_back(GetDesignHeightAt(b.chainage));
        colours.push_back(b.colour);
    }
}

void CPipe::SampleAlignment(const CBrantlowDoc& doc)
{
    SampleAlignment(SampleStep(doc.m_nLengthUnit2));
}

void CPipe::SampleAlignment(double step)
{
    const std::size_t n = std::min(alignmentX.size(), alignmentY.size());
    // Returns before the old samples are cleared, so a locked pipe, an empty alignment or a step
    // that is not positive leaves them as they are. The negated test also catches a step that is
    // not a number.
    if (locked || n == 0 || !(step > 0)) return;
    ClearSamples();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double x0 = alignmentX[i], y0 = alignmentY[i];
        const double x1 = alignmentX[i + 1], y1 = alignmentY[i + 1];
        sampleX.push_back(x0);
        sampleY.push_back(y0);
        const double L = PointDistance(x0, y0, x1, y1);
        // Stops short of the segment's end so that no sample crowds the next vertex. With a length
        // of 10 and a step of 3 there are samples at 3 and 6, and the next vertex follows 4
        // further on. A segment of length 0 never enters the loop, so nothing is divided by 0.
        for (double k = 1; k * step < L - step; ++k) {
            sampleX.push_back(x0 + (x1 - x0) * k * step / L);
            sampleY.push_back(y0 + (y1 - y0) * k * step / L);
        }
    }
    // The loop adds the start vertex of each segment, so the last vertex is still to come.
    sampleX.push_back(alignmentX[n - 1]);
    sampleY.push_back(alignmentY[n - 1]);
}

}  // namespace pipes
