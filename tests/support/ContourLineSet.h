// The contour lines of a surface's stream "contour<n>" as a set: each line
// with its level, major flag, closed flag and points rounded to 1e-9, turned
// to one direction (a ring also started at its least point) and sorted, so
// that neither the order of the lines nor where a line starts counts. The
// set's hash tells two contourings apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Storage.h"
#include "surface/Contours.h"

namespace contourlines {

struct LinePoint {
    long long x, y;
    bool operator<(const LinePoint& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const LinePoint& o) const { return x == o.x && y == o.y; }
};

inline std::int16_t GetInt16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

inline double GetDouble(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// The least of the sequences a ring can be read as: from each place of its
// least point, either way round.
inline std::vector<LinePoint> RingForm(std::vector<LinePoint> ring)
{
    ring.pop_back();  // the closing point repeats the first
    const LinePoint least = *std::min_element(ring.begin(), ring.end());
    std::vector<LinePoint> best;
    const std::size_t n = ring.size();
    for (std::size_t start = 0; start < n; ++start) {
        if (!(ring[start] == least)) continue;
        for (int way : {1, -1}) {
            std::vector<LinePoint> v(n);
            for (std::size_t k = 0; k < n; ++k)
                v[k] = ring[way > 0 ? (start + k) % n : (start + n - k) % n];
            if (best.empty() || v < best) best = v;
        }
    }
    best.push_back(best.front());
    return best;
}

struct LineSet {
    std::vector<std::string> lines;
    std::size_t points = 0;
    std::size_t rings = 0;
    // Major levels come first, then the others, each in ascending order, and
    // within a level the open lines before the rings.
    bool ordered = true;
    bool whole = true;

    std::string Hash() const
    {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::string& l : lines) {
            for (unsigned char c : l) h = (h ^ c) * 1099511628211ull;
            h = (h ^ '\n') * 1099511628211ull;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
        return text;
    }
};

inline LineSet ReadLineSet(platform::Storage& surface, int number)
{
    LineSet set;
    auto stream = surface.OpenStream(CContours::StreamName(number));
    if (!stream) {
        set.whole = false;
        return set;
    }
    std::vector<std::uint8_t> b(stream->Size());
    stream->Seek(0);
    b.resize(stream->Read(b.data(), b.size()));
    if (b.size() < 256) {
        set.whole = false;
        return set;
    }
    std::size_t at = 256;
    int lastMajor = 1;
    double lastLevel = -1e300;
    int lastClosed = 0;
    while (at + 2 <= b.size()) {
        if (at + 16 > b.size()) {
            set.whole = false;
            break;
        }
        const int closed = GetInt16(b, at);
        const double level = GetDouble(b, at + 2);
        const int major = GetInt16(b, at + 10) != 0 ? 1 : 0;
        const std::int16_t labels = GetInt16(b, at + 12);
        at += 14 + 16 * static_cast<std::size_t>(labels);
        const std::int16_t n = GetInt16(b, at);
        at += 2;
        if (n < 0 || at + 16 * static_cast<std::size_t>(n) > b.size()) {
            set.whole = false;
            break;
        }
        std::vector<LinePoint> pts;
        for (int i = 0; i < n; ++i, at += 16)
            pts.push_back(
                {std::llround(GetDouble(b, at) * 1e9), std::llround(GetDouble(b, at + 8) * 1e9)});
        if (major != lastMajor) {
            if (major > lastMajor) set.ordered = false;
            lastLevel = -1e300;
        }
        if (level < lastLevel || (level == lastLevel && closed < lastClosed)) set.ordered = false;
        if (level != lastLevel) lastClosed = 0;
        lastMajor = major, lastLevel = level, lastClosed = closed;

        if (closed && pts.size() > 1 && pts.front() == pts.back()) {
            pts = RingForm(pts);
            ++set.rings;
        } else {
            std::vector<LinePoint> back(pts.rbegin(), pts.rend());
            if (back < pts) pts.swap(back);
        }
        set.points += pts.size();
        char head[64];
        std::snprintf(head, sizeof head, "%.9f %d %d:", level, major, closed);
        std::string text = head;
        for (const LinePoint& p : pts)
            text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        set.lines.push_back(std::move(text));
    }
    std::sort(set.lines.begin(), set.lines.end());
    return set;
}

}  // namespace contourlines
