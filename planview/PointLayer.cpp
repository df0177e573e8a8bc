// Point crosses, labels and mark points.
#include "planview/PointLayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "platform/SegmentShape.h"
#include "platform/Settings.h"

using core::LowerAscii;

namespace planview {

namespace {

// Heights from here up mean "no height". The tests are written !(h < kNoHeight) so that NaN counts
// as missing too.
constexpr double kNoHeight = 1e14;
constexpr int kCheckEvery = 1000;

std::string TrimLower(const std::string& text)
{
    // a and b close in on the text from both ends; text of nothing but spaces leaves them equal
    // and gives "". The casts are needed because isspace is undefined for negative char values.
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return LowerAscii(text.substr(a, b - a));
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A reverse search from position 0 can only match at the start, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

// At most n characters of UTF-8 text (whole characters).
std::string FirstChars(const std::string& text, std::size_t n)
{
    std::size_t chars = 0, i = 0;
    while (i < text.size() && chars < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0xC3 shifted right by 5 is 6, so two bytes. A byte that
        // cannot lead a sequence counts as one character, which keeps the loop moving.
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 1;
        i += len;
        ++chars;
    }
    // A sequence cut off at the end of the text can carry i past it, hence the min.
    return text.substr(0, std::min(i, text.size()));
}

double Finite(double v)
{
    // Gives a point with a NaN or infinite coordinate a place at 0 on that axis rather than
    // dropping it, so boxes and comparisons work with finite numbers.
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

bool MarkPointKindOfCode(const std::string& code, MarkPointKind* kind)
{
    // " BM12 " becomes "bm12" and so a bench mark. The prefixes exclude each other, so the order
    // of the tests does not matter.
    const std::string c = TrimLower(code);
    MarkPointKind k;
    if (StartsWith(c, "mb"))
        k = MarkPointKind::MasterBench;
    else if (StartsWith(c, "bm") || StartsWith(c, "bench"))
        k = MarkPointKind::BenchMark;
    else if (StartsWith(c, "pivot"))
        k = MarkPointKind::Pivot;
    else
        return false;
    // Written only on a match; a caller that only wants the yes or no may pass null.
    if (kind) *kind = k;
    return true;
}

void CMarkPointCache::Add(std::int32_t number, double x, double y, MarkPointKind kind)
{
    // One entry is spread over four vectors at the same index. They must grow and be cleared
    // together, since GetCount looks at m_number alone.
    m_number.push_back(number);
    m_x.push_back(x);
    m_y.push_back(y);
    m_kind.push_back(kind);
}

MarkPointKind CMarkPointCache::GetAt(int i, std::int32_t& number, double& x, double& y) const
{
    // An index out of range yields number -1 at (0, 0). The kind returned with it is a real one,
    // so only the number tells the caller that there is no entry.
    if (i < 0 || i >= GetCount()) {
        number = -1;
        x = y = 0.0;
        return MarkPointKind::MasterBench;
    }
    const auto k = static_cast<std::size_t>(i);
    number = m_number[k];
    x = m_x[k];
    y = m_y[k];
    return m_kind[k];
}

void CMarkPointCache::RemoveAll()
{
    m_number.clear();
    m_x.clear();
    m_y.clear();
    m_kind.clear();
}

void CollectMarkPoints(const CPointDatabase& points, CMarkPointCache& cache)
{
    cache.RemoveAll();
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const PointRecord r = points.GetRecord(i);
        // Deleted records have a negative number. Skipping them means that an entry's place in the
        // cache is not its record index.
        if (r.number < 0) continue;
        MarkPointKind kind;
        if (!MarkPointKindOfCode(points.GetCode(i), &kind)) continue;
        cache.Add(r.number, Finite(r.x), Finite(r.y), kind);
    }
}

std::string PointLabelText(int mode, std::int32_t number, double height, double designHeight,
                           const std::string& code, const std::string& description)
{
    char buf[64];
    switch (mode) {
    case kLabelNumbers:
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(number));
        return buf;
    case kLabelHeights:
        if (!(height < kNoHeight)) return std::string();
        std::snprintf(buf, sizeof buf, "%.2f", height);
        return buf;
    case kLabelCodes:
        return FirstChars(code, 8);
    case kLabelDescriptions:
        return FirstChars(description, 20);
    case kLabelDesignHeights:
        if (!(designHeight < kNoHeight)) return std::string();
        std::snprintf(buf, sizeof buf, "%.3f", designHeight);
        return buf;
    // Difference heights end up here too; DrawPoints gets those from DifferenceLabel, which also
    // supplies the kind for the colour.
    default:
        return std::string();
    }
}

bool DifferenceLabel(double height, double designHeight, std::string& text, GradeKind& kind)
{
    // On false, text and kind are left as they were, so the caller must not use them.
    if (!(height < kNoHeight) || !(designHeight < kNoHeight)) return false;
    const double d = designHeight - height;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", d);
    text = buf;
    // Design 10.000 under a height of 10.250 gives -0.250, a cut. The unrounded difference
    // decides, so -0.004 is on grade although its label reads "-0.004".
    kind = std::fabs(d) < 0.005 ? GradeKind::OnGrade : d < 0.0 ? GradeKind::Cut : GradeKind::Fill;
    return true;
}

platform::Colour GradeColour(GradeKind kind)
{
    switch (kind) {
    case GradeKind::Cut:
        return platform::MakeColour(255, 0, 0);
    case GradeKind::Fill:
        return platform::MakeColour(0, 0, 255);
    default:
        return platform::MakeColour(0, 128, 0);
    }
}

void PointPositionCache::Refresh(const CPointDatabase& points, bool force)
{
    const std::int32_t n = points.GetCount();
    // The count is compared as well as the database's flag, so a longer or shorter database is
    // read again even when it reports no change.
    if (valid && !force && n == count && points.IsUnchanged()) return;
    // (The index may be being made from the positions.)
    index.Stop();
    // A negative count is taken as 0; cast directly it would become a huge size.
    x.resize(static_cast<std::size_t>(std::max(n, 0)));
    y.resize(x.size());
    number.resize(x.size());
    // Starts inside out so that the first live point sets all four sides. With no live point it
    // stays that way and is replaced below by a finite box that is still inverted.
    WorldRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::int32_t i = 0; i < n; ++i) {
        const PointRecord r = points.GetRecord(i);
        const auto k = static_cast<std::size_t>(i);
        x[k] = Finite(r.x);
        y[k] = Finite(r.y);
        // Deleted records keep their slot, so an index into these vectors is also the record index
        // in the database. DrawPoints relies on this when it asks for heights, codes and
        // descriptions.
        number[k] = r.number;
        if (r.number < 0) continue;
        box.x0 = std::min(box.x0, x[k]);
        box.y0 = std::min(box.y0, y[k]);
        box.x1 = std::max(box.x1, x[k]);
        box.y1 = std::max(box.y1, y[k]);
    }
    extent = box.x0 <= box.x1 ? box : WorldRect{1.0, 1.0, 0.0, 0.0};
    count = n;
    valid = true;
}

namespace {

void BuildPointIndex(const PointPositionCache& p, CDrawIndex& index, const std::atomic<bool>& stop)
{
    // Each live point goes in as a box without size, and returning false leaves a deleted record
    // out. The vectors are read by reference while this runs, so they may change only after the
    // index has been stopped, as Refresh does.
    index.Build(
        p.x.size(),
        [&p](std::size_t i, WorldRect& b) {
            if (p.number[i] < 0) return false;
            b = {p.x[i], p.y[i], p.x[i], p.y[i]};
            return true;
        },
        16.0, &stop);
}

}  // namespace

void PointPositionCache::StartIndex()
{
    // The callback holds `this`, so the cache must neither move nor be destroyed while the index
    // is being made.
    index.Start(
        [this](CDrawIndex& i, const std::atomic<bool>& stop) { BuildPointIndex(*this, i, stop); });
}

const CDrawIndex& PointPositionCache::Index()
{
    return index.Made(
        [this](CDrawIndex& i, const std::atomic<bool>& stop) { BuildPointIndex(*this, i, stop); });
}

namespace {

// The records to look at for the part of the target a canvas draws on now:
// all of them (false), or those near the part (`near`, in record order when
// `ordered`), found by the index when it is made and else by a look at
// every position (the index is then started for the parts that follow).
bool NearRecords(const platform::Canvas& canvas, PointPositionCache& positions,
                 const Matrix3x2D& transform, double left, double top, double right, double bottom,
                 bool ordered, std::vector<std::uint32_t>& near)
{
    WorldRect visible;
    // left, top, right and bottom say, in canvas units, how far outside the drawn part a point may
    // lie and still put something into it. When no visible rectangle can be given the caller goes
    // through all records.
    if (!VisibleWorldRect(canvas, transform, left, top, right, bottom, visible)) return false;
    const CDrawIndex* index = positions.index.Ready();
    // With an index, a share above one half sends the caller through all records; without one, the
    // extent of the live points decides whether making it is worthwhile.
    if (index ? index->Share(visible) > 0.5 : !WorthAnIndex(visible, positions.extent))
        return false;
    // Cleared only past the early returns, so after false the list may still hold records of an
    // earlier call and must not be read.
    near.clear();
    if (index) {
        index->ForEach(visible,
                       [&](std::size_t i) { near.push_back(static_cast<std::uint32_t>(i)); });
        // The index does not promise record order. Labels ask for it because a later one is
        // painted over an earlier one, and the overlap should not depend on how the records were
        // found.
        if (ordered) std::sort(near.begin(), near.end());
        return true;
    }
    // This call does not wait for the index but scans the positions itself; both only read them.
    // The scan runs in record order, so its result needs no sorting.
    positions.StartIndex();
    const std::size_t n = positions.x.size();
    const double* xs = positions.x.data();
    const double* ys = positions.y.data();
    const std::int32_t* numbers = positions.number.data();
    for (std::size_t i = 0; i < n; ++i)
        if (xs[i] >= visible.x0 && xs[i] <= visible.x1 && ys[i] >= visible.y0 &&
            ys[i] <= visible.y1 && numbers[i] >= 0)
            near.push_back(static_cast<std::uint32_t>(i));
    return true;
}

}  // namespace

PointDrawResult DrawPoints(platform::Canvas& canvas, const CPointDatabase& points,
                           PointPositionCache& positions, const Matrix3x2D& transform, double width,
                           double height, const PointDrawOptions& options)
{
    PointDrawResult result;
    // Must come before NearRecords, which works from these positions and their index.
    positions.Refresh(points, false);
    const std::size_t count = positions.x.size();
    const double dip = options.dip > 0.0 ? options.dip : 1.0;
    canvas.Save();
    // Points are transformed one by one below, so arms and text keep their size in canvas units at
    // any zoom.
    canvas.ResetTransform();
    // When only a part of the target is drawn (the strips of a pan, or a
    // view of a corner of the job), the points near it are found by the
    // index; the rest could put nothing there.
    std::vector<std::uint32_t> near;
    if (options.showPoints) {
        const platform::Pen red(platform::MakeColour(255, 0, 0), 0.5 * dip);
        const double arm = 2.0 * dip, margin = 3.0 * dip;
        // One unit more than the margin of the test in the loop, so the selection does not lose a
        // cross which that test would keep. With dip 1 the arm is 2, the margin 3 and the reach 4.
        const double reach = margin + 1.0;
        const bool some =
            NearRecords(canvas, positions, transform, reach, reach, reach, reach, false, near);
        const std::size_t records = some ? near.size() : count;
        // Every cross one shape: where crosses overlap they are coloured once.
        platform::SegmentShape shape(canvas, red);
        std::vector<platform::CanvasPoint> ends;
        // Four ends for each cross; the cap of 65536 crosses gives 262144 ends, exactly the size
        // at which the loop hands them on and starts again.
        ends.reserve(std::min<std::size_t>(records, 1u << 16) * 4);
        for (std::size_t k = 0; k < records; ++k) {
            // Counts records looked at, not crosses drawn, and k > 0 lets the first 1000 through
            // without a look at the flag.
            if (k > 0 && k % kCheckEvery == 0 && options.abort &&
                options.abort->load(std::memory_order_relaxed) != 0) {
                // Leaving the loop still reaches Add and Finish below, so the crosses gathered so
                // far are drawn.
                result.crossesStopped = true;
                break;
            }
            const std::size_t i = some ? near[k] : k;
            if (positions.number[i] < 0) continue;
            const Matrix3x2D::PointD p = transform.TransformPointD(positions.x[i], positions.y[i]);
            if (p.x < -margin || p.x > width + margin || p.y < -margin || p.y > height + margin)
                continue;
            // Ends go in pairs, one pair for each segment: the horizontal arm, then the vertical
            // one.
            ends.push_back({p.x - arm, p.y});
            ends.push_back({p.x + arm, p.y});
            ends.push_back({p.x, p.y - arm});
            ends.push_back({p.x, p.y + arm});
            ++result.crosses;
            if (ends.size() >= (1u << 18)) {
                shape.Add(ends);
                ends.clear();
            }
        }
        if (!ends.empty()) shape.Add(ends);
        shape.Finish();
    }

    const int mode = options.labelMode;
    // Depends on the label modes being numbered without gaps; a mode added outside this range
    // would draw nothing.
    if (mode >= kLabelNumbers && mode <= kLabelDescriptions) {
        const platform::Font font("Verdana", 0.6 * options.textHeight * dip);
        const platform::Colour red = platform::MakeColour(255, 0, 0);
        // A label lies right of and below its point: at most 20 characters
        // wide and a line high.
        const double em = 0.6 * options.textHeight * dip;
        // Points left of or above the drawn part can have labels that reach into it, so those two
        // sides get the long reach. Text height 12 at dip 1 makes em 7.2 and the reaches 231.4 and
        // 29.8.
        const bool some = NearRecords(canvas, positions, transform, 32.0 * em + 1.0, 4.0 * em + 1.0,
                                      1.0, 1.0, true, near);
        const std::size_t records = some ? near.size() : count;
        for (std::size_t k = 0; k < records; ++k) {
            const std::size_t i = some ? near[k] : k;
            if (positions.number[i] < 0) continue;
            const Matrix3x2D::PointD p = transform.TransformPointD(positions.x[i], positions.y[i]);
            // Unlike the crosses, labels have no margin: the point itself must lie on the target.
            if (p.x < 0.0 || p.x > width || p.y < 0.0 || p.y > height) continue;
            const auto index = static_cast<std::int32_t>(i);
            std::string text;
            platform::Colour colour = red;
            if (mode == kLabelDifferenceHeights) {
                GradeKind kind;
                if (!DifferenceLabel(points.GetHeight(index), points.GetDesignHeight(index), text,
                                     kind))
                    continue;
                colour = GradeColour(kind);
            } else {
                const bool needsCode = mode == kLabelCodes;
                const bool needsDescription = mode == kLabelDescriptions;
                // Only the value that the mode prints is fetched from the database; the others are
                // passed as missing or empty.
                text = PointLabelText(
                    mode, positions.number[i],
                    mode == kLabelHeights ? points.GetHeight(index) : kNoHeight,
                    mode == kLabelDesignHeights ? points.GetDesignHeight(index) : kNoHeight,
                    needsCode ? points.GetCode(index) : std::string(),
                    needsDescription ? points.GetDescription(index) : std::string());
            }
            // Points without a height, code or description in their mode are not counted as
            // labels.
            if (text.empty()) continue;
            canvas.DrawText(p.x, p.y, text, font, colour);
            ++result.labels;
        }
    }
    canvas.Restore();
    return result;
}

int DrawMarkPoints(platform::Canvas& canvas, const CPointDatabase& points, CMarkPointCache& cache,
                   bool& cacheValid, std::int32_t pickedMark, const Matrix3x2D& transform,
                   double width, double height, double dip)
{
    // The database is only read here and its flag is not set, so the cache is refilled at each
    // call until the flag is set elsewhere.
    if (!cacheValid || !points.IsUnchanged()) {
        CollectMarkPoints(points, cache);
        cacheValid = true;
    }
    // The negated test catches NaN as well as 0 and negative values.
    if (!(dip > 0.0)) dip = 1.0;
    const platform::Colour green = platform::MakeColour(0, 128, 0);
    const platform::Colour red = platform::MakeColour(255, 0, 0);
    const platform::Colour pink = platform::MakeColour(255, 192, 203);
    int drawn = 0;
    canvas.Save();
    canvas.ResetTransform();
    for (int i = 0; i < cache.GetCount(); ++i) {
        std::int32_t number = 0;
        double x = 0.0, y = 0.0;
        const MarkPointKind kind = cache.GetAt(i, number, x, y);
        const Matrix3x2D::PointD p = transform.TransformPointD(x, y);
        // The centre alone decides: a mark point just off the target is left out whole.
        if (p.x < 0.0 || p.y < 0.0 || p.x > width || p.y > height) continue;
        // The picked number is tested first, so a picked master bench is red, not green.
        const platform::Colour c = number == pickedMark                 ? red
                                   : kind == MarkPointKind::MasterBench ? green
                                                                        : pink;
        const platform::Pen pen(c, 1.0 * dip);
        const platform::Brush brush(c);
        canvas.DrawEllipse(p.x, p.y, 5.0 * dip, 5.0 * dip, &pen, &brush);
        ++drawn;
    }
    canvas.Restore();
    return drawn;
}

int ReadTextHeight()
{
    return platform::CurrentSettings().GetInt("MODES", "TEXTHEIGHT", 12);
}

}  // namespace planview
