// Anti-aliased coverage of many thin straight lines of one pen, laid down as
// one shape: where lines overlap the coverage is their union (as when Cairo
// strokes them all in one path), never darker.
//
// Each pixel is sampled on a grid of 16 columns by 8 rows (sample centres at
// the middles of the grid's cells); a line is the butt-ended rectangle of its
// width about the centre line, and a sample is covered when it lies in any
// line's rectangle. The pixel's alpha is the share of its samples covered.
//
// Ends are kept on a grid of 1/4096 pixel taken from the target's own pixel
// coordinates, whatever part of the target is sampled: the same line laid on
// a part of the target, or on the target moved by whole pixels, covers the
// same samples.
//
// Lines are kept as they are added and laid down band of pixel rows by band
// when the alpha is written, so the sample buffer stays one band large
// however big the target. The line store and the buffers are kept per thread
// between uses, so that a redraw does not pay for fresh memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

class SegmentCoverage {
public:
    // A target of width x height pixels (at least 1 each) whose first pixel
    // is (originX, originY) of the coordinates lines are given in, lines
    // lineWidth pixels wide (none are drawn for a width that is not above 0).
    SegmentCoverage(int width, int height, double lineWidth, int originX = 0, int originY = 0);
    ~SegmentCoverage();
    SegmentCoverage(const SegmentCoverage&) = delete;
    SegmentCoverage& operator=(const SegmentCoverage&) = delete;

    // A line from (ax, ay) to (bx, by) in pixel coordinates (y down, pixel
    // (i, j) covering [i, i+1) x [j, j+1), the target's first pixel at the
    // origin). Lines of no length, or with a
    // coordinate that is no finite number, are left out; parts outside the
    // target are cut off.
    void Add(double ax, double ay, double bx, double by);
    // Lines given as four numbers each (ax, ay, bx, by, one line after
    // another) through the transform m = {m11, m12, m21, m22, dx, dy}
    // (x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy): the same as Add of
    // each line so moved.
    void AddTransformed(const double* coords, std::size_t lines, const double m[6]);
    bool Empty() const { return m_scratch->lines.empty() && m_scratch->runs.empty(); }
    std::size_t Count() const { return m_scratch->lines.size() + m_scratch->runs.size(); }

    // Writes the alpha of every pixel (0 uncovered .. 255 covered) into
    // `data`, rows `stride` bytes apart. Rows are written whole.
    void WriteAlpha(std::uint8_t* data, int stride) const;

    // Whether coverages made from now on may use the processor's wide (AVX2)
    // instructions where it has them (the default); both ways write the
    // same alpha. For tests that compare the two.
    static void AllowWide(bool allow);
    static bool WideInUse();

private:
    // The two ways of WriteAlpha: one line at a time, and four lines at a
    // time in the wide registers.
    void WriteAlphaPlain(std::uint8_t* data, int stride) const;
    void WriteAlphaWide(std::uint8_t* data, int stride) const;
    void AddTransformedWide(const double* coords, std::size_t lines, const double m[6]);
    struct Line;
    // The line as kept, or false when it is left out.
    bool Place(double ax, double ay, double bx, double by, Line& out) const;
    // The lines of each band by a counting sort: band b's lines are
    // order[start[b]] .. order[start[b + 1] - 1].
    void SortIntoBands(std::vector<std::uint32_t>& start) const;

    friend struct ScratchPool;
    struct Line {
        // In 1/4096 pixel from the target's first pixel.
        std::int32_t ax, ay, bx, by;
        std::uint16_t band0, band1;  // the bands of rows it reaches
    };
    static constexpr int kBandRows = 32;

    int m_width = 1, m_height = 1;
    int m_originX = 0, m_originY = 0;
    int m_bands = 1;
    double m_lineWidth = 0.0;
    // A line's place in one band: its sample rows, and the two pairs of
    // column limits at the first of them with their steps a row.
    struct Span {
        double l1, r1, dl1, l2, r2, dl2;
        int j0, j1;
    };
    // A level or upright line kept by the wide way as the run of sample
    // columns [c0, c1) it covers on each of its sample rows j0..j1 (from the
    // target's first pixel): the same on every row, whatever band.
    struct Run {
        std::int32_t c0, c1, j0, j1;
    };
    // Storage whose new elements are left as they come rather than
    // cleared: every line and span is written before it is read, and
    // growing the stores by millions of them should not first fill that
    // memory with zeros.
    template <class T>
    struct Unfilled : std::allocator<T> {
        using std::allocator<T>::allocator;
        template <class U>
        void construct(U* at) noexcept
        {
            ::new (static_cast<void*>(at)) U;
        }
        template <class U, class... Args>
        void construct(U* at, Args&&... args)
        {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    struct Scratch {
        std::vector<Line, Unfilled<Line>> lines;
        std::vector<Run> runs;
        std::vector<std::uint32_t> runOrder;
        std::vector<std::uint32_t> order;
        std::vector<std::uint64_t> bits;
        std::vector<Span, Unfilled<Span>> spans;
        std::vector<std::uint32_t> sloped;
    };
    Scratch* m_scratch = nullptr;  // taken from the thread's pool
    bool m_wide = false;           // laid the wide way
};

}  // namespace platform
