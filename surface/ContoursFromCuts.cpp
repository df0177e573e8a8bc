// Joins the segments of a cuts file into contour lines (BuildContoursFromCuts).
//
// Per level the segments are ordered by end X and paired so that most
// neighbours already run head to tail; then every end is linked to the first
// later segment whose end lies within one thousandth of it in X and in Y (the
// rounding of the cuts file's coordinates), copies of a segment being dropped; finally the chains
// are walked into lines. Ends are found through a hash of their coordinates, so a level of n
// segments costs O(n) apart from its sorts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/ProgressText.h"
#include "core/RadixSort.h"
#include "platform/Prompt.h"
#include "platform/Progress.h"
#include "platform/Storage.h"
#include "surface/Contours.h"
#include "surface/ContoursFromCuts.h"
#include "surface/SurfaceParamsList.h"

namespace {

constexpr std::int32_t kFree = -1;
constexpr std::int32_t kDone = 0xFFFE;
constexpr int kMaxPointsPerRecord = 32767;

using CutSegment = CContourCuts::Record;

struct LevelSegment {
    std::int32_t x1, y1, x2, y2;
    std::int32_t startLink = kFree;
    std::int32_t endLink = kFree;
    std::int32_t id = 0;   // its place in the level as given
    bool flipped = false;  // its ends are the other way round from as given
    bool IsDone() const { return startLink == kDone; }
};

struct CutsHeader {
    double xOrigin = 0;
    double yOrigin = 0;
    double major = 0;
    double minor = 0;
    double lowest = 0;
    double highest = 0;
};

std::int32_t GetInt32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

double GetDouble(const std::uint8_t* p)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

float GetFloat(const std::uint8_t* p)
{
    std::uint32_t u = static_cast<std::uint32_t>(GetInt32(p));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Little-endian bytes of a value at p.
void StoreInt16(std::uint8_t* p, std::int16_t v)
{
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

void StoreDouble(std::uint8_t* p, double v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

// Room for n more bytes at the end of out.
std::uint8_t* Grow(std::vector<std::uint8_t>& out, std::size_t n)
{
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void PutDouble(std::vector<std::uint8_t>& out, double v)
{
    StoreDouble(Grow(out, 8), v);
}

bool NearX(std::int64_t a, std::int64_t b)
{
    return std::llabs(a - b) <= 1;
}

// Ends near enough to join: X and Y each within one thousandth, the rounding
// of the cuts file's coordinates. (Ends one thousandth off in both X and Y
// are one point rounded two ways; leaving them apart broke contour lines.)
bool NearEnds(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
{
    std::int64_t dx = static_cast<std::int64_t>(ax) - bx;
    std::int64_t dy = static_cast<std::int64_t>(ay) - by;
    return std::llabs(dx) <= 1 && std::llabs(dy) <= 1;
}

// Ends at the same place: X and Y within one thousandth.
bool SameEnd(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
{
    return std::llabs(static_cast<std::int64_t>(ax) - bx) <= 1 &&
           std::llabs(static_cast<std::int64_t>(ay) - by) <= 1;
}

bool SameSegment(const LevelSegment& a, const LevelSegment& b)
{
    return (SameEnd(a.x1, a.y1, b.x1, b.y1) && SameEnd(a.x2, a.y2, b.x2, b.y2)) ||
           (SameEnd(a.x1, a.y1, b.x2, b.y2) && SameEnd(a.x2, a.y2, b.x1, b.y1));
}

void ReverseSegment(LevelSegment& s)
{
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
    s.flipped = !s.flipped;
}

// A segment as the pairing of a level sees it: the X of its ends.
struct PairingSegment {
    std::int32_t x1, x2;
    std::int32_t id = 0;   // its place in the level as given
    bool flipped = false;  // its ends are the other way round from as given
};

void ReverseSegment(PairingSegment& s)
{
    std::swap(s.x1, s.x2);
    s.flipped = !s.flipped;
}

std::uint64_t PointKey(std::int32_t x, std::int32_t y)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(y);
}

// Lists of entries by key, for the lookups of one level: Build takes the
// entries' keys (entry e has key keys[e]) and Find gives the entries of a key
// in ascending order. The table is open-addressed and its arrays are kept
// from level to level, so a level costs no allocation once the longest has
// been seen. With cursors, each key also has a place in its list that its
// user moves forward.
class FlatIndex {
public:
    void Build(const std::vector<std::uint64_t>& keys, bool withCursors)
    {
        std::size_t capacity = 16;
        while (capacity < keys.size() * 2) capacity *= 2;
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --m_shift;
        m_slotKey.resize(capacity);
        // Each slot's count first, then where its list ends, and at last
        // where it begins (a list ends where the next slot's begins).
        m_slotBegin.assign(capacity + 1, 0);
        m_entrySlot.resize(keys.size());
        for (std::size_t e = 0; e < keys.size(); ++e) {
            const std::size_t slot = Place(keys[e]);
            m_entrySlot[e] = static_cast<std::uint32_t>(slot);
            ++m_slotBegin[slot];
        }
        std::int32_t end = 0;
        for (std::size_t slot = 0; slot < capacity; ++slot) {
            end += m_slotBegin[slot];
            m_slotBegin[slot] = end;
        }
        m_slotBegin[capacity] = end;
        m_entries.resize(keys.size());
        for (std::size_t e = keys.size(); e-- > 0;)
            m_entries[static_cast<std::size_t>(--m_slotBegin[m_entrySlot[e]])] =
                static_cast<std::int32_t>(e);
        if (withCursors) {
            m_cursor.resize(capacity);
            for (std::size_t slot = 0; slot < capacity; ++slot)
                m_cursor[slot] = m_entries.data() + m_slotBegin[slot];
        }
    }

    // The slot of key, or -1 when no entry has it.
    std::int64_t Slot(std::uint64_t key) const
    {
        for (std::size_t slot = Hash(key);; slot = (slot + 1) & m_mask) {
            if (m_slotBegin[slot] == m_slotBegin[slot + 1]) return -1;
            if (m_slotKey[slot] == key) return static_cast<std::int64_t>(slot);
        }
    }
    const std::int32_t* Begin(std::int64_t slot) const
    {
        return m_entries.data() + m_slotBegin[static_cast<std::size_t>(slot)];
    }
    const std::int32_t* End(std::int64_t slot) const
    {
        return m_entries.data() + m_slotBegin[static_cast<std::size_t>(slot) + 1];
    }
    // A place in a slot's list that its user moves forward: it starts at the
    // list's first entry (an index built with cursors only).
    const std::int32_t*& Cursor(std::int64_t slot)
    {
        return m_cursor[static_cast<std::size_t>(slot)];
    }

private:
    std::size_t Hash(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    // While the keys are counted, an empty slot has the count 0.
    std::size_t Place(std::uint64_t key)
    {
        for (std::size_t slot = Hash(key);; slot = (slot + 1) & m_mask) {
            if (m_slotBegin[slot] == 0) {
                m_slotKey[slot] = key;
                return slot;
            }
            if (m_slotKey[slot] == key) return slot;
        }
    }

    std::size_t m_mask = 0;
    int m_shift = 64;
    std::vector<std::uint64_t> m_slotKey;
    std::vector<std::int32_t> m_slotBegin;
    std::vector<const std::int32_t*> m_cursor;
    std::vector<std::uint32_t> m_entrySlot;
    std::vector<std::int32_t> m_entries;
};

std::uint64_t XKey(std::int32_t x)
{
    return static_cast<std::uint32_t>(x);
}

class ContourBuild {
public:
    ContourBuild(platform::Progress* progress, platform::Progress* step, const CutsHeader& header)
        : m_progress(progress), m_step(step), m_header(header)
    {
    }

    void Text(const std::string& text)
    {
        if (m_progress) m_progress->SetText(text);
    }
    void Step()
    {
        if (m_step) m_step->Step();
    }
    void Tick()
    {
        ++m_counter;
        if (!m_progress || m_counter % 100 != 0) return;
        ShowProgressText(*m_progress, m_counter % 200 == 0 ? "*" : "+");
    }

    bool IsMajor(double level) const
    {
        return m_header.major != 0 && IntervalRemainder(level, m_header.major) == 0;
    }

    // Processes the segments [begin, end) of one level, appending its lines.
    // partners, when given, holds for each end of the level's segments
    // (2 * (segment - begin) + end) the one end lying within a thousandth of
    // it, known from the triangles, or -1 when that is not known.
    void ProcessLevel(const std::vector<CutSegment>& cuts, std::size_t begin, std::size_t end,
                      std::vector<std::uint8_t>& out, const std::int32_t* partners = nullptr)
    {
        if (m_progress) {
            char text[64];
            std::snprintf(text, sizeof text, "Processing Contour Level %9.3f",
                          static_cast<double>(cuts[begin].level));
            Text(text);
        }
        m_partners = partners;
        m_table.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const CutSegment& c = cuts[i];
            m_table.push_back(
                {c.x1, c.y1, c.x2, c.y2, kFree, kFree, static_cast<std::int32_t>(i - begin)});
            if ((i - begin) % 100 == 0) Step();
        }
        SortByEndX(m_table, m_sortScratch);
        PairSegments(m_table, m_order);
        for (std::size_t i = 0; i + 1 < m_table.size(); ++i) {
            if (std::llabs(static_cast<std::int64_t>(m_table[i].x2) - m_table[i + 1].x1) > 1) {
                SortByEndX(m_table, m_sortScratch);
                break;
            }
        }
        LinkSegments();
        WriteLines(static_cast<double>(cuts[begin].level), out);
    }

    // The table ProcessLevel reads the segments [begin, end) of one level
    // from, without linking or writing them: for each segment as given, its
    // place there, as a number that rises along the table, and whether its
    // ends are the other way round there.
    void TableOrder(const std::vector<CutSegment>& cuts, std::size_t begin, std::size_t end,
                    std::vector<std::uint64_t>& place, std::vector<std::uint8_t>& turned)
    {
        // The pairing reads the ends' X alone.
        m_pairing.clear();
        for (std::size_t i = begin; i < end; ++i)
            m_pairing.push_back({cuts[i].x1, cuts[i].x2, static_cast<std::int32_t>(i - begin)});
        SortByEndX(m_pairing, m_pairingScratch);
        PairSegments(m_pairing, m_pairingOrder);
        // Where ProcessLevel sorts again, the table is in the order of the
        // end X, the pairing's order among equal ones.
        bool sortAgain = false;
        for (std::size_t i = 0; i + 1 < m_pairing.size() && !sortAgain; ++i)
            sortAgain =
                std::llabs(static_cast<std::int64_t>(m_pairing[i].x2) - m_pairing[i + 1].x1) > 1;
        const std::size_t n = m_pairing.size();
        place.resize(n);
        turned.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PairingSegment& s = m_pairing[i];
            const std::uint64_t x =
                sortAgain
                    ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.x2) ^ 0x80000000u)
                    : 0;
            place[static_cast<std::size_t>(s.id)] = (x << 32) | i;
            turned[static_cast<std::size_t>(s.id)] = s.flipped ? 1 : 0;
        }
    }

private:
    // Orders the table by end X, keeping the order of equal ones.
    template <class Segment>
    static void SortByEndX(std::vector<Segment>& table, std::vector<Segment>& scratch)
    {
        if (table.size() < 256) {
            std::stable_sort(table.begin(), table.end(),
                             [](const Segment& a, const Segment& b) { return a.x2 < b.x2; });
            return;
        }
        core::StableRadixSort(table, scratch, [](const Segment& s) {
            return static_cast<std::uint32_t>(s.x2) ^ 0x80000000u;
        });
    }

    // The first remaining record at or after `from` (in table order) whose
    // X (start or end, by the index) lies within 1 of x; -1 when none.
    static std::int32_t FirstNear(FlatIndex& index, std::int64_t x, std::int32_t from,
                                  const std::vector<char>& taken)
    {
        std::int32_t best = -1;
        for (std::int64_t k = x - 1; k <= x + 1; ++k) {
            if (k < INT32_MIN || k > INT32_MAX) continue;
            const std::int64_t slot = index.Slot(XKey(static_cast<std::int32_t>(k)));
            if (slot < 0) continue;
            const std::int32_t* last = index.End(slot);
            const std::int32_t*& it = index.Cursor(slot);
            while (it < last && (*it < from || taken[static_cast<std::size_t>(*it)])) ++it;
            if (it < last && (best < 0 || *it < best)) best = *it;
        }
        return best;
    }

    // Orders the level so that neighbours mostly run head to tail: a record
    // whose end X meets the next one's is left with it; otherwise the first
    // later record that starts (or, reversed, ends) where this one ends, or
    // that ends where this one starts, is reversed as needed and brought
    // right after it.
    template <class Segment>
    void PairSegments(std::vector<Segment>& table, std::vector<Segment>& order)
    {
        const std::int32_t n = static_cast<std::int32_t>(table.size());
        if (n < 2) return;
        m_keys.resize(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
            m_keys[static_cast<std::size_t>(i)] = XKey(table[static_cast<std::size_t>(i)].x1);
        m_starts.Build(m_keys, true);
        for (std::int32_t i = 0; i < n; ++i)
            m_keys[static_cast<std::size_t>(i)] = XKey(table[static_cast<std::size_t>(i)].x2);
        m_ends.Build(m_keys, true);
        FlatIndex& starts = m_starts;
        FlatIndex& ends = m_ends;
        std::vector<char>& taken = m_taken;
        std::vector<std::int32_t>& next = m_next;
        std::vector<std::int32_t>& prev = m_prev;
        taken.assign(static_cast<std::size_t>(n), 0);
        next.resize(static_cast<std::size_t>(n) + 1);
        prev.resize(static_cast<std::size_t>(n) + 1);
        next[static_cast<std::size_t>(n)] = prev[static_cast<std::size_t>(n)] = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            next[static_cast<std::size_t>(i)] = i + 1;
            prev[static_cast<std::size_t>(i)] = i - 1;
        }
        auto take = [&](std::int32_t i) {
            taken[static_cast<std::size_t>(i)] = 1;
            std::int32_t p = prev[static_cast<std::size_t>(i)];
            std::int32_t q = next[static_cast<std::size_t>(i)];
            if (p >= 0) next[static_cast<std::size_t>(p)] = q;
            if (q < n) prev[static_cast<std::size_t>(q)] = p;
            order.push_back(table[static_cast<std::size_t>(i)]);
        };
        order.clear();
        std::int32_t c = 0;
        int visited = 0;
        while (c < n) {
            if (++visited % 20 == 0) Step();
            Tick();
            std::int32_t following = next[static_cast<std::size_t>(c)];
            Segment& cur = table[static_cast<std::size_t>(c)];
            if (following >= n) {
                take(c);
                break;
            }
            if (NearX(cur.x2, table[static_cast<std::size_t>(following)].x2)) {
                take(c);
                take(following);
                c = FirstRemainingFrom(following, taken, next);
                continue;
            }
            std::int32_t r = FirstNear(starts, cur.x2, c, taken);
            if (r >= 0) {
                if (r == c) {
                    ReverseSegment(cur);
                    take(c);
                    take(following);
                    c = FirstRemainingFrom(following, taken, next);
                } else {
                    ReverseSegment(table[static_cast<std::size_t>(r)]);
                    take(c);
                    take(r);
                    c = FirstRemainingFrom(c, taken, next);
                }
                continue;
            }
            r = FirstNear(ends, cur.x1, c, taken);
            if (r >= 0 && r != c) {
                ReverseSegment(cur);
                take(c);
                take(r);
                c = FirstRemainingFrom(c, taken, next);
                continue;
            }
            take(c);
            c = FirstRemainingFrom(c, taken, next);
        }
        table.swap(order);
    }

    // The first record not yet taken after the taken record i (in table order).
    static std::int32_t FirstRemainingFrom(std::int32_t i, const std::vector<char>& taken,
                                           const std::vector<std::int32_t>& next)
    {
        std::int32_t n = static_cast<std::int32_t>(taken.size());
        std::int32_t j = next[static_cast<std::size_t>(i)];
        while (j < n && taken[static_cast<std::size_t>(j)]) j = next[static_cast<std::size_t>(j)];
        return j;
    }

    // The end of the record at table place a (0: its start, 1: its end)
    // whose partner is known, as the table place of the partner's record;
    // -1 when the partner is not known.
    std::int32_t KnownPartner(std::int32_t a, int end) const
    {
        if (!m_partners) return -1;
        const LevelSegment& s = m_table[static_cast<std::size_t>(a)];
        const std::int32_t p = m_partners[2 * static_cast<std::size_t>(s.id) + (end ^ s.flipped)];
        return p < 0 ? -1 : m_place[static_cast<std::size_t>(p) / 2];
    }

    // The candidates of an end whose partner is known: the partner's record
    // when it comes after `after` and is not a copy (no other end lies near).
    void PartnerCandidate(std::int32_t partner, std::int32_t after)
    {
        m_candidates.clear();
        if (partner > after && !m_table[static_cast<std::size_t>(partner)].IsDone())
            m_candidates.push_back(partner);
    }

    // Links the ends of the level's records (see the top of this file).
    void LinkSegments()
    {
        const std::int32_t n = static_cast<std::int32_t>(m_table.size());
        // Ends whose partner is known are found through it; the rest are
        // looked up by position, among themselves only (no other end lies
        // near an end whose partner is known).
        if (m_partners) {
            m_place.resize(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i)
                m_place[static_cast<std::size_t>(m_table[static_cast<std::size_t>(i)].id)] = i;
        }
        m_keys.clear();
        m_owner.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            const LevelSegment& s = m_table[static_cast<std::size_t>(i)];
            if (KnownPartner(i, 0) < 0) {
                m_keys.push_back(PointKey(s.x1, s.y1));
                m_owner.push_back(i);
            }
            if (KnownPartner(i, 1) < 0) {
                m_keys.push_back(PointKey(s.x2, s.y2));
                m_owner.push_back(i);
            }
        }
        m_points.Build(m_keys, false);
        for (std::int32_t a = 0; a < n; ++a) {
            Tick();
            LevelSegment& A = m_table[static_cast<std::size_t>(a)];
            if (A.startLink == kFree) {
                const std::int32_t partner = KnownPartner(a, 0);
                if (partner >= 0)
                    PartnerCandidate(partner, a);
                else
                    Candidates(A.x1, A.y1, a);
                for (std::int32_t b : m_candidates) {
                    LevelSegment& B = m_table[static_cast<std::size_t>(b)];
                    if (B.startLink == kFree && NearEnds(A.x1, A.y1, B.x1, B.y1)) {
                        if (SameEnd(A.x2, A.y2, B.x2, B.y2)) {
                            B.startLink = B.endLink = kDone;
                            continue;
                        }
                        A.startLink = b;
                        B.startLink = a;
                        break;
                    }
                    if (B.endLink == kFree && NearEnds(A.x1, A.y1, B.x2, B.y2)) {
                        if (SameEnd(A.x2, A.y2, B.x1, B.y1)) {
                            B.startLink = B.endLink = kDone;
                            continue;
                        }
                        A.startLink = b;
                        B.endLink = a;
                        break;
                    }
                }
            }
            if (A.endLink == kFree) {
                const std::int32_t partner = KnownPartner(a, 1);
                if (partner >= 0)
                    PartnerCandidate(partner, a);
                else
                    Candidates(A.x2, A.y2, a);
                for (std::int32_t b : m_candidates) {
                    LevelSegment& B = m_table[static_cast<std::size_t>(b)];
                    if (B.endLink == kFree && NearEnds(A.x2, A.y2, B.x2, B.y2)) {
                        if (SameEnd(A.x1, A.y1, B.x1, B.y1)) {
                            B.startLink = B.endLink = kDone;
                            continue;
                        }
                        A.endLink = b;
                        B.endLink = a;
                        break;
                    }
                    if (B.startLink == kFree && NearEnds(A.x2, A.y2, B.x1, B.y1)) {
                        if (SameEnd(A.x1, A.y1, B.x2, B.y2)) {
                            B.startLink = B.endLink = kDone;
                            continue;
                        }
                        A.endLink = b;
                        B.startLink = a;
                        break;
                    }
                }
            }
        }
        if (n > 1) {
            LevelSegment& last = m_table[static_cast<std::size_t>(n - 1)];
            if (last.startLink == kFree && last.endLink == kFree) {
                for (std::int32_t i = 0; i < n - 1; ++i) {
                    if (SameSegment(m_table[static_cast<std::size_t>(i)], last)) {
                        last.startLink = last.endLink = kDone;
                        break;
                    }
                }
            }
        }
    }

    // The records after `after` with an end near (x, y), in table order.
    void Candidates(std::int32_t x, std::int32_t y, std::int32_t after)
    {
        static const int kNeighbours[9][2] = {{0, 0},  {-1, 0}, {1, 0},   {0, -1}, {0, 1},
                                              {-1, 1}, {1, -1}, {-1, -1}, {1, 1}};
        m_candidates.clear();
        for (const auto& d : kNeighbours) {
            std::int64_t nx = static_cast<std::int64_t>(x) + d[0];
            std::int64_t ny = static_cast<std::int64_t>(y) + d[1];
            if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) continue;
            const std::int64_t slot = m_points.Slot(
                PointKey(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)));
            if (slot < 0) continue;
            for (const std::int32_t* it = m_points.Begin(slot); it != m_points.End(slot); ++it) {
                std::int32_t b = m_owner[static_cast<std::size_t>(*it)];
                if (b > after && !m_table[static_cast<std::size_t>(b)].IsDone())
                    m_candidates.push_back(b);
            }
        }
        std::sort(m_candidates.begin(), m_candidates.end());
        m_candidates.erase(std::unique(m_candidates.begin(), m_candidates.end()),
                           m_candidates.end());
    }

    void WriteLines(double level, std::vector<std::uint8_t>& out)
    {
        const std::size_t n = m_table.size();
        std::size_t cursor = 0;
        for (;;) {
            while (cursor < n && m_table[cursor].startLink != kFree &&
                   m_table[cursor].endLink != kFree)
                ++cursor;
            if (cursor >= n) break;
            WriteLine(static_cast<std::int32_t>(cursor), level, 0, out);
        }
        cursor = 0;
        for (;;) {
            while (cursor < n && m_table[cursor].IsDone()) ++cursor;
            if (cursor >= n) break;
            WriteLine(static_cast<std::int32_t>(cursor), level, 1, out);
        }
    }

    void WriteLine(std::int32_t first, double level, std::int16_t closed,
                   std::vector<std::uint8_t>& out)
    {
        m_line.clear();
        std::int32_t cur = first;
        std::int32_t previous = -1;
        for (;;) {
            Tick();
            LevelSegment& s = m_table[static_cast<std::size_t>(cur)];
            bool enterAtStart;
            if (previous < 0)
                enterAtStart = s.startLink == kFree || s.endLink != kFree;
            else
                enterAtStart = s.startLink == previous;
            std::int32_t leave = enterAtStart ? s.endLink : s.startLink;
            m_line.push_back(enterAtStart ? PointKey(s.x1, s.y1) : PointKey(s.x2, s.y2));
            std::uint64_t far = enterAtStart ? PointKey(s.x2, s.y2) : PointKey(s.x1, s.y1);
            s.startLink = s.endLink = kDone;
            if (leave == kFree || leave == kDone || leave < 0 ||
                static_cast<std::size_t>(leave) >= m_table.size() ||
                m_table[static_cast<std::size_t>(leave)].IsDone()) {
                m_line.push_back(far);
                break;
            }
            previous = cur;
            cur = leave;
        }
        // A line longer than a record can count is written as several lines
        // that share their joining points.
        std::int16_t major = IsMajor(level) ? 1 : 0;
        std::size_t total = m_line.size();
        bool split = total > static_cast<std::size_t>(kMaxPointsPerRecord);
        std::size_t begin = 0;
        while (begin + 1 < total) {
            std::size_t count = std::min<std::size_t>(total - begin, kMaxPointsPerRecord);
            std::uint8_t* at = surface::PutContourLine(out, !split && closed, level, major,
                                                       static_cast<std::int16_t>(count));
            for (std::size_t i = begin; i < begin + count; ++i) {
                auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_line[i] >> 32));
                auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_line[i]));
                at = surface::StoreContourPoint(at, (x + m_header.xOrigin) / 1000.0,
                                                (y + m_header.yOrigin) / 1000.0);
            }
            begin += count - 1;
        }
    }

    platform::Progress* m_progress;
    platform::Progress* m_step;
    CutsHeader m_header;
    std::uint64_t m_counter = 0;
    std::vector<LevelSegment> m_table;
    std::vector<LevelSegment> m_order;
    std::vector<LevelSegment> m_sortScratch;
    std::vector<PairingSegment> m_pairing;  // TableOrder's table, its pairing and sorting
    std::vector<PairingSegment> m_pairingOrder;
    std::vector<PairingSegment> m_pairingScratch;
    std::vector<std::uint64_t> m_keys;
    std::vector<char> m_taken;  // the pairing's state, kept from level to level
    std::vector<std::int32_t> m_next;
    std::vector<std::int32_t> m_prev;
    FlatIndex m_starts;  // records by start X, then by end X, for pairing
    FlatIndex m_ends;
    FlatIndex m_points;                 // segment ends by position, for linking
    std::vector<std::int32_t> m_owner;  // the table place of each end in m_points
    const std::int32_t* m_partners = nullptr;
    std::vector<std::int32_t> m_place;  // the table place of each record as given
    std::vector<std::int32_t> m_candidates;
    std::vector<std::uint64_t> m_line;
};

void Error(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

}  // namespace

namespace surface {

class CCutsLevelLinker::Build : public ContourBuild {
public:
    using ContourBuild::ContourBuild;
};

CCutsLevelLinker::CCutsLevelLinker(double xOrigin, double yOrigin, double major)
{
    CutsHeader header;
    header.xOrigin = xOrigin;
    header.yOrigin = yOrigin;
    header.major = major;
    m_build = std::make_unique<Build>(nullptr, nullptr, header);
}

CCutsLevelLinker::~CCutsLevelLinker() = default;

bool CCutsLevelLinker::IsMajor(double level) const
{
    return m_build->IsMajor(level);
}

void CCutsLevelLinker::ProcessLevel(const std::vector<CContourCuts::Record>& cuts,
                                    std::size_t begin, std::size_t end,
                                    std::vector<std::uint8_t>& out, const std::int32_t* partners)
{
    m_build->ProcessLevel(cuts, begin, end, out, partners);
}

void CCutsLevelLinker::TableOrder(const std::vector<CContourCuts::Record>& cuts, std::size_t begin,
                                  std::size_t end, std::vector<std::uint64_t>& place,
                                  std::vector<std::uint8_t>& turned)
{
    m_build->TableOrder(cuts, begin, end, place, turned);
}

std::uint8_t* PutContourLine(std::vector<std::uint8_t>& out, bool closed, double level, bool major,
                             std::int16_t count)
{
    std::uint8_t* p = Grow(out, 16 + 16 * static_cast<std::size_t>(count < 0 ? 0 : count));
    StoreInt16(p, closed ? 1 : 0);
    StoreDouble(p + 2, level);
    StoreInt16(p + 10, major ? 1 : 0);
    StoreInt16(p + 12, 0);
    StoreInt16(p + 14, count);
    return p + 16;
}

void PutContourStreamHeader(std::vector<std::uint8_t>& out, double major, double minor,
                            double lowest, double highest)
{
    const std::size_t at = out.size();
    out.resize(at + CContours::kStreamHeaderSize, 0);
    out[at] = 1;
    std::vector<std::uint8_t> h;
    PutDouble(h, major);
    PutDouble(h, minor);
    PutDouble(h, lowest);
    PutDouble(h, highest);
    std::copy(h.begin(), h.end(), out.begin() + static_cast<std::ptrdiff_t>(at) + 2);
}

}  // namespace surface

int BuildContoursFromCuts(platform::Progress* progress, platform::Progress* step,
                          platform::Storage* surfaceStorage, const std::string& drive,
                          const std::string& folder, const std::string& name,
                          CSurfaceParamsList* surfaces, std::int16_t number)
{
    if (!surfaces || !surfaces->FindByNumber(number)) {
        Error("problem with surface parameters");
        return -1;
    }
    const std::string path = CContours::CutsFilePath(drive, folder, name, number);
    const std::string streamName = CContours::StreamName(number);

    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Error("Unable to open cuts");
        return -1;
    }
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Error("Unable to open cuts");
        return -1;
    }
    if (size == 0) {
        in.close();
        std::filesystem::remove(path, ec);  // one left by an older run
        return -1;
    }
    if (size == CContours::kCutsHeaderSize) {
        Error("Cuts file only contains parameters\nYou need to reform the contours");
        return -1;
    }
    if (size < CContours::kCutsHeaderSize) {
        Error("Unable to allocate sufficient memory for cc");
        return -1;
    }

    // The file is read twice in blocks of whole records: once to count the
    // segments of each level, then to put each straight into its level's
    // place, in file order, so that the segments come out as a stable sort
    // by level would leave them without another copy of them all.
    if (progress) progress->SetText("READING CUTS FILE");
    std::uint8_t head[CContours::kCutsHeaderSize];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (static_cast<std::size_t>(in.gcount()) < CContours::kCutsHeaderSize) {
        Error("Unable to open cuts");
        return -1;
    }
    CutsHeader header;
    header.xOrigin = GetDouble(head + 2);
    header.yOrigin = GetDouble(head + 10);
    header.major = GetDouble(head + 18);
    header.minor = GetDouble(head + 26);
    header.lowest = GetDouble(head + 34);
    header.highest = GetDouble(head + 42);

    constexpr std::size_t kBlockRecords = 1 << 15;
    std::vector<std::uint8_t> block;
    try {
        block.resize(kBlockRecords * CContours::kCutsRecordSize);
    } catch (const std::bad_alloc&) {
        Error("Unable to allocate sufficient memory for cc");
        return -1;
    }
    // Calls fn(segment) for each segment of the file that belongs to a
    // contour; returns the number of records read.
    auto readSegments = [&](auto fn) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(CContours::kCutsHeaderSize));
        std::size_t records = 0;
        for (;;) {
            in.read(reinterpret_cast<char*>(block.data()),
                    static_cast<std::streamsize>(block.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            const std::size_t whole = got / CContours::kCutsRecordSize;
            for (std::size_t k = 0; k < whole; ++k) {
                const std::uint8_t* p = block.data() + k * CContours::kCutsRecordSize;
                CutSegment c{GetFloat(p), GetInt32(p + 4), GetInt32(p + 8), GetInt32(p + 12),
                             GetInt32(p + 16)};
                if (c.x1 == c.x2 && c.y1 == c.y2) continue;
                // Levels that are no number, or beyond a billion, belong to no contour.
                if (!(c.level > -1e9f && c.level < 1e9f)) continue;
                fn(c);
            }
            records += whole;
            if (got < block.size()) break;
        }
        return records;
    };
    // The levels, each with its count and then its next place.
    std::unordered_map<float, std::size_t> levelOf;
    std::vector<float> levels;
    std::vector<std::size_t> place;
    float lastLevel = 0;
    std::size_t last = 0;
    const std::size_t records = readSegments([&](const CutSegment& c) {
        if (levels.empty() || !(c.level == lastLevel)) {
            auto [it, added] = levelOf.try_emplace(c.level, levels.size());
            if (added) {
                levels.push_back(c.level);
                place.push_back(0);
            }
            lastLevel = c.level;
            last = it->second;
        }
        ++place[last];
    });
    if (step)
        for (std::size_t i = 0; i < records; i += 100) step->Step();

    if (progress) progress->SetText("Sorting Cuts File");
    std::vector<std::size_t> order(levels.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&levels](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
    std::size_t total = 0;
    for (std::size_t k : order) {
        const std::size_t count = place[k];
        place[k] = total;
        total += count;
    }
    std::vector<CutSegment> cuts;
    try {
        cuts.resize(total);
    } catch (const std::bad_alloc&) {
        Error("Unable to allocate sufficient memory for cc");
        return -1;
    }
    std::size_t placed = 0;
    bool fits = true;
    readSegments([&](const CutSegment& c) {
        if (!(c.level == lastLevel)) {
            auto it = levelOf.find(c.level);
            if (it == levelOf.end()) {
                fits = false;
                return;
            }
            lastLevel = c.level;
            last = it->second;
        }
        if (place[last] >= total) {
            fits = false;
            return;
        }
        cuts[place[last]++] = c;
        ++placed;
    });
    in.close();
    if (!fits || placed != total) {
        Error("Unable to open cuts");
        return -1;
    }
    std::vector<std::uint8_t>().swap(block);

    // The runs of equal levels.
    std::vector<std::size_t> runStarts;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < cuts.size();) {
        std::size_t j = i + 1;
        while (j < cuts.size() && cuts[j].level == cuts[i].level) ++j;
        runStarts.push_back(i);
        longest = std::max(longest, j - i);
        if (step && runStarts.size() % 200 == 0) step->Step();
        i = j;
    }
    runStarts.push_back(cuts.size());
    if (longest + 2 >= 65533) {
        Error("Too much memory needed for tc pointers to handle");
        return -1;
    }

    if (progress) progress->SetText("Writing and sorting cuts");
    auto created = surfaceStorage ? surfaceStorage->CreateStream(streamName)
                                  : platform::Opened<platform::Stream>{};
    if (!created) {
        Error("Unable to create the contour stream " + streamName);
        return -1;
    }
    // Room for the most the lines can take (each segment a line of its own,
    // a header and two points), so that the stream never moves as it grows:
    // only what is written is ever touched. A stream that cannot make the
    // room grows as it goes.
    created->Reserve(CContours::kStreamHeaderSize + cuts.size() * 48 + (1u << 16));
    std::vector<std::uint8_t> out;
    out.reserve(1 << 16);
    surface::PutContourStreamHeader(out, header.major, header.minor, header.lowest, header.highest);
    std::uint64_t written = 0;
    bool writeFailed = false;
    auto flush = [&]() {
        if (out.empty() || writeFailed) return;
        if (created->Write(out.data(), out.size()) != platform::StorageError::None)
            writeFailed = true;
        written += out.size();
        out.clear();
    };

    ContourBuild build(progress, step, header);
    for (int pass = 0; pass < 2 && !writeFailed; ++pass) {
        for (std::size_t r = 0; r + 1 < runStarts.size(); ++r) {
            std::size_t begin = runStarts[r];
            bool major = build.IsMajor(static_cast<double>(cuts[begin].level));
            if (major != (pass == 0)) continue;
            build.ProcessLevel(cuts, begin, runStarts[r + 1], out);
            if (out.size() >= (1u << 20)) flush();
        }
    }
    flush();
    created.handle.reset();
    if (writeFailed) {
        Error("Unable to write the contour stream " + streamName);
        return -1;
    }
    if (written > CContours::kStreamHeaderSize) {
        if (!std::filesystem::remove(path, ec) || ec)
            Error("Unable to delete the cuts file " + path);
    }
    if (progress) progress->SetText("Process complete");
    return 0;
}
