// The triangle model of one ground surface.
//
// A model is an unordered set of triangle slots whose corners are survey
// points of the job's point database, kept by point number. Per slot the model
// caches the corners' record indexes and plan coordinates and carries three
// words (flags, fill colour, spare). Heights are never stored here: they are
// read from the point database at the corners, by the model's surface kind.
//
// A slot whose any corner number is -1 is deleted; it keeps its place until
// the deleted slots are removed. A square bucket grid over the triangles finds
// the triangle that contains a point; it is rebuilt lazily after appends and
// reads. The model lives on the user-interface thread; nothing is locked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "surface/CornerPlaces.h"
#include "surface/LargeArray.h"

class CPointDatabase;
namespace platform {
class Storage;
}

// One outer (boundary) edge: the two point numbers, two spare values, the slot
// of the triangle it belongs to and the side of that triangle (side k lies
// opposite corner k; -1 when not known).
struct BoundaryEdge {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t spareA = 0;
    std::int32_t spareB = 0;
    std::int32_t triangle = -1;
    std::int16_t side = -1;
};

class Basetri {
public:
    // The height answered where there is none.
    static constexpr double kNoHeight = 1e15;
    // A height or coordinate beyond this in magnitude means "no value".
    static constexpr double kNoValueLimit = 1e10;
    // The per-triangle arrays grow in steps of this many elements.
    static constexpr std::size_t kGrowStep = 10000;

    Basetri();
    virtual ~Basetri();
    Basetri(const Basetri&) = delete;
    Basetri& operator=(const Basetri&) = delete;

    // ---- wholesale --------------------------------------------------------
    // Empties the point-number, index and word arrays; count 0. Coordinates,
    // grid and outer edges stay as they are.
    void Clear();
    // Copies everything of the other model (its own copies of buckets and
    // outer edges).
    void CopyFrom(const Basetri& other);
    // Exchanges the triangles of two models (slots, cached data, words, grid,
    // outer edges, marks, kind and the points-missing flag). Storage, point
    // database, names and model number stay with each model.
    void SwapTriangles(Basetri& other);

    void SetStorage(platform::Storage* storage, const std::string& drive, const std::string& folder,
                    const std::string& jobName);
    platform::Storage* GetStorage() const { return m_pStorage; }
    const std::string& GetDrive() const { return m_drive; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetJobName() const { return m_jobName; }
    void SetPointDatabase(CPointDatabase* database) { m_pPoints = database; }
    CPointDatabase* GetPointDatabase() const { return m_pPoints; }

    // Below 1 or above 500 stores 1.
    void SetModelNumber(int number);
    // The stored number when it lies in 1..499, else 1.
    int GetModelNumber() const;
    // 0..5 stored, anything else stores 0; returns 0.
    int SetSurfaceKind(int kind);
    int GetSurfaceKind() const { return m_kind; }
    int GetTriangleCount() const { return m_count; }

    // ---- per slot -----------------------------------------------------------
    // Reads of the number, index and coordinate arrays outside the array throw
    // std::invalid_argument; setters grow the array.
    std::int32_t GetP0(int s) const;
    std::int32_t GetP1(int s) const;
    std::int32_t GetP2(int s) const;
    void SetP0(int s, std::int32_t number);
    void SetP1(int s, std::int32_t number);
    void SetP2(int s, std::int32_t number);
    // The cached record index of a corner, re-resolved by number when stale
    // (the result, possibly -1, is stored).
    std::int32_t GetIndex0(int s);
    std::int32_t GetIndex1(int s);
    std::int32_t GetIndex2(int s);
    void SetIndex0(int s, std::int32_t index);
    void SetIndex1(int s, std::int32_t index);
    void SetIndex2(int s, std::int32_t index);
    // Corner k's numbers, cached record indexes and cached coordinates of
    // every slot as held, nothing re-resolved (any may be shorter than the
    // count), for passes over all slots that check the indexes themselves.
    const LargeVector<std::int32_t>& GetCornerNumbers(int k) const { return m_p[k]; }
    const LargeVector<std::int32_t>& GetCachedIndexes(int k) const { return m_i[k]; }
    const surface::CornerCoordinates& GetCornerXs(int k) const { return m_x[k]; }
    const surface::CornerCoordinates& GetCornerYs(int k) const { return m_y[k]; }
    // The corners' positions as held: each position once, corner k of every
    // slot naming its place (see CornerPlaces).
    const surface::CornerPlaces& GetCornerPlaces() const { return m_places; }
    double GetX0(int s) const;
    double GetX1(int s) const;
    double GetX2(int s) const;
    double GetY0(int s) const;
    double GetY1(int s) const;
    double GetY2(int s) const;
    void SetX0(int s, double v);
    void SetX1(int s, double v);
    void SetX2(int s, double v);
    void SetY0(int s, double v);
    void SetY1(int s, double v);
    void SetY2(int s, double v);
    int GetTriangleCoordinates(int s, double& x0, double& y0, double& x1, double& y1, double& x2,
                               double& y2) const;
    int GetTrianglePoints(int s, std::int32_t points[3]) const;
    // 0 out of range.
    std::uint32_t GetTriangleFlags(int s) const;
    std::uint32_t GetTriangleColour(int s) const;
    std::uint32_t GetTriangleSpare(int s) const;
    void SetTriangleFlags(int s, std::uint32_t word);
    void SetTriangleColour(int s, std::uint32_t word);
    void SetTriangleSpare(int s, std::uint32_t word);
    // True when s is beyond the p0 array or any corner is -1.
    bool IsDeleted(int s) const;

    // Corner heights by the surface kind (kind 5 reads natural heights here).
    double GetHeight0(int s);
    double GetHeight1(int s);
    double GetHeight2(int s);
    int GetHeights(int s, double& h0, double& h1, double& h2);
    // Natural or design heights of the corners found by number; 1e15 for a
    // corner whose point does not exist.
    int GetNaturalHeights(int s, double& h0, double& h1, double& h2);
    int GetDesignHeights(int s, double& h0, double& h1, double& h2);

    // ---- adding, deleting, validating ---------------------------------------
    // Appends at slot = count with the coordinates of the record indexes.
    int AppendTriangle(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t i0,
                       std::int32_t i1, std::int32_t i2);
    int DeleteTriangle(int s);
    // False for a slot out of range, deleted or with a corner that no longer
    // exists; stale indexes are re-resolved (coordinates are not refreshed).
    bool ValidateTriangle(int s);
    // 1 (and a message) when the points are missing or there are no triangles.
    int CheckTriangles(const char* surfaceName = nullptr);
    bool RemoveDeletedTriangles();
    void PurgeDeletedTriangles();

    void GetUsedPoints(std::vector<std::int32_t>& list) const;
    void GetSurfacePoints(std::vector<std::int32_t>& list);

    // ---- outer edges, neighbours, orientation --------------------------------
    void BuildBoundaryEdges();
    void ChainBoundaryEdges();
    int GetFirstBoundaryEdge(std::int32_t& a, std::int32_t& b);
    int GetNextBoundaryEdge(std::int32_t& a, std::int32_t& b);
    void GetBoundaryEdges(std::vector<std::int32_t>& a, std::vector<std::int32_t>& b);
    void GetBoundaryPoints(std::vector<std::int32_t>& list);
    void FreeBoundaryEdges();
    int GetBoundaryEdgeCount() const { return static_cast<int>(m_edges.size()); }
    int GetBoundaryEdgeTriangle(int k) const;
    const BoundaryEdge* GetBoundaryEdge(int k) const;
    bool IsClockwise(int s) const;
    void BuildNeighbours(std::vector<std::int32_t>& P0, std::vector<std::int32_t>& P1,
                         std::vector<std::int32_t>& P2, std::vector<std::int32_t>& N0,
                         std::vector<std::int32_t>& N1, std::vector<std::int32_t>& N2);
    bool IsSkinny(int s, double factor) const;
    int RemoveBoundaryTriangle(int k);
    // Marks each slot of the p0 array that IsSkinny finds skinny.
    void MarkSkinnyTriangles(double factor);
    bool IsMarked(int s) const;

    // ---- point location -------------------------------------------------------
    void BuildBuckets();
    void AddToBuckets(int s);
    void RemoveFromBuckets(int s);
    void FreeBuckets();
    int FindTriangle(double x, double y);
    // FindTriangle that also gives the found triangle's corner positions
    // (X and Y are left undefined when none is found).
    int FindTriangle(double x, double y, double X[3], double Y[3]);
    // The same, also giving the corners' heights of the model's kind (as
    // GetHeight0..2 give them) in Z when the search holds them current;
    // heightsKnown says whether it did (Z is left undefined otherwise).
    int FindTriangle(double x, double y, double X[3], double Y[3], double Z[3], bool& heightsKnown);
    void SetGridDirty() { m_gridDirty = true; }
    bool IsGridDirty() const { return m_gridDirty; }
    int GetGridDimension() const { return m_gridN; }
    // Bytes the point search holds beside the triangles (buckets, their parts
    // and the corner copies).
    std::size_t GetSearchIndexBytes() const;

    // ---- heights and geometry ---------------------------------------------------
    static double InterpolateHeight(double x, double y, double x0, double y0, double z0, double x1,
                                    double y1, double z1, double x2, double y2, double z2);
    int CutTriangle(int s, double x1, double y1, double z1, double x2, double y2, double z2,
                    std::vector<double>& X, std::vector<double>& Y, std::vector<double>& Z,
                    bool useLineHeights);
    void FindTrianglesAlongLine(double x1, double y1, double x2, double y2,
                                std::vector<int>& slots);
    void GetTriangleNormal(int s, double& nx, double& ny, double& nz);
    bool FindExitEdge(int s, double x, double y, double h, double dx, double dy, double& ex,
                      double& ey, std::int32_t& pa, std::int32_t& pb);

    // ---- the model stream -----------------------------------------------------------
    // Writes "model<n>" into the storage: 0, or -1 (with a message) on failure.
    // indexesCurrent: every corner's record index was just taken from the
    // record of its point (a model formed a moment ago), so none is checked.
    int WriteModel(bool indexesCurrent = false);
    // Reads "model<n>" of the stored number (1..99) into the model; returns 0.
    int ReadModel(bool showError);
    int ReadModelStream(const std::string& streamName, bool showError);
    // Whether the last read found the stream damaged (a record cut short).
    bool WasStreamDamaged() const { return m_streamDamaged; }
    // Copies the older side files "<drive><folder><name>.m0<d>" (d = 0..9)
    // unchanged into the streams "model<d>" of the surface storage. Returns
    // the number of files copied; -1 when a stream could not be written.
    static int CopyLegacyModelFiles(platform::Storage* surfaceStorage, const std::string& drive,
                                    const std::string& folder, const std::string& jobName);

    // ---- flags carried for other parts ----------------------------------------------
    bool m_edgeCacheValid = false;
    bool m_keepGridCurrent = false;
    bool m_validateBeforeCut = true;
    std::int32_t m_pointsMissing = 0;

protected:
    void StoreCorner(int s, int corner, std::int32_t number, std::int32_t index, double x,
                     double y);
    // The same with the position of a place of m_places.
    void StoreCornerPlace(int s, int corner, std::int32_t number, std::int32_t index,
                          std::uint32_t place);
    std::int32_t ResolveIndex(std::int32_t number, std::int32_t& cached);
    bool CachedIndexHolds(std::int32_t number, std::int32_t index) const;
    void BucketRange(int s, int& c0, int& c1, int& r0, int& r1) const;
    // Whether (x, y) lies in or on live triangle s, its corners given back.
    bool TestTriangle(int s, double x, double y, double X[3], double Y[3]) const;
    void RemoveSlots(const std::vector<char>& remove);
    // Whether the stream "model<number>" holds, record for record, every
    // slot's corner numbers, cached indexes and words (no slot deleted) under
    // a header of the slot count and kind; its revision is given back.
    bool StreamHoldsSlots(int number, std::uint64_t& revision) const;
    // Fills the corner numbers and cached indexes of the slots from that
    // stream, as StreamHoldsSlots found it: false (nothing filled) when it is
    // no longer at that revision.
    bool ReadSlotsFromStream(int number, std::uint64_t revision);
    // Lets go of the bytes of the stream "model<number>", which is left empty
    // (about to be written again).
    void EmptyModelStream(int number);

    platform::Storage* m_pStorage = nullptr;
    CPointDatabase* m_pPoints = nullptr;
    std::string m_drive;
    std::string m_folder;
    std::string m_jobName;

    int m_kind = -1;
    int m_modelNumber = -1;
    int m_count = 0;

    // In large blocks: the arrays of a formed model take over the room its
    // triangulation gave back (see RecycleScope).
    LargeVector<std::int32_t> m_p[3];
    LargeVector<std::int32_t> m_i[3];
    // The corners' positions, each once; m_x[k] and m_y[k] read them as
    // corner k's arrays of X and Y.
    surface::CornerPlaces m_places;
    const surface::CornerCoordinates m_x[3] = {{m_places, 0, surface::CornerPlaces::kX},
                                               {m_places, 1, surface::CornerPlaces::kX},
                                               {m_places, 2, surface::CornerPlaces::kX}};
    const surface::CornerCoordinates m_y[3] = {{m_places, 0, surface::CornerPlaces::kY},
                                               {m_places, 1, surface::CornerPlaces::kY},
                                               {m_places, 2, surface::CornerPlaces::kY}};
    std::vector<std::uint32_t> m_flags;
    std::vector<std::uint32_t> m_colour;
    std::vector<std::uint32_t> m_spare;

    int m_gridN = 0;
    double m_minX = 1e15;
    double m_maxX = -1e15;
    double m_minY = 1e15;
    double m_maxY = -1e15;
    // A bucket's width and height, (maximum - minimum) / n, taken whenever
    // the extents or n change, so that a search divides only its place.
    double m_cellW = 0;
    double m_cellH = 0;
    double m_endC = 0;  // n + 0.0011 / m_cellW: beyond it a place is past the grid
    double m_endR = 0;
    void TakeCellSize();
    std::vector<std::vector<int>> m_buckets;
    bool m_gridDirty = true;

    // Each bucket split into kFineSplit x kFineSplit parts, each listing the
    // bucket's slots (in the bucket's order) whose box reaches that part, so
    // that a point search looks at a few slots instead of the whole bucket
    // and still meets them in the same order. A bucket's parts are built on
    // its second search since the triangles last changed (a model being
    // edited between searches pays no more than the plain scan), and are
    // current while m_geometryRevision stays as it was.
    static constexpr int kFineSplit = 8;
    //
    // A bucket's parts are kept as runs of entries, one for each slot a part
    // lists, in the bucket's order; an entry names its slot and its three
    // corners in the bucket's table of vertices, where each corner position
    // (with its record) is held once, the table in the order of the parts
    // the vertices lie in. Each part knows the stretch of the table its
    // entries name, so that a search asks for the part's entries and those
    // vertices at once and then waits on memory only once. Positions change
    // only with the geometry revision, so the vertices hold while the parts
    // do. A slot that cannot be tested on the table (arrays too short,
    // corners beyond the value limit, deleted when the parts were built) has
    // a plain entry and is tested through the arrays as the plain search
    // tests it.
    //
    // With the vertices are their heights of the model's kind, as the height
    // query would read them. They answer a height query only while nothing
    // they came from has changed: the slots' point numbers and cached record
    // indexes (m_slotsRevision, which also decides whether a slot was
    // deleted), the point records (their stream's revision) and the kind. A
    // height that a float does not hold exactly (other than a missing one,
    // which only counts as missing) leaves the bucket's heights unused.
    struct FineVertex {
        double x;
        double y;
        float z;  // infinite when missing
        std::int32_t index;
    };
    static constexpr std::uint32_t kPlainEntry = 0xffffffffu;
    struct FineEntry {
        std::uint32_t v[3];  // corners in the vertices; v[0] kPlainEntry: a plain entry
        std::int32_t slot;
    };
    // Small, so that a bucket's parts stay in the nearer caches; a bucket of
    // more entries than a part's run holds keeps its runs in wideRuns.
    struct FinePart {
        std::uint16_t run;       // its first entry; the next part's ends it
        std::uint8_t firstLine;  // the 64-byte stretch of vertices its entries
        std::uint8_t lines;      // name, from the first vertex (none told when 0)
    };
    static constexpr std::size_t kFineParts = static_cast<std::size_t>(kFineSplit) * kFineSplit;
    // On a line of its own: a search reads the front and its part's line.
    struct alignas(64) FineBucket {
        // What every search reads, together at the front.
        std::uint64_t revision = 0;    // what the parts were built at
        std::uint64_t slots = 0;       // m_slotsRevision the entries were read at
        std::uint64_t records = 0;     // point records' revision of the heights
        FineEntry* entries = nullptr;  // the parts' runs, in m_fineMemory
        FineVertex* vertices = nullptr;
        std::int32_t kind = -1;  // of the heights
        bool exact = false;      // whether a float held every height
        bool wide = false;       // whether the runs are in wideRuns
        std::array<FinePart, kFineParts + 1> parts{};
        // The rest.
        std::size_t portionBytes = 0;  // taken by the portion entries and vertices lie in
        std::uint64_t searched = 0;    // revision of the last plain search
        std::uint64_t askedSlots = 0;  // the state stale searches found
        std::uint64_t askedRecords = 0;
        std::size_t staleSearches = 0;  // how many found it
        std::vector<std::uint32_t> wideRuns;
    };
    std::vector<FineBucket> m_fine;
    struct FineScratch {
        std::vector<std::uint64_t> reach;  // each slot's parts, as bits
        std::vector<FineVertex> found;
        std::vector<std::uint8_t> partOfFound;
        std::vector<std::uint32_t> table;
        std::vector<std::uint32_t> vertexOf;
        std::vector<char> plain;
        std::vector<std::uint32_t> placeOf;
    };
    FineScratch m_fineScratch;
    surface::detail::BlockMemory m_fineMemory;
    // Drops every bucket's parts and the memory they lay in.
    void ClearFine();
    std::uint64_t m_geometryRevision = 1;
    std::uint64_t m_slotsRevision = 1;
    void TouchGeometry()
    {
        ++m_geometryRevision;
        TouchSlots();
    }
    void TouchSlots() { ++m_slotsRevision; }
    void BuildFineBucket(std::size_t bucket, int c, int r);
    std::uint64_t RecordsRevision() const;
    // FindTriangle's search; Z null asks for no heights.
    // With I, the corners' record indexes (as GetIndex0..2 give them) where
    // the search holds them current, *indexesKnown telling whether it did.
    int LocateTriangle(double x, double y, double X[3], double Y[3], double* Z, bool& heightsKnown,
                       std::int32_t* I = nullptr, bool* indexesKnown = nullptr);
    // FindTriangle that also gives the corners' record indexes when the
    // search holds them current (indexesKnown; I undefined otherwise).
    int FindTriangleWithIndexes(double x, double y, double X[3], double Y[3], std::int32_t I[3],
                                bool& indexesKnown);
    // The test of TestTriangle for a triangle of these corners, the slot not
    // looked at.
    static bool TestCorners(const double X[3], const double Y[3], double x, double y);
    // The same for corners known to lie within the value limit.
    static bool TestPlacedCorners(const double X[3], const double Y[3], double x, double y);

    std::vector<BoundaryEdge> m_edges;
    int m_edgeCursor = 0;
    std::vector<std::uint8_t> m_marks;
    std::vector<int> m_markedSlots;  // the marked slots, ascending

    bool m_streamDamaged = false;
};

// Height at (x, y) on the plane through three points, with the rules for
// missing heights (beyond 1e10): all three or exactly one missing gives 1e15,
// exactly two missing gives the third; a degenerate triangle gives the mean.
double PlaneHeight(double x, double y, double x0, double y0, double z0, double x1, double y1,
                   double z1, double x2, double y2, double z2);

// PlaneHeight's plane taken once for many places: At answers, bit for bit,
// what PlaneHeight answers for the same three points.
struct HeightPlane {
    void Through(double x0, double y0, double z0, double x1, double y1, double z1, double x2,
                 double y2, double z2);
    double At(double x, double y) const
    {
        return general ? (a * (x0 - x) + b * (y0 - y) + rz0) / r : value;
    }

    bool general = false;  // else every place has `value`
    double value = 1e15;
    double x0 = 0, y0 = 0, a = 0, b = 0, rz0 = 0, r = 1;
};

// Areas and volumes between two surfaces over one triangle: cut where the
// second surface lies below the first, fill where above, level where equal.
struct CutFillResult {
    double cutPlanArea = 0;
    double fillPlanArea = 0;
    double levelPlanArea = 0;
    double cutSurfaceArea = 0;
    double fillSurfaceArea = 0;
    double levelSurfaceArea = 0;
    double cutVolume = 0;   // negative or 0
    double fillVolume = 0;  // positive or 0
};

void TriangleCutFill(double x0, double y0, double a0, double b0, double x1, double y1, double a1,
                     double b1, double x2, double y2, double a2, double b2, CutFillResult& out);
