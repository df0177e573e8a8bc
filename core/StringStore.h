// Linework strings: the job's named and coded polylines.
//
// A string is a sequence of vertices that refer to survey points by point
// number; the point database holds the coordinates, so moving a point moves
// every string through it. Deleting a point leaves a dangling reference that
// the strings tolerate and CleanVertices tidies later.
//
// Containers, outermost first:
//   CStringFolder      one named folder of the job (saved in "strings"),
//                      owning exactly one store;
//   CStringStore       a set of strings with the point database they refer
//                      to, the layer table that supplies attributes by code
//                      and a linetype table;
//   CStringCollection  the records and their per-string attribute lists,
//                      private to the store.
//
// Strings are addressed by index i (0 .. GetStringCount()-1) and vertices by
// index j (0 .. GetVertexCount(i)-1). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawingCache.h"

class CPointDatabase;
class CLayerTable;
class CLineTypes;
struct LayerRecord;

namespace core {

// Vertex types.
inline constexpr int kVertexPlain = 0;    // straight segment to this vertex
inline constexpr int kVertexArcCW = 1;    // arc centre, clockwise from previous to next
inline constexpr int kVertexArcCCW = -1;  // arc centre, counter-clockwise
inline constexpr int kVertexSpiral = 2;   // TS, SC, CS or ST of a transition curve
inline constexpr int kVertexType4 = 4;    // stored and returned unchanged
inline constexpr int kVertexType5 = 5;    // stored and returned unchanged
inline constexpr int kVertexOnArc = 99;   // a point on the arc through its neighbours

// The coordinate kept for a missing point, and the point at a chainage that no
// segment of a string holds.
inline constexpr double kStringNoValue = 1e15;
inline constexpr double kStringOffChainage = 1e20;

// A stored vertex type as the store keeps it: 0, 1, -1, 2, 4, 5 and 99 stand;
// anything else becomes -1 (a counter-clockwise arc centre).
std::int8_t NormaliseVertexType(int type);

}  // namespace core

struct StringVertex {
    std::int32_t point = -1;   // point number
    std::int32_t record = -1;  // cached record index; -1 = not resolved
    std::int8_t type = core::kVertexPlain;
    std::uint8_t flag1 = 0;  // the flag bytes and values are carried for
    std::uint8_t flag2 = 1;  // other programs that read the job
    std::uint8_t flag3 = 2;
    std::uint8_t flag4 = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

struct StringRecord {
    std::int32_t colour = 0;     // own colour, COLORREF 0x00BBGGRR
    std::int32_t linetype = 1;   // own linetype number (1 = continuous)
    std::int32_t lineWidth = 1;  // own pen width in pixels
    std::string name;            // not unique in general
    std::string code;            // selects the layer the string may take attributes from
    std::int32_t visible = 1;
    std::uint8_t closed = 0;    // MarkClosedStrings
    std::int32_t inView = 1;    // the drawing's visibility test
    std::int32_t useLayer = 0;  // take colour, linetype, width and surfaces from the layer
    std::string surfaces;       // "1,3~5"
    std::vector<StringVertex> vertices;
};

namespace core {

using StringTextList = std::vector<std::string>;

}  // namespace core

// The records of a store and their attribute lists. The two attribute slot
// arrays grow only when attributes are set and may be shorter than the
// records; a missing or null slot means the string has no attributes.
class CStringCollection {
public:
    int GetCount() const { return static_cast<int>(m_records.size()); }

    // nullptr for an index out of range.
    StringRecord* GetString(int i);
    const StringRecord* GetString(int i) const;
    StringVertex* GetVertex(int i, int j);
    const StringVertex* GetVertex(int i, int j) const;
    // 0 for a string out of range.
    int GetVertexCount(int i) const;
    // -1 for a missing vertex.
    int GetVertexPoint(int i, int j) const;
    int GetVertexRecord(int i, int j) const;

    // Appends a record; returns its index.
    int AddString(StringRecord record);
    // Inserts the vertex into string i before position j (-1 or the vertex
    // count: at the end). False when i is out of range.
    bool AddVertex(int i, const StringVertex& vertex, int j = -1);
    // Removes the string with its attribute slots; out of range does nothing.
    void DeleteString(int i);
    // Removes the vertex; the string goes too when it was its last vertex.
    // Returns true when the string was removed.
    bool DeleteVertex(int i, int j);

    void SetAttributes(int i, const core::StringTextList& keys, const core::StringTextList& values);
    // See CStringStore::GetStringAttributes.
    bool GetAttributes(int i, core::StringTextList& keys, core::StringTextList& values) const;
    // Number of attribute keys of string i (0 when it has none).
    int GetAttributeKeyCount(int i) const;

    void Clear();

private:
    std::vector<std::unique_ptr<core::StringTextList>> m_keys;
    std::vector<std::unique_ptr<core::StringTextList>> m_values;
    std::vector<std::unique_ptr<StringRecord>> m_records;
};

namespace core {

// How stores get their linetype table. The plan view owns CLineTypes; it
// installs a factory (called by both store constructors) and the name lookup
// used for strings that take their linetype from a layer.
struct StringLineTypeSupport {
    std::function<std::shared_ptr<CLineTypes>()> create;
    std::function<int(const CLineTypes&, const std::string&)> findByName;
};

}  // namespace core

class CStringStore {
public:
    CStringStore();
    explicit CStringStore(const std::string& path);
    ~CStringStore();
    CStringStore(const CStringStore&) = delete;
    CStringStore& operator=(const CStringStore&) = delete;

    static void SetLineTypeSupport(core::StringLineTypeSupport support);

    // Identity.
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_name; }
    const std::string& GetSourceText() const { return m_source; }
    void SetFileParts(const std::string& drive, const std::string& folder,
                      const std::string& extension);
    const std::string& GetDrive() const { return m_drive; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetExtension() const { return m_extension; }
    void SetPointDatabase(CPointDatabase* points) { m_points = points; }
    CPointDatabase* GetPointDatabase() const { return m_points; }
    void SetLayerTable(CLayerTable* layers) { m_layers = layers; }
    CLayerTable* GetLayerTable() const { return m_layers; }
    CLineTypes* GetLineTypes() const { return m_lineTypes.get(); }
    void SetLineTypes(std::shared_ptr<CLineTypes> lineTypes) { m_lineTypes = std::move(lineTypes); }

    // CopyFrom's flags.
    int m_bReplaceSameName = 0;
    int m_bSkipIdentical = 1;

    // Who else uses points. When a vertex is trimmed away its point is deleted
    // from the point database only if no string of this store refers to it and
    // this query (set by the job to look at its other folders and its
    // triangles) does not claim it either.
    void SetPointUseQuery(std::function<bool(int pointNumber)> query)
    {
        m_pointInUse = std::move(query);
    }

    // Strings: own fields.
    int GetStringCount() const { return m_strings.GetCount(); }
    std::string GetStringName(int i) const;
    void SetStringName(int i, const std::string& name);
    // Upper-cased; "0" when empty.
    std::string GetStringCode(int i) const;
    bool IsStringVisible(int i) const;
    void SetStringVisible(int i, bool visible);
    bool IsStringClosed(int i) const;
    void SetStringClosed(int i, int closed);
    bool IsStringInView(int i) const;
    void SetStringInView(int i, bool inView);
    int GetOwnColour(int i) const;
    int GetOwnLinetype(int i) const;
    // A stored width of 0 or less is replaced by 1 in the record.
    int GetOwnLineWidth(int i);
    bool GetUseLayerAttributes(int i) const;
    void SetUseLayerAttributes(int i, int flag);
    std::string GetOwnSurfaces(int i) const;
    void SetStringSurfaces(int i, const std::string& surfaces);
    int GetStringReserved(int /*i*/) const { return 0; }
    void SetStringAttributes(int i, const core::StringTextList& keys,
                             const core::StringTextList& values);
    // When i lies within both slot arrays and they are as long as each other:
    // empties the outputs and fills them with the string's pairs. Otherwise
    // leaves them untouched.
    void GetStringAttributes(int i, core::StringTextList& keys, core::StringTextList& values) const;

    // Strings: effective attributes (taken from the layer named by the code
    // when the string uses layer attributes).
    bool UsesLayerAttributes(int i) const;
    int GetStringColour(int i);
    int GetStringLinetype(int i);
    int GetStringLineWidth(int i);
    std::string GetStringSurfaces(int i);
    bool IsStringInSurface(int i, int surface);
    // True with the fill colour for a visible closed string with vertices
    // whose code names (ignoring case) a layer with its fill switch set.
    bool FindStringLayer(int i, std::uint32_t* fillColour);

    // Vertices: own fields.
    int GetVertexCount(int i) const { return m_strings.GetVertexCount(i); }
    int GetVertexPoint(int i, int j) const { return m_strings.GetVertexPoint(i, j); }
    // As an unsigned byte (255 for -1).
    int GetVertexType(int i, int j) const;
    // As a signed value.
    int GetVertexTypeByte(int i, int j) const;
    void SetVertexType(int i, int j, int type);
    int GetVertexFlag1(int i, int j) const;
    int GetVertexFlag2(int i, int j) const;
    int GetVertexFlag3(int i, int j) const;
    int GetVertexFlag4(int i, int j) const;
    int GetVertexValue1(int i, int j) const;
    int GetVertexValue2(int i, int j) const;
    void SetVertexFlags(int i, int j, int flag1, int flag2, int flag3, int flag4);
    void SetVertexValues(int i, int j, int value1, int value2);
    void SetVertexRecord(int i, int j, int record);

    // Building strings.
    int AddString(const std::string& name, int reserved, int colour, int linetype);
    int AddStringEx(const std::string& name, int reserved, int colour, int linetype, int lineWidth,
                    const std::string& code, int visible, int useLayer,
                    const std::string& surfaces);
    // Appends to the last string; does nothing when the store has no string.
    void AddVertex(int point, int type);
    // The same with the flag bytes and values another program stored.
    void AddVertexEx(int point, int type, int flag1, int flag2, int flag3, int flag4, int value1,
                     int value2);
    // Inserts before position j of string i (-1 or the count: at the end).
    void InsertVertex(int i, int j, int point, int type);
    void DeleteString(int i);
    void DeleteVertex(int i, int j);
    void DeleteAllStrings();
    // Deletes every vertex that refers to the point; returns the strings left.
    int RemovePointFromAll(int point);
    void CleanVertices();
    CStringStore& CopyFrom(CStringStore& source);
    void MergeFrom(CStringStore& source, bool skipIdentical);
    int MarkClosedStrings();
    // Whether any vertex of any string of this store refers to the point.
    bool RefersToPoint(int point) const;

    // Coordinates.
    int GetVertexRecord(int i, int j);
    // 0 when the point is in the database, 1 when it is not.
    int IsVertexCurrent(int i, int j);
    // heightKind 1 height, 2 design height, other: surface height.
    bool GetVertexCoordinates(int i, int j, double* x, double* y, double* z, int heightKind = 0);
    bool GetVertexCoordinatesEx(int i, int j, double* x, double* y, double* designHeight);
    int GetStringCoordinates(int i, std::vector<double>& X, std::vector<double>& Y,
                             std::vector<double>& Z);

    // Chainage.
    double GetStartChainage(int i);
    double GetChainageAtVertex(int i, int v);
    // 1 with the point at chainage t moved by the offset (positive to the
    // right of the direction of travel); 0 when the first point is missing;
    // -1 otherwise (1e20, 1e20 when no segment holds t).
    int PointAtChainage(int i, double t, double offset, double* x, double* y, bool mitre);

    // Editing steps of the breakline command.
    int IntersectStrings(int a, int b, std::vector<double>& X, std::vector<double>& Y,
                         std::vector<double>& Z, core::StringTextList& names);
    void InsertPointInString(int i, int point, bool interpolate);
    void RemovePointFromString(int i, int point);
    void SplitStringAtDescription(int i, const std::string& description);
    void SplitString(int i, int b, int c);

    // Drawing state kept with the store.
    bool AreBatchesBuilt() const { return m_batchesBuilt != 0; }
    void SetBatchesBuilt(bool built) { m_batchesBuilt = built ? 1 : 0; }
    // The drawing layer's batches of this store (null until it makes them).
    CDrawingCache* GetDrawingCache() const { return m_drawingCache.get(); }
    void SetDrawingCache(std::unique_ptr<CDrawingCache> cache)
    {
        m_drawingCache = std::move(cache);
    }
    std::vector<double> m_extMinX, m_extMaxX, m_extMinY, m_extMaxY;

private:
    StringRecord* Rec(int i) { return m_strings.GetString(i); }
    const StringRecord* Rec(int i) const { return m_strings.GetString(i); }
    const StringVertex* Vtx(int i, int j) const { return m_strings.GetVertex(i, j); }
    StringVertex NewVertex(int point, int type) const;
    // First layer whose stored name equals the upper-cased code exactly.
    const LayerRecord* FindCodeLayer(int i) const;
    bool Coordinates(int i, int j, double* x, double* y);
    bool ClosedNow(int i);
    // Deletes the points of the given numbers that nothing refers to any more
    // and that do not lie on a locked layer.
    void DeleteUnusedPoints(const std::vector<int>& points);
    void CopyAttributes(const CStringStore& source, int from, int to);
    int AppendLike(const StringRecord& from, int colour, int linetype, int width,
                   const std::string& code, int useLayer, const std::string& surfaces);

    CPointDatabase* m_points = nullptr;
    CStringCollection m_strings;
    std::string m_source;
    std::string m_name = "lots";
    std::string m_drive, m_folder, m_extension;
    std::uint8_t m_batchesBuilt = 0;
    std::unique_ptr<CDrawingCache> m_drawingCache;
    CLayerTable* m_layers = nullptr;
    std::shared_ptr<CLineTypes> m_lineTypes;
    std::function<bool(int)> m_pointInUse;
    // Bumped by every structural change; lets PointAtChainage refresh the
    // closed flags of the whole store only when something changed.
    std::uint64_t m_generation = 1;
    std::uint64_t m_closedMarkedAt = 0;
};

namespace core {

// Numbers of a surfaces list: items separated by commas, a range "a~b" giving
// a .. b (either way) but at most 1001 numbers, each held as 16 bits.
std::vector<std::uint16_t> ParseSurfacesList(const std::string& list);

}  // namespace core

class CStringFolder {
public:
    CStringFolder(const std::string& name, const std::string& drive, const std::string& folder,
                  const std::string& extension, CPointDatabase* points);
    virtual ~CStringFolder();
    CStringFolder(const CStringFolder&) = delete;
    CStringFolder& operator=(const CStringFolder&) = delete;

    CStringStore* GetStore() const { return m_store.get(); }
    // Takes ownership; the store held before is destroyed.
    void SetStore(CStringStore* store);
    const std::string& GetName() const { return m_name; }
    int GetFirstFlag() const { return m_firstFlag ? 1 : 0; }
    int GetSecondFlag() const { return m_secondFlag ? 1 : 0; }
    void SetFirstFlag(int flag) { m_firstFlag = flag; }
    void SetSecondFlag(int flag) { m_secondFlag = flag; }

private:
    std::int32_t m_firstFlag = 0;
    std::int32_t m_secondFlag = 0;
    std::unique_ptr<CStringStore> m_store;
    std::string m_name;
};

namespace core {

// The job's folders, in order.
using StringFolderList = std::vector<std::unique_ptr<CStringFolder>>;

}  // namespace core

// Removes the first folder whose store has the name, when that store holds no
// strings. False when there is none or it still has strings.
bool DeleteStringFolder(core::StringFolderList& folders, const std::string& name);
// Deletes the one string of that name in the folders whose store has the
// folder name. Two of that name in one folder: message, nothing deleted,
// false. None: false.
bool DeleteString(core::StringFolderList& folders, const std::string& folderName,
                  const std::string& stringName);

namespace core {

// Whether a string of any of the folders refers to the point.
bool FoldersReferToPoint(const StringFolderList& folders, int point);

}  // namespace core
