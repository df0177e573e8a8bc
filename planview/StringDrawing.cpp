// Drawing a string store's strings on a canvas: extents, the in-view test,
// the drawing batches and the drawing pass.
#include "planview/StringDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Arcs.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "planview/LineTypes.h"

using core::ClipSegmentToRect;
using core::kVertexArcCW;
using core::kVertexOnArc;
using core::kVertexPlain;
using planview::AppendArcChords;
using planview::CanvasLineTypeSink;
using planview::ContrastColour;
using planview::GetRenderLots;
using planview::StringDrawContext;
using planview::StringRenderSet;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Longest chord of an arc, in world units, and its largest turn.
constexpr double kChordStep = 5.0;
// Ten degrees, so a small full circle still gets about 36 chords.
constexpr double kChordTurn = kPi / 18.0;
// Bounds the points of one arc; with chords of 5 units a full circle reaches it at a radius of
// about 2865.
constexpr int kMaxChords = 3600;
// Linetype segments are clipped to the target widened by this much, so that
// the pattern's texts and offsets next to an edge still show.
constexpr double kPatternMargin = 32.0;

// The batches a store keeps for the drawing pass.
struct KeptBatches : CDrawingCache {
    // Starts false, so a new entry is filled even when the store's own flag says the batches are
    // built.
    bool built = false;
    StringRenderSet set;
};

// The extents of a string's vertices with coordinates (1e15, -1e15, 1e15,
// -1e15 when none has them).
struct VertexExtents {
    // The inverted start lets the first vertex set both ends, and an untouched box fails the
    // overlap test of MarkStringsInView.
    double minX = 1e15, maxX = -1e15, minY = 1e15, maxY = -1e15;
};

VertexExtents ExtentsOfString(CStringStore& store, int i)
{
    VertexExtents e;
    const int nv = store.GetVertexCount(i);
    for (int j = 0; j < nv; ++j) {
        double x = 0, y = 0, z = 0;
        if (!store.GetVertexCoordinates(i, j, &x, &y, &z, 0)) continue;
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    }
    return e;
}

// The result is the sign AppendArcChords works with: 1 lets the bearing grow from start to end, -1
// lets it fall.
int ArcDirectionOf(int type)
{
    // Only type 1 turns clockwise; -1 and the transition and other arc types
    // turn counter-clockwise, on the screen and on paper alike.
    return type == kVertexArcCW ? 1 : -1;
}

}  // namespace

// The box must grow with the points, since RenderStrings skips a batch by its box alone. Points
// should be added only through here.
void RenderLot::AddPoint(double x, double y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    points.push_back({x, y});
}

// ---------------------------------------------------------------- extents

void ComputeStringExtents(CStringStore& store)
{
    ClearStringExtents(store);
    const int count = store.GetStringCount();
    for (int i = 0; i < count; ++i) {
        // A string without coordinates still gets an entry, the inverted box, so that index i
        // means string i in all four arrays.
        const VertexExtents e = ExtentsOfString(store, i);
        store.m_extMinX.push_back(e.minX);
        store.m_extMaxX.push_back(e.maxX);
        store.m_extMinY.push_back(e.minY);
        store.m_extMaxY.push_back(e.maxY);
    }
}

void ClearStringExtents(CStringStore& store)
{
    store.m_extMinX.clear();
    store.m_extMaxX.clear();
    store.m_extMinY.clear();
    store.m_extMaxY.clear();
}

void MarkStringsInView(CStringStore& store, double x0, double y0, double x1, double y1)
{
    const int count = store.GetStringCount();
    for (int i = 0; i < count; ++i) {
        // A string without vertices keeps the flag it had.
        if (store.GetVertexCount(i) == 0) continue;
        const VertexExtents e = ExtentsOfString(store, i);
        // Expects x0 <= x1 and y0 <= y1. Boxes that only touch the window count as in view; a
        // string with vertices but no coordinates comes out as not in view.
        const bool out = x0 > e.maxX || x1 < e.minX || y0 > e.maxY || y1 < e.minY;
        store.SetStringInView(i, !out);
    }
}

// ---------------------------------------------------------------- arcs

void planview::AppendArcChords(std::vector<platform::CanvasPoint>& out, double sx, double sy,
                               double cx, double cy, double ex, double ey, int direction)
{
    const double r0 = std::hypot(sx - cx, sy - cy);
    const double r1 = std::hypot(ex - cx, ey - cy);
    // Without a usable radius there is no bearing to turn from, so the arc becomes a straight line
    // to its end. The negated comparison also catches a NaN.
    if (!(r0 > 1e-9) || !std::isfinite(r0) || !std::isfinite(r1)) {
        out.push_back({ex, ey});
        return;
    }
    const double b0 = PointBearing(cx, cy, sx, sy);
    const double b1 = PointBearing(cx, cy, ex, ey);
    // Start and end at the same place mean a whole circle; the difference of their bearings would
    // give next to no sweep.
    const bool full = std::fabs(sx - ex) < 0.001 && std::fabs(sy - ey) < 0.001;
    double sweep = 0.0;
    if (full) {
        sweep = kTwoPi;
    } else {
        // Bearings grow clockwise. From 350 to 10 degrees clockwise gives -340, which the loop
        // below lifts to 20; counter-clockwise it is 340.
        sweep = direction > 0 ? b1 - b0 : b0 - b1;
        while (sweep <= 0.0) sweep += kTwoPi;
        while (sweep > kTwoPi) sweep -= kTwoPi;
    }
    // The angle of one chord, taken at the larger radius so that no chord passes the limit. At
    // radius 100 it is 5 / 100 = 0.05, and a quarter turn of 1.571 needs 32 chords; below a radius
    // of about 28.6 the ten-degree limit rules instead.
    const double step = std::min(kChordStep / std::max(r0, r1), kChordTurn);
    int n = static_cast<int>(std::ceil(sweep / step));
    // At least one chord remains for a tiny sweep; at the upper bound the chords grow longer than
    // kChordStep.
    n = std::clamp(n, 1, kMaxChords);
    const double sign = direction > 0 ? 1.0 : -1.0;
    // Starts at 1 because the start point is not added: the caller already has it as the end of
    // its path.
    for (int k = 1; k < n; ++k) {
        const double f = static_cast<double>(k) / n;
        // The radius runs evenly from r0 to r1, so a centre slightly off still gives a curve that
        // meets both ends. With radii 10 and 10.2 the middle point lies at 10.1.
        const double r = r0 + (r1 - r0) * f;
        double dx = 0.0, dy = 0.0;
        PolarOffset(b0 + sign * sweep * f, r, &dx, &dy);
        out.push_back({cx + dx, cy + dy});
    }
    // The given end point is used as it is, so the next piece joins without a rounding gap.
    out.push_back({ex, ey});
}

// ---------------------------------------------------------------- batches

void BuildRenderLots(CStringStore& store, StringRenderSet& set)
{
    set.colours.clear();
    set.lots.clear();
    std::vector<platform::CanvasPoint> chords;  // one arc's points
    const int count = store.GetStringCount();
    for (int i = 0; i < count; ++i) {
        const int nv = store.GetVertexCount(i);
        // Hidden and empty strings get no batch, so a position in set.lots is not a string index;
        // lot.string keeps that.
        if (!store.IsStringVisible(i) || nv == 0) continue;
        RenderLot lot;
        lot.string = i;
        double x = 0, y = 0, z = 0;
        // The path starts at the first vertex with coordinates, whatever that vertex's type is.
        int j = 0;
        while (j < nv && !store.GetVertexCoordinates(i, j, &x, &y, &z, 0)) ++j;
        if (j < nv) {
            // The end of the path so far, which is where a following arc starts.
            double curX = x, curY = y;
            lot.AddPoint(curX, curY);
            for (int k = j + 1; k < nv; ++k) {
                // A vertex without coordinates is bridged: the path goes straight on to the next
                // usable one.
                if (!store.GetVertexCoordinates(i, k, &x, &y, &z, 0)) continue;
                const int type = store.GetVertexTypeByte(i, k);
                if (type == kVertexPlain) {
                    lot.AddPoint(x, y);
                    curX = x;
                    curY = y;
                    continue;
                }
                // An arc centre (or a point on the arc): the end is the next
                // vertex with coordinates.
                int m = k + 1;
                double endX = 0, endY = 0;
                while (m < nv && !store.GetVertexCoordinates(i, m, &endX, &endY, &z, 0)) ++m;
                // An arc with no end vertex cannot be drawn; the string stops at the points
                // gathered so far.
                if (m >= nv) break;
                double centreX = x, centreY = y;
                int direction = ArcDirectionOf(type);
                if (type == kVertexOnArc) {
                    // The centre variables go in holding the point on the arc and come out holding
                    // the centre. Start and end are passed as copies, so curX, curY and the end
                    // point keep their values whatever the call writes.
                    double sx = curX, sy = curY, ex = endX, ey = endY;
                    direction = ThreePointArcCentre(&sx, &sy, &centreX, &centreY, &ex, &ey);
                    if (direction == 0) {
                        // No arc through the three points: go on from the
                        // same point with the end vertex.
                        k = m - 1;
                        // The loop's step brings k to m, so the end vertex is then read by its own
                        // type; a plain one gives a straight line.
                        continue;
                    }
                }
                chords.clear();
                AppendArcChords(chords, curX, curY, centreX, centreY, endX, endY, direction);
                for (const platform::CanvasPoint& p : chords) lot.AddPoint(p.x, p.y);
                curX = endX;
                curY = endY;
                // The end vertex is used up with the arc: the loop goes on behind it and its own
                // type is not looked at.
                k = m;
            }
        }
        // Only the low 24 bits count, so colours that differ above them share one entry.
        const auto colour = static_cast<platform::Colour>(store.GetStringColour(i)) & 0xFFFFFFu;
        // Equal colours share one index: strings coloured red, blue, red get brushes 0, 1, 0 and
        // the set holds two colours.
        const auto found = std::find(set.colours.begin(), set.colours.end(), colour);
        if (found == set.colours.end()) {
            lot.brush = static_cast<int>(set.colours.size());
            set.colours.push_back(colour);
        } else {
            lot.brush = static_cast<int>(found - set.colours.begin());
        }
        lot.lineType = store.GetStringLinetype(i);
        // A damaged width could not make a sensible pen: 1 to 255 pixels.
        lot.lineWidth = std::clamp(store.GetStringLineWidth(i), 1, 255);
        // Pushed even when no vertex had coordinates; RenderStrings passes over batches of fewer
        // than two points.
        set.lots.push_back(std::move(lot));
    }
}

const StringRenderSet& planview::GetRenderLots(CStringStore& store)
{
    // The cast gives null both when the store has no cache and when it holds one of another type;
    // in either case a new entry takes its place.
    auto* entry = dynamic_cast<KeptBatches*>(store.GetDrawingCache());
    if (!entry) {
        auto made = std::make_unique<KeptBatches>();
        // The plain pointer is taken before ownership moves to the store, which keeps the batches
        // from then on.
        entry = made.get();
        store.SetDrawingCache(std::move(made));
    }
    const CPointDatabase* points = store.GetPointDatabase();
    // The batches hold copies of the point coordinates, so a change in the database makes them
    // stale. That state is not reset here: while the database reports a change, each call builds
    // again.
    const bool pointsChanged = points && !points->IsUnchanged();
    if (!entry->built || !store.AreBatchesBuilt() || pointsChanged) {
        BuildRenderLots(store, entry->set);
        entry->built = true;
        store.SetBatchesBuilt(true);
    }
    // The reference points into the store's cache, so it must not be used after ReleaseRenderLots
    // or another SetDrawingCache.
    return entry->set;
}

void planview::ReleaseRenderLots(CStringStore* store)
{
    // Dropping the entry is enough: the next GetRenderLots makes a new one and fills it.
    if (store) store->SetDrawingCache(nullptr);
}

// ---------------------------------------------------------------- drawing

platform::Colour planview::ContrastColour(platform::Colour colour, platform::Colour background)
{
    // Brightness of the background from 0 (black) to 255 (white), with green weighing most; 128
    // divides light from dark.
    const double luminance = 0.299 * platform::ColourRed(background) +
                             0.587 * platform::ColourGreen(background) +
                             0.114 * platform::ColourBlue(background);
    const platform::Colour c = colour & 0xFFFFFFu;
    // Only pure white and pure black are swapped. White on a grey of 200 turns black, while
    // 0xFEFEFE stays as it is.
    if (c == 0xFFFFFFu && luminance >= 128.0) return 0;
    if (c == 0u && luminance < 128.0) return 0xFFFFFFu;
    return c;
}

int planview::RenderStrings(CStringStore& store, const StringDrawContext& ctx)
{
    if (!ctx.canvas) return 0;
    platform::Canvas& canvas = *ctx.canvas;
    // Handed over before GetRenderLots, which asks the store for colours, linetypes and widths
    // while building.
    if (ctx.layers) store.SetLayerTable(ctx.layers);
    const StringRenderSet& set = GetRenderLots(store);
    if (set.lots.empty()) return 0;

    // One linetype table for this drawing; its pattern starts afresh at each
    // string's first vertex.
    std::unique_ptr<CLineTypes> lineTypes;
    // A copy, because drawing moves the pattern on; the store's own table keeps its state.
    if (const CLineTypes* own = store.GetLineTypes())
        lineTypes = std::make_unique<CLineTypes>(*own);
    // A pattern unit is 2 DIPs on the screen and 1 mm on paper.
    const double patternScale = ctx.printing ? 5.0 * ctx.unitsPerMillimetre : 10.0;
    const double textScale = ctx.printing ? ctx.unitsPerMillimetre * 72.0 / 254.0 : 1.0;

    const platform::CanvasTransform& T = ctx.transform;
    int drawn = 0;
    // The loop changes the canvas transform from string to string. It is left only by its end or
    // by break, so the Restore below is reached on an abort too.
    canvas.Save();
    for (const RenderLot& lot : set.lots) {
        // Asked once per string, so a string already begun is finished and the count returned
        // covers what was drawn until then. The flag guards no other data, so relaxed order is
        // enough.
        if (ctx.abort && ctx.abort->load(std::memory_order_relaxed) != 0) break;
        // One point makes no line, and the code below relies on points[0] and on a filled box.
        if (lot.points.size() < 2) continue;
        // Skip the batch when its extents lie wholly off the target.
        const platform::CanvasPoint corners[4] = {
            T.Apply(lot.minX, lot.minY), T.Apply(lot.maxX, lot.minY), T.Apply(lot.minX, lot.maxY),
            T.Apply(lot.maxX, lot.maxY)};
        // All four corners are needed since the transform may turn or flip the box: with Y up,
        // minY lands at the bottom of the target.
        double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
        for (const auto& c : corners) {
            left = std::min(left, c.x);
            right = std::max(right, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        // The box covers only the path's points, so pen width and pattern need room around it. A
        // width of 3 with a width unit of 1 gives 35.
        const double pad = lot.lineWidth * ctx.widthUnit + kPatternMargin;
        if (right < -pad || left > ctx.width + pad || bottom < -pad || top > ctx.height + pad)
            continue;

        platform::Colour colour = set.colours[static_cast<std::size_t>(lot.brush)];
        // On paper the string keeps its stored colour.
        if (!ctx.printing) colour = ContrastColour(colour, ctx.background);
        platform::Pen pen(colour, lot.lineWidth * ctx.widthUnit);
        pen.join = platform::LineJoin::Round;
        // Counts strings that pass the box test, even if each segment is then clipped away.
        ++drawn;

        if (!lineTypes || !lineTypes->HasPattern(lot.lineType)) {
            // Set anew for each plain string, because a patterned one before it leaves the
            // transform reset.
            canvas.SetTransform(T);
            canvas.DrawPolyline(lot.points, pen);
            continue;
        }
        // A patterned string: device points, each segment clipped to the
        // target (so it stays within the pattern's limits), the pattern
        // moved on by whatever is clipped away.
        canvas.ResetTransform();
        lineTypes->ResetPattern();
        CanvasLineTypeSink sink(canvas, pen, colour, textScale);
        // The pattern's length in device units, used below to split long pieces.
        const double repeat = lineTypes->RepeatLength(lot.lineType, patternScale, false);
        const double x0 = -kPatternMargin, y0 = -kPatternMargin;
        const double x1 = ctx.width + kPatternMargin, y1 = ctx.height + kPatternMargin;
        // Device start of the current segment. Each way through the loop must set it to b, or the
        // next segment would start at the wrong vertex.
        platform::CanvasPoint a = T.Apply(lot.points[0].x, lot.points[0].y);
        for (std::size_t p = 1; p < lot.points.size(); ++p) {
            const platform::CanvasPoint b = T.Apply(lot.points[p].x, lot.points[p].y);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // The part of the segment inside the widened target, as fractions of its length.
            double t0 = 0.0, t1 = 1.0;
            // A length that is not finite can neither be clipped nor skipped, so the pattern stays
            // where it is and the path goes on from b.
            if (!std::isfinite(length)) {
                a = b;
                continue;
            }
            // A segment wholly outside still moves the pattern by its full length, so the dashes
            // further on do not shift when the view pans.
            if (!ClipSegmentToRect(x0, y0, x1, y1, a.x, a.y, b.x, b.y, t0, t1)) {
                lineTypes->SkipLength(lot.lineType, length, patternScale, false);
                a = b;
                continue;
            }
            // For a length of 100 kept from 0.25 to 0.75, the pattern skips 25, draws 50 and skips
            // 25 at the end.
            if (t0 > 0.0) lineTypes->SkipLength(lot.lineType, t0 * length, patternScale, false);
            // Long pieces go in parts of at most 200 repetitions each, so
            // the pattern never gives way to a plain line.
            const double sx = a.x + t0 * (b.x - a.x), sy = a.y + t0 * (b.y - a.y);
            const double ex = a.x + t1 * (b.x - a.x), ey = a.y + t1 * (b.y - a.y);
            const double kept = (t1 - t0) * length;
            // With a repeat of 10 and 5000 to draw, 5000 / 2000 = 2.5 gives three parts. A kept
            // length of zero still gives one.
            const int parts = std::max(1, static_cast<int>(std::ceil(kept / (200.0 * repeat))));
            const auto ix = [](double v) { return static_cast<int>(std::trunc(v)); };
            for (int k = 0; k < parts; ++k) {
                // The end of one part and the start of the next come from the same fraction, so
                // after truncation they fall on the same pixel and leave no gap.
                const double f0 = static_cast<double>(k) / parts,
                             f1 = static_cast<double>(k + 1) / parts;
                lineTypes->DrawSegment(sink, lot.lineType, ix(sx + f0 * (ex - sx)),
                                       ix(sy + f0 * (ey - sy)), ix(sx + f1 * (ex - sx)),
                                       ix(sy + f1 * (ey - sy)), patternScale);
            }
            // The piece cut off behind the target counts too, so the next segment takes up the
            // pattern at the right place.
            if (t1 < 1.0)
                lineTypes->SkipLength(lot.lineType, (1.0 - t1) * length, patternScale, false);
            a = b;
        }
    }
    canvas.Restore();
    return drawn;
}
