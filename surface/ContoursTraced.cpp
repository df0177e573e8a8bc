// Contour lines traced from the cut segments in memory (CContours::WriteContourLines).
//
// The lines are those BuildContoursFromCuts joins from the cuts file: the
// same points (thousandths from the first segment's first point), the same
// lines, the major levels first, each level's open lines before its rings.
// The linker joins an end to the first later end it finds within one
// thousandth of it; where a level's ends meet only in pairs, that is the end
// where the neighbouring triangle cuts the same side, and the level is traced
// across the sides without looking anything up by position. An end is known
// to meet no other end when it crosses a side shared by two triangles far
// enough (three thousandths) from the sides' other edges, since then nothing
// else of the level lies near it; the other ends (on corners, on outer
// sides, near a corner) are few, and are sorted by position to find what lies
// near them. Where more than two ends come together, or ends meet a
// thousandth apart, the linker's join depends on the order it meets them in:
// such a level takes the order of the linker's table (its pairing by the
// ends' X, CCutsLevelLinker::TableOrder), links those ends as the linker
// would in that order and writes its lines as the linker writes them from
// its table. Only a level the tracer cannot follow (a side of three
// triangles, a copy of a segment, a ring of two segments, a line too long
// for one record) is joined by the linker itself, which takes the pairs
// across shared sides as they are and looks up only the other ends.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/Contours.h"
#include "surface/ContoursFromCuts.h"
#include "surface/FormTri.h"
#include "surface/LargeArray.h"
#include "surface/SurfaceParamsList.h"

namespace {

constexpr int kMaxPointsPerRecord = 32767;

// The corners of each side (0: corners 1-2, 1: 1-3, 2: 2-3) and the sides
// that meet the other corner at each of its ends.
constexpr int kSideCorners[3][2] = {{0, 1}, {0, 2}, {1, 2}};
constexpr int kOtherSides[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// The segments of one level, gathered together as the tracing reads them:
// a level's records are spread over the whole cutting, and reading them
// there again and again costs a trip to memory each time.
struct LevelOrder {
    std::vector<CContourCuts::Record> records;
    std::vector<std::int32_t> slots;
    std::vector<std::uint8_t> ends;
    // For each end (2 * record + end), the record indexes of the corners of
    // the side it crosses, the lower first.
    std::vector<std::array<std::int32_t, 2>> sides;

    // The records of the cutting at the indexes given, in that order. The
    // sides' corners are read here, in one loop without waits on the other
    // reads, rather than while the ends are paired.
    void Gather(const CContourCuts& cuts, const std::int32_t* from, std::size_t n)
    {
        records.resize(n);
        slots.resize(n);
        ends.resize(n);
        sides.resize(2 * n);
        // The records lie far apart: each is asked for well before it is read.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                const std::size_t ahead = static_cast<std::size_t>(from[i + kAhead]);
                __builtin_prefetch(cuts.records.data() + ahead);
                __builtin_prefetch(cuts.slots.data() + ahead);
                __builtin_prefetch(cuts.ends.data() + ahead);
            }
            if (i + kAhead / 2 < n) {
                const std::size_t ahead = static_cast<std::size_t>(from[i + kAhead / 2]);
                __builtin_prefetch(cuts.corners.data() +
                                   static_cast<std::size_t>(cuts.slots[ahead]) * 3);
            }
            const std::size_t r = static_cast<std::size_t>(from[i]);
            records[i] = cuts.records[r];
            const std::int32_t slot = cuts.slots[r];
            const std::uint8_t e = cuts.ends[r];
            slots[i] = slot;
            ends[i] = e;
            const std::int32_t* c = cuts.corners.data() + static_cast<std::size_t>(slot) * 3;
            for (int end = 0; end < 2; ++end) {
                const int side = (e >> (2 * end)) & 3;
                if (side > 2) continue;  // no side of a triangle
                const std::int32_t a = c[kSideCorners[side][0]], b = c[kSideCorners[side][1]];
                sides[2 * i + static_cast<std::size_t>(end)] = {std::min(a, b), std::max(a, b)};
            }
        }
    }
};

class LevelTracer {
public:
    LevelTracer(const CContourCuts& cuts, const LevelOrder& order) : m_cuts(cuts), m_order(order)
    {
        std::int32_t points = 0;
        for (std::int32_t c : cuts.corners) points = std::max(points, c + 1);
        m_pending.assign(static_cast<std::size_t>(points), -1);
    }

    // Traces the records (of one level, in the cuts file's order) into lines
    // appended to out; false (out untouched) when the linker must join them.
    bool Trace(const std::vector<std::int32_t>& records, double level, std::int16_t major,
               std::vector<std::uint8_t>& out, surface::CCutsLevelLinker& linker)
    {
        const std::size_t n = records.size();
        m_link.assign(n * 2, -1);
        m_loose.clear();
        m_looseLinked.clear();
        m_sidesPaired = PairSides(records);
        if (!m_sidesPaired) return false;
        const bool pairs = PairLooseEnds(records);
        // A level whose loose ends all meet in pairs at their very points,
        // with no end paired across a side lying near the other sides, has
        // its lines in the order of their records; the others have them in
        // the order the linker writes them, and their loose ends linked as
        // it links them.
        if (pairs && !m_unclearPair) return WriteLines(records, level, major, out);
        linker.TableOrder(m_order.records, 0, m_order.records.size(), m_tablePlace, m_turned);
        if (!pairs && !LinkLooseEnds(records, m_tablePlace, m_turned)) return false;
        return WriteLinesInTableOrder(records, level, major, m_tablePlace, m_turned, out);
    }

    // After a Trace that failed: for each end of its records (2 * position +
    // end), the end it meets across a side shared by two triangles, clear of
    // everything else, or -1; null when not even the sides could be paired.
    const std::int32_t* SidePartners()
    {
        if (!m_sidesPaired) return nullptr;
        for (std::int32_t id : m_looseLinked) m_link[static_cast<std::size_t>(id)] = -1;
        m_looseLinked.clear();
        return m_link.data();
    }

private:
    const CContourCuts::Record& Rec(std::int32_t r) const
    {
        return m_order.records[static_cast<std::size_t>(r)];
    }
    static void EndPoint(const CContourCuts::Record& r, int end, std::int32_t& x, std::int32_t& y)
    {
        x = end ? r.x2 : r.x1;
        y = end ? r.y2 : r.y1;
    }
    int Side(std::int32_t r, int end) const
    {
        return (m_order.ends[static_cast<std::size_t>(r)] >> (2 * end)) & 3;
    }
    bool OnCorner(std::int32_t r, int end) const
    {
        return (m_order.ends[static_cast<std::size_t>(r)] & (16 << end)) != 0;
    }
    bool Clear(std::int32_t r, int end) const
    {
        return (m_order.ends[static_cast<std::size_t>(r)] & (64 << end)) != 0;
    }

    static constexpr std::int32_t kListed = -2;

    // Pairs the ends that cross one side of two triangles; the rest are loose.
    bool PairSides(const std::vector<std::int32_t>& records)
    {
        const std::size_t n = records.size();
        m_entries.clear();
        m_unclearPair = false;
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i) {
            const std::int32_t r = records[i];
            for (int end = 0; end < 2; ++end) {
                const std::int32_t id = static_cast<std::int32_t>(i * 2) + end;
                if (OnCorner(r, end)) {
                    m_loose.push_back(id);
                    continue;
                }
                const auto [lo, hi] = m_order.sides[2 * static_cast<std::size_t>(r) + end];
                // Entries waiting at the side's lower corner.
                std::int32_t* at = &m_pending[static_cast<std::size_t>(lo)];
                while (*at >= 0 && m_entries[static_cast<std::size_t>(*at)].hi != hi)
                    at = &m_entries[static_cast<std::size_t>(*at)].next;
                if (*at < 0) {
                    m_entries.push_back({lo, hi, id, m_pending[static_cast<std::size_t>(lo)]});
                    m_pending[static_cast<std::size_t>(lo)] =
                        static_cast<std::int32_t>(m_entries.size() - 1);
                    continue;
                }
                Entry& e = m_entries[static_cast<std::size_t>(*at)];
                if (e.id < 0) {  // a side of three triangles
                    ok = false;
                    break;
                }
                const std::int32_t other = e.id;
                e.id = -2;  // matched; stays to catch a third triangle
                m_link[static_cast<std::size_t>(id)] = other;
                m_link[static_cast<std::size_t>(other)] = id;
            }
        }
        // Every pair must be the same point, clear of everything else; an end
        // whose pair is not is loose, and so is one that found no pair. (The
        // later end of a pair that is not is marked kListed until the walk
        // reaches it, as it is listed loose already.)
        for (std::size_t i = 0; i < n * 2 && ok; ++i) {
            const std::int32_t other = m_link[i];
            if (other == kListed) {
                m_link[i] = -1;
                continue;
            }
            if (other < 0) {
                if (!OnCorner(records[i / 2], static_cast<int>(i % 2))) {
                    m_loose.push_back(static_cast<std::int32_t>(i));
                }
                continue;
            }
            if (static_cast<std::size_t>(other) < i) continue;
            const std::int32_t r = records[i / 2], q = records[static_cast<std::size_t>(other) / 2];
            std::int32_t x1, y1, x2, y2;
            EndPoint(Rec(r), static_cast<int>(i % 2), x1, y1);
            EndPoint(Rec(q), other % 2, x2, y2);
            const bool clear =
                x1 == x2 && y1 == y2 && Clear(r, static_cast<int>(i % 2)) && Clear(q, other % 2);
            if (!clear) {
                m_unclearPair = true;
                m_link[i] = -1;
                m_link[static_cast<std::size_t>(other)] = kListed;
                m_loose.push_back(static_cast<std::int32_t>(i));
                m_loose.push_back(other);
            }
        }
        for (const Entry& e : m_entries) m_pending[static_cast<std::size_t>(e.lo)] = -1;
        return ok;
    }

    // Sorts the loose ends by position and groups those lying within a
    // thousandth of each other (in X and in Y, one to the next); true when
    // each meets at most one other end, at exactly its point, of another
    // segment. Such pairs are linked.
    bool PairLooseEnds(const std::vector<std::int32_t>& records)
    {
        std::vector<Loose>& loose = m_sorted;
        loose.clear();
        loose.reserve(m_loose.size());
        for (std::int32_t id : m_loose) {
            std::int32_t x, y;
            EndPoint(Rec(records[static_cast<std::size_t>(id) / 2]), id % 2, x, y);
            loose.push_back({x, y, id});
        }
        std::sort(loose.begin(), loose.end(), [](const Loose& a, const Loose& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        m_group.resize(loose.size());
        for (std::size_t i = 0; i < loose.size(); ++i) m_group[i] = static_cast<std::int32_t>(i);
        bool pairs = true;
        std::vector<int> met(loose.size(), 0);
        std::vector<std::int32_t> with(loose.size(), -1);
        for (std::size_t i = 0; i < loose.size(); ++i) {
            for (std::size_t j = i + 1;
                 j < loose.size() && static_cast<std::int64_t>(loose[j].x) - loose[i].x <= 1; ++j) {
                if (std::llabs(static_cast<std::int64_t>(loose[j].y) - loose[i].y) > 1) continue;
                Join(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
                ++met[i];
                ++met[j];
                if (met[i] > 1 || met[j] > 1 || loose[i].x != loose[j].x ||
                    loose[i].y != loose[j].y || loose[i].id / 2 == loose[j].id / 2)
                    pairs = false;
                with[i] = static_cast<std::int32_t>(j);
                with[j] = static_cast<std::int32_t>(i);
            }
        }
        if (!pairs) return false;
        // An end that meets none of the loose ends must meet no end at all;
        // the paired ends lie clear of every loose end (see the top).
        for (std::size_t i = 0; i < loose.size(); ++i)
            if (with[i] >= 0) {
                m_link[static_cast<std::size_t>(loose[i].id)] =
                    loose[static_cast<std::size_t>(with[i])].id;
                m_looseLinked.push_back(loose[i].id);
            }
        return true;
    }

    std::int32_t GroupOf(std::int32_t i)
    {
        while (m_group[static_cast<std::size_t>(i)] != i) {
            std::int32_t& up = m_group[static_cast<std::size_t>(i)];
            up = m_group[static_cast<std::size_t>(up)];
            i = up;
        }
        return i;
    }
    void Join(std::int32_t a, std::int32_t b)
    {
        a = GroupOf(a);
        b = GroupOf(b);
        if (a != b) m_group[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }

    // Links the loose ends (sorted and grouped by PairLooseEnds) as the
    // linker links them, given its table (place, turned): each segment in
    // the table's order links its start and then its end, if still free, to
    // the first later segment of the table with a free end near it, trying
    // the like end first. Only ends of one group can meet. False where the
    // linker would drop a segment as a copy of another, or where a group is
    // too large to be walked this way.
    bool LinkLooseEnds(const std::vector<std::int32_t>& records,
                       const std::vector<std::uint64_t>& place,
                       const std::vector<std::uint8_t>& turned)
    {
        constexpr std::size_t kLargestGroup = 64;
        const std::vector<Loose>& loose = m_sorted;
        m_members.clear();
        for (std::size_t i = 0; i < loose.size(); ++i)
            m_members.push_back(
                {GroupOf(static_cast<std::int32_t>(i)), static_cast<std::int32_t>(i)});
        std::sort(m_members.begin(), m_members.end());
        m_groupOfEnd.assign(records.size() * 2, -1);
        for (const auto& [group, i] : m_members)
            m_groupOfEnd[static_cast<std::size_t>(loose[static_cast<std::size_t>(i)].id)] = group;
        auto point = [&](std::int32_t r, int end) {
            std::int32_t x, y;
            EndPoint(Rec(records[static_cast<std::size_t>(r)]), end, x, y);
            return std::array<std::int32_t, 2>{x, y};
        };
        auto near = [](const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b) {
            return std::llabs(static_cast<std::int64_t>(a[0]) - b[0]) <= 1 &&
                   std::llabs(static_cast<std::int64_t>(a[1]) - b[1]) <= 1;
        };
        for (std::size_t g = 0; g < m_members.size();) {
            std::size_t h = g + 1;
            while (h < m_members.size() && m_members[h].first == m_members[g].first) ++h;
            if (h - g == 1) {
                g = h;
                continue;
            }
            if (h - g > kLargestGroup) return false;
            const std::int32_t group = m_members[g].first;
            // The group's segments in the table's order.
            m_groupSegments.clear();
            for (std::size_t k = g; k < h; ++k) {
                const std::int32_t r = loose[static_cast<std::size_t>(m_members[k].second)].id / 2;
                m_groupSegments.push_back({place[static_cast<std::size_t>(r)], r});
            }
            std::sort(m_groupSegments.begin(), m_groupSegments.end());
            m_groupSegments.erase(std::unique(m_groupSegments.begin(), m_groupSegments.end()),
                                  m_groupSegments.end());
            for (std::size_t ka = 0; ka < m_groupSegments.size(); ++ka) {
                const std::int32_t a = m_groupSegments[ka].second;
                for (int tableEnd = 0; tableEnd < 2; ++tableEnd) {
                    const int endA = tableEnd ^ turned[static_cast<std::size_t>(a)];
                    const std::size_t idA = static_cast<std::size_t>(a) * 2 + endA;
                    if (m_groupOfEnd[idA] != group || m_link[idA] != -1) continue;
                    const auto pA = point(a, endA);
                    bool linked = false;
                    for (std::size_t kb = ka + 1; kb < m_groupSegments.size() && !linked; ++kb) {
                        const std::int32_t b = m_groupSegments[kb].second;
                        for (int like = 0; like < 2 && !linked; ++like) {
                            const int endB =
                                (tableEnd ^ like) ^ turned[static_cast<std::size_t>(b)];
                            const std::size_t idB = static_cast<std::size_t>(b) * 2 + endB;
                            if (m_groupOfEnd[idB] != group || m_link[idB] != -1 ||
                                !near(pA, point(b, endB)))
                                continue;
                            // A copy of a: the linker drops it.
                            if (near(point(a, endA ^ 1), point(b, endB ^ 1))) return false;
                            m_link[idA] = static_cast<std::int32_t>(idB);
                            m_link[idB] = static_cast<std::int32_t>(idA);
                            m_looseLinked.push_back(static_cast<std::int32_t>(idA));
                            m_looseLinked.push_back(static_cast<std::int32_t>(idB));
                            linked = true;
                        }
                    }
                }
            }
            g = h;
        }
        // The linker drops the last segment of its table, free at both ends,
        // when an earlier one is a copy of it.
        std::size_t last = 0;
        for (std::size_t r = 1; r < records.size(); ++r)
            if (place[r] > place[last]) last = r;
        if (records.size() > 1 && m_link[last * 2] < 0 && m_link[last * 2 + 1] < 0) {
            const std::int32_t l = static_cast<std::int32_t>(last);
            for (std::size_t r = 0; r < records.size(); ++r) {
                if (r == last) continue;
                const std::int32_t q = static_cast<std::int32_t>(r);
                if ((near(point(q, 0), point(l, 0)) && near(point(q, 1), point(l, 1))) ||
                    (near(point(q, 0), point(l, 1)) && near(point(q, 1), point(l, 0))))
                    return false;
            }
        }
        return true;
    }

    bool WriteLines(const std::vector<std::int32_t>& records, double level, std::int16_t major,
                    std::vector<std::uint8_t>& out)
    {
        const std::size_t n = records.size();
        const std::size_t start = out.size();
        m_done.assign(n, 0);
        // Open lines from their free ends, then the rings.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                if (m_done[i]) continue;
                int first = -1;
                if (pass == 0) {
                    if (m_link[i * 2] < 0)
                        first = 0;
                    else if (m_link[i * 2 + 1] < 0)
                        first = 1;
                    else
                        continue;
                } else {
                    first = 0;
                }
                if (!WriteLine(records, static_cast<std::int32_t>(i), first, pass == 1, level,
                               major, out)) {
                    out.resize(start);
                    return false;
                }
            }
        }
        return true;
    }

    // Walks the line entering record i at `end`, writes it; false when it
    // cannot be written as the linker writes it.
    bool WriteLine(const std::vector<std::int32_t>& records, std::int32_t i, int end, bool ring,
                   double level, std::int16_t major, std::vector<std::uint8_t>& out)
    {
        m_line.clear();
        std::int32_t cur = i;
        int in = end;
        std::size_t segments = 0;
        for (;;) {
            const CContourCuts::Record& r = Rec(records[static_cast<std::size_t>(cur)]);
            std::int32_t x, y;
            EndPoint(r, in, x, y);
            m_line.push_back({x, y});
            m_done[static_cast<std::size_t>(cur)] = 1;
            ++segments;
            const std::int32_t next = m_link[static_cast<std::size_t>(cur) * 2 + (in ^ 1)];
            if (next < 0 || m_done[static_cast<std::size_t>(next) / 2]) {
                EndPoint(r, in ^ 1, x, y);
                m_line.push_back({x, y});
                if (ring && (next < 0 || next / 2 != i)) return false;
                break;
            }
            cur = next / 2;
            in = next % 2;
        }
        // A ring of fewer than three segments is one segment twice, and a line
        // too long for one record is split where the linker's walk puts it.
        if ((ring && segments < 3) || m_line.size() > static_cast<std::size_t>(kMaxPointsPerRecord))
            return false;
        std::uint8_t* at = surface::PutContourLine(out, ring, level, major != 0,
                                                   static_cast<std::int16_t>(m_line.size()));
        for (const auto& p : m_line)
            at = surface::StoreContourPoint(at, (p[0] + m_cuts.refX) / 1000.0,
                                            (p[1] + m_cuts.refY) / 1000.0);
        return true;
    }

    // Writes the lines as the linker writes them from its table (place and
    // turned, by CCutsLevelLinker::TableOrder): the open lines in the order
    // of the lower place of their two end segments, each from that end; then
    // the rings in the order of their segment of the lowest place, each
    // from that segment's first end as it lies in the table. False (out
    // untouched) when a line cannot be written as the linker writes it.
    bool WriteLinesInTableOrder(const std::vector<std::int32_t>& records, double level,
                                std::int16_t major, const std::vector<std::uint64_t>& place,
                                const std::vector<std::uint8_t>& turned,
                                std::vector<std::uint8_t>& out)
    {
        const std::size_t n = records.size();
        m_done.assign(n, 0);
        m_points.clear();
        m_runs.clear();
        std::size_t openRuns = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                if (m_done[i]) continue;
                int first = 0;
                if (pass == 0) {
                    if (m_link[i * 2] < 0)
                        first = 0;
                    else if (m_link[i * 2 + 1] < 0)
                        first = 1;
                    else
                        continue;
                }
                Run run;
                run.begin = m_points.size();
                std::int32_t cur = static_cast<std::int32_t>(i);
                int in = first;
                std::size_t segments = 0;
                std::uint64_t lowest = place[i];
                std::size_t lowestAt = 0;
                std::int32_t lowestSegment = static_cast<std::int32_t>(i);
                int lowestIn = first;
                for (;;) {
                    const CContourCuts::Record& r = Rec(records[static_cast<std::size_t>(cur)]);
                    std::int32_t x, y, farX, farY;
                    EndPoint(r, in, x, y);
                    EndPoint(r, in ^ 1, farX, farY);
                    m_points.push_back({x, y, farX, farY});
                    m_done[static_cast<std::size_t>(cur)] = 1;
                    if (place[static_cast<std::size_t>(cur)] < lowest) {
                        lowest = place[static_cast<std::size_t>(cur)];
                        lowestAt = segments;
                        lowestSegment = cur;
                        lowestIn = in;
                    }
                    ++segments;
                    const std::int32_t next = m_link[static_cast<std::size_t>(cur) * 2 + (in ^ 1)];
                    if (next < 0 || m_done[static_cast<std::size_t>(next) / 2]) {
                        if (pass == 1 && (next < 0 || next / 2 != static_cast<std::int32_t>(i)))
                            return false;
                        break;
                    }
                    cur = next / 2;
                    in = next % 2;
                }
                if ((pass == 1 && segments < 3) ||
                    segments + 1 > static_cast<std::size_t>(kMaxPointsPerRecord))
                    return false;
                run.count = m_points.size() - run.begin;
                if (pass == 0) {
                    // From the end segment lower in the table, at its free
                    // end; a line of one segment from its first end there.
                    const std::size_t last = static_cast<std::size_t>(cur);
                    run.key = std::min(place[i], place[last]);
                    if (last == i)
                        run.backward = (turned[i] != 0) != (first == 1);
                    else
                        run.backward = place[last] < place[i];
                    run.from = run.backward ? run.count - 1 : 0;
                } else {
                    // From the ring's lowest segment, at its first end there.
                    run.key = lowest;
                    const int startEnd = turned[static_cast<std::size_t>(lowestSegment)] ? 1 : 0;
                    run.backward = startEnd != lowestIn;
                    run.from = lowestAt;
                }
                m_runs.push_back(run);
            }
            if (pass == 0) openRuns = m_runs.size();
        }
        auto byKey = [](const Run& a, const Run& b) { return a.key < b.key; };
        std::sort(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(openRuns), byKey);
        std::sort(m_runs.begin() + static_cast<std::ptrdiff_t>(openRuns), m_runs.end(), byKey);
        for (std::size_t k = 0; k < m_runs.size(); ++k) {
            const Run& run = m_runs[k];
            const bool ring = k >= openRuns;
            // Each segment gives the point where the walk enters it (walked
            // the other way, where the walk left it), the last also its far end.
            const std::size_t segments = run.count;
            std::uint8_t* at = surface::PutContourLine(out, ring, level, major != 0,
                                                       static_cast<std::int16_t>(segments + 1));
            const auto* segment = m_points.data() + run.begin;
            const int point = run.backward ? 2 : 0;
            std::size_t p = run.from;
            for (std::size_t j = 0;; ++j) {
                at = surface::StoreContourPoint(at, (segment[p][point] + m_cuts.refX) / 1000.0,
                                                (segment[p][point + 1] + m_cuts.refY) / 1000.0);
                if (j + 1 == segments) break;
                p = run.backward ? (p + segments - 1) % segments : (p + 1) % segments;
            }
            at = surface::StoreContourPoint(at, (segment[p][2 - point] + m_cuts.refX) / 1000.0,
                                            (segment[p][3 - point] + m_cuts.refY) / 1000.0);
        }
        return true;
    }

    struct Run {
        std::size_t begin = 0;  // its points in m_points
        std::size_t count = 0;  // its segments
        std::uint64_t key = 0;  // the place it is written from in the linker's table
        std::size_t from = 0;   // its first point written
        bool backward = false;  // written from its last point walked towards its first
    };

    struct Entry {
        std::int32_t lo;    // the side's lower corner
        std::int32_t hi;    // the side's other corner
        std::int32_t id;    // the end waiting (2 * position + end); -2 once matched
        std::int32_t next;  // the next entry at the same lower corner
    };

    const CContourCuts& m_cuts;
    const LevelOrder& m_order;            // the level's records, by the numbers Trace is given
    std::vector<std::int32_t> m_pending;  // entries by a side's lower corner
    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_link;   // per end, the end it joins (2 * position + end), -1 none
    std::vector<std::int32_t> m_loose;  // ends to pair by position
    std::vector<std::int32_t> m_looseLinked;  // loose ends linked by position
    bool m_sidesPaired = false;
    bool m_unclearPair = false;  // some end paired across a side is not clear
    std::vector<char> m_done;
    std::vector<std::array<std::int32_t, 2>> m_line;
    // The segments of the lines walked: where the walk entered each, and its far end.
    std::vector<std::array<std::int32_t, 4>> m_points;
    std::vector<Run> m_runs;
    struct Loose {
        std::int32_t x, y, id;
    };
    std::vector<Loose> m_sorted;        // the loose ends by position
    std::vector<std::int32_t> m_group;  // their groups of ends near each other
    std::vector<std::pair<std::int32_t, std::int32_t>> m_members;  // (group, end) in order
    std::vector<std::int32_t> m_groupOfEnd;                        // per end; -1 not loose
    std::vector<std::pair<std::uint64_t, std::int32_t>> m_groupSegments;
    std::vector<std::uint64_t> m_tablePlace;  // the linker's table (TableOrder)
    std::vector<std::uint8_t> m_turned;
};

void Error(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

}  // namespace

int CContours::WriteContourLines(const CContourCuts& cuts, CSurfaceParamsList* surfaces)
{
    const int number = m_surfaceNumber;
    if (!surfaces || !surfaces->FindByNumber(number)) {
        Error("problem with surface parameters");
        return -1;
    }
    const std::string path = GetCutsFilePath();
    std::error_code ec;
    if (!cuts.headerWritten) {
        // No level crosses the surface; no cuts file is left either.
        std::filesystem::remove(path, ec);
        return -1;
    }
    const std::string streamName = StreamName(number);

    // The records of each level, in the file's order; a record whose ends
    // are one point, or whose level is beyond a billion, belongs to no line.
    // Levels are told apart by their float values, as the cuts file holds
    // them.
    auto counts = [&](const CContourCuts::Record& r) {
        return !(r.x1 == r.x2 && r.y1 == r.y2) && r.level > -1e9f && r.level < 1e9f;
    };
    std::size_t counted = 0;
    std::int64_t lowK = INT64_MAX, highK = INT64_MIN;
    for (std::size_t i = 0; i < cuts.records.size(); ++i) {
        if (!counts(cuts.records[i])) continue;
        ++counted;
        lowK = std::min<std::int64_t>(lowK, cuts.levels[i]);
        highK = std::max<std::int64_t>(highK, cuts.levels[i]);
    }
    std::vector<std::int32_t> byLevel;
    // The runs of one level: [first[g], first[g + 1]).
    std::vector<std::size_t> first;
    auto levelOf = [&](std::int32_t i) { return cuts.records[static_cast<std::size_t>(i)].level; };
    bool runsFound = false;
    if (counted > 0 && lowK > INT32_MIN &&
        highK - lowK <= 4 * static_cast<std::int64_t>(counted) + 1024) {
        // By their level numbers: one pass to count, one to place (fresh
        // memory is dear: no list of the records is made first). Each level
        // number has one float level; the numbers rise with the levels, so
        // the runs come out in the order of the float levels, numbers that
        // share one float level making one run.
        const std::size_t levelCount = static_cast<std::size_t>(highK - lowK + 1);
        std::vector<std::int32_t> place(levelCount + 1, 0);
        for (std::size_t i = 0; i < cuts.records.size(); ++i)
            if (counts(cuts.records[i]))
                ++place[static_cast<std::size_t>(cuts.levels[i] - lowK) + 1];
        for (std::size_t k = 0; k < levelCount; ++k) place[k + 1] += place[k];
        std::vector<float> value(levelCount, std::numeric_limits<float>::quiet_NaN());
        bool oneValue = true;
        byLevel.reserve(counted);
        AdviseLargeArray(byLevel);
        byLevel.resize(counted);
        for (std::size_t i = 0; i < cuts.records.size(); ++i) {
            const CContourCuts::Record& r = cuts.records[i];
            if (!counts(r)) continue;
            const std::size_t k = static_cast<std::size_t>(cuts.levels[i] - lowK);
            if (std::isnan(value[k]))
                value[k] = r.level;
            else if (value[k] != r.level)
                oneValue = false;
            byLevel[static_cast<std::size_t>(place[k]++)] = static_cast<std::int32_t>(i);
        }
        // place[k] is now where number k + 1 begins.
        bool rising = true;
        float last = 0;
        for (std::size_t k = 0; k < levelCount && oneValue && rising; ++k) {
            const std::size_t begin = k == 0 ? 0 : static_cast<std::size_t>(place[k - 1]);
            if (static_cast<std::size_t>(place[k]) == begin) continue;
            if (!first.empty() && value[k] < last) rising = false;
            if (first.empty() || value[k] != last) first.push_back(begin);
            last = value[k];
        }
        runsFound = oneValue && rising;
        if (!runsFound) first.clear();
    } else {
        byLevel.reserve(counted);
        AdviseLargeArray(byLevel);
        for (std::size_t i = 0; i < cuts.records.size(); ++i)
            if (counts(cuts.records[i])) byLevel.push_back(static_cast<std::int32_t>(i));
    }
    if (!runsFound) {
        auto lower = [&](std::int32_t a, std::int32_t b) { return levelOf(a) < levelOf(b); };
        if (!std::is_sorted(byLevel.begin(), byLevel.end(), lower))
            std::stable_sort(byLevel.begin(), byLevel.end(), lower);
        for (std::size_t i = 0; i < byLevel.size(); ++i)
            if (i == 0 || levelOf(byLevel[i]) != levelOf(byLevel[i - 1])) first.push_back(i);
    }
    first.push_back(byLevel.size());
    if (byLevel.empty()) first.assign(1, 0);
    std::size_t longest = 0;
    for (std::size_t g = 0; g + 1 < first.size(); ++g)
        longest = std::max(longest, first[g + 1] - first[g]);
    if (longest + 2 >= 65533) {
        Error("Too much memory needed for tc pointers to handle");
        return -1;
    }

    auto created =
        m_pStorage ? m_pStorage->CreateStream(streamName) : platform::Opened<platform::Stream>{};
    if (!created) {
        Error("Unable to create the contour stream " + streamName);
        return -1;
    }
    // The whole stream is made in memory and handed to the stream at once:
    // a stream grown piece by piece is copied to a larger buffer again and
    // again. A point takes 16 bytes and a segment adds one point to its line;
    // a line adds its head and its last point.
    std::vector<std::uint8_t> out;
    try {
        out.reserve(kStreamHeaderSize + 20 * cuts.records.size() + (1u << 16));
    } catch (const std::exception&) {
        Error("Unable to write the contour stream " + streamName);
        return -1;
    }
    AdviseLargeArray(out);
    surface::PutContourStreamHeader(out, cuts.major, cuts.minor, cuts.lowest, cuts.highest);

    surface::CCutsLevelLinker linker(cuts.refX, cuts.refY, cuts.major);
    LevelOrder order;
    LevelTracer tracer(cuts, order);
    std::vector<std::int32_t> records;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t g = 0; g + 1 < first.size(); ++g) {
            const float value = levelOf(byLevel[first[g]]);
            const bool major = linker.IsMajor(static_cast<double>(value));
            if (major != (pass == 0)) continue;
            records.assign(byLevel.begin() + static_cast<std::ptrdiff_t>(first[g]),
                           byLevel.begin() + static_cast<std::ptrdiff_t>(first[g + 1]));
            // A float level that several level numbers share is one level
            // to the linker, in the file's order.
            const bool shared = cuts.levels[static_cast<std::size_t>(records.front())] !=
                                cuts.levels[static_cast<std::size_t>(records.back())];
            if (shared) std::sort(records.begin(), records.end());
            order.Gather(cuts, records.data(), records.size());
            // The tracer numbers the level's records by their place in it.
            for (std::size_t i = 0; i < records.size(); ++i)
                records[i] = static_cast<std::int32_t>(i);
            if (shared ||
                !tracer.Trace(records, static_cast<double>(value), major ? 1 : 0, out, linker)) {
                // What the sides pair stands; the linker looks up the rest.
                linker.ProcessLevel(order.records, 0, order.records.size(), out,
                                    shared ? nullptr : tracer.SidePartners());
            }
        }
    }
    const std::uint64_t written = out.size();
    const bool writeFailed = created->Assign(std::move(out)) != platform::StorageError::None ||
                             created->Size() != written;
    created.handle.reset();
    if (writeFailed) {
        Error("Unable to write the contour stream " + streamName);
        return -1;
    }
    // A cuts file left by an earlier contouring has had its lines made now.
    if (written > kStreamHeaderSize) std::filesystem::remove(path, ec);
    return 0;
}
