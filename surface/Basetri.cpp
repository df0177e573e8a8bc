/*
 * Stores a triangle surface as parallel arrays by slot and finds the triangle under a point. Each
 * slot holds three point numbers, cached record indexes and corner positions; a corner number of
 * -1 marks it deleted until the slots are compacted. A search goes through LocateTriangle, which
 * builds a coarse grid of buckets when m_gridDirty is set and, for crowded buckets searched again,
 * a finer split with its own copy of the corners. Changes call TouchGeometry or TouchSlots, and
 * the fine parts compare their stored revisions with the current ones. Heights come from the point
 * database according to m_kind.
 */
#include "surface/Basetri.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace {

// Beyond a triangle's box (widened past the boundary tolerance) a point cannot
// be inside or on it.
constexpr double kBoxMargin = 0.0011;

// Grows the capacity ahead of a resize. With a capacity of 1000 and a size of 1001 it wants 1500,
// then rounds that up to a whole number of kGrowStep.
template <class V>
void Reserve(V& v, std::size_t size)
{
    if (size > v.capacity()) {
        // Whole steps, and at least half as much again, so that appending
        // stays linear however large the model grows.
        std::size_t want = std::max(size, v.capacity() + v.capacity() / 2);
        std::size_t steps = (want + Basetri::kGrowStep - 1) / Basetri::kGrowStep;
        v.reserve(steps * Basetri::kGrowStep);
    }
}

// Writes one slot and grows the array as far as it. Slots skipped on the way get the fill value,
// so with -1 a gap in the point numbers reads as deleted triangles. A negative slot throws before
// anything changes.
template <class V, class T>
void Put(V& v, int s, T value, T fill)
{
    if (s < 0) throw std::invalid_argument("triangle slot out of range");
    std::size_t at = static_cast<std::size_t>(s);
    if (at >= v.size()) {
        Reserve(v, at + 1);
        v.resize(at + 1, fill);
    }
    v[at] = value;
}

// Reading does not grow the array: a slot at or past its end throws, as a negative one does.
template <class V>
typename V::value_type Get(const V& v, int s)
{
    if (s < 0 || static_cast<std::size_t>(s) >= v.size())
        throw std::invalid_argument("triangle slot out of range");
    return v[static_cast<std::size_t>(s)];
}

double GetCoordinate(const surface::CornerCoordinates& v, int s)
{
    if (s < 0 || static_cast<std::size_t>(s) >= v.size())
        throw std::invalid_argument("triangle slot out of range");
    return v[static_cast<std::size_t>(s)];
}

// Corner places take an unsigned slot, so a negative number must be stopped before the cast turns
// it into a huge one.
std::size_t CheckedSlot(int s)
{
    if (s < 0) throw std::invalid_argument("triangle slot out of range");
    return static_cast<std::size_t>(s);
}

// Unlike Get, a slot out of range is no error here and reads 0, which is what lets the word arrays
// stay short.
std::uint32_t GetWord(const std::vector<std::uint32_t>& v, int s)
{
    if (s < 0 || static_cast<std::size_t>(s) >= v.size()) return 0;
    return v[static_cast<std::size_t>(s)];
}

// A word array ends where its last word other than 0 was set: the slots
// beyond it read 0, so a model whose triangles carry no flags or colours
// holds no arrays for them.
void PutWord(std::vector<std::uint32_t>& v, int s, std::uint32_t w)
{
    // With 10 words held, a 0 for slot 12 changes nothing, while a 5 for slot 12 makes the array
    // 13 long with zeros in slots 10 and 11.
    if (w == 0 && s >= 0 && static_cast<std::size_t>(s) >= v.size()) return;
    Put(v, s, w, 0u);
}

}  // namespace

Basetri::Basetri()
{
    // The flag, colour and spare words get no room in advance, since PutWord leaves them empty
    // until a word other than 0 is set.
    for (int k = 0; k < 3; ++k) {
        m_p[k].reserve(kGrowStep);
        m_i[k].reserve(kGrowStep);
    }
}

Basetri::~Basetri()
{
    FreeBoundaryEdges();
    Clear();
    FreeBuckets();
}

// The vectors keep their capacity, so filling the model again need not allocate at once.
void Basetri::Clear()
{
    for (int k = 0; k < 3; ++k) {
        m_p[k].clear();
        m_i[k].clear();
    }
    m_flags.clear();
    m_colour.clear();
    m_spare.clear();
    m_count = 0;
}

void Basetri::CopyFrom(const Basetri& other)
{
    // Copying onto itself must stop here, because FreeBuckets below would empty the buckets that
    // are to be copied.
    if (&other == this) return;
    FreeBuckets();
    m_kind = other.m_kind;
    m_modelNumber = other.m_modelNumber;
    m_pStorage = other.m_pStorage;
    m_pPoints = other.m_pPoints;
    m_drive = other.m_drive;
    m_folder = other.m_folder;
    m_jobName = other.m_jobName;
    m_count = other.m_count;
    m_edgeCacheValid = other.m_edgeCacheValid;
    m_keepGridCurrent = other.m_keepGridCurrent;
    m_validateBeforeCut = other.m_validateBeforeCut;
    m_pointsMissing = other.m_pointsMissing;
    m_gridN = other.m_gridN;
    m_minX = other.m_minX;
    m_maxX = other.m_maxX;
    m_minY = other.m_minY;
    m_maxY = other.m_maxY;
    // The cell size follows from the grid count and the extents, so it is taken after all five are
    // copied.
    TakeCellSize();
    m_gridDirty = other.m_gridDirty;
    m_buckets = other.m_buckets;
    // The coarse buckets are copied but the fine parts are not, because those point into the other
    // model's m_fineMemory. LocateTriangle sizes m_fine again and builds the parts as they are
    // needed.
    ClearFine();
    TouchGeometry();
    for (int k = 0; k < 3; ++k) {
        m_p[k] = other.m_p[k];
        m_i[k] = other.m_i[k];
    }
    m_places = other.m_places;
    m_flags = other.m_flags;
    m_colour = other.m_colour;
    m_spare = other.m_spare;
    m_edges = other.m_edges;
    m_edgeCursor = other.m_edgeCursor;
    m_marks = other.m_marks;
}

// Exchanges triangles, grid and edges but not the point database, storage or names, so each object
// looks up the numbers it receives in its own database. The cached indexes that come along are
// checked against the number before use.
void Basetri::SwapTriangles(Basetri& other)
{
    std::swap(m_kind, other.m_kind);
    std::swap(m_count, other.m_count);
    std::swap(m_pointsMissing, other.m_pointsMissing);
    for (int k = 0; k < 3; ++k) {
        m_p[k].swap(other.m_p[k]);
        m_i[k].swap(other.m_i[k]);
    }
    m_places.swap(other.m_places);
    m_flags.swap(other.m_flags);
    m_colour.swap(other.m_colour);
    m_spare.swap(other.m_spare);
    std::swap(m_gridN, other.m_gridN);
    std::swap(m_minX, other.m_minX);
    std::swap(m_maxX, other.m_maxX);
    std::swap(m_minY, other.m_minY);
    std::swap(m_maxY, other.m_maxY);
    TakeCellSize();
    other.TakeCellSize();
    m_buckets.swap(other.m_buckets);
    // The fine parts of both sides describe triangles that have just changed owner, so both are
    // dropped instead of swapped.
    ClearFine();
    other.ClearFine();
    TouchGeometry();
    other.TouchGeometry();
    std::swap(m_gridDirty, other.m_gridDirty);
    m_edges.swap(other.m_edges);
    std::swap(m_edgeCursor, other.m_edgeCursor);
    m_marks.swap(other.m_marks);
}

// Keeps the storage pointer as given and cuts the texts to fixed lengths: a drive of C:/work is
// kept as C:, and folder and job name end after 255 bytes.
void Basetri::SetStorage(platform::Storage* storage, const std::string& drive,
                         const std::string& folder, const std::string& jobName)
{
    m_pStorage = storage;
    m_drive = drive.substr(0, 2);
    m_folder = folder.substr(0, 255);
    m_jobName = jobName.substr(0, 255);
}

void Basetri::SetModelNumber(int number)
{
    m_modelNumber = (number < 1 || number > 500) ? 1 : number;
}

int Basetri::GetModelNumber() const
{
    return (m_modelNumber >= 1 && m_modelNumber <= 499) ? m_modelNumber : 1;
}

// A kind outside 0 to 5 falls back to 0. Nothing is marked stale here, because each fine bucket
// remembers the kind its heights were read for and LocateTriangle compares it.
int Basetri::SetSurfaceKind(int kind)
{
    m_kind = (kind >= 0 && kind <= 5) ? kind : 0;
    return 0;
}

// ---- per slot -------------------------------------------------------------------

std::int32_t Basetri::GetP0(int s) const
{
    return Get(m_p[0], s);
}
std::int32_t Basetri::GetP1(int s) const
{
    return Get(m_p[1], s);
}
std::int32_t Basetri::GetP2(int s) const
{
    return Get(m_p[2], s);
}
// Setting a number leaves the cached index of the corner alone. ResolveIndex notices when the
// record at that index has another number and searches again.
void Basetri::SetP0(int s, std::int32_t n)
{
    TouchSlots();
    Put(m_p[0], s, n, -1);
}
void Basetri::SetP1(int s, std::int32_t n)
{
    TouchSlots();
    Put(m_p[1], s, n, -1);
}
void Basetri::SetP2(int s, std::int32_t n)
{
    TouchSlots();
    Put(m_p[2], s, n, -1);
}
void Basetri::SetIndex0(int s, std::int32_t i)
{
    TouchSlots();
    Put(m_i[0], s, i, -1);
}
void Basetri::SetIndex1(int s, std::int32_t i)
{
    TouchSlots();
    Put(m_i[1], s, i, -1);
}
void Basetri::SetIndex2(int s, std::int32_t i)
{
    TouchSlots();
    Put(m_i[2], s, i, -1);
}
double Basetri::GetX0(int s) const
{
    return GetCoordinate(m_x[0], s);
}
double Basetri::GetX1(int s) const
{
    return GetCoordinate(m_x[1], s);
}
double Basetri::GetX2(int s) const
{
    return GetCoordinate(m_x[2], s);
}
double Basetri::GetY0(int s) const
{
    return GetCoordinate(m_y[0], s);
}
double Basetri::GetY1(int s) const
{
    return GetCoordinate(m_y[1], s);
}
double Basetri::GetY2(int s) const
{
    return GetCoordinate(m_y[2], s);
}
void Basetri::SetX0(int s, double v)
{
    TouchGeometry();
    m_places.Set(0, surface::CornerPlaces::kX, CheckedSlot(s), v);
}
void Basetri::SetX1(int s, double v)
{
    TouchGeometry();
    m_places.Set(1, surface::CornerPlaces::kX, CheckedSlot(s), v);
}
void Basetri::SetX2(int s, double v)
{
    TouchGeometry();
    m_places.Set(2, surface::CornerPlaces::kX, CheckedSlot(s), v);
}
void Basetri::SetY0(int s, double v)
{
    TouchGeometry();
    m_places.Set(0, surface::CornerPlaces::kY, CheckedSlot(s), v);
}
void Basetri::SetY1(int s, double v)
{
    TouchGeometry();
    m_places.Set(1, surface::CornerPlaces::kY, CheckedSlot(s), v);
}
void Basetri::SetY2(int s, double v)
{
    TouchGeometry();
    m_places.Set(2, surface::CornerPlaces::kY, CheckedSlot(s), v);
}

// True when the cached index lies within the database and the record there still has the number.
// m_pPoints must not be null; both callers test it first.
bool Basetri::CachedIndexHolds(std::int32_t number, std::int32_t index) const
{
    return index >= 0 && index < m_pPoints->GetCount() &&
           m_pPoints->GetPointNumber(index) == number;
}

// The cached value is a reference into m_i, so a search result stays for the next call. If number
// 57 has moved from index 11 to index 12, the check on 11 fails and FindPoint supplies 12.
std::int32_t Basetri::ResolveIndex(std::int32_t number, std::int32_t& cached)
{
    if (!m_pPoints) return cached = -1;
    if (!CachedIndexHolds(number, cached)) cached = m_pPoints->FindPoint(number, false);
    return cached;
}

std::int32_t Basetri::GetIndex0(int s)
{
    // The value is not needed; the call throws for a slot outside m_i before the unchecked access
    // below.
    Get(m_i[0], s);
    return ResolveIndex(Get(m_p[0], s), m_i[0][static_cast<std::size_t>(s)]);
}

std::int32_t Basetri::GetIndex1(int s)
{
    Get(m_i[1], s);
    return ResolveIndex(Get(m_p[1], s), m_i[1][static_cast<std::size_t>(s)]);
}

std::int32_t Basetri::GetIndex2(int s)
{
    Get(m_i[2], s);
    return ResolveIndex(Get(m_p[2], s), m_i[2][static_cast<std::size_t>(s)]);
}

// Reads the stored corner positions, not the point database, so it works without one. A slot
// outside the arrays throws.
int Basetri::GetTriangleCoordinates(int s, double& x0, double& y0, double& x1, double& y1,
                                    double& x2, double& y2) const
{
    x0 = GetX0(s);
    y0 = GetY0(s);
    x1 = GetX1(s);
    y1 = GetY1(s);
    x2 = GetX2(s);
    y2 = GetY2(s);
    return 1;
}

// A slot emptied by DeleteTriangle yields -1 three times instead of an error; call IsDeleted first
// where that matters.
int Basetri::GetTrianglePoints(int s, std::int32_t points[3]) const
{
    points[0] = GetP0(s);
    points[1] = GetP1(s);
    points[2] = GetP2(s);
    return 0;
}

std::uint32_t Basetri::GetTriangleFlags(int s) const
{
    return GetWord(m_flags, s);
}
std::uint32_t Basetri::GetTriangleColour(int s) const
{
    return GetWord(m_colour, s);
}
std::uint32_t Basetri::GetTriangleSpare(int s) const
{
    return GetWord(m_spare, s);
}
void Basetri::SetTriangleFlags(int s, std::uint32_t w)
{
    PutWord(m_flags, s, w);
}
void Basetri::SetTriangleColour(int s, std::uint32_t w)
{
    PutWord(m_colour, s, w);
}
void Basetri::SetTriangleSpare(int s, std::uint32_t w)
{
    PutWord(m_spare, s, w);
}

// One corner without a point number is enough to count as deleted, and so is a slot outside the
// arrays. Callers can therefore pass a slot number that may be out of date without an exception.
bool Basetri::IsDeleted(int s) const
{
    if (s < 0 || static_cast<std::size_t>(s) >= m_p[0].size()) return true;
    std::size_t at = static_cast<std::size_t>(s);
    if (m_p[0][at] == -1) return true;
    if (at >= m_p[1].size() || m_p[1][at] == -1) return true;
    if (at >= m_p[2].size() || m_p[2][at] == -1) return true;
    return false;
}

namespace {

// Picks the height for the surface kind: 1 design, 2 surface, 4 design less natural, and the
// natural height for the rest. With design 12.5 and natural 10.0, kind 4 gives 2.5, positive where
// the design lies higher. No database or a negative index gives kNoHeight.
double HeightByKind(const CPointDatabase* db, int kind, std::int32_t index)
{
    if (!db || index < 0) return Basetri::kNoHeight;
    switch (kind) {
    case 2:
        return db->GetSurfaceHeight(index);
    case 1:
        return db->GetDesignHeight(index);
    // The difference is formed in single precision, so it converts to float without loss when
    // BuildFineBucket stores it.
    case 4:
        return static_cast<float>(static_cast<float>(db->GetDesignHeight(index)) -
                                  static_cast<float>(db->GetHeight(index)));
    default:
        return db->GetHeight(index);
    }
}

}  // namespace

// GetIndex0 may look the point up and refresh the cached index, which is why reading a height is
// not const.
double Basetri::GetHeight0(int s)
{
    return HeightByKind(m_pPoints, m_kind, GetIndex0(s));
}
double Basetri::GetHeight1(int s)
{
    return HeightByKind(m_pPoints, m_kind, GetIndex1(s));
}
double Basetri::GetHeight2(int s)
{
    return HeightByKind(m_pPoints, m_kind, GetIndex2(s));
}

int Basetri::GetHeights(int s, double& h0, double& h1, double& h2)
{
    h0 = GetHeight0(s);
    h1 = GetHeight1(s);
    h2 = GetHeight2(s);
    return 0;
}

// Gives natural heights whatever m_kind is. Each number is searched in the database directly, so
// the cached indexes are neither used nor refreshed. A corner whose point is missing gets
// kNoHeight.
int Basetri::GetNaturalHeights(int s, double& h0, double& h1, double& h2)
{
    double* h[3] = {&h0, &h1, &h2};
    for (int k = 0; k < 3; ++k) {
        std::int32_t idx = m_pPoints ? m_pPoints->FindPoint(Get(m_p[k], s), false) : -1;
        *h[k] = idx >= 0 ? m_pPoints->GetHeight(idx) : kNoHeight;
    }
    return 0;
}

int Basetri::GetDesignHeights(int s, double& h0, double& h1, double& h2)
{
    double* h[3] = {&h0, &h1, &h2};
    for (int k = 0; k < 3; ++k) {
        std::int32_t idx = m_pPoints ? m_pPoints->FindPoint(Get(m_p[k], s), false) : -1;
        *h[k] = idx >= 0 ? m_pPoints->GetDesignHeight(idx) : kNoHeight;
    }
    return 0;
}

// ---- adding, deleting, validating ------------------------------------------------

void Basetri::StoreCorner(int s, int corner, std::int32_t number, std::int32_t index, double x,
                          double y)
{
    // A slot beyond the end extends the arrays, so the next free slot is filled the same way as an
    // existing one.
    Put(m_p[corner], s, number, -1);
    Put(m_i[corner], s, index, -1);
    m_places.SetPlace(corner, CheckedSlot(s), x, y);
    TouchGeometry();
}

void Basetri::StoreCornerPlace(int s, int corner, std::int32_t number, std::int32_t index,
                               std::uint32_t place)
{
    Put(m_p[corner], s, number, -1);
    Put(m_i[corner], s, index, -1);
    const std::size_t at = CheckedSlot(s);
    // Slots filled in rising order extend the corner's places one by one; a slot already held has
    // its place replaced instead.
    if (m_places.EndsAt(corner, at))
        m_places.Append(corner, place);
    else
        m_places.SetPlaceId(corner, at, place);
    TouchGeometry();
}

// The new triangle takes slot m_count, so leftover entries there are overwritten. Positions are
// copied from the records now, and a corner with no index or database is put at (0, 0). The given
// indexes are not checked against the numbers here; ValidateTriangle does that when the grid is
// built.
int Basetri::AppendTriangle(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t i0,
                            std::int32_t i1, std::int32_t i2)
{
    int s = m_count;
    const std::int32_t p[3] = {p0, p1, p2};
    const std::int32_t i[3] = {i0, i1, i2};
    for (int k = 0; k < 3; ++k) {
        double x = 0, y = 0;
        if (m_pPoints && i[k] >= 0) {
            x = m_pPoints->GetX(i[k]);
            y = m_pPoints->GetY(i[k]);
        }
        StoreCorner(s, k, p[k], i[k], x, y);
    }
    ++m_count;
    m_gridDirty = true;
    return s;
}

// Only marks the slot. The count and the numbers of the other slots stay, so slot 7 remains slot 7
// until RemoveDeletedTriangles or PurgeDeletedTriangles compacts the arrays.
int Basetri::DeleteTriangle(int s)
{
    // The buckets must be cleared while the corners still have their numbers: RemoveFromBuckets
    // goes through ValidateTriangle, which refuses a deleted triangle.
    if (m_keepGridCurrent) RemoveFromBuckets(s);
    SetP0(s, -1);
    SetP1(s, -1);
    SetP2(s, -1);
    return 0;
}

// A triangle is usable when all three of its points exist in the database. The check also renews
// the cached indexes, so after true each index of the slot matches its number.
bool Basetri::ValidateTriangle(int s)
{
    if (m_p[0].empty()) platform::CurrentPrompt().Message("p0 invalid");
    if (s < 0 || s >= m_count) return false;
    if (IsDeleted(s)) return false;
    if (!m_pPoints) return false;
    for (int k = 0; k < 3; ++k) {
        std::size_t at = static_cast<std::size_t>(s);
        // The index arrays may be shorter than the number arrays; a slot they lack gets -1 and is
        // searched below.
        if (at >= m_i[k].size()) Put(m_i[k], s, -1, -1);
        std::int32_t number = m_p[k][at];
        std::int32_t& cached = m_i[k][at];
        if (!CachedIndexHolds(number, cached)) {
            cached = m_pPoints->FindPoint(number, false);
            if (cached < 0) return false;
        }
    }
    return true;
}

// Returns 1 after telling the user why the model cannot be used, 0 when work can go on. Missing
// points are reported before an empty model, so one call shows at most one message.
int Basetri::CheckTriangles(const char* surfaceName)
{
    char text[256];
    bool named = surfaceName && *surfaceName;
    if (m_pointsMissing) {
        if (named)
            std::snprintf(text, sizeof text,
                          "Point(s) in %s Triangles do not exist in Database.\nYou need to re-Form "
                          "the Model.",
                          surfaceName);
        else
            std::snprintf(
                text, sizeof text,
                "Point(s) in Triangles do not exist in Database.\nYou need to re-Form the "
                "Model.");
        platform::CurrentPrompt().Message(text);
        return 1;
    }
    if (m_count == 0) {
        if (named)
            std::snprintf(text, sizeof text,
                          "There are no %s triangles to work with.\nYou need to Form the Model.",
                          surfaceName);
        else
            std::snprintf(text, sizeof text,
                          "There are no triangles to work with.\nYou need to Form the Model.");
        platform::CurrentPrompt().Message(text);
        return 1;
    }
    return 0;
}

// Moves the kept entries down in place and keeps slots past the end of the remove list. From a b c
// d e with slots 1 and 3 removed, a c e remain, so c is now slot 1. The buckets still hold the old
// numbers afterwards, which is why the callers set m_gridDirty.
void Basetri::RemoveSlots(const std::vector<char>& remove)
{
    // Each array is compacted by its own length, because the word arrays may end well before the
    // number arrays.
    auto compact = [&remove](auto& v) {
        std::size_t out = 0;
        for (std::size_t s = 0; s < v.size(); ++s) {
            if (s < remove.size() && remove[s]) continue;
            v[out++] = v[s];
        }
        v.resize(out);
    };
    TouchGeometry();
    for (int k = 0; k < 3; ++k) {
        compact(m_p[k]);
        compact(m_i[k]);
    }
    m_places.RemoveSlots(remove);
    compact(m_flags);
    compact(m_colour);
    compact(m_spare);
    compact(m_marks);
    // Slot numbers have shifted, so the list of marked slots is derived again from the marks.
    m_markedSlots.clear();
    for (std::size_t s = 0; s < m_marks.size(); ++s)
        if (m_marks[s]) m_markedSlots.push_back(static_cast<int>(s));
}

// Compacts only when a slot below the count is deleted, and returns whether it did. With 10
// counted slots, 2 of them deleted, and arrays 12 long, the last 2 entries go as well and the
// count becomes 8.
bool Basetri::RemoveDeletedTriangles()
{
    std::vector<char> remove(static_cast<std::size_t>(m_count), 0);
    int live = 0;
    bool any = false;
    for (int s = 0; s < m_count; ++s) {
        if (IsDeleted(s)) {
            remove[static_cast<std::size_t>(s)] = 1;
            any = true;
        } else {
            ++live;
        }
    }
    if (any) {
        // Entries at and beyond the count are leftovers: drop them too.
        std::size_t longest = std::max({m_p[0].size(), m_x[0].size(), m_i[0].size()});
        remove.resize(std::max(longest, remove.size()), 1);
        RemoveSlots(remove);
        m_gridDirty = true;
    }
    m_count = live;
    return any;
}

// Judges all stored slots, also those at or beyond m_count, and takes the new count from what is
// left.
void Basetri::PurgeDeletedTriangles()
{
    std::vector<char> remove(m_p[0].size(), 0);
    for (std::size_t s = 0; s < m_p[0].size(); ++s)
        remove[s] = IsDeleted(static_cast<int>(s)) ? 1 : 0;
    RemoveSlots(remove);
    m_count = static_cast<int>(m_p[0].size());
    m_gridDirty = true;
}

void Basetri::GetUsedPoints(std::vector<std::int32_t>& list) const
{
    list.clear();
    list.reserve(static_cast<std::size_t>(m_count) * 3);
    for (int s = 0; s < m_count; ++s) {
        list.push_back(GetP0(s));
        list.push_back(GetP1(s));
        list.push_back(GetP2(s));
    }
    // unique removes only equal neighbours, so the list has to be sorted first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Adds the points of triangles whose three points exist and have heights within kNoValueLimit. The
// list is not cleared, so numbers already in it are kept and merged. One corner without a height
// leaves out the whole triangle, though a neighbour can still bring in its other points.
void Basetri::GetSurfacePoints(std::vector<std::int32_t>& list)
{
    if (!m_pPoints) return;
    for (int s = 0; s < m_count; ++s) {
        if (IsDeleted(s)) continue;
        bool exist = true;
        for (int k = 0; k < 3 && exist; ++k)
            exist = m_pPoints->FindPoint(m_p[k][static_cast<std::size_t>(s)], false) >= 0;
        if (!exist) continue;
        double h0, h1, h2;
        GetHeights(s, h0, h1, h2);
        if (std::fabs(h0) > kNoValueLimit || std::fabs(h1) > kNoValueLimit ||
            std::fabs(h2) > kNoValueLimit)
            continue;
        list.push_back(GetP0(s));
        list.push_back(GetP1(s));
        list.push_back(GetP2(s));
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

int Basetri::GetBoundaryEdgeTriangle(int k) const
{
    if (k < 0 || k >= static_cast<int>(m_edges.size())) return -1;
    return m_edges[static_cast<std::size_t>(k)].triangle;
}

// The pointer leads into m_edges and is valid only until that list changes.
const BoundaryEdge* Basetri::GetBoundaryEdge(int k) const
{
    if (k < 0 || k >= static_cast<int>(m_edges.size())) return nullptr;
    return &m_edges[static_cast<std::size_t>(k)];
}

// ---- point location ------------------------------------------------------------------

void Basetri::ClearFine()
{
    // The buckets of m_fine hold bare pointers into m_fineMemory, so the two must be emptied
    // together.
    m_fine.clear();
    m_fineMemory.Reset();
}

// Clearing alone would keep the capacity, so shrink_to_fit asks for it back. With m_gridN at 0,
// searches find nothing until a grid is built.
void Basetri::FreeBuckets()
{
    m_buckets.clear();
    m_buckets.shrink_to_fit();
    ClearFine();
    m_fine.shrink_to_fit();
    m_gridN = 0;
    TakeCellSize();
    TouchGeometry();
}

// Must run after each change of m_gridN or the extents, since searches read the stored sizes. With
// a cell size of 0 the ends become infinite; PlaceInGrid refuses such sizes before it uses them.
void Basetri::TakeCellSize()
{
    m_cellW = m_gridN > 0 ? (m_maxX - m_minX) / m_gridN : 0.0;
    m_cellH = m_gridN > 0 ? (m_maxY - m_minY) / m_gridN : 0.0;
    // A point on the far edge of the extents, or within the boundary
    // tolerance past it, lies in the last column or row.
    m_endC = m_gridN + kBoxMargin / m_cellW;
    m_endR = m_gridN + kBoxMargin / m_cellH;
}

// Gives the first and last column and row a triangle's box touches, widened by 0.001 on each side
// and held within the grid. With minX 100 and 5 columns of 10, a box from 118 to 131 covers
// columns 1 to 3.
void Basetri::BucketRange(int s, int& c0, int& c1, int& r0, int& r1) const
{
    std::size_t at = static_cast<std::size_t>(s);
    double lx = std::min({m_x[0][at], m_x[1][at], m_x[2][at]}) - 0.001;
    double hx = std::max({m_x[0][at], m_x[1][at], m_x[2][at]}) + 0.001;
    double ly = std::min({m_y[0][at], m_y[1][at], m_y[2][at]}) - 0.001;
    double hy = std::max({m_y[0][at], m_y[1][at], m_y[2][at]}) + 0.001;
    double w = (m_maxX - m_minX) / m_gridN;
    double h = (m_maxY - m_minY) / m_gridN;
    auto cell = [this](double v, double lo, double size) {
        double c = size != 0 ? (v - lo) / size : 0.0;
        if (!(c > 0)) return 0;  // also NaN
        if (c >= m_gridN - 1) return m_gridN - 1;
        return static_cast<int>(c);
    };
    c0 = cell(lx, m_minX, w);
    c1 = cell(hx, m_minX, w);
    r0 = cell(ly, m_minY, h);
    r1 = cell(hy, m_minY, h);
}

// Aims at about 100 triangles a bucket: 10000 triangles give 10 by 10 cells, and fewer than 400
// give a single one (399 / 100 is 3, whose root is cut to 1). The extents start reversed so that
// the first corner sets them. Two passes are needed, because triangles can be put in cells only
// once the extents of all valid ones are known.
void Basetri::BuildBuckets()
{
    m_maxX = m_maxY = -1e15;
    m_minX = m_minY = 1e15;
    FreeBuckets();
    int n = static_cast<int>(std::sqrt(static_cast<double>(m_count / 100)));
    if (n < 1) n = 1;
    m_gridN = n;
    m_buckets.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), {});
    ClearFine();
    m_fine.resize(m_buckets.size());
    TouchGeometry();

    std::vector<int> valid;
    valid.reserve(static_cast<std::size_t>(m_count));
    for (int s = 0; s < m_count; ++s) {
        if (!ValidateTriangle(s)) continue;
        valid.push_back(s);
        std::size_t at = static_cast<std::size_t>(s);
        for (int k = 0; k < 3; ++k) {
            m_minX = std::min(m_minX, m_x[k][at]);
            m_maxX = std::max(m_maxX, m_x[k][at]);
            m_minY = std::min(m_minY, m_y[k][at]);
            m_maxY = std::max(m_maxY, m_y[k][at]);
        }
    }
    TakeCellSize();
    for (int s : valid) {
        std::size_t at = static_cast<std::size_t>(s);
        auto same = [this, at](int a, int b) {
            return std::fabs(m_x[a][at] - m_x[b][at]) < 1e-10 &&
                   std::fabs(m_y[a][at] - m_y[b][at]) < 1e-10;
        };
        // A triangle with two corners at one place has no area, so it counts for the extents but
        // goes in no bucket here.
        if (same(0, 1) || same(0, 2) || same(1, 2)) continue;
        int c0, c1, r0, r1;
        BucketRange(s, c0, c1, r0, r1);
        // A triangle is listed in every bucket its box reaches, so a search needs to look in one
        // bucket only. Column c and row r are at c * n + r.
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                m_buckets[static_cast<std::size_t>(c) * n + r].push_back(s);
    }
    m_gridDirty = false;
}

// The extents and cell size stay as they are; BucketRange holds a box that goes past them to the
// edge cells. The slot goes to the end of each bucket, so earlier entries win where both contain a
// point.
void Basetri::AddToBuckets(int s)
{
    if (m_gridN < 1 || m_buckets.empty() || !ValidateTriangle(s)) return;
    TouchGeometry();
    int c0, c1, r0, r1;
    BucketRange(s, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            m_buckets[static_cast<std::size_t>(c) * m_gridN + r].push_back(s);
}

// Looks in the same range AddToBuckets would use, so it must run before the corners move or lose
// their numbers.
void Basetri::RemoveFromBuckets(int s)
{
    if (m_gridN < 1 || m_buckets.empty() || !ValidateTriangle(s)) return;
    TouchGeometry();
    int c0, c1, r0, r1;
    BucketRange(s, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            auto& bucket = m_buckets[static_cast<std::size_t>(c) * m_gridN + r];
            auto it = std::find(bucket.begin(), bucket.end(), s);
            if (it != bucket.end()) bucket.erase(it);
        }
}

// Counts capacity, not size, because that is the memory held.
std::size_t Basetri::GetSearchIndexBytes() const
{
    std::size_t bytes =
        m_buckets.capacity() * sizeof(m_buckets[0]) + m_fine.capacity() * sizeof(FineBucket);
    for (const auto& bucket : m_buckets) bytes += bucket.capacity() * sizeof(int);
    for (const FineBucket& fine : m_fine)
        bytes += fine.portionBytes + fine.wideRuns.capacity() * sizeof(std::uint32_t);
    bytes += m_fineMemory.Dead();  // portions held that no bucket uses
    return bytes;
}

int Basetri::FindTriangle(double x, double y)
{
    double X[3], Y[3];
    return FindTriangle(x, y, X, Y);
}

// Inline: it runs for every slot a search looks at.
[[gnu::always_inline]] inline bool Basetri::TestPlacedCorners(const double X[3], const double Y[3],
                                                              double x, double y)
{
    // The box test needs only comparisons and spares PointInPolygon for slots away from the point.
    if (x < std::min({X[0], X[1], X[2]}) - kBoxMargin ||
        x > std::max({X[0], X[1], X[2]}) + kBoxMargin ||
        y < std::min({Y[0], Y[1], Y[2]}) - kBoxMargin ||
        y > std::max({Y[0], Y[1], Y[2]}) + kBoxMargin)
        return false;
    return PointInPolygon(X, Y, 3, x, y) != 0;
}

// On -1 the corner arrays may hold a triangle that was tested and rejected, so they mean something
// only when a slot is returned.
int Basetri::FindTriangle(double x, double y, double X[3], double Y[3])
{
    bool heightsKnown = false;
    return LocateTriangle(x, y, X, Y, nullptr, heightsKnown);
}

// Z is filled only when heightsKnown comes back true; otherwise the caller has to read the heights
// of the slot itself, for example with GetHeights.
int Basetri::FindTriangle(double x, double y, double X[3], double Y[3], double Z[3],
                          bool& heightsKnown)
{
    return LocateTriangle(x, y, X, Y, Z, heightsKnown);
}

// 0 stands for no database or no stream, and LocateTriangle then takes neither heights nor indexes
// from the fine parts.
std::uint64_t Basetri::RecordsRevision() const
{
    const platform::Stream* stream = m_pPoints ? m_pPoints->GetStream() : nullptr;
    return stream ? stream->Revision() : 0;
}

int Basetri::FindTriangleWithIndexes(double x, double y, double X[3], double Y[3],
                                     std::int32_t I[3], bool& indexesKnown)
{
    bool heightsKnown = false;
    return LocateTriangle(x, y, X, Y, nullptr, heightsKnown, I, &indexesKnown);
}

namespace {

// Where a search places (x, y) in a grid of n by n cells of w by h from
// (minX, minY): the column c and row r, and the place in cell units (cf,
// rf). False where it looks in no bucket.
struct GridPlace {
    double cf, rf;
    int c, r;
};
// endC and endR: n + kBoxMargin / w and n + kBoxMargin / h.
[[gnu::always_inline]] inline bool PlaceInGrid(int n, double minX, double minY, double w, double h,
                                               double endC, double endR, double x, double y,
                                               GridPlace& at)
{
    // Cells thinner than 0.001 and NaN sizes are refused before the divisions; the negated
    // comparison is what catches NaN.
    if (!(std::fabs(w) >= 0.001) || !(std::fabs(h) >= 0.001)) return false;
    at.cf = (x - minX) / w;
    at.rf = (y - minY) / h;
    // A point on the far edge of the extents, or within the boundary
    // tolerance past it, lies in the last column or row, as one on the near
    // edge lies in the first.
    if (!(at.cf > -1.0 && at.cf < endC) || !(at.rf > -1.0 && at.rf < endR)) return false;
    // With minX 100 and 5 columns of 10, x = 96 gives cf -0.4 and column 0, while x = 150.001
    // gives 5.0001, just under the end of 5.00011, and column 4.
    at.c = std::min(static_cast<int>(at.cf), n - 1);  // truncated toward zero
    at.r = std::min(static_cast<int>(at.rf), n - 1);
    return !(at.c < 0 || at.c >= n || at.r < 0 || at.r >= n);
}

// The part of its bucket a placed point lies in.
template <int kSplit>
[[gnu::always_inline]] inline std::size_t PartOfPlace(const GridPlace& at)
{
    // With a split of 8, cf 3.3 in column 3 gives 2.4 and so part column 2. A place beyond the
    // edges, such as cf -0.4 in column 0, is held to the nearest part.
    const int fc = std::clamp(static_cast<int>(std::floor((at.cf - at.c) * kSplit)), 0, kSplit - 1);
    const int fr = std::clamp(static_cast<int>(std::floor((at.rf - at.r) * kSplit)), 0, kSplit - 1);
    return static_cast<std::size_t>(fc) * kSplit + static_cast<std::size_t>(fr);
}

}  // namespace

int Basetri::LocateTriangle(double x, double y, double X[3], double Y[3], double* Z,
                            bool& heightsKnown, std::int32_t* I, bool* indexesKnown)
{
    heightsKnown = false;
    if (indexesKnown) *indexesKnown = false;
    // The grid is built on the first search after a change, so a series of appended triangles
    // costs one build.
    if (m_gridDirty) BuildBuckets();
    int n = m_gridN;
    if (n < 1 || m_buckets.empty()) return -1;
    GridPlace place;
    if (!PlaceInGrid(n, m_minX, m_minY, m_cellW, m_cellH, m_endC, m_endR, x, y, place)) return -1;
    const int c = place.c, r = place.r;
    const std::size_t b = static_cast<std::size_t>(c) * n + r;
    const auto& bucket = m_buckets[b];
    // CopyFrom and SwapTriangles keep the buckets but clear m_fine, so it is sized here when the
    // two differ.
    if (m_fine.size() != m_buckets.size()) {
        ClearFine();
        m_fine.resize(m_buckets.size());
    }
    // Parts current at this revision were built for a bucket of more than
    // 16 slots that has not changed since.
    if (m_fine[b].revision == m_geometryRevision || bucket.size() > 16) {
        FineBucket& fine = m_fine[b];
        if (fine.revision != m_geometryRevision) {
            // The first search at a revision only leaves a note and uses the plain loop; the
            // second one builds the parts. A bucket asked once between changes thus does not pay
            // for a build.
            if (fine.searched == m_geometryRevision)
                BuildFineBucket(b, c, r);
            else
                fine.searched = m_geometryRevision;
        }
        if (fine.revision == m_geometryRevision) {
            const std::size_t part = PartOfPlace<kFineSplit>(place);
            const FinePart& head = fine.parts[part];
            std::size_t first = head.run, last = fine.parts[part + 1].run;
            // Runs in the parts are 16-bit numbers; a bucket with more than 65535 entries keeps
            // them in wideRuns instead.
            if (fine.wide) {
                first = fine.wideRuns[part];
                last = fine.wideRuns[part + 1];
            }
            // The part's entries and the vertices they name are asked for
            // together, so that their memory arrives at once.
            if (first < last) {
                __builtin_prefetch(&fine.entries[first]);
                __builtin_prefetch(&fine.entries[last - 1]);
            }
            if (head.lines > 0) {
                const char* from =
                    reinterpret_cast<const char*>(fine.vertices) + head.firstLine * 64u;
                // One step more than the number of lines, held to the last byte of the stretch,
                // also covers a stretch that starts within a memory line: 2 lines ask for offsets
                // 0, 64 and 127.
                for (unsigned line = 0; line <= head.lines; ++line)
                    __builtin_prefetch(from + std::min(line * 64u, head.lines * 64u - 1u));
            }
            // Entries and heights taken since anything they came from changed
            // answer without the slot arrays or the records; once enough
            // searches have found them stale, the bucket's parts are built
            // again.
            bool slotsCurrent = fine.slots == m_slotsRevision;
            bool useHeights = false;
            if (Z) {
                const std::uint64_t records = RecordsRevision();
                const bool current = slotsCurrent && fine.records == records && fine.kind == m_kind;
                // Stored heights are floats, so they serve only when the conversion lost nothing
                // anywhere in the bucket; otherwise the caller reads the records.
                useHeights = current && records != 0 && fine.exact;
                if (!current && records != 0) {
                    // A new state starts the count again. In a bucket of 200 slots the limit is
                    // 21, so the 22nd stale search rebuilds the parts.
                    if (fine.askedSlots != m_slotsRevision || fine.askedRecords != records) {
                        fine.askedSlots = m_slotsRevision;
                        fine.askedRecords = records;
                        fine.staleSearches = 0;
                    }
                    // Building them reads three heights a slot: worth it once
                    // the state has had a tenth as many searches.
                    if (++fine.staleSearches > bucket.size() / 10 + 1) {
                        BuildFineBucket(b, c, r);
                        // The build may have moved the entries, so the search starts over. It does
                        // not come back here, because the new parts carry the current revisions
                        // and kind.
                        return LocateTriangle(x, y, X, Y, Z, heightsKnown, I, indexesKnown);
                    }
                }
            }
            // The entries' record indexes are the slots' own while neither the
            // slots nor the records have changed since.
            const bool indexesCurrent =
                I && slotsCurrent && fine.records != 0 && fine.records == RecordsRevision();
            // The plain search below over the part's slots, the corners tested
            // on the vertices.
            const FineVertex* vertices = fine.vertices;
            for (std::size_t k = first; k < last; ++k) {
                const FineEntry& e = fine.entries[k];
                // This slot could not be put on the vertex table, so it is tested on the slot
                // arrays.
                if (e.v[0] == kPlainEntry) {
                    if (TestTriangle(e.slot, x, y, X, Y)) return e.slot;
                    continue;
                }
                const FineVertex& a = vertices[e.v[0]];
                const FineVertex& m = vertices[e.v[1]];
                const FineVertex& z = vertices[e.v[2]];
                const double qx[3] = {a.x, m.x, z.x};
                const double qy[3] = {a.y, m.y, z.y};
                if (!TestPlacedCorners(qx, qy, x, y)) continue;  // within the limit
                // Point numbers may have changed since the parts were built, so the slot has to be
                // checked as still in use.
                if (!slotsCurrent) {
                    const std::size_t at = static_cast<std::size_t>(e.slot);
                    for (int j = 0; j < 3; ++j)
                        if (at < m_p[j].size()) __builtin_prefetch(m_p[j].data() + at);
                    if (IsDeleted(e.slot)) continue;
                }
                for (int j = 0; j < 3; ++j) {
                    X[j] = qx[j];
                    Y[j] = qy[j];
                }
                if (indexesCurrent) {
                    I[0] = a.index;
                    I[1] = m.index;
                    I[2] = z.index;
                    *indexesKnown = true;
                }
                if (useHeights) {
                    Z[0] = a.z;
                    Z[1] = m.z;
                    Z[2] = z.z;
                    heightsKnown = true;
                }
                return e.slot;
            }
            return -1;
        }
    }
    for (const int s : bucket)
        if (TestTriangle(s, x, y, X, Y)) return s;
    return -1;
}

// Copies the corners to X and Y before the test, so a miss overwrites them too. The lengths of the
// coordinate arrays are checked separately, because IsDeleted looks only at the point numbers.
bool Basetri::TestTriangle(int s, double x, double y, double X[3], double Y[3]) const
{
    if (IsDeleted(s)) return false;
    std::size_t at = static_cast<std::size_t>(s);
    for (int k = 0; k < 3; ++k) {
        if (at >= m_x[k].size() || at >= m_y[k].size()) return false;
        X[k] = m_x[k][at];
        Y[k] = m_y[k][at];
    }
    return TestCorners(X, Y, x, y);
}

// A coordinate beyond kNoValueLimit stands for no value, and such a triangle contains no point.
bool Basetri::TestCorners(const double X[3], const double Y[3], double x, double y)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(X[k]) > kNoValueLimit || std::fabs(Y[k]) > kNoValueLimit) return false;
    return TestPlacedCorners(X, Y, x, y);
}

// Splits one bucket into parts, each listing the slots whose boxes reach it, and copies their
// corners into a vertex table. The steps build on one another: count the entries of each part,
// collect the distinct vertices, order them by part, take memory, then write runs, entries and
// revisions.
void Basetri::BuildFineBucket(std::size_t b, int c, int r)
{
    FineBucket& fine = m_fine[b];
    const auto& bucket = m_buckets[b];
    const int n = m_gridN;
    const double w = (m_maxX - m_minX) / n;
    const double h = (m_maxY - m_minY) / n;
    // A slot's parts: those its box, widened as the search widens it, reaches
    // in the bucket's own units (the search's cf - c), with a hundredth of a
    // part to spare for rounding. A box that cannot be placed reaches them all.
    constexpr double kMargin = 0.0011;
    // With a split of 8, a box from 0.25 to 0.49 becomes 1.99 and 3.93, so parts 1 to 3. A box
    // wholly beyond the bucket is held to the nearest edge part, the same one PartOfPlace gives a
    // point there.
    auto range = [](double lo, double hi, int& p0, int& p1) {
        const double a = std::floor(lo * kFineSplit - 0.01), z = std::floor(hi * kFineSplit + 0.01);
        p0 = 0;
        p1 = kFineSplit - 1;
        if (!(a <= z)) return;  // also NaN
        if (a > p0) p0 = a > p1 ? p1 : static_cast<int>(a);
        if (z < p1) p1 = z < p0 ? p0 : static_cast<int>(z);
    };
    constexpr std::size_t kParts = kFineParts;
    static_assert(kParts <= 64, "a slot's parts are kept as the bits of one word");
    // Working lists kept between builds, so that building a bucket asks for
    // no memory but its own.
    FineScratch& work = m_fineScratch;
    std::vector<std::uint64_t>& reach = work.reach;
    reach.assign(bucket.size(), 0);
    std::array<int, kParts + 1> counts{};
    // A bucket's slots lie apart in the slot arrays: each slot's words are
    // asked for some slots ahead, so that their memory comes in together.
    constexpr std::size_t kAhead = 8;
    auto askForSlot = [this](int slot) {
        const std::size_t at = static_cast<std::size_t>(slot);
        for (int j = 0; j < 3; ++j) {
            const auto& places = m_places.Ids(j);
            if (at < places.size()) __builtin_prefetch(places.data() + at);
            if (at < m_p[j].size()) __builtin_prefetch(m_p[j].data() + at);
            if (at < m_i[j].size()) __builtin_prefetch(m_i[j].data() + at);
        }
    };
    for (std::size_t k = 0; k < bucket.size() && k < kAhead; ++k) askForSlot(bucket[k]);
    for (std::size_t k = 0; k < bucket.size(); ++k) {
        if (k + kAhead < bucket.size()) askForSlot(bucket[k + kAhead]);
        const std::size_t at = static_cast<std::size_t>(bucket[k]);
        std::uint64_t& bits = reach[k];
        // A slot that lacks coordinates keeps this full range and is entered in every part.
        int q[4] = {0, kFineSplit - 1, 0, kFineSplit - 1};
        if (at < m_x[0].size() && at < m_x[1].size() && at < m_x[2].size() && at < m_y[0].size() &&
            at < m_y[1].size() && at < m_y[2].size()) {
            const double lx = std::min({m_x[0][at], m_x[1][at], m_x[2][at]}) - kMargin;
            const double hx = std::max({m_x[0][at], m_x[1][at], m_x[2][at]}) + kMargin;
            const double ly = std::min({m_y[0][at], m_y[1][at], m_y[2][at]}) - kMargin;
            const double hy = std::max({m_y[0][at], m_y[1][at], m_y[2][at]}) + kMargin;
            range((lx - m_minX) / w - c, (hx - m_minX) / w - c, q[0], q[1]);
            range((ly - m_minY) / h - r, (hy - m_minY) / h - r, q[2], q[3]);
        }
        bits = 0;
        // Bit fc * kFineSplit + fr stands for one part, the numbering PartOfPlace uses.
        for (int fc = q[0]; fc <= q[1]; ++fc)
            for (int fr = q[2]; fr <= q[3]; ++fr)
                bits |= std::uint64_t{1} << (static_cast<std::size_t>(fc) * kFineSplit + fr);
        // Each step clears the lowest set bit, so the loop runs once for each part reached.
        // Counting one place up leaves counts[0] at 0 for the sums below.
        for (std::uint64_t rest = bits; rest; rest &= rest - 1)
            ++counts[static_cast<std::size_t>(__builtin_ctzll(rest)) + 1];
    }
    // Running totals turn the counts into starts: parts with 2, 0 and 3 entries give 0, 2, 2 and
    // the total 5.
    for (std::size_t p = 1; p <= kParts; ++p) counts[p] += counts[p - 1];

    // The corners of the slots that can be tested on the table, with their
    // records and heights as a height query reads them, each position and
    // record held once (found through a small open hash).
    const std::uint64_t records = RecordsRevision();
    constexpr float kMissing = std::numeric_limits<float>::infinity();
    bool exact = true;
    std::vector<FineVertex>& found = work.found;
    std::vector<std::uint8_t>& partOfFound = work.partOfFound;
    found.clear();
    partOfFound.clear();
    found.reserve(bucket.size() * 3 / 2 + 8);
    partOfFound.reserve(found.capacity());
    // A power of two lets a mask replace the remainder. Six places a slot for at most three
    // vertices keep the table no more than half full, so each probe ends: 20 slots give 128 places
    // for up to 60 vertices.
    std::size_t tableSize = 16;
    while (tableSize < bucket.size() * 6) tableSize *= 2;
    std::vector<std::uint32_t>& table = work.table;
    table.assign(tableSize, kPlainEntry);
    std::vector<std::uint32_t>& vertexOf = work.vertexOf;
    vertexOf.assign(bucket.size() * 3, kPlainEntry);
    std::vector<char>& plain = work.plain;
    // Each slot starts as plain and loses that mark only after its corners have proved usable.
    plain.assign(bucket.size(), 1);
    auto partOf = [](double f) {
        const double p = std::floor(f * kFineSplit);
        return p >= 0 && p < kFineSplit ? static_cast<int>(p)
               : p >= kFineSplit        ? kFineSplit - 1
                                        : 0;
    };
    // The corners' records likewise, by the indexes as cached.
    auto askForRecords = [this](int slot) {
        if (!m_pPoints) return;
        const std::size_t at = static_cast<std::size_t>(slot);
        for (int j = 0; j < 3; ++j)
            if (at < m_i[j].size()) m_pPoints->PrefetchCornerFields(m_i[j][at]);
    };
    for (std::size_t k = 0; k < bucket.size() && k < kAhead; ++k) askForRecords(bucket[k]);
    for (std::size_t k = 0; k < bucket.size(); ++k) {
        if (k + kAhead < bucket.size()) askForRecords(bucket[k + kAhead]);
        const int s = bucket[k];
        const std::size_t at = static_cast<std::size_t>(s);
        bool placed = true;
        // The limit test is written as a negated comparison so that NaN also counts as not placed.
        for (int j = 0; j < 3; ++j)
            if (at >= m_x[j].size() || at >= m_y[j].size() ||
                !(std::fabs(m_x[j][at]) <= kNoValueLimit) ||
                !(std::fabs(m_y[j][at]) <= kNoValueLimit))
                placed = false;
        if (!placed || IsDeleted(s)) continue;
        plain[k] = 0;
        // The getters renew cached indexes that no longer match, so the vertices name the records
        // the numbers belong to now.
        const std::int32_t index[3] = {GetIndex0(s), GetIndex1(s), GetIndex2(s)};
        for (int j = 0; j < 3; ++j) {
            const double x = m_x[j][at], y = m_y[j][at];
            std::uint64_t bx, by;
            // Bits are compared instead of values, so that equal keys have equal hashes; 0.0 and
            // -0.0 simply become two vertices.
            std::memcpy(&bx, &x, sizeof x);
            std::memcpy(&by, &y, sizeof y);
            std::uint64_t hash = (bx ^ (by * 0x9e3779b97f4a7c15ull) ^
                                  static_cast<std::uint32_t>(index[j]) * 0xc2b2ae3d27d4eb4full);
            hash ^= hash >> 29;
            std::size_t slot =
                static_cast<std::size_t>(hash * 0xbf58476d1ce4e5b9ull >> 20) & (tableSize - 1);
            for (;; slot = (slot + 1) & (tableSize - 1)) {
                const std::uint32_t id = table[slot];
                if (id == kPlainEntry) {
                    const double v = HeightByKind(m_pPoints, m_kind, index[j]);
                    float z = kMissing;  // a missing height only ever counts as missing
                    if (std::fabs(v) <= kNoValueLimit) {
                        z = static_cast<float>(v);
                        // One height that changes when cut to a float rules out stored heights for
                        // the whole bucket. A height of 0.1 does so, 0.5 does not.
                        if (static_cast<double>(z) != v) exact = false;
                    }
                    table[slot] = static_cast<std::uint32_t>(found.size());
                    found.push_back({x, y, z, index[j]});
                    partOfFound.push_back(static_cast<std::uint8_t>(
                        partOf((x - m_minX) / w - c) * kFineSplit + partOf((y - m_minY) / h - r)));
                    break;
                }
                const FineVertex& f = found[id];
                std::uint64_t fx, fy;
                std::memcpy(&fx, &f.x, sizeof fx);
                std::memcpy(&fy, &f.y, sizeof fy);
                // Corners at the same position but of different records stay apart, because their
                // heights and indexes may differ.
                if (fx == bx && fy == by && f.index == index[j]) break;
            }
            vertexOf[k * 3 + static_cast<std::size_t>(j)] = table[slot];
        }
    }
    // The vertices in the order of the parts they lie in.
    std::array<std::uint32_t, kParts + 1> inPart{};
    // A counting sort: after the sums inPart[p] is the first place of part p, and it moves up as
    // vertices are placed, so the vertices of one part lie side by side.
    for (const std::uint8_t p : partOfFound) ++inPart[p + 1u];
    for (std::size_t p = 1; p <= kParts; ++p) inPart[p] += inPart[p - 1];
    std::vector<std::uint32_t>& placeOf = work.placeOf;
    placeOf.resize(found.size());
    // The entries and the vertices in one portion; a portion that holds them
    // again is used again. Once the portions no bucket uses come to more than
    // those in use, every bucket's parts are dropped with them (the others
    // are built again as they are searched).
    const std::size_t total = static_cast<std::size_t>(counts[kParts]);
    // Rounding up to 64 bytes makes the vertices start a whole number of lines after the entries:
    // 160 bytes of entries take 192.
    const std::size_t entryBytes = (total * sizeof(FineEntry) + 63) / 64 * 64;
    const std::size_t portionBytes = entryBytes + found.size() * sizeof(FineVertex);
    if (portionBytes > fine.portionBytes || fine.entries == nullptr) {
        if (fine.entries != nullptr) m_fineMemory.Drop(fine.portionBytes);
        fine.entries = nullptr;
        fine.vertices = nullptr;
        fine.portionBytes = 0;
        if (m_fineMemory.Dead() > m_fineMemory.Live() &&
            m_fineMemory.Dead() > (std::size_t{4} << 20)) {
            // The bucket being built is reset with the others, so its fields can be filled only
            // after this. m_fine is not resized, so the reference to it stays valid.
            for (FineBucket& other : m_fine) other = FineBucket{};
            m_fineMemory.Reset();
        }
        fine.entries = static_cast<FineEntry*>(m_fineMemory.Take(portionBytes));
        fine.portionBytes = surface::detail::BlockMemory::Taken(portionBytes);
    }
    fine.vertices =
        reinterpret_cast<FineVertex*>(reinterpret_cast<char*>(fine.entries) + entryBytes);
    for (std::size_t i = 0; i < found.size(); ++i) {
        placeOf[i] = inPart[partOfFound[i]]++;
        fine.vertices[placeOf[i]] = found[i];
    }

    // The runs, and the stretch of vertices each part's entries name.
    fine.wideRuns.clear();
    fine.wide = total > 0xffffu;
    // The runs are saved before the entries are written, because that loop moves counts[p] on to
    // the end of its part.
    if (fine.wide) fine.wideRuns.assign(counts.begin(), counts.end());
    for (std::size_t p = 0; p <= kParts; ++p)
        fine.parts[p] = {static_cast<std::uint16_t>(total > 0xffffu ? 0 : counts[p]), 0, 0};
    std::array<std::uint32_t, kParts> low, high;
    low.fill(kPlainEntry);
    high.fill(0);
    // Going through the bucket from front to back keeps each part's entries in bucket order, on
    // which the slot returned for a shared edge depends.
    for (std::size_t k = 0; k < bucket.size(); ++k) {
        FineEntry e{{kPlainEntry, kPlainEntry, kPlainEntry}, bucket[k]};
        if (!plain[k])
            for (int j = 0; j < 3; ++j)
                e.v[j] = placeOf[vertexOf[k * 3 + static_cast<std::size_t>(j)]];
        for (std::uint64_t rest = reach[k]; rest; rest &= rest - 1) {
            const std::size_t p = static_cast<std::size_t>(__builtin_ctzll(rest));
            fine.entries[static_cast<std::size_t>(counts[p]++)] = e;
            if (plain[k]) continue;
            for (const std::uint32_t v : e.v) {
                low[p] = std::min(low[p], v);
                high[p] = std::max(high[p], v);
            }
        }
    }
    for (std::size_t p = 0; p < kParts; ++p) {
        // A part that names no vertices still has its starting values, low above high, and keeps 0
        // lines.
        if (low[p] > high[p]) continue;
        const std::size_t firstLine = low[p] * sizeof(FineVertex) / 64;
        const std::size_t lastLine = ((high[p] + 1) * sizeof(FineVertex) - 1) / 64;
        // Both numbers are kept in one byte each. A stretch they cannot hold keeps 0 lines and is
        // searched without being asked for in advance.
        if (firstLine > 0xff || lastLine - firstLine + 1 > 0xff) continue;
        fine.parts[p].firstLine = static_cast<std::uint8_t>(firstLine);
        fine.parts[p].lines = static_cast<std::uint8_t>(lastLine - firstLine + 1);
    }
    // LocateTriangle compares these values to decide whether the entries, indexes and heights
    // still hold, so they are set only once the parts are complete.
    fine.revision = m_geometryRevision;
    fine.slots = m_slotsRevision;
    fine.records = records;
    fine.kind = m_kind;
    fine.exact = exact;
    fine.staleSearches = 0;
}
