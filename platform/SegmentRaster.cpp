// Sampled coverage of thin lines, laid down band by band.
#include "platform/SegmentRaster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#define BRANTLOW_WIDE_STEPS 1
#include <immintrin.h>
#else
#define BRANTLOW_WIDE_STEPS 0
#endif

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

// Sets the sample columns [c0, c1) of a sample row whose word w is at
// row[w * kStride].
template <int kStride = 1>
inline void SetSpan(std::uint64_t* row, int c0, int c1)
{
    const int w0 = c0 >> 6, w1 = (c1 - 1) >> 6;
    const std::uint64_t first = ~std::uint64_t{0} << (c0 & 63);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((c1 - 1) & 63));
    if (w0 == w1) {
        row[w0 * kStride] |= first & last;
        return;
    }
    row[w0 * kStride] |= first;
    for (int w = w0 + 1; w < w1; ++w) row[w * kStride] = ~std::uint64_t{0};
    row[w1 * kStride] |= last;
}

// Sets the sample columns [c0, c1) of a sample row so kept, followed by a
// spare word (left 0); nothing when c1 is not above c0. A run of up to 64
// columns, as most are, is one shifted mask over two words.
template <int kStride = 1>
inline void SetRun(std::uint64_t* row, int c0, int c1)
{
    const int n = c1 - c0;
    if (n <= 0) return;
    if (n > 64) {
        SetSpan<kStride>(row, c0, c1);
        return;
    }
    const unsigned __int128 run = static_cast<unsigned __int128>(~std::uint64_t{0} >> (64 - n))
                                  << (c0 & 63);
    std::uint64_t* at = row + (c0 >> 6) * kStride;
    at[0] |= static_cast<std::uint64_t>(run);
    at[kStride] |= static_cast<std::uint64_t>(run >> 64);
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
    m_scratch->runs.clear();
    m_wide = WideInUse();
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
    Line line;
    if (Place(ax, ay, bx, by, line)) m_scratch->lines.push_back(line);
}

bool SegmentCoverage::Place(double ax, double ay, double bx, double by, Line& out) const
{
    const double width = m_lineWidth;
    if (!(width > 0.0)) return false;
    if (ax == bx && ay == by) return false;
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
            return false;
    }
    // Both ends beyond one side: nothing of it can reach the target.
    if ((ax < left && bx < left) || (ay < upper && by < upper) || (ax > right && bx > right) ||
        (ay > bottom && by > bottom))
        return false;
    // A line reaching far out is cut to a little beyond the target, so that
    // what is kept is small numbers; the cut ends lie outside the target by
    // more than the width. Nearer lines are kept whole, so that where they
    // lie does not hang on which part of the target is sampled.
    if (!near && !Clip(ax, ay, bx, by, left, upper, right, bottom)) return false;
    const auto fix = [](double v, int origin) {
        return static_cast<std::int32_t>(RoundHalfAway(v * kFix) -
                                         static_cast<long long>(origin) * kFixOne);
    };
    const Line kept{
        fix(ax, m_originX), fix(ay, m_originY), fix(bx, m_originX), fix(by, m_originY), 0, 0};
    if (kept.ax == kept.bx && kept.ay == kept.by) return false;
    // Filed under the bands its rectangle can reach however it lies (the
    // sampling finds the rows it does reach).
    const double kay = kept.ay / kFix, kby = kept.by / kFix;
    const double lo = std::min(kay, kby) - h - 1.0 / 64;
    const double hi = std::max(kay, kby) + h + 1.0 / 64;
    const int b0 = std::max(0, FloorInt(std::max(lo, -1.0)) / kBandRows);
    const int last = m_bands - 1;
    const int top = std::min(FloorInt(std::min(hi, 1e9)), m_height - 1);
    if (top < 0 || hi < 0.0) return false;
    const int b1 = std::min(last, top / kBandRows);
    if (b0 > b1) return false;
    out = {kept.ax,
           kept.ay,
           kept.bx,
           kept.by,
           static_cast<std::uint16_t>(b0),
           static_cast<std::uint16_t>(b1)};
    return true;
}

namespace {
std::atomic<bool> g_allowWide{true};

bool ProcessorIsWide()
{
#if BRANTLOW_WIDE_STEPS
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return wide;
#else
    return false;
#endif
}
}  // namespace

void SegmentCoverage::AllowWide(bool allow)
{
    g_allowWide.store(allow);
}

bool SegmentCoverage::WideInUse()
{
    return g_allowWide.load() && ProcessorIsWide();
}

void SegmentCoverage::AddTransformed(const double* coords, std::size_t lines, const double m[6])
{
#if BRANTLOW_WIDE_STEPS
    if (m_wide) {
        AddTransformedWide(coords, lines, m);
        return;
    }
#endif
    for (std::size_t i = 0; i < lines; ++i, coords += 4)
        Add(coords[0] * m[0] + coords[1] * m[2] + m[4], coords[0] * m[1] + coords[1] * m[3] + m[5],
            coords[2] * m[0] + coords[3] * m[2] + m[4], coords[2] * m[1] + coords[3] * m[3] + m[5]);
}

void SegmentCoverage::WriteAlpha(std::uint8_t* data, int stride) const
{
#if BRANTLOW_WIDE_STEPS
    if (m_wide) {
        WriteAlphaWide(data, stride);
        return;
    }
#endif
    WriteAlphaPlain(data, stride);
}

void SegmentCoverage::SortIntoBands(std::vector<std::uint32_t>& start) const
{
    const auto& lines = m_scratch->lines;
    start.assign(static_cast<std::size_t>(m_bands) + 1, 0);
    for (const Line& line : lines)
        for (int b = line.band0; b <= line.band1; ++b) ++start[static_cast<std::size_t>(b) + 1];
    for (int b = 0; b < m_bands; ++b) start[b + 1] += start[b];
    std::vector<std::uint32_t>& order = m_scratch->order;
    order.resize(start[m_bands]);
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (int b = lines[i].band0; b <= lines[i].band1; ++b)
            order[at[b]++] = static_cast<std::uint32_t>(i);
}

void SegmentCoverage::WriteAlphaPlain(std::uint8_t* data, int stride) const
{
    const int words = (m_width + kPixelsPerWord - 1) / kPixelsPerWord;
    const int rowWords = words + 1;  // and a spare word, left 0, closing each sample row
    const int columns = m_width * kSubX;
    const double rightmost = columns + 64.0;  // where runs are cut before rounding
    constexpr int kBandSubRows = kBandRows * kSubY;
    auto& lines = m_scratch->lines;
    std::vector<std::uint64_t>& bits = m_scratch->bits;
    bits.assign(static_cast<std::size_t>(kBandSubRows) * rowWords, 0);
    int lo[kBandRows], hi[kBandRows];
    const double h = m_lineWidth / 2.0;

    // The lines of each band, by a counting sort.
    std::vector<std::uint32_t> start;
    SortIntoBands(start);
    const std::vector<std::uint32_t>& order = m_scratch->order;

    auto& spans = m_scratch->spans;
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

#if BRANTLOW_WIDE_STEPS
namespace {
// Lines of a band placed and laid at a time: their spans (56 bytes each)
// stay in the nearer caches between the two steps.
constexpr std::uint32_t kChunkLines = 1024;

// The wide way keeps a band's samples by pixel row and word: the eight
// sample rows of one word of one pixel row lie side by side (one cache
// line), so a short line's samples fall in a few cache lines rather than
// in one per sample row. A sample row's word w is at row[w * kSubY].

inline void SetSpanTiled(std::uint64_t* row, int c0, int c1)
{
    SetSpan<kSubY>(row, c0, c1);
}

inline void SetRunTiled(std::uint64_t* row, int c0, int c1)
{
    SetRun<kSubY>(row, c0, c1);
}

// The set bits of each byte of x, by its two halves' counts in `nibbles`.
__attribute__((target("avx2"))) inline __m256i Count8(__m256i x, __m256i nibbles, __m256i low4)
{
    return _mm256_add_epi8(
        _mm256_shuffle_epi8(nibbles, _mm256_and_si256(x, low4)),
        _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi16(x, 4), low4)));
}

// RoundHalfAway of four values well within the range of int.
__attribute__((target("avx2"))) inline __m128i RoundWide(__m256d v)
{
    const __m256d minusOne = _mm256_set1_pd(-1.0);
    const __m128i t = _mm256_cvttpd_epi32(v);
    const __m256d f = _mm256_sub_pd(v, _mm256_cvtepi32_pd(t));
    // A true compare as -1.0 in its lane, made an int.
    const __m128i up = _mm256_cvtpd_epi32(
        _mm256_and_pd(_mm256_cmp_pd(f, _mm256_set1_pd(0.5), _CMP_GE_OQ), minusOne));
    const __m128i down = _mm256_cvtpd_epi32(
        _mm256_and_pd(_mm256_cmp_pd(f, _mm256_set1_pd(-0.5), _CMP_LE_OQ), minusOne));
    return _mm_add_epi32(_mm_sub_epi32(t, up), down);
}

// FloorInt of four values well within the range of int.
__attribute__((target("avx2"))) inline __m128i FloorWide(__m256d v)
{
    const __m128i i = _mm256_cvttpd_epi32(v);
    const __m128i above = _mm256_cvtpd_epi32(
        _mm256_and_pd(_mm256_cmp_pd(_mm256_cvtepi32_pd(i), v, _CMP_GT_OQ), _mm256_set1_pd(-1.0)));
    return _mm_add_epi32(i, above);
}

// Sets the sample columns [c0, c1) (c0 below c1) of the band's sample rows
// ja..jb, kept by pixel row and word (pixelRowWords words a pixel row).
__attribute__((target("avx2"))) void LayRun(std::uint64_t* bits, std::size_t pixelRowWords, int ja,
                                            int jb, int c0, int c1)
{
    if (c1 - c0 > 64) {
        for (int j = ja; j <= jb; ++j)
            SetSpanTiled(bits + static_cast<std::size_t>(j >> 3) * pixelRowWords + (j & 7), c0, c1);
        return;
    }
    const int w0 = c0 >> 6, w1 = (c1 - 1) >> 6;
    const std::uint64_t firstMask = ~std::uint64_t{0} << (c0 & 63);
    const std::uint64_t lastMask = ~std::uint64_t{0} >> (63 - ((c1 - 1) & 63));
    const std::uint64_t m0 = w0 == w1 ? firstMask & lastMask : firstMask;
    const std::uint64_t m1 = w0 == w1 ? 0 : lastMask;
    // Pixel row by pixel row: the sample rows of the run within it as a
    // mask over the eight side by side.
    const __m256i k0 = _mm256_setr_epi64x(0, 1, 2, 3), k1 = _mm256_setr_epi64x(4, 5, 6, 7);
    const __m256i vm0 = _mm256_set1_epi64x(static_cast<long long>(m0));
    const __m256i vm1 = _mm256_set1_epi64x(static_cast<long long>(m1));
    for (int p = ja >> 3; p <= jb >> 3; ++p) {
        const __m256i from = _mm256_set1_epi64x(std::max(ja - p * 8, 0) - 1);
        const __m256i to = _mm256_set1_epi64x(std::min(jb - p * 8, 7) + 1);
        const __m256i in0 =
            _mm256_and_si256(_mm256_cmpgt_epi64(k0, from), _mm256_cmpgt_epi64(to, k0));
        const __m256i in1 =
            _mm256_and_si256(_mm256_cmpgt_epi64(k1, from), _mm256_cmpgt_epi64(to, k1));
        __m256i* a = reinterpret_cast<__m256i*>(bits + static_cast<std::size_t>(p) * pixelRowWords +
                                                static_cast<std::size_t>(w0) * kSubY);
        _mm256_storeu_si256(a, _mm256_or_si256(_mm256_loadu_si256(a), _mm256_and_si256(vm0, in0)));
        _mm256_storeu_si256(a + 1,
                            _mm256_or_si256(_mm256_loadu_si256(a + 1), _mm256_and_si256(vm0, in1)));
        if (m1 == 0) continue;
        _mm256_storeu_si256(a + 2,
                            _mm256_or_si256(_mm256_loadu_si256(a + 2), _mm256_and_si256(vm1, in0)));
        _mm256_storeu_si256(a + 3,
                            _mm256_or_si256(_mm256_loadu_si256(a + 3), _mm256_and_si256(vm1, in1)));
    }
}

}  // namespace

// The same work as WriteAlphaPlain, four lines at a time: each lane does the
// very operations the plain way does on one line, in the same order (no
// fused multiply-adds), so the samples covered are the same. Level and
// upright lines keep the plain way's loop; the counts of the samples are
// taken sixteen pixels at a time.
__attribute__((target("avx2,popcnt"))) void SegmentCoverage::WriteAlphaWide(std::uint8_t* data,
                                                                            int stride) const
{
    const int words = (m_width + kPixelsPerWord - 1) / kPixelsPerWord;
    // Each pixel row: its words, spare words left 0, and room to a multiple
    // of four words (the counts read four words at a time), each word with
    // its eight sample rows. A sloped line's row that lies wholly right of
    // the target starts at column columns + 64 (its run is empty), and the
    // second word of that empty run must still lie within the row: three
    // spare words.
    const int rowWords = (words + 3 + 3) & ~3;
    const std::size_t pixelRowWords = static_cast<std::size_t>(rowWords) * kSubY;
    // Sample row j (of the band) begins here.
    const auto rowAt = [&](std::uint64_t* base, int j) {
        return base + static_cast<std::size_t>(j >> 3) * pixelRowWords + (j & 7);
    };
    const int columns = m_width * kSubX;
    const double rightmost = columns + 64.0;
    constexpr int kBandSubRows = kBandRows * kSubY;
    const auto& lines = m_scratch->lines;
    std::vector<std::uint64_t>& bits = m_scratch->bits;
    bits.assign(static_cast<std::size_t>(kBandRows) * pixelRowWords, 0);
    int lo[kBandRows], hi[kBandRows];
    const double h = m_lineWidth / 2.0;

    std::vector<std::uint32_t> start;
    SortIntoBands(start);
    const std::vector<std::uint32_t>& order = m_scratch->order;
    // The runs of each band, the same way.
    const std::vector<Run>& runs = m_scratch->runs;
    std::vector<std::uint32_t> runStart(static_cast<std::size_t>(m_bands) + 1, 0);
    for (const Run& run : runs)
        for (int b = run.j0 / kBandSubRows; b <= run.j1 / kBandSubRows; ++b) ++runStart[b + 1];
    for (int b = 0; b < m_bands; ++b) runStart[b + 1] += runStart[b];
    std::vector<std::uint32_t>& runOrder = m_scratch->runOrder;
    runOrder.resize(runStart[m_bands]);
    {
        std::vector<std::uint32_t> at(runStart.begin(), runStart.end() - 1);
        for (std::size_t i = 0; i < runs.size(); ++i)
            for (int b = runs[i].j0 / kBandSubRows; b <= runs[i].j1 / kBandSubRows; ++b)
                runOrder[at[b]++] = static_cast<std::uint32_t>(i);
    }

    auto& spans = m_scratch->spans;
    std::vector<std::uint32_t>& sloped = m_scratch->sloped;
    const __m256d vInf = _mm256_set1_pd(kInf), vNegInf = _mm256_set1_pd(-kInf);
    const __m256d vZero = _mm256_setzero_pd();
    const __m256d vHalf = _mm256_set1_pd(0.5), vH = _mm256_set1_pd(h);
    // Divisions by powers of two, exact either way, as multiplications.
    const __m256d vUnfix = _mm256_set1_pd(1.0 / kFix), vEighth = _mm256_set1_pd(1.0 / kSubY);
    const __m256d vSubX = _mm256_set1_pd(kSubX), vSubY = _mm256_set1_pd(kSubY);
    const __m256d vAbs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d vSign =
        _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(0x8000000000000000ull)));
    for (int b = 0; b < m_bands; ++b) {
        const int row0 = b * kBandRows;
        const int rows = std::min(kBandRows, m_height - row0);
        std::fill(lo, lo + kBandRows, words);
        std::fill(hi, hi + kBandRows, -1);
        const int sub0 = row0 * kSubY, sub1 = (row0 + rows) * kSubY;

        // The runs of the level and upright lines kept so.
        for (std::uint32_t k = runStart[b]; k < runStart[b + 1]; ++k) {
            const Run& run = runs[runOrder[k]];
            const int ja = std::max(run.j0, sub0) - sub0, jb = std::min(run.j1, sub1 - 1) - sub0;
            const int w0 = run.c0 >> 6, w1 = (run.c1 - 1) >> 6;
            for (int r = ja >> 3; r <= jb >> 3; ++r) {
                lo[r] = std::min(lo[r], w0);
                hi[r] = std::max(hi[r], w1);
            }
            LayRun(bits.data(), pixelRowWords, ja, jb, run.c0, run.c1);
        }
        // The band's lines a chunk at a time, placed, then laid while their
        // spans are still at hand.
        spans.resize(kChunkLines + 4);
        for (std::uint32_t from = start[b]; from < start[b + 1]; from += kChunkLines) {
            const std::uint32_t to = std::min<std::uint32_t>(start[b + 1], from + kChunkLines);
            std::size_t placed = 0;
            const __m128i vSub0 = _mm_set1_epi32(sub0), vSub1 = _mm_set1_epi32(sub1 - 1);
            for (std::uint32_t k = from; k < to; k += 4) {
                const int n = static_cast<int>(std::min<std::uint32_t>(4, to - k));
                alignas(16) std::int32_t iax[4], iay[4], ibx[4], iby[4];
                for (int i = 0; i < 4; ++i) {
                    // A missing lane repeats the first line (and is left out).
                    const Line& line = lines[order[k + (i < n ? i : 0)]];
                    iax[i] = line.ax, iay[i] = line.ay, ibx[i] = line.bx, iby[i] = line.by;
                }
                const __m256d ax = _mm256_mul_pd(
                    _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(iax))),
                    vUnfix);
                const __m256d ay = _mm256_mul_pd(
                    _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(iay))),
                    vUnfix);
                const __m256d bx = _mm256_mul_pd(
                    _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(ibx))),
                    vUnfix);
                const __m256d by = _mm256_mul_pd(
                    _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(iby))),
                    vUnfix);
                const __m256d dx = _mm256_sub_pd(bx, ax), dy = _mm256_sub_pd(by, ay);
                // (For a level or upright line the plain way's exact length and
                // direction are what these give.)
                const __m256d length =
                    _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
                const __m256d ux = _mm256_div_pd(dx, length), uy = _mm256_div_pd(dy, length);
                const __m256d spreadY = _mm256_mul_pd(vH, _mm256_and_pd(ux, vAbs));
                const __m256d spreadX = _mm256_mul_pd(vH, _mm256_and_pd(uy, vAbs));
                // Sample rows of the reach within the band.
                const __m256d top = _mm256_sub_pd(
                    _mm256_mul_pd(_mm256_sub_pd(_mm256_min_pd(ay, by), spreadY), vSubY), vHalf);
                const __m256d bottom = _mm256_sub_pd(
                    _mm256_mul_pd(_mm256_add_pd(_mm256_max_pd(ay, by), spreadY), vSubY), vHalf);
                __m128i j0 = _mm256_cvttpd_epi32(top);
                j0 = _mm_sub_epi32(j0, _mm256_cvtpd_epi32(_mm256_and_pd(
                                           _mm256_cmp_pd(_mm256_cvtepi32_pd(j0), top, _CMP_LT_OQ),
                                           _mm256_set1_pd(-1.0))));
                __m128i j1 = _mm256_cvttpd_epi32(bottom);
                j1 =
                    _mm_add_epi32(j1, _mm256_cvtpd_epi32(_mm256_and_pd(
                                          _mm256_cmp_pd(_mm256_cvtepi32_pd(j1), bottom, _CMP_GT_OQ),
                                          _mm256_set1_pd(-1.0))));
                j0 = _mm_max_epi32(j0, vSub0);
                j1 = _mm_min_epi32(j1, vSub1);
                const __m256d y0 = _mm256_sub_pd(
                    _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(j0), vHalf), vEighth), ay);
                const __m256d x0 = _mm256_sub_pd(_mm256_mul_pd(ax, vSubX), vHalf);
                // Along the line.
                const __m256d q1 = _mm256_div_pd(_mm256_xor_pd(uy, vSign), ux);
                const __m256d e1 = _mm256_div_pd(length, ux);
                const __m256d right1 = _mm256_cmp_pd(ux, vZero, _CMP_GT_OQ);
                const __m256d lo1 = _mm256_blendv_pd(e1, vZero, right1);
                const __m256d hi1 = _mm256_blendv_pd(vZero, e1, right1);
                const __m256d qy1 = _mm256_mul_pd(q1, y0);
                const __m256d has1 = _mm256_cmp_pd(ux, vZero, _CMP_NEQ_OQ);
                const __m256d l1 = _mm256_blendv_pd(
                    vNegInf, _mm256_add_pd(x0, _mm256_mul_pd(_mm256_add_pd(lo1, qy1), vSubX)),
                    has1);
                const __m256d r1 = _mm256_blendv_pd(
                    vInf, _mm256_add_pd(x0, _mm256_mul_pd(_mm256_add_pd(hi1, qy1), vSubX)), has1);
                const __m256d dl1 =
                    _mm256_and_pd(_mm256_mul_pd(_mm256_mul_pd(q1, vSubX), vEighth), has1);
                // Across it.
                const __m256d q2 = _mm256_div_pd(ux, uy);
                const __m256d e2 = _mm256_div_pd(vH, uy);
                const __m256d down2 = _mm256_cmp_pd(uy, vZero, _CMP_GT_OQ);
                const __m256d ne2 = _mm256_xor_pd(e2, vSign);
                const __m256d lo2 = _mm256_blendv_pd(e2, ne2, down2);
                const __m256d hi2 = _mm256_blendv_pd(ne2, e2, down2);
                const __m256d qy2 = _mm256_mul_pd(q2, y0);
                const __m256d has2 = _mm256_cmp_pd(uy, vZero, _CMP_NEQ_OQ);
                const __m256d l2 = _mm256_blendv_pd(
                    vNegInf, _mm256_add_pd(x0, _mm256_mul_pd(_mm256_add_pd(lo2, qy2), vSubX)),
                    has2);
                const __m256d r2 = _mm256_blendv_pd(
                    vInf, _mm256_add_pd(x0, _mm256_mul_pd(_mm256_add_pd(hi2, qy2), vSubX)), has2);
                const __m256d dl2 =
                    _mm256_and_pd(_mm256_mul_pd(_mm256_mul_pd(q2, vSubX), vEighth), has2);
                // The words the lines can reach.
                const __m256d xa = _mm256_sub_pd(_mm256_min_pd(ax, bx), spreadX);
                const __m256d xb = _mm256_add_pd(_mm256_max_pd(ax, bx), spreadX);

                alignas(32) double L1[4], R1[4], DL1[4], L2[4], R2[4], DL2[4];
                alignas(16) std::int32_t J0[4], J1[4], XA[4], XB[4];
                _mm256_store_pd(L1, l1);
                _mm256_store_pd(R1, r1);
                _mm256_store_pd(DL1, dl1);
                _mm256_store_pd(L2, l2);
                _mm256_store_pd(R2, r2);
                _mm256_store_pd(DL2, dl2);
                _mm_store_si128(reinterpret_cast<__m128i*>(J0), j0);
                _mm_store_si128(reinterpret_cast<__m128i*>(J1), j1);
                _mm_store_si128(reinterpret_cast<__m128i*>(XA), _mm256_cvttpd_epi32(xa));
                _mm_store_si128(reinterpret_cast<__m128i*>(XB), _mm256_cvttpd_epi32(xb));
                for (int i = 0; i < n; ++i) {
                    if (J0[i] > J1[i]) continue;
                    Span& sp = spans[placed++];
                    sp.l1 = L1[i], sp.r1 = R1[i], sp.dl1 = DL1[i];
                    sp.l2 = L2[i], sp.r2 = R2[i], sp.dl2 = DL2[i];
                    sp.j0 = J0[i];
                    sp.j1 = J1[i];
                    const int w0 = std::clamp(XA[i] - 2, 0, m_width - 1) / kPixelsPerWord;
                    const int w1 = std::clamp(XB[i] + 1, 0, m_width - 1) / kPixelsPerWord;
                    for (int r = (J0[i] - sub0) / kSubY; r <= (J1[i] - sub0) / kSubY; ++r) {
                        lo[r] = std::min(lo[r], w0);
                        hi[r] = std::max(hi[r], w1);
                    }
                }
            }

            // Level and upright lines as the plain way lays them; the others
            // gathered for the groups of four.
            sloped.clear();
            for (std::size_t k = 0; k < placed; ++k) {
                const Span& sp = spans[k];
                if (sp.dl1 != 0.0 || sp.dl2 != 0.0) {
                    sloped.push_back(static_cast<std::uint32_t>(k));
                    continue;
                }
                const double cl = std::max(sp.l1, sp.l2), cr = std::min(sp.r1, sp.r2);
                if (!(cl < cr)) continue;
                const int c0 = std::max(Ceil(std::clamp(cl, -64.0, rightmost)), 0);
                const int c1 = std::min(Ceil(std::clamp(cr, -64.0, rightmost)), columns);
                if (c0 >= c1) continue;
                LayRun(bits.data(), pixelRowWords, sp.j0 - sub0, sp.j1 - sub0, c0, c1);
            }

            const __m256d vLeft = _mm256_set1_pd(-64.0), vRight = _mm256_set1_pd(rightmost);
            const __m256d vBase = _mm256_set1_pd(static_cast<double>(1 << 22));
            const __m128i vBaseI = _mm_set1_epi32(1 << 22), vNone = _mm_setzero_si128();
            const __m128i vColumns = _mm_set1_epi32(columns);
            const __m256i allOnes = _mm256_set1_epi64x(-1);
            const __m256i v64q = _mm256_set1_epi64x(64);
            const __m128i v63 = _mm_set1_epi32(63), vLong = _mm_set1_epi32(64);
            const __m128i vPixelRow = _mm_set1_epi32(static_cast<int>(pixelRowWords));
            const __m128i v7 = _mm_set1_epi32(7);
            for (std::size_t g = 0; g < sloped.size(); g += 4) {
                const int n = static_cast<int>(std::min<std::size_t>(4, sloped.size() - g));
                alignas(32) double L1[4], R1[4], DL1[4], L2[4], R2[4], DL2[4];
                alignas(16) std::int32_t first[4], lastRow[4], count[4];
                int most = 0;
                for (int i = 0; i < 4; ++i) {
                    const Span& sp = spans[sloped[g + (i < n ? i : 0)]];
                    L1[i] = sp.l1, R1[i] = sp.r1, DL1[i] = sp.dl1;
                    L2[i] = sp.l2, R2[i] = sp.r2, DL2[i] = sp.dl2;
                    count[i] = i < n ? sp.j1 - sp.j0 + 1 : 0;
                    first[i] = sp.j0 - sub0;
                    lastRow[i] = sp.j1 - sub0;
                    most = std::max(most, count[i]);
                }
                __m256d l1 = _mm256_load_pd(L1), r1 = _mm256_load_pd(R1), d1 = _mm256_load_pd(DL1);
                __m256d l2 = _mm256_load_pd(L2), r2 = _mm256_load_pd(R2), d2 = _mm256_load_pd(DL2);
                const __m128i vFirst = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
                const __m128i vLast = _mm_load_si128(reinterpret_cast<const __m128i*>(lastRow));
                const __m128i vCount = _mm_load_si128(reinterpret_cast<const __m128i*>(count));
                for (int step = 0; step < most; ++step) {
                    __m256d cl = _mm256_max_pd(l1, l2), cr = _mm256_min_pd(r1, r2);
                    l1 = _mm256_add_pd(l1, d1);
                    r1 = _mm256_add_pd(r1, d1);
                    l2 = _mm256_add_pd(l2, d2);
                    r2 = _mm256_add_pd(r2, d2);
                    cl = _mm256_min_pd(_mm256_max_pd(cl, vLeft), vRight);
                    cr = _mm256_min_pd(_mm256_max_pd(cr, vLeft), vRight);
                    const __m128i c0 = _mm_max_epi32(
                        _mm_sub_epi32(vBaseI, _mm256_cvttpd_epi32(_mm256_sub_pd(vBase, cl))),
                        vNone);
                    const __m128i c1 = _mm_min_epi32(
                        _mm_sub_epi32(vBaseI, _mm256_cvttpd_epi32(_mm256_sub_pd(vBase, cr))),
                        vColumns);
                    // The run's length, none for a lane past its last row.
                    const __m128i vStep = _mm_set1_epi32(step);
                    __m128i len =
                        _mm_and_si128(_mm_sub_epi32(c1, c0), _mm_cmpgt_epi32(vCount, vStep));
                    const __m128i longer = _mm_cmpgt_epi32(len, vLong);
                    // The sample row (a lane past its last stays on it, adding nothing).
                    const __m128i j = _mm_min_epi32(_mm_add_epi32(vFirst, vStep), vLast);
                    const __m128i place = _mm_add_epi32(
                        _mm_add_epi32(_mm_mullo_epi32(_mm_srli_epi32(j, 3), vPixelRow),
                                      _mm_and_si128(j, v7)),
                        _mm_slli_epi32(_mm_srli_epi32(c0, 6), 3));
                    if (_mm_movemask_ps(_mm_castsi128_ps(longer)) != 0) {
                        // Runs longer than a word: the plain way's span.
                        alignas(16) std::int32_t C0[4], C1[4], J[4], LONG[4];
                        _mm_store_si128(reinterpret_cast<__m128i*>(C0), c0);
                        _mm_store_si128(reinterpret_cast<__m128i*>(C1), c1);
                        _mm_store_si128(reinterpret_cast<__m128i*>(J), j);
                        _mm_store_si128(reinterpret_cast<__m128i*>(LONG), longer);
                        for (int i = 0; i < 4; ++i)
                            if (LONG[i]) SetSpanTiled(rowAt(bits.data(), J[i]), C0[i], C1[i]);
                        len = _mm_andnot_si128(longer, len);
                    }
                    const __m256i n64 = _mm256_cvtepi32_epi64(len);
                    const __m256i shift = _mm256_cvtepi32_epi64(_mm_and_si128(c0, v63));
                    const __m256i run = _mm256_srlv_epi64(allOnes, _mm256_sub_epi64(v64q, n64));
                    const __m256i low = _mm256_sllv_epi64(run, shift);
                    const __m256i high = _mm256_srlv_epi64(run, _mm256_sub_epi64(v64q, shift));
                    std::uint64_t* const base = bits.data();
                    const __m128i lowA = _mm256_castsi256_si128(low);
                    const __m128i lowB = _mm256_extracti128_si256(low, 1);
                    const __m128i highA = _mm256_castsi256_si128(high);
                    const __m128i highB = _mm256_extracti128_si256(high, 1);
                    const long long at01 = _mm_cvtsi128_si64(place);
                    const long long at23 = _mm_extract_epi64(place, 1);
                    std::uint64_t* p0 = base + static_cast<std::int32_t>(at01);
                    std::uint64_t* p1 = base + static_cast<std::int32_t>(at01 >> 32);
                    std::uint64_t* p2 = base + static_cast<std::int32_t>(at23);
                    std::uint64_t* p3 = base + static_cast<std::int32_t>(at23 >> 32);
                    p0[0] |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(lowA));
                    p0[kSubY] |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(highA));
                    p1[0] |= static_cast<std::uint64_t>(_mm_extract_epi64(lowA, 1));
                    p1[kSubY] |= static_cast<std::uint64_t>(_mm_extract_epi64(highA, 1));
                    p2[0] |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(lowB));
                    p2[kSubY] |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(highB));
                    p3[0] |= static_cast<std::uint64_t>(_mm_extract_epi64(lowB, 1));
                    p3[kSubY] |= static_cast<std::uint64_t>(_mm_extract_epi64(highB, 1));
                }
            }
        }

        // The counts, sixteen pixels (four words of each sample row) at a time.
        const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
        const __m256i low4 = _mm256_set1_epi8(0x0F);
        const __m256i ones = _mm256_set1_epi8(1);
        const __m256i v255 = _mm256_set1_epi16(255), v64 = _mm256_set1_epi16(kSamples / 2);
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* out = data + static_cast<std::ptrdiff_t>(row0 + r) * stride;
            std::fill(out, out + m_width, std::uint8_t{0});
            if (lo[r] > hi[r]) continue;
            std::uint64_t* const pixelRow =
                bits.data() + static_cast<std::size_t>(r) * pixelRowWords;
            for (int w = lo[r] & ~3; w <= hi[r]; w += 4) {
                // Per word its byte counts summed over sample rows k and
                // k + 4, then over the four such pairs (a transpose).
                __m256i sums[4];
                for (int i = 0; i < 4; ++i) {
                    std::uint64_t* word = pixelRow + static_cast<std::size_t>(w + i) * kSubY;
                    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word));
                    const __m256i b =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + 4));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(word), _mm256_setzero_si256());
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(word + 4),
                                        _mm256_setzero_si256());
                    sums[i] = _mm256_add_epi8(Count8(a, nibbles, low4), Count8(b, nibbles, low4));
                }
                const __m256i p01 = _mm256_add_epi8(_mm256_unpacklo_epi64(sums[0], sums[1]),
                                                    _mm256_unpackhi_epi64(sums[0], sums[1]));
                const __m256i p23 = _mm256_add_epi8(_mm256_unpacklo_epi64(sums[2], sums[3]),
                                                    _mm256_unpackhi_epi64(sums[2], sums[3]));
                const __m256i bytes = _mm256_add_epi8(_mm256_permute2x128_si256(p01, p23, 0x20),
                                                      _mm256_permute2x128_si256(p01, p23, 0x31));
                // Per pixel (16-bit lane) its covered samples, then the alpha.
                const __m256i count = _mm256_maddubs_epi16(bytes, ones);
                const __m256i alpha =
                    _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(count, v255), v64), 7);
                const __m256i packed = _mm256_permute4x64_epi64(
                    _mm256_packus_epi16(alpha, _mm256_setzero_si256()), 0x08);
                alignas(16) std::uint8_t px[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(px), _mm256_castsi256_si128(packed));
                const int x0 = w * kPixelsPerWord;
                const int n = std::min(16, m_width - x0);
                if (n > 0) std::copy(px, px + n, out + x0);
            }
        }
    }
}
// Add's work four lines at a time, lane by lane the same operations; lines
// reaching far out (cut to the target's border first) go one by one.
__attribute__((target("avx2,popcnt"))) void SegmentCoverage::AddTransformedWide(
    const double* coords, std::size_t count, const double m[6])
{
    const double width = m_lineWidth;
    if (!(width > 0.0)) return;
    const double h = width / 2.0;
    const double margin = width + 2.0;
    const __m256d left = _mm256_set1_pd(m_originX - margin),
                  upper = _mm256_set1_pd(m_originY - margin);
    const __m256d right = _mm256_set1_pd(m_originX + m_width + margin);
    const __m256d bottom = _mm256_set1_pd(m_originY + m_height + margin);
    const __m256d m11 = _mm256_set1_pd(m[0]), m12 = _mm256_set1_pd(m[1]);
    const __m256d m21 = _mm256_set1_pd(m[2]), m22 = _mm256_set1_pd(m[3]);
    const __m256d tx = _mm256_set1_pd(m[4]), ty = _mm256_set1_pd(m[5]);
    const __m256d vAbs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d vFar = _mm256_set1_pd(kFar), vFix = _mm256_set1_pd(kFix);
    const __m256d vUnfix = _mm256_set1_pd(1.0 / kFix);
    const __m256d vH = _mm256_set1_pd(h), vSliver = _mm256_set1_pd(1.0 / 64);
    const __m256d vMinusOne = _mm256_set1_pd(-1.0), vBillion = _mm256_set1_pd(1e9);
    const __m256d vZero = _mm256_setzero_pd();
    const __m128i originX = _mm_set1_epi32(m_originX * static_cast<int>(kFixOne));
    const __m128i originY = _mm_set1_epi32(m_originY * static_cast<int>(kFixOne));
    const __m128i vNone = _mm_setzero_si128();
    const __m128i vLastBand = _mm_set1_epi32(m_bands - 1);
    const __m128i vLastRow = _mm_set1_epi32(m_height - 1);
    auto& lines = m_scratch->lines;
    std::vector<Run>& runs = m_scratch->runs;
    const int columns = m_width * kSubX;
    const double rightmost = columns + 64.0;
    std::size_t kept = lines.size();
    lines.resize(kept + (count & ~std::size_t{3}));

    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const double* c = coords + 4 * i;
        const __m256d r0 = _mm256_loadu_pd(c), r1 = _mm256_loadu_pd(c + 4);
        const __m256d r2 = _mm256_loadu_pd(c + 8), r3 = _mm256_loadu_pd(c + 12);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        const __m256d AX = _mm256_permute2f128_pd(t0, t2, 0x20),
                      BX = _mm256_permute2f128_pd(t0, t2, 0x31);
        const __m256d AY = _mm256_permute2f128_pd(t1, t3, 0x20),
                      BY = _mm256_permute2f128_pd(t1, t3, 0x31);
        const __m256d ax =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(AX, m11), _mm256_mul_pd(AY, m21)), tx);
        const __m256d ay =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(AX, m12), _mm256_mul_pd(AY, m22)), ty);
        const __m256d bx =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(BX, m11), _mm256_mul_pd(BY, m21)), tx);
        const __m256d by =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(BX, m12), _mm256_mul_pd(BY, m22)), ty);
        const __m256d same =
            _mm256_and_pd(_mm256_cmp_pd(ax, bx, _CMP_EQ_OQ), _mm256_cmp_pd(ay, by, _CMP_EQ_OQ));
        const __m256d near =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(ax, vAbs), vFar, _CMP_LE_OQ),
                                        _mm256_cmp_pd(_mm256_and_pd(ay, vAbs), vFar, _CMP_LE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(bx, vAbs), vFar, _CMP_LE_OQ),
                                        _mm256_cmp_pd(_mm256_and_pd(by, vAbs), vFar, _CMP_LE_OQ)));
        const __m256d beyond =
            _mm256_or_pd(_mm256_or_pd(_mm256_and_pd(_mm256_cmp_pd(ax, left, _CMP_LT_OQ),
                                                    _mm256_cmp_pd(bx, left, _CMP_LT_OQ)),
                                      _mm256_and_pd(_mm256_cmp_pd(ay, upper, _CMP_LT_OQ),
                                                    _mm256_cmp_pd(by, upper, _CMP_LT_OQ))),
                         _mm256_or_pd(_mm256_and_pd(_mm256_cmp_pd(ax, right, _CMP_GT_OQ),
                                                    _mm256_cmp_pd(bx, right, _CMP_GT_OQ)),
                                      _mm256_and_pd(_mm256_cmp_pd(ay, bottom, _CMP_GT_OQ),
                                                    _mm256_cmp_pd(by, bottom, _CMP_GT_OQ))));
        const int farLanes = _mm256_movemask_pd(_mm256_andnot_pd(near, vMinusOne));
        const int dropped = _mm256_movemask_pd(_mm256_or_pd(same, beyond));
        // The kept ends on their grid from the target's first pixel.
        const __m128i kax = _mm_sub_epi32(RoundWide(_mm256_mul_pd(ax, vFix)), originX);
        const __m128i kay = _mm_sub_epi32(RoundWide(_mm256_mul_pd(ay, vFix)), originY);
        const __m128i kbx = _mm_sub_epi32(RoundWide(_mm256_mul_pd(bx, vFix)), originX);
        const __m128i kby = _mm_sub_epi32(RoundWide(_mm256_mul_pd(by, vFix)), originY);
        const __m128i keptSame =
            _mm_and_si128(_mm_cmpeq_epi32(kax, kbx), _mm_cmpeq_epi32(kay, kby));
        // The bands its rectangle can reach.
        const __m256d fay = _mm256_mul_pd(_mm256_cvtepi32_pd(kay), vUnfix);
        const __m256d fby = _mm256_mul_pd(_mm256_cvtepi32_pd(kby), vUnfix);
        const __m256d lo = _mm256_sub_pd(_mm256_sub_pd(_mm256_min_pd(fay, fby), vH), vSliver);
        const __m256d hi = _mm256_add_pd(_mm256_add_pd(_mm256_max_pd(fay, fby), vH), vSliver);
        const __m128i low = FloorWide(_mm256_max_pd(lo, vMinusOne));
        const __m128i b0 = _mm_srai_epi32(_mm_max_epi32(low, vNone), 5);
        const __m128i top = _mm_min_epi32(FloorWide(_mm256_min_pd(hi, vBillion)), vLastRow);
        const __m128i b1 = _mm_min_epi32(vLastBand, _mm_srai_epi32(top, 5));
        const int below = _mm256_movemask_pd(_mm256_cmp_pd(hi, vZero, _CMP_LT_OQ));
        const int none = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(
            _mm_or_si128(keptSame, _mm_cmpgt_epi32(vNone, top)), _mm_cmpgt_epi32(b0, b1))));
        alignas(16) std::int32_t KAX[4], KAY[4], KBX[4], KBY[4], B0[4], B1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(KAX), kax);
        _mm_store_si128(reinterpret_cast<__m128i*>(KAY), kay);
        _mm_store_si128(reinterpret_cast<__m128i*>(KBX), kbx);
        _mm_store_si128(reinterpret_cast<__m128i*>(KBY), kby);
        _mm_store_si128(reinterpret_cast<__m128i*>(B0), b0);
        _mm_store_si128(reinterpret_cast<__m128i*>(B1), b1);
        for (int k = 0; k < 4; ++k) {
            const int bit = 1 << k;
            if (dropped & bit) continue;
            if (farLanes & bit) {
                if (Place(c[4 * k] * m[0] + c[4 * k + 1] * m[2] + m[4],
                          c[4 * k] * m[1] + c[4 * k + 1] * m[3] + m[5],
                          c[4 * k + 2] * m[0] + c[4 * k + 3] * m[2] + m[4],
                          c[4 * k + 2] * m[1] + c[4 * k + 3] * m[3] + m[5], lines[kept]))
                    ++kept;
                continue;
            }
            if ((none | below) & bit) continue;
            if (KAY[k] == KBY[k] || KAX[k] == KBX[k]) {
                // Level or upright: its run now, as WriteAlphaPlain works out
                // the span of such a line (its direction exact, its run the
                // same on every row).
                const double fax = KAX[k] / kFix, fay = KAY[k] / kFix, fbx = KBX[k] / kFix,
                             fby = KBY[k] / kFix;
                const double x0 = fax * kSubX - 0.5;
                double cl, cr;
                int j0, j1;
                if (KAY[k] == KBY[k]) {
                    const double dx = fbx - fax;
                    cl = x0 + (dx < 0.0 ? dx : 0.0) * kSubX;
                    cr = x0 + (dx > 0.0 ? dx : 0.0) * kSubX;
                    j0 = CeilInt((fay - h) * kSubY - 0.5);
                    j1 = FloorInt((fay + h) * kSubY - 0.5);
                } else {
                    cl = x0 + (-h) * kSubX;
                    cr = x0 + h * kSubX;
                    j0 = CeilInt(std::min(fay, fby) * kSubY - 0.5);
                    j1 = FloorInt(std::max(fay, fby) * kSubY - 0.5);
                }
                j0 = std::max(j0, 0);
                j1 = std::min(j1, m_height * kSubY - 1);
                if (!(cl < cr) || j0 > j1) continue;
                const int c0 = std::max(Ceil(std::clamp(cl, -64.0, rightmost)), 0);
                const int c1 = std::min(Ceil(std::clamp(cr, -64.0, rightmost)), columns);
                if (c0 >= c1) continue;
                runs.push_back({c0, c1, j0, j1});
                continue;
            }
            lines[kept++] = {KAX[k],
                             KAY[k],
                             KBX[k],
                             KBY[k],
                             static_cast<std::uint16_t>(B0[k]),
                             static_cast<std::uint16_t>(B1[k])};
        }
    }
    lines.resize(kept);
    for (; i < count; ++i) {
        const double* c = coords + 4 * i;
        Add(c[0] * m[0] + c[1] * m[2] + m[4], c[0] * m[1] + c[1] * m[3] + m[5],
            c[2] * m[0] + c[3] * m[2] + m[4], c[2] * m[1] + c[3] * m[3] + m[5]);
    }
}

#endif

}  // namespace platform
