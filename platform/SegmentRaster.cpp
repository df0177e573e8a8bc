// Sampled coverage of thin lines, laid down band by band.
#include "platform/SegmentRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace platform {

namespace {

constexpr int kSubX = 16;  // sample columns per pixel
constexpr int kSubY = 8;   // sample rows per pixel
constexpr int kSamples = kSubX * kSubY;
constexpr int kPixelsPerWord = 64 / kSubX;  // pixels per 64-bit word of a sample row
constexpr double kInf = std::numeric_limits<double>::infinity();
// The grid line ends are kept on: 1/4096 pixel.
constexpr long long kFixOne = 4096;
constexpr double kFix = 4096.0;
// Lines with every end within this many pixels of the coordinates' origin
// are kept whole (their ends fit the grid's 32-bit numbers from any origin).
constexpr double kFar = 200000.0;

// Sets the sample columns [c0, c1) of a sample row.
inline void SetSpan(std::uint64_t* row, int c0, int c1)
{
    const int w0 = c0 >> 6, w1 = (c1 - 1) >> 6;
    const std::uint64_t first = ~std::uint64_t{0} << (c0 & 63);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((c1 - 1) & 63));
    if (w0 == w1) {
        row[w0] |= first & last;
        return;
    }
    row[w0] |= first;
    for (int w = w0 + 1; w < w1; ++w) row[w] = ~std::uint64_t{0};
    row[w1] |= last;
}

// Sets the sample columns [c0, c1) of a sample row followed by a spare word
// (left 0); nothing when c1 is not above c0. A run of up to 64 columns, as
// most are, is one shifted mask over two words.
inline void SetRun(std::uint64_t* row, int c0, int c1)
{
    const int n = c1 - c0;
    if (n <= 0) return;
    if (n > 64) {
        SetSpan(row, c0, c1);
        return;
    }
    const unsigned __int128 run = static_cast<unsigned __int128>(~std::uint64_t{0} >> (64 - n))
                                  << (c0 & 63);
    std::uint64_t* at = row + (c0 >> 6);
    at[0] |= static_cast<std::uint64_t>(run);
    at[1] |= static_cast<std::uint64_t>(run >> 64);
}

// ceil(v) as kBase - trunc(kBase - v), for v well within kBase of 0.
inline int Ceil(double v)
{
    constexpr int kBase = 1 << 22;
    return kBase - static_cast<int>(kBase - v);
}

// floor() and ceil() of a value well within the range of int, exactly.
inline int FloorInt(double v)
{
    const int i = static_cast<int>(v);
    return i - (static_cast<double>(i) > v);
}
inline int CeilInt(double v)
{
    const int i = static_cast<int>(v);
    return i + (static_cast<double>(i) < v);
}

// llround(v) for |v| below 2^52, without the library call: v less its
// truncation is exact there.
inline long long RoundHalfAway(double v)
{
    const long long t = static_cast<long long>(v);
    const double f = v - static_cast<double>(t);
    return t + (f >= 0.5) - (f <= -0.5);
}

// Liang-Barsky against [x0, x1] x [y0, y1]; false when nothing is left.
bool Clip(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1,
          double y1)
{
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const double sx = ax, sy = ay;
    if (t1 < 1.0) {
        bx = sx + t1 * dx;
        by = sy + t1 * dy;
    }
    if (t0 > 0.0) {
        ax = sx + t0 * dx;
        ay = sy + t0 * dy;
    }
    return true;
}

}  // namespace

// Scratch stores not in use on this thread.
struct ScratchPool {
    std::vector<std::unique_ptr<SegmentCoverage::Scratch>> free;
};

namespace {
ScratchPool& Pool()
{
    thread_local ScratchPool pool;
    return pool;
}
}  // namespace

SegmentCoverage::SegmentCoverage(int width, int height, double lineWidth, int originX, int originY)
    : m_width(std::clamp(width, 1, 32767)),
      m_height(std::clamp(height, 1, 32767)),
      m_originX(std::clamp(originX, -65536, 65536)),
      m_originY(std::clamp(originY, -65536, 65536)),
      m_bands((m_height + kBandRows - 1) / kBandRows),
      m_lineWidth(std::isfinite(lineWidth) && lineWidth > 0.0 ? std::min(lineWidth, 1e4) : 0.0)
{
    ScratchPool& pool = Pool();
    if (pool.free.empty()) {
        m_scratch = new Scratch;
    } else {
        m_scratch = pool.free.back().release();
        pool.free.pop_back();
    }
    m_scratch->lines.clear();
}

SegmentCoverage::~SegmentCoverage()
{
    ScratchPool& pool = Pool();
    if (pool.free.size() < 4)
        pool.free.emplace_back(m_scratch);
    else
        delete m_scratch;
}

void SegmentCoverage::Add(double ax, double ay, double bx, double by)
{
    const double width = m_lineWidth;
    if (!(width > 0.0)) return;
    if (ax == bx && ay == by) return;
    const double h = width / 2.0;
    // The target with a border a little wider than the line, in the
    // coordinates the line comes in.
    const double m = width + 2.0;
    const double left = m_originX - m, upper = m_originY - m;
    const double right = m_originX + m_width + m, bottom = m_originY + m_height + m;
    // (Ends inside are numbers: no NaN or infinity passes the test.)
    const bool near = std::fabs(ax) <= kFar && std::fabs(ay) <= kFar && std::fabs(bx) <= kFar &&
                      std::fabs(by) <= kFar;
    if (!near) {
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            return;
    }
    // Both ends beyond one side: nothing of it can reach the target.
    if ((ax < left && bx < left) || (ay < upper && by < upper) || (ax > right && bx > right) ||
        (ay > bottom && by > bottom))
        return;
    // A line reaching far out is cut to a little beyond the target, so that
    // what is kept is small numbers; the cut ends lie outside the target by
    // more than the width. Nearer lines are kept whole, so that where they
    // lie does not hang on which part of the target is sampled.
    if (!near && !Clip(ax, ay, bx, by, left, upper, right, bottom)) return;
    const auto fix = [](double v, int origin) {
        return static_cast<std::int32_t>(RoundHalfAway(v * kFix) -
                                         static_cast<long long>(origin) * kFixOne);
    };
    const Line kept{
        fix(ax, m_originX), fix(ay, m_originY), fix(bx, m_originX), fix(by, m_originY), 0, 0};
    if (kept.ax == kept.bx && kept.ay == kept.by) return;
    // Filed under the bands its rectangle can reach however it lies (the
    // sampling finds the rows it does reach).
    const double kay = kept.ay / kFix, kby = kept.by / kFix;
    const double lo = std::min(kay, kby) - h - 1.0 / 64;
    const double hi = std::max(kay, kby) + h + 1.0 / 64;
    const int b0 = std::max(0, FloorInt(std::max(lo, -1.0)) / kBandRows);
    const int last = m_bands - 1;
    const int top = std::min(FloorInt(std::min(hi, 1e9)), m_height - 1);
    if (top < 0 || hi < 0.0) return;
    const int b1 = std::min(last, top / kBandRows);
    if (b0 > b1) return;
    m_scratch->lines.push_back({kept.ax, kept.ay, kept.bx, kept.by, static_cast<std::uint16_t>(b0),
                                static_cast<std::uint16_t>(b1)});
}

void SegmentCoverage::WriteAlpha(std::uint8_t* data, int stride) const
{
    const int words = (m_width + kPixelsPerWord - 1) / kPixelsPerWord;
    const int rowWords = words + 1;  // and a spare word, left 0, closing each sample row
    const int columns = m_width * kSubX;
    const double rightmost = columns + 64.0;  // where runs are cut before rounding
    constexpr int kBandSubRows = kBandRows * kSubY;
    std::vector<Line>& lines = m_scratch->lines;
    std::vector<std::uint64_t>& bits = m_scratch->bits;
    bits.assign(static_cast<std::size_t>(kBandSubRows) * rowWords, 0);
    int lo[kBandRows], hi[kBandRows];
    const double h = m_lineWidth / 2.0;

    // The lines of each band, by a counting sort.
    std::vector<std::uint32_t> start(static_cast<std::size_t>(m_bands) + 1, 0);
    for (const Line& line : lines)
        for (int b = line.band0; b <= line.band1; ++b) ++start[static_cast<std::size_t>(b) + 1];
    for (int b = 0; b < m_bands; ++b) start[b + 1] += start[b];
    std::vector<std::uint32_t>& order = m_scratch->order;
    order.resize(start[m_bands]);
    {
        std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (int b = lines[i].band0; b <= lines[i].band1; ++b)
                order[at[b]++] = static_cast<std::uint32_t>(i);
    }

    std::vector<Span>& spans = m_scratch->spans;
    for (int b = 0; b < m_bands; ++b) {
        const int row0 = b * kBandRows;
        const int rows = std::min(kBandRows, m_height - row0);
        std::fill(lo, lo + kBandRows, words);
        std::fill(hi, hi + kBandRows, -1);
        const int sub0 = row0 * kSubY, sub1 = (row0 + rows) * kSubY;  // sample rows of the band

        // Where each line of the band lies first, all of them together (the
        // roots and divisions then follow one another undisturbed), then
        // their runs of samples row by row.
        spans.resize(start[b + 1] - start[b]);
        std::size_t placed = 0;
        for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
            const Line& line = lines[order[k]];
            const double ax = line.ax / kFix, ay = line.ay / kFix, bx = line.bx / kFix,
                         by = line.by / kFix;
            const double dx = bx - ax, dy = by - ay;
            // A level or upright line's length and direction are exact
            // without a root or a division (the root of dx * dx is |dx|
            // where the square neither overflows nor underflows), and so are
            // the divisions by its direction below.
            const double adx = std::fabs(dx), ady = std::fabs(dy);
            double length, ux, uy;
            bool level = false;
            if (dy == 0.0 && adx > 0x1p-500 && adx < 0x1p500) {
                length = adx;
                ux = dx > 0.0 ? 1.0 : -1.0;
                uy = std::copysign(0.0, dy);
                level = true;
            } else if (dx == 0.0 && ady > 0x1p-500 && ady < 0x1p500) {
                length = ady;
                ux = std::copysign(0.0, dx);
                uy = dy > 0.0 ? 1.0 : -1.0;
                level = true;
            } else {
                length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0.0)) continue;
                ux = dx / length;
                uy = dy / length;
            }
            const double spreadY = h * std::fabs(ux), spreadX = h * std::fabs(uy);
            // Sample rows whose centres lie in the reach, within the band.
            int j0 = CeilInt((std::min(ay, by) - spreadY) * kSubY - 0.5);
            int j1 = FloorInt((std::max(ay, by) + spreadY) * kSubY - 0.5);
            j0 = std::max(j0, sub0);
            j1 = std::min(j1, sub1 - 1);
            if (j0 > j1) continue;
            // Across the line X = x - ax lies within [p + q Y, r + s Y] for
            // each of the two limits (along the line, 0..length; across it,
            // -h..h), Y = y - ay; a limit parallel to the rows holds on every
            // row of the reach. Kept in sample units less a half (where the
            // sample columns' centres lie), stepped row by row.
            Span& s = spans[placed++];
            s.l1 = -kInf, s.dl1 = 0.0, s.r1 = kInf;
            s.l2 = -kInf, s.dl2 = 0.0, s.r2 = kInf;
            s.j0 = j0;
            s.j1 = j1;
            const double y0 = (j0 + 0.5) / kSubY - ay;
            const double x0 = ax * kSubX - 0.5;
            if (ux != 0.0) {
                const double q = level ? -uy * ux : -uy / ux, e = level ? length * ux : length / ux;
                const double lo = ux > 0.0 ? 0.0 : e, hi = ux > 0.0 ? e : 0.0;
                s.l1 = x0 + (lo + q * y0) * kSubX;
                s.r1 = x0 + (hi + q * y0) * kSubX;
                s.dl1 = q * kSubX / kSubY;
            }
            if (uy != 0.0) {
                const double q = level ? ux * uy : ux / uy, e = level ? h * uy : h / uy;
                const double lo = uy > 0.0 ? -e : e, hi = uy > 0.0 ? e : -e;
                s.l2 = x0 + (lo + q * y0) * kSubX;
                s.r2 = x0 + (hi + q * y0) * kSubX;
                s.dl2 = q * kSubX / kSubY;
            }
            // The words the line can reach, for the rows' written ranges.
            {
                const double xa = std::min(ax, bx) - spreadX, xb = std::max(ax, bx) + spreadX;
                // Truncated, a pixel wider than floor() either way.
                const int w0 =
                    std::clamp(static_cast<int>(xa) - 2, 0, m_width - 1) / kPixelsPerWord;
                const int w1 =
                    std::clamp(static_cast<int>(xb) + 1, 0, m_width - 1) / kPixelsPerWord;
                for (int r = (j0 - sub0) / kSubY; r <= (j1 - sub0) / kSubY; ++r) {
                    lo[r] = std::min(lo[r], w0);
                    hi[r] = std::max(hi[r], w1);
                }
            }
        }

        for (std::size_t k = 0; k < placed; ++k) {
            const Span& s = spans[k];
            double l1 = s.l1, r1 = s.r1, l2 = s.l2, r2 = s.r2;
            const double dl1 = s.dl1, dl2 = s.dl2;
            std::uint64_t* row = bits.data() + static_cast<std::size_t>(s.j0 - sub0) * rowWords;
            if (dl1 == 0.0 && dl2 == 0.0) {
                // Level or upright: the same run on every row.
                const double cl = std::max(l1, l2), cr = std::min(r1, r2);
                if (!(cl < cr)) continue;
                const int c0 = std::max(Ceil(std::clamp(cl, -64.0, rightmost)), 0);
                const int c1 = std::min(Ceil(std::clamp(cr, -64.0, rightmost)), columns);
                if (c0 >= c1) continue;
                if (c1 - c0 > 64) {
                    for (int j = s.j0; j <= s.j1; ++j, row += rowWords) SetSpan(row, c0, c1);
                    continue;
                }
                const int w0 = c0 >> 6, w1 = (c1 - 1) >> 6;
                const std::uint64_t first = ~std::uint64_t{0} << (c0 & 63);
                const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((c1 - 1) & 63));
                const std::uint64_t m0 = w0 == w1 ? first & last : first;
                const std::uint64_t m1 = w0 == w1 ? 0 : last;
                for (int j = s.j0; j <= s.j1; ++j, row += rowWords) {
                    row[w0] |= m0;
                    row[w0 + 1] |= m1;
                }
                continue;
            }
            for (int j = s.j0; j <= s.j1; ++j, row += rowWords) {
                const double cl = std::max(l1, l2), cr = std::min(r1, r2);
                l1 += dl1, r1 += dl1, l2 += dl2, r2 += dl2;
                // An empty row (cl not below cr) gives c0 not below c1.
                const int c0 = std::max(Ceil(std::clamp(cl, -64.0, rightmost)), 0);
                const int c1 = std::min(Ceil(std::clamp(cr, -64.0, rightmost)), columns);
                SetRun(row, c0, c1);
            }
        }

        for (int r = 0; r < rows; ++r) {
            std::uint8_t* out = data + static_cast<std::ptrdiff_t>(row0 + r) * stride;
            std::fill(out, out + m_width, std::uint8_t{0});
            for (int w = lo[r]; w <= hi[r]; ++w) {
                // Per 16-bit lane (one pixel) the covered samples of its 16
                // sample rows: bytes count their 8 bits (at most 8 x 16 = 128).
                std::uint64_t bytes = 0;
                for (int k = 0; k < kSubY; ++k) {
                    std::uint64_t& word = bits[static_cast<std::size_t>(r * kSubY + k) * rowWords +
                                               static_cast<std::size_t>(w)];
                    std::uint64_t x = word;
                    word = 0;
                    x = x - ((x >> 1) & 0x5555555555555555ull);
                    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
                    bytes += (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
                }
                const std::uint64_t lanes =
                    (bytes & 0x00FF00FF00FF00FFull) + ((bytes >> 8) & 0x00FF00FF00FF00FFull);
                for (int k = 0; k < kPixelsPerWord; ++k) {
                    const int px = w * kPixelsPerWord + k;
                    if (px >= m_width) break;
                    const unsigned count = static_cast<unsigned>((lanes >> (16 * k)) & 0x1FF);
                    out[px] = static_cast<std::uint8_t>((count * 255 + kSamples / 2) / kSamples);
                }
            }
        }
    }
}

}  // namespace platform
