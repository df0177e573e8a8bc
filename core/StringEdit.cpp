// Building and changing the strings of a store: adding, deleting, cleaning,
// copying and merging, closing, and the editing steps of the breakline
// command (intersections, inserting, trimming and splitting).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"

using core::kStringNoValue;
using core::kVertexPlain;
using core::NormaliseVertexType;
using core::StringTextList;

namespace {

// Sizes are compared first, so indexing b with a's positions stays in range. The casts to unsigned
// char matter because tolower is undefined for negative values, which a plain char can hold for
// accented letters.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Decides whether a height may take part in interpolation. Infinities and NaN fail isfinite, and
// anything whose magnitude reaches the database's no-value limit counts as missing.
bool IsValue(double v)
{
    return std::isfinite(v) && std::fabs(v) < CPointDatabase::kNoValueLimit;
}

}  // namespace

// ---------------------------------------------------------------- building

StringVertex CStringStore::NewVertex(int point, int type) const
{
    // The record index is looked up once here and kept in the vertex beside the point number. It
    // is -1 when the store has no point database, so code that reads coordinates through it has to
    // test for a negative record.
    StringVertex v;
    v.point = point;
    v.record = m_points ? m_points->FindPoint(point) : -1;
    v.type = NormaliseVertexType(type);
    return v;
}

// The new string has no vertices yet and becomes the last one, which is where AddVertex and
// AddVertexEx put theirs. The result is its index, valid until a string before it is deleted.
int CStringStore::AddString(const std::string& name, int /*reserved*/, int colour, int linetype)
{
    StringRecord r;
    r.name = name;
    r.colour = colour;
    r.linetype = linetype;
    r.lineWidth = 1;
    r.visible = 1;
    r.useLayer = 1;
    // Edits raise the generation, and MarkClosedStrings notes its value, so the two can be
    // compared to tell whether the closed marks predate an edit.
    ++m_generation;
    return m_strings.AddString(std::move(r));
}

int CStringStore::AddStringEx(const std::string& name, int /*reserved*/, int colour, int linetype,
                              int lineWidth, const std::string& code, int visible, int useLayer,
                              const std::string& surfaces)
{
    StringRecord r;
    r.name = name;
    r.colour = colour;
    r.linetype = linetype;
    r.lineWidth = lineWidth;
    r.code = code;
    r.visible = visible;
    // The layer flag is reduced to 0 or 1, while visible is stored as passed and later only tested
    // against zero.
    r.useLayer = useLayer ? 1 : 0;
    r.surfaces = surfaces;
    r.closed = 0;
    r.inView = 1;
    ++m_generation;
    return m_strings.AddString(std::move(r));
}

// Appends to the last string, whichever that is. A caller must therefore finish one string's
// vertices before adding the next string; with no strings at all the call does nothing.
void CStringStore::AddVertex(int point, int type)
{
    const int last = GetStringCount() - 1;
    if (last < 0) return;
    m_strings.AddVertex(last, NewVertex(point, type));
    ++m_generation;
}

void CStringStore::AddVertexEx(int point, int type, int flag1, int flag2, int flag3, int flag4,
                               int value1, int value2)
{
    const int last = GetStringCount() - 1;
    if (last < 0) return;
    StringVertex v = NewVertex(point, type);
    // The flags are held in one byte each, so only the low eight bits survive: 257 is stored as 1.
    // The two values keep their full int.
    v.flag1 = static_cast<std::uint8_t>(flag1);
    v.flag2 = static_cast<std::uint8_t>(flag2);
    v.flag3 = static_cast<std::uint8_t>(flag3);
    v.flag4 = static_cast<std::uint8_t>(flag4);
    v.value1 = value1;
    v.value2 = value2;
    m_strings.AddVertex(last, v);
    ++m_generation;
}

// The vertex goes in front of position j. A negative j, or one past the end, appends instead, and
// the generation rises only if string i exists.
void CStringStore::InsertVertex(int i, int j, int point, int type)
{
    if (m_strings.AddVertex(i, NewVertex(point, type), j)) ++m_generation;
}

// Later strings move down by one index, so any index above i that a caller still holds must be
// lowered.
void CStringStore::DeleteString(int i)
{
    m_strings.DeleteString(i);
    ++m_generation;
}

// Taking the last remaining vertex removes the whole string, and this method does not report it. A
// caller that loops over strings has to watch the string count or call the collection's
// DeleteVertex, as the loops below do.
void CStringStore::DeleteVertex(int i, int j)
{
    m_strings.DeleteVertex(i, j);
    ++m_generation;
}

void CStringStore::DeleteAllStrings()
{
    while (GetStringCount() > 0) DeleteString(0);
}

// Removes each occurrence of the point in the whole store and returns how many strings are left.
// Strings that lose their last vertex disappear; strings that were already empty stay.
int CStringStore::RemovePointFromAll(int point)
{
    for (int i = 0; i < GetStringCount();) {
        bool gone = false;
        for (int j = 0; j < GetVertexCount(i);) {
            // The index advances only past vertices that are kept, because a deletion slides the
            // next vertex into position j. For points 5, 5, 7 with 5 removed, j stays at 0 for
            // both deletions and ends up on 7.
            if (GetVertexPoint(i, j) != point) {
                ++j;
                continue;
            }
            gone = m_strings.DeleteVertex(i, j);
            ++m_generation;
            // The string itself has gone, so index i already names the following string. Going on
            // would read that one with a stale j, and advancing i would skip it.
            if (gone) break;
        }
        if (!gone) ++i;
    }
    return GetStringCount();
}

// Compares point numbers, not cached records, so the answer does not depend on a point database
// being set.
bool CStringStore::RefersToPoint(int point) const
{
    for (int i = 0; i < GetStringCount(); ++i) {
        const StringRecord* r = Rec(i);
        for (const StringVertex& v : r->vertices)
            if (v.point == point) return true;
    }
    return false;
}

// Works in two passes for each string: first it drops a vertex that repeats the point just before
// it, then vertices whose point the database does not know. Strings with fewer than two vertices
// are passed over, so a single vertex is kept even if its point is missing.
void CStringStore::CleanVertices()
{
    for (int i = 0; i < GetStringCount();) {
        if (GetVertexCount(i) < 2) {
            ++i;
            continue;
        }
        bool gone = false;
        int previous = -1;
        for (int j = 0; j < GetVertexCount(i);) {
            const int point = GetVertexPoint(i, j);
            // Only neighbours are compared, so 4, 4, 9, 4 becomes 4, 9, 4 and a string that
            // returns to its first point keeps its closing vertex. After a deletion neither j nor
            // previous moves, which lets a run of repeats shrink to one.
            if (point == previous) {
                gone = m_strings.DeleteVertex(i, j);
                ++m_generation;
                if (gone) break;
                continue;
            }
            previous = point;
            ++j;
        }
        // Without a point database nothing can be told missing.
        if (!gone && m_points) {
            for (int j = 0; j < GetVertexCount(i);) {
                if (m_points->FindPoint(GetVertexPoint(i, j)) >= 0) {
                    ++j;
                    continue;
                }
                // This pass can empty a string. The collection then deletes it, and i must stay
                // where it is so that the string which moved into its place is handled next.
                gone = m_strings.DeleteVertex(i, j);
                ++m_generation;
                if (gone) break;
            }
        }
        if (!gone) ++i;
    }
}

// ---------------------------------------------------------------- copying and merging

namespace {

// Equal means the same point numbers in the same order; a reversed string does not match. Vertex
// types, flags and values are not looked at.
bool SamePoints(const CStringStore& a, int i, const CStringStore& b, int j)
{
    const int n = a.GetVertexCount(i);
    if (n != b.GetVertexCount(j)) return false;
    for (int k = 0; k < n; ++k)
        if (a.GetVertexPoint(i, k) != b.GetVertexPoint(j, k)) return false;
    return true;
}

}  // namespace

// Takes the name and vertices from the given record but the other settings from the arguments, so
// a caller can change them. The copy starts visible, and each vertex looks its record up again in
// this store's database rather than keeping the source's index.
int CStringStore::AppendLike(const StringRecord& from, int colour, int linetype, int width,
                             const std::string& code, int useLayer, const std::string& surfaces)
{
    const int index =
        AddStringEx(from.name, 0, colour, linetype, width, code, 1, useLayer, surfaces);
    // This relies on the string just added being the last one, since AddVertexEx has no string
    // index.
    for (const StringVertex& v : from.vertices)
        AddVertexEx(v.point, v.type, v.flag1, v.flag2, v.flag3, v.flag4, v.value1, v.value2);
    return index;
}

void CStringStore::CopyAttributes(const CStringStore& source, int from, int to)
{
    // With no keys there is nothing to copy, and returning here avoids growing the target's
    // attribute lists with empty entries.
    if (source.m_strings.GetAttributeKeyCount(from) <= 0) return;
    StringTextList keys, values;
    source.GetStringAttributes(from, keys, values);
    SetStringAttributes(to, keys, values);
}

CStringStore& CStringStore::CopyFrom(CStringStore& source)
{
    // A store copied into itself would replace strings it is still reading.
    if (&source == this) return *this;
    const int count = source.GetStringCount();
    for (int i = 0; i < count; ++i) {
        const StringRecord* src = source.Rec(i);
        if (!src) continue;
        const std::string code = source.GetStringCode(i);

        // Replacing by name happens only inside this branch, so m_bReplaceSameName has no effect
        // unless m_bSkipIdentical is set too. Without replacing, a string of the same name counts
        // as already present only if its points match as well.
        if (m_bSkipIdentical) {
            bool done = false;
            for (int j = 0; j < GetStringCount() && !done; ++j) {
                if (GetStringName(j) != src->name) continue;
                if (m_bReplaceSameName) {
                    // The first string with the name is deleted and the copy goes to the end of
                    // the store. Setting done ends the search, so the shifted indices are not used
                    // and the new copy is not met again.
                    DeleteString(j);
                    const int index = AppendLike(*src, src->colour, src->linetype, 1, code,
                                                 src->useLayer, src->surfaces);
                    CopyAttributes(source, i, index);
                    done = true;
                } else if (SamePoints(*this, j, source, i)) {
                    done = true;
                }
            }
            if (done) continue;
        }

        // A copy is made because the name may be changed below, and the source store must keep its
        // own.
        StringRecord named = *src;
        // A trailing tilde asks for the next free number. With BK1 and BK7 in this store, "BK~"
        // becomes BK8; with no numbered BK it becomes BK1. A name that is only a tilde is left as
        // it is.
        if (named.name.size() > 1 && named.name.back() == '~') {
            const std::string prefix = named.name.substr(0, named.name.size() - 1);
            long highest = 0;
            for (int j = 0; j < GetStringCount(); ++j) {
                const std::string existing = GetStringName(j);
                if (existing.compare(0, prefix.size(), prefix) != 0) continue;
                // atol gives 0 when no digits follow the prefix, so BKX does not raise the number.
                // Strings copied earlier in this loop are counted, so two "BK~" in one source get
                // successive numbers.
                highest = std::max(highest, std::atol(existing.c_str() + prefix.size()));
            }
            named.name = prefix + std::to_string(highest + 1);
        }
        const int index =
            AppendLike(named, src->colour, src->linetype, 1, code, src->useLayer, src->surfaces);
        CopyAttributes(source, i, index);
    }
    return *this;
}

void CStringStore::MergeFrom(CStringStore& source, bool skipIdentical)
{
    // The count is taken before anything is added, so the loop ends even if source is this same
    // store.
    const int count = source.GetStringCount();
    for (int i = 0; i < count; ++i) {
        const StringRecord* src = source.Rec(i);
        if (!src) continue;
        if (skipIdentical) {
            bool present = false;
            // Both name and points must match. Strings added earlier in this call are searched
            // too, so identical strings within the source arrive once.
            for (int j = 0; j < GetStringCount() && !present; ++j)
                present = GetStringName(j) == src->name && SamePoints(*this, j, source, i);
            if (present) continue;
        }
        // The width is the source's own, not its layer's. The code passes through GetStringCode,
        // so the copy holds it in upper case, or "0" where the source had none.
        const int index =
            AddStringEx(src->name, 0, src->colour, src->linetype, source.GetOwnLineWidth(i),
                        source.GetStringCode(i), 1, src->useLayer, src->surfaces);
        CopyAttributes(source, i, index);
        for (const StringVertex& v : source.Rec(i)->vertices)
            AddVertexEx(v.point, v.type, v.flag1, v.flag2, v.flag3, v.flag4, v.value1, v.value2);
    }
}

// ---------------------------------------------------------------- closing

bool CStringStore::ClosedNow(int i)
{
    // A string needs at least three vertices to count as closed. If either end has no coordinates
    // it counts as open.
    const int n = GetVertexCount(i);
    if (n <= 2) return false;
    double x0, y0, x1, y1;
    if (!Coordinates(i, 0, &x0, &y0) || !Coordinates(i, n - 1, &x1, &y1)) return false;
    // The tolerance applies to each axis separately, so it is a square and not a circle: ends
    // 0.004 apart in both x and y are closed although their distance is about 0.0057.
    return std::fabs(x1 - x0) <= 0.005 && std::fabs(y1 - y0) <= 0.005;
}

// Recomputes the flag of each string, overwriting whatever SetStringClosed put there. The
// generation is noted but not raised, because the strings themselves have not changed.
int CStringStore::MarkClosedStrings()
{
    for (int i = 0; i < GetStringCount(); ++i) Rec(i)->closed = ClosedNow(i) ? 1 : 0;
    m_closedMarkedAt = m_generation;
    return 0;
}

// ---------------------------------------------------------------- breakline steps

int CStringStore::IntersectStrings(int a, int b, std::vector<double>& X, std::vector<double>& Y,
                                   std::vector<double>& Z, StringTextList& names)
{
    // Each segment of a is tested against each segment of b, so hits come out in order along a.
    // They are appended to the four lists in step, after whatever the lists already hold. The
    // result is the vertex count of a, not the number of hits.
    const int na = GetVertexCount(a);
    const int nb = GetVertexCount(b);
    const std::string nameB = GetStringName(b);
    for (int k = 0; k + 1 < na; ++k) {
        double ax1, ay1, ax2, ay2;
        // A segment with a missing end has no position to meet anything at.
        if (!Coordinates(a, k, &ax1, &ay1) || !Coordinates(a, k + 1, &ax2, &ay2)) continue;
        for (int m = 0; m + 1 < nb; ++m) {
            double bx1, by1, bx2, by2;
            if (!Coordinates(b, m, &bx1, &by1) || !Coordinates(b, m + 1, &bx2, &by2)) continue;
            double x = 0, y = 0;
            if (SegmentIntersection(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, &x, &y)) {
                X.push_back(x);
                Y.push_back(y);
                // Only a plan position is worked out here, so the height is entered as having no
                // value and the lists stay the same length.
                Z.push_back(kStringNoValue);
                names.push_back(nameB);
            }
        }
    }
    return na;
}

// Puts an existing point in front of the string, inside a straight segment, or at the end, tried
// in that order. Nothing happens if the point is unknown or the string has fewer than two
// vertices.
void CStringStore::InsertPointInString(int i, int point, bool interpolate)
{
    if (!m_points) return;
    const int record = m_points->FindPoint(point);
    if (record < 0) return;
    const int n = GetVertexCount(i);
    if (n < 2) return;
    const double px = m_points->GetX(record);
    const double py = m_points->GetY(record);

    double x0, y0, x1, y1;
    if (Coordinates(i, 0, &x0, &y0) && Coordinates(i, 1, &x1, &y1)) {
        const double d0 = PointDistance(px, py, x0, y0);
        const double d1 = PointDistance(px, py, x1, y1);
        // The point lies beyond the start when it is nearer the first vertex and farther from the
        // second than the first segment is long. With vertices at 0 and 10 on a line, a point at
        // -2 gives 2, 12 and a length of 10, so it goes in front; a point at 3 gives 3 and 7 and
        // falls through.
        if (d0 < d1 && d1 > PointDistance(x0, y0, x1, y1)) {
            InsertVertex(i, 0, point, kVertexPlain);
            return;
        }
    }

    for (int k = 0; k + 1 < n; ++k) {
        // The type on a segment's end vertex decides whether it is straight; a segment that ends
        // in another type is not split.
        if (GetVertexTypeByte(i, k + 1) != kVertexPlain) continue;
        const int ra = GetVertexRecord(i, k);
        const int rb = GetVertexRecord(i, k + 1);
        if (ra < 0 || rb < 0) continue;
        const double ax = m_points->GetX(ra), ay = m_points->GetY(ra);
        const double bx = m_points->GetX(rb), by = m_points->GetY(rb);
        const double length = PointDistance(ax, ay, bx, by);
        const double d = PointDistance(ax, ay, px, py);
        // The first segment longer than the distance from its start to the point is taken. With
        // vertices at 0, 10 and 20, a point at 14 fails the first (10 against 14) and fits the
        // second (10 against 4). Only this distance is measured, so the point is expected to lie
        // on the string. The negated form also rejects NaN.
        if (!(length > d)) continue;
        if (interpolate) {
            // length > d >= 0, so the ratio is well defined. A missing height
            // at either end leaves the point's own value alone.
            const double f = d / length;
            // Height and design height are treated separately, so one can be filled in while the
            // other is left. With ends at 10 and 20, a length of 8 and a distance of 2, the ratio
            // is 0.25 and the height 12.5.
            const double ha = m_points->GetHeight(ra), hb = m_points->GetHeight(rb);
            if (IsValue(ha) && IsValue(hb))
                m_points->SetHeight(record, static_cast<float>(ha + (hb - ha) * f));
            const double da = m_points->GetDesignHeight(ra), db = m_points->GetDesignHeight(rb);
            if (IsValue(da) && IsValue(db))
                m_points->SetDesignHeight(record, static_cast<float>(da + (db - da) * f));
        }
        InsertVertex(i, k + 1, point, kVertexPlain);
        return;
    }
    // No segment took the point, so it is appended; -1 is the position that means the end.
    InsertVertex(i, -1, point, kVertexPlain);
}

// Call this after the vertices have been removed, because a point that a string of this store
// still uses is kept. The optional m_pointInUse callback can keep a point for other users, and
// points on a locked layer stay too.
void CStringStore::DeleteUnusedPoints(const std::vector<int>& points)
{
    if (!m_points) return;
    // The set drops repeats, so a point that occurred at several vertices is considered once.
    const std::set<int> unique(points.begin(), points.end());
    for (int point : unique) {
        if (RefersToPoint(point)) continue;
        if (m_pointInUse && m_pointInUse(point)) continue;
        const int record = m_points->FindPoint(point);
        if (record < 0 || m_points->IsLayerLocked(record) != 0) continue;
        m_points->DeletePoint(point, false);
    }
}

// Cuts the string back to the point: the vertices between it and the nearer end go, while the
// point itself stays as the new end. For A B C D E with C nearer to A, the result is C D E. The
// first vertex with that point number is used.
void CStringStore::RemovePointFromString(int i, int point)
{
    if (!m_points) return;
    const int record = m_points->FindPoint(point);
    if (record < 0) return;
    const int n = GetVertexCount(i);
    if (n < 2) return;
    int at = -1;
    for (int j = 0; j < n && at < 0; ++j)
        if (GetVertexPoint(i, j) == point) at = j;
    if (at < 0) return;

    double fx, fy, lx, ly;
    if (!Coordinates(i, 0, &fx, &fy) || !Coordinates(i, n - 1, &lx, &ly)) return;
    const double px = m_points->GetX(record), py = m_points->GetY(record);
    // Nearness is the straight distance to each end, not the length along the string. On a tie the
    // tail is cut.
    const bool fromStart = PointDistance(px, py, fx, fy) < PointDistance(px, py, lx, ly);

    std::vector<int> removed;
    if (fromStart) {
        for (int k = 0; k < at; ++k) {
            // The point number is saved before its vertex is erased, and the index stays 0 because
            // the rest move forward. The vertex at the point remains, so the string cannot become
            // empty here.
            removed.push_back(GetVertexPoint(i, 0));
            m_strings.DeleteVertex(i, 0);
        }
    } else {
        while (GetVertexCount(i) > at + 1) {
            removed.push_back(GetVertexPoint(i, at + 1));
            m_strings.DeleteVertex(i, at + 1);
        }
    }
    // The vertices were erased directly in the collection, so the generation is raised once for
    // the whole cut.
    ++m_generation;
    DeleteUnusedPoints(removed);
}

void CStringStore::SplitString(int i, int b, int c)
{
    const int n = GetVertexCount(i);
    // Both positions must lie strictly inside the string, which gives each piece at least two
    // vertices. Passing this test also proves that n is at least 3, so string i exists and the
    // record below is not null.
    if (b <= 0 || c <= 0 || b == c || b >= n - 1 || c >= n - 1) return;

    const StringRecord* r = Rec(i);
    // The effective settings are read here, so where a layer governs the string the pieces store
    // that layer's values as their own.
    const int colour = GetStringColour(i);
    const int linetype = GetStringLinetype(i);
    const int width = GetStringLineWidth(i);
    const std::string surfaces = GetStringSurfaces(i);
    const std::string code = GetStringCode(i);
    const int useLayer = UsesLayerAttributes(i) ? 1 : 0;
    const std::string name = r->name;
    // The vertices are copied because the original string is deleted before the list of dropped
    // points is built.
    const std::vector<StringVertex> vertices = r->vertices;

    // With b = 2, c = 5 and eight vertices, the first piece gets 0 to 2, the second 5 to 7, and
    // the points of 3 and 4 are dropped.
    AddStringEx(name, 0, colour, linetype, width, code, 1, useLayer, surfaces);
    for (int k = 0; k <= b; ++k) {
        const StringVertex& v = vertices[static_cast<size_t>(k)];
        AddVertexEx(v.point, v.type, v.flag1, v.flag2, v.flag3, v.flag4, v.value1, v.value2);
    }
    AddStringEx(name, 0, colour, linetype, width, code, 1, useLayer, surfaces);
    for (int k = c; k < n; ++k) {
        const StringVertex& v = vertices[static_cast<size_t>(k)];
        AddVertexEx(v.point, v.type, v.flag1, v.flag2, v.flag3, v.flag4, v.value1, v.value2);
    }
    // The pieces were appended behind it, so i still names the original. It has to go before the
    // unused points are looked for, or its own vertices would keep them all in use.
    DeleteString(i);

    // The points between the two pieces go, unless something else still uses
    // them.
    std::vector<int> dropped;
    for (int k = b + 1; k < c; ++k) dropped.push_back(vertices[static_cast<size_t>(k)].point);
    DeleteUnusedPoints(dropped);
}

void CStringStore::SplitStringAtDescription(int i, const std::string& description)
{
    if (!m_points) return;
    std::vector<int> found;
    const int n = GetVertexCount(i);
    for (int j = 0; j < n; ++j) {
        const int record = GetVertexRecord(i, j);
        if (record >= 0 && SameTextIgnoringCase(m_points->GetDescription(record), description))
            found.push_back(j);
    }
    // Exactly two matches are needed; otherwise the string is left alone. They were found in
    // ascending order, as the split expects, and SplitString still refuses if one is the first or
    // last vertex.
    if (found.size() == 2) SplitString(i, found[0], found[1]);
}
