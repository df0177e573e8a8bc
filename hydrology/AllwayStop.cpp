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
#include "platform/Prompt.h"
#include "platform/Storage.h"

using core::LowerAscii;
using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

std::string Format(const char* format, const std::string& text)
{
    std::vector<char> buffer(text.size() + 256);
    std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
    return buffer.data();
}

using hydrology::JoinNames;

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

bool CAllwayStop::LoadBytes(std::span<const std::uint8_t> bytes)
{
    name.clear();
    nodes.clear();
    bool complete = true;
    std::vector<double> X, Y;
    try {
        auto ar = ArchiveReader::View(bytes);
        ar.ReadInt32();
        name = ar.ReadString();
        defaultWidth = ar.ReadDouble();
        for (auto* list : {&X, &Y}) {
            const std::uint32_t count = ar.ReadCount(8);
            for (std::uint32_t k = 0; k < count; ++k) list->push_back(ar.ReadDouble());
        }
    } catch (const ArchiveError&) {
        complete = false;
    }
    if (name.empty()) name = "allway";
    for (std::size_t k = 0; k < std::min(X.size(), Y.size()); ++k) {
        Node node;
        node.x = X[k];
        node.y = Y[k];
        // The stream keeps no node widths: a stop takes its default width
        // back, as when it was made.
        node.leftWidth = node.rightWidth = defaultWidth;
        nodes.push_back(node);
    }
    ClearNodeMarks();
    RecomputeChainages();
    return complete;
}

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

int CAllwayStop::Load(platform::Storage& storage, const std::string& streamName)
{
    auto stream = storage.OpenStream(streamName);
    if (!stream) return -1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    return LoadBytes(bytes) ? 0 : 1;
}

bool CAllwayStop::Save(platform::Storage& storage, const std::string& streamName) const
{
    auto stream = storage.CreateStream(streamName);
    if (!stream) return false;
    const auto bytes = SaveBytes();
    return stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

bool CAllwayStop::IsInside(double x, double y) const
{
    std::vector<double> X, Y;
    if (nodes.size() < 2 || !GetEdgeOutline(X, Y)) return false;
    return PointInPolygonArrays(X, Y, x, y) != 0;
}

void CAllwayStop::RemovePointsInside(const CBrantlowDoc& doc,
                                     std::vector<std::int32_t>& numbers) const
{
    if (nodes.size() < 2) return;
    std::vector<double> X, Y;
    if (!GetEdgeOutline(X, Y)) return;
    const CPointDatabase& db = doc.m_points;
    std::erase_if(numbers, [&](std::int32_t number) {
        const std::int32_t r = db.FindPoint(number);
        return r >= 0 && PointInPolygonArrays(X, Y, db.GetX(r), db.GetY(r)) != 0;
    });
}

// ---- the list
// ------------------------------------------------------------------------------------

void CAllwayStopList::Load(platform::Storage& storage)
{
    stops.clear();
    streams.BeginLoad();
    current = -1;
    bool complete = true;
    const std::vector<std::string> names =
        hydrology::ReadNames(storage, hydrology::kStopListStream, &complete);
    if (!complete) streams.ListDamaged();
    std::vector<std::string> missing;
    for (const std::string& n : names) {
        // A name that can be no stop's stream ("database", ...) is damage of
        // the list: it is neither read as a stop nor ever written.
        if (!streams.TakeListedName(n)) {
            missing.push_back(n.empty() ? std::string("\"\"") : n);
            continue;
        }
        auto stop = std::make_unique<CAllwayStop>();
        const int result = stop->Load(storage, n);
        if (result < 0) {
            streams.ListDamaged();
            missing.push_back(n);
            continue;
        }
        // A record that names another stream than its own is damaged too;
        // the stop is known by its stream.
        if (result > 0 || !document::StoredNameMatchesStream(stop->name, n)) streams.Damaged(n);
        stop->name = n;
        stops.push_back(std::move(stop));
    }
    if (!names.empty()) current = 0;
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (streams.IsListDamaged()) prompt.Message(hydrology::kStopListDamaged);
    if (!missing.empty()) prompt.Message(Format(hydrology::kStopMissing, JoinNames(missing)));
    if (!streams.DamagedNames().empty())
        prompt.Message(Format(hydrology::kStopDamaged, streams.DamagedNames()));
}

bool CAllwayStopList::Save(platform::Storage& storage)
{
    const bool keep = streams.KeepStored(hydrology::kStopReplaceDamaged);

    // Only a name that repeats an earlier one (ignoring case) changes.
    std::vector<bool> kept;
    for (const auto& s : stops) kept.push_back(keep && streams.IsKept(s->name));
    CureRepeatedNames("allwaystop_");
    std::vector<std::string*> objectNames;
    for (auto& s : stops) objectNames.push_back(&s->name);
    for (const auto& [i, old] : streams.NameStreams(storage, objectNames, kept, "allwaystop_"))
        platform::CurrentPrompt().Message(
            core::Format(hydrology::kStopRenamed, old, stops[i]->name));

    std::vector<std::string> names;
    GetNames(names);
    bool ok = true;
    if (!streams.IsListKept() &&
        !hydrology::WriteNames(storage, hydrology::kStopListStream, names)) {
        platform::CurrentPrompt().Message(
            Format(hydrology::kStopCannotWrite, hydrology::kStopListStream));
        ok = false;
    }
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const CAllwayStop& s = *stops[i];
        if (kept[i]) continue;
        if (!s.Save(storage, s.name)) {
            platform::CurrentPrompt().Message(Format(hydrology::kStopCannotWrite, s.name));
            ok = false;
        }
    }
    if (const std::string unlisted = streams.UnlistedNames(names); !unlisted.empty())
        platform::CurrentPrompt().Message(Format(hydrology::kStopUnlisted, unlisted));
    streams.Saved(names);
    return ok;
}

int CAllwayStopList::AddStop(const std::string& name, const std::vector<double>& X,
                             const std::vector<double>& Y, double width)
{
    stops.push_back(std::make_unique<CAllwayStop>());
    current = GetCount() - 1;
    stops.back()->Init(name, X, Y, width);
    return current;
}

bool CAllwayStopList::DeleteCurrent(platform::Storage* storage)
{
    CAllwayStop* stop = GetCurrent();
    if (!stop) return false;
    if (storage) storage->DestroyElement(stop->name.substr(0, 255));
    streams.Forget(stop->name);
    EraseCurrent();
    return true;
}

void CAllwayStopList::RemovePointsInsideStops(const CBrantlowDoc& doc,
                                              std::vector<std::int32_t>& numbers) const
{
    for (const auto& s : stops) s->RemovePointsInside(doc, numbers);
}

bool CAllwayStopList::IsInsideAnyStop(double x, double y) const
{
    return std::any_of(stops.begin(), stops.end(),
                       [&](const auto& s) { return s->IsInside(x, y); });
}
