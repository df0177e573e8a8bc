// All-way stops: the stop record, its stream and the stop list.
#include "hydrology/AllwayStop.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "platform/Archive.h"
#include "document/ObjectStreams.h"
#include "platform/Storage.h"

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Stores all-way stops as byte streams, keeps them in a list with one current entry, and tests
// points against their edge outlines. Loading is lenient: LoadBytes keeps whatever it could read
// and ReadStream reports the rest as damage. The outline tests build the polygon from the nodes
// and widths, so they depend on the nodes having been set by Init or LoadBytes. The list's point
// tests simply ask the stops in turn.
const document::NamedObjectKind kStopList{
    .listStream = hydrology::kStopListStream,
    .listVersion = 1,
    .objectVersion = CAllwayStop::kStreamVersion,
    .one = "stop",
    .many = "stops",
    .list = "list of stops",
    .stem = "allwaystop_",
    .question = hydrology::kStopReplaceDamaged,
};

}  // namespace

CAllwayStop::CAllwayStop()
{
    colour = 255;
    defaultWidth = 10.0;
}

void CAllwayStop::Init(const std::string& stopName, const std::vector<double>& X,
                       const std::vector<double>& Y, double width)
{
    name = stopName;
    InitNodes(X, Y, width);
}

// Reads straight into this stop, so its old name and nodes are gone even when the read fails. The
// default width keeps its former value if the bytes end before it.
bool CAllwayStop::LoadBytes(std::span<const std::uint8_t> bytes)
{
    name.clear();
    nodes.clear();
    bool complete = true;
    std::vector<double> X, Y;
    try {
        auto ar = ArchiveReader::View(bytes);
        // The version is read only to step past it; the same layout is expected for every value.
        ar.ReadInt32();
        name = ar.ReadString();
        defaultWidth = ar.ReadDouble();
        // All X values come first, then all Y values, each list with its own count, as SaveBytes
        // writes them.
        for (auto* list : {&X, &Y}) {
            const std::uint32_t count = ar.ReadCount(8);
            for (std::uint32_t k = 0; k < count; ++k) list->push_back(ar.ReadDouble());
        }
        // Bytes left after the Y values make the stop count as damaged, though everything read is
        // kept.
        complete = ar.AtEnd();
    } catch (const ArchiveError&) {
        complete = false;
    }
    // Covers both a stored empty name and a stream that broke off before the name.
    if (name.empty()) name = "allway";
    // Runs after a failed read too and keeps only full pairs: 5 X values with 3 Y values give 3
    // nodes, and no Y values give none.
    for (std::size_t k = 0; k < std::min(X.size(), Y.size()); ++k) {
        Node node;
        node.x = X[k];
        node.y = Y[k];
        // The stream keeps no node widths: a stop takes its default width
        // back, as when it was made.
        node.leftWidth = node.rightWidth = defaultWidth;
        nodes.push_back(node);
    }
    // Neither marks nor chainages are stored, so both are set again once all nodes are in place.
    ClearNodeMarks();
    RecomputeChainages();
    return complete;
}

// Node widths are not written, so a width changed on a single node does not survive saving and
// loading.
std::vector<std::uint8_t> CAllwayStop::SaveBytes() const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteString(name);
    ar.WriteDouble(defaultWidth);
    ar.WriteCount(nodes.size());
    for (const Node& n : nodes) ar.WriteDouble(n.x);
    ar.WriteCount(nodes.size());
    for (const Node& n : nodes) ar.WriteDouble(n.y);
    return ar.TakeData();
}

document::ObjectRead CAllwayStop::ReadStream(std::span<const std::uint8_t> bytes)
{
    // What could be read is shown, even a stop without its nodes: its name
    // and width are the user's to see.
    return LoadBytes(bytes) ? document::ObjectRead::Complete : document::ObjectRead::Damaged;
}

bool CAllwayStop::Save(platform::Storage& storage, const std::string& streamName) const
{
    return document::WriteStreamBytes(storage, streamName, SaveBytes());
}

// A stop with fewer than two nodes has no outline and contains no point.
bool CAllwayStop::IsInside(double x, double y) const
{
    std::vector<double> X, Y;
    if (nodes.size() < 2 || !GetEdgeOutline(X, Y)) return false;
    return PointInPolygonArrays(X, Y, x, y) != 0;
}

// Changes the caller's list in place and leaves the point database alone. Without an outline the
// list stays as it is.
void CAllwayStop::RemovePointsInside(const CBrantlowDoc& doc,
                                     std::vector<std::int32_t>& numbers) const
{
    if (nodes.size() < 2) return;
    std::vector<double> X, Y;
    if (!GetEdgeOutline(X, Y)) return;
    const CPointDatabase& db = doc.m_points;
    std::erase_if(numbers, [&](std::int32_t number) {
        const std::int32_t r = db.FindPoint(number);
        // A number not found in the database (negative record) stays in the list; the test comes
        // first so that no coordinates are read for it.
        return r >= 0 && PointInPolygonArrays(X, Y, db.GetX(r), db.GetY(r)) != 0;
    });
}

// ---- the list
// ------------------------------------------------------------------------------------

CAllwayStopList::CAllwayStopList() : CAlignmentList(kStopList) {}

// Makes the new stop current and returns its index.
int CAllwayStopList::AddStop(const std::string& name, const std::vector<double>& X,
                             const std::vector<double>& Y, double width)
{
    stops.push_back(std::make_unique<CAllwayStop>());
    current = GetCount() - 1;
    stops.back()->Init(name, X, Y, width);
    return current;
}

// Storage may be null; then only the list in memory changes. Returns false when no stop is
// current.
bool CAllwayStopList::DeleteCurrent(platform::Storage* storage)
{
    CAllwayStop* stop = GetCurrent();
    if (!stop) return false;
    if (storage && document::IsObjectStreamName(stop->name)) storage->DestroyElement(stop->name);
    list.Forget(stop->name);
    // Erasing has to follow the uses of the stop's name above, which read it through the pointer.
    EraseCurrent();
    return true;
}

// Each stop filters what the earlier ones left, so a point goes if it lies in at least one stop,
// and overlapping stops do no harm.
void CAllwayStopList::RemovePointsInsideStops(const CBrantlowDoc& doc,
                                              std::vector<std::int32_t>& numbers) const
{
    for (const auto& s : stops) s->RemovePointsInside(doc, numbers);
}

// Ends at the first stop that holds the point; an empty list gives false.
bool CAllwayStopList::IsInsideAnyStop(double x, double y) const
{
    return std::any_of(stops.begin(), stops.end(),
                       [&](const auto& s) { return s->IsInside(x, y); });
}
