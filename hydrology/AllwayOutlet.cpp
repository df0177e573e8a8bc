// All-way outlets: the outlet record, its stream and the outlet list.
#include "hydrology/AllwayOutlet.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/SurfaceForming.h"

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

void WriteDoubles(ArchiveWriter& ar, const std::vector<double>& values)
{
    ar.WriteCount(values.size());
    for (double v : values) ar.WriteDouble(v);
}

std::vector<double> ReadDoubles(ArchiveReader& ar)
{
    const std::uint32_t count = ar.ReadCount(8);
    std::vector<double> values;
    values.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) values.push_back(ar.ReadDouble());
    return values;
}

bool SameName(const std::string& a, const std::string& b)
{
    return LowerAscii(a) == LowerAscii(b);
}

using hydrology::ReadStream;
using hydrology::WriteStream;

}  // namespace

// ---- the outlet
// -------------------------------------------------------------------------------------

CAllwayOutlet::CAllwayOutlet()
{
    colour = 255;
    defaultWidth = 10.0;
}

void CAllwayOutlet::Init(const std::string& outletName, const std::vector<double>& X,
                         const std::vector<double>& Y, double width)
{
    name = outletName;
    InitNodes(X, Y, width);
}

bool CAllwayOutlet::LoadBytes(std::span<const std::uint8_t> bytes)
{
    CAllwayOutlet o;
    try {
        auto ar = ArchiveReader::View(bytes);
        const std::int32_t version = ar.ReadInt32();
        o.name = ar.ReadString();
        if (o.name.empty()) o.name = "outlet1";
        o.defaultWidth = ar.ReadDouble();
        o.vFlag = ar.ReadInt32();
        o.boxFlag = ar.ReadInt32();
        o.boxWidth = ar.ReadDouble();
        o.useInletHeight = ar.ReadInt32();
        o.inletHeight = ar.ReadDouble();
        o.useOutletHeight = ar.ReadInt32();
        o.outletHeight = ar.ReadDouble();
        o.minGrade = ar.ReadDouble();
        o.maxGrade = ar.ReadDouble();
        o.useSmoothing = ar.ReadInt32();
        o.smoothDistance = ar.ReadDouble();
        const std::vector<double> X = ReadDoubles(ar);
        const std::vector<double> Y = ReadDoubles(ar);
        for (std::size_t k = 0; k < std::min(X.size(), Y.size()); ++k) {
            Node node;
            node.x = X[k];
            node.y = Y[k];
            o.nodes.push_back(node);
        }
        o.keptPoints = ReadPoints(ar);
        o.gridPoints = ReadPoints(ar);
        auto apply = [&](const std::vector<double>& values, double Node::*field) {
            for (std::size_t k = 0; k < std::min(values.size(), o.nodes.size()); ++k)
                o.nodes[k].*field = values[k];
        };
        if (version >= 2) {
            apply(ReadDoubles(ar), &Node::leftWidth);
            apply(ReadDoubles(ar), &Node::rightWidth);
        }
        if (version >= 3) {
            o.useIdealDepth = ar.ReadInt32();
            o.idealDepth = ar.ReadDouble();
        } else {
            o.useIdealDepth = 0;
            o.idealDepth = 0;
        }
        if (version >= 4) {
            o.useMinDepth = ar.ReadInt32();
            o.minDepth = ar.ReadDouble();
        } else {
            o.useMinDepth = 1;
            o.minDepth = 0;
        }
        if (version >= 5) {
            const std::uint32_t count = ar.ReadCount(1);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint8_t flag = ar.ReadByte();
                if (k < o.nodes.size()) o.nodes[k].junction = flag != 0;
            }
        }
        if (version >= 6) {
            apply(ReadDoubles(ar), &Node::leftEdgeX);
            apply(ReadDoubles(ar), &Node::leftEdgeY);
            apply(ReadDoubles(ar), &Node::rightEdgeX);
            apply(ReadDoubles(ar), &Node::rightEdgeY);
        }
    } catch (const ArchiveError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (o.nodes.empty()) return false;
    o.ClearNodeMarks();
    o.RecomputeChainages();
    *this = std::move(o);
    return true;
}

std::vector<std::uint8_t> CAllwayOutlet::SaveBytes() const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteString(name);
    ar.WriteDouble(defaultWidth);
    ar.WriteInt32(vFlag);
    ar.WriteInt32(boxFlag);
    ar.WriteDouble(boxWidth);
    ar.WriteInt32(useInletHeight);
    ar.WriteDouble(inletHeight);
    ar.WriteInt32(useOutletHeight);
    ar.WriteDouble(outletHeight);
    ar.WriteDouble(minGrade);
    ar.WriteDouble(maxGrade);
    ar.WriteInt32(useSmoothing);
    ar.WriteDouble(smoothDistance);
    auto column = [&](double Node::*field) {
        std::vector<double> values;
        for (const Node& n : nodes) values.push_back(n.*field);
        WriteDoubles(ar, values);
    };
    column(&Node::x);
    column(&Node::y);
    WritePoints(ar, keptPoints);
    WritePoints(ar, gridPoints);
    column(&Node::leftWidth);
    column(&Node::rightWidth);
    ar.WriteInt32(useIdealDepth);
    ar.WriteDouble(idealDepth);
    ar.WriteInt32(useMinDepth);
    ar.WriteDouble(minDepth);
    ar.WriteCount(nodes.size());
    for (const Node& n : nodes) ar.WriteByte(n.junction ? 1 : 0);
    column(&Node::leftEdgeX);
    column(&Node::leftEdgeY);
    column(&Node::rightEdgeX);
    column(&Node::rightEdgeY);
    return ar.TakeData();
}

bool CAllwayOutlet::Load(platform::Storage& storage, const std::string& streamName)
{
    std::vector<std::uint8_t> bytes;
    return ReadStream(storage, streamName, bytes) && LoadBytes(bytes);
}

bool CAllwayOutlet::Save(platform::Storage& storage, const std::string& streamName) const
{
    return WriteStream(storage, streamName, SaveBytes());
}

// ---- the list
// ---------------------------------------------------------------------------------------

void CAllwayOutletList::Load(platform::Storage& storage)
{
    outlets.clear();
    unreadable.clear();
    streams.BeginLoad();
    current = -1;
    bool complete = true;
    const std::vector<std::string> names =
        hydrology::ReadNames(storage, hydrology::kOutletListStream, &complete);
    if (!complete) streams.ListDamaged();
    std::vector<std::string> refused;
    for (const std::string& n : names) {
        // A name that can be no outlet's stream ("database", ...) is damage
        // of the list: never read as an outlet, never written.
        if (!streams.TakeListedName(n)) {
            refused.push_back(n.empty() ? std::string("\"\"") : n);
            continue;
        }
        auto outlet = std::make_unique<CAllwayOutlet>();
        if (!outlet->Load(storage, n)) {
            // Kept in the list (at its end, once the list is written again):
            // until the user agrees, the list keeps its stored order too.
            unreadable.push_back(n);
            streams.ListDamaged();
            continue;
        }
        // A record that names another stream than its own is damaged; the
        // outlet is known by its stream.
        if (!document::StoredNameMatchesStream(outlet->name, n)) streams.Damaged(n);
        outlet->name = n;
        outlets.push_back(std::move(outlet));
    }
    if (!names.empty()) current = 0;
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (streams.IsListDamaged() && !complete) prompt.Message(hydrology::kOutletListDamaged);
    if (!refused.empty())
        prompt.Message(Format(hydrology::kNotOutletNames, hydrology::JoinNames(refused)));
    if (!unreadable.empty())
        prompt.Message(Format(hydrology::kOutletUnreadable, hydrology::JoinNames(unreadable)));
    if (!streams.DamagedNames().empty())
        prompt.Message(Format(hydrology::kOutletDamaged, streams.DamagedNames()));
}

bool CAllwayOutletList::Save(platform::Storage& storage)
{
    const bool keep = streams.KeepStored(hydrology::kOutletReplaceDamaged);

    // Only a name that repeats an earlier one (ignoring case) is changed, to
    // "m_allwayoutlet%d" with its position, so the other outlets keep theirs.
    std::set<std::string> taken;
    for (const std::string& n : unreadable) taken.insert(LowerAscii(n));
    std::vector<bool> kept;
    for (const auto& o : outlets) kept.push_back(keep && streams.IsKept(o->name));
    CureRepeatedNames("allwayoutlet_", taken);
    // The unreadable outlets keep their streams as they are.
    std::vector<std::string*> objectNames;
    for (auto& o : outlets) objectNames.push_back(&o->name);
    for (std::string& n : unreadable) {
        objectNames.push_back(&n);
        kept.push_back(true);
    }
    for (const auto& [i, old] : streams.NameStreams(storage, objectNames, kept, "allwayoutlet_"))
        platform::CurrentPrompt().Message(
            core::Format(hydrology::kOutletRenamed, old, *objectNames[i]));

    std::vector<std::string> names;
    GetNames(names);
    names.insert(names.end(), unreadable.begin(), unreadable.end());
    bool ok = true;
    if (!streams.IsListKept() &&
        !hydrology::WriteNames(storage, hydrology::kOutletListStream, names)) {
        platform::CurrentPrompt().Message(
            Format(hydrology::kOutletCannotWrite, hydrology::kOutletListStream));
        ok = false;
    }
    for (std::size_t i = 0; i < outlets.size(); ++i) {
        const CAllwayOutlet& o = *outlets[i];
        if (kept[i]) continue;
        if (!o.Save(storage, o.name)) {
            platform::CurrentPrompt().Message(Format(hydrology::kOutletCannotWrite, o.name));
            ok = false;
        }
    }
    if (const std::string unlisted = streams.UnlistedNames(names); !unlisted.empty())
        platform::CurrentPrompt().Message(Format(hydrology::kOutletUnlisted, unlisted));
    streams.Saved(names);
    return ok;
}

int CAllwayOutletList::AddOutlet(const std::string& name, const std::vector<double>& X,
                                 const std::vector<double>& Y, double width, double height)
{
    (void)height;  // asked by the callers, not kept by the outlet
    std::string wanted = LowerAscii(name);
    // Names compare without case; the names stored stay as they are.
    bool clash = wanted.empty();
    for (const auto& o : outlets)
        if (SameName(o->name, wanted)) clash = true;
    if (clash) wanted = MakeUniqueName();
    outlets.push_back(std::make_unique<CAllwayOutlet>());
    current = GetCount() - 1;
    outlets.back()->Init(wanted, X, Y, width);
    return current;
}

std::string CAllwayOutletList::MakeUniqueName() const
{
    for (int n = 1;; ++n) {
        const std::string candidate = "outlet" + std::to_string(n);
        if (std::none_of(outlets.begin(), outlets.end(),
                         [&](const auto& o) { return SameName(o->name, candidate); }))
            return candidate;
    }
}

bool CAllwayOutletList::DeleteCurrent(CBrantlowDoc& doc)
{
    CAllwayOutlet* outlet = GetCurrent();
    if (!outlet) return false;
    if (platform::CurrentPrompt().Question(Format(hydrology::kDeleteOutlet, outlet->name),
                                           platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    RemoveCurrentGridPoints(doc);
    if (platform::Storage* storage = doc.GetJobStorage())
        storage->DestroyElement(outlet->name.substr(0, 255));
    streams.Forget(outlet->name);
    EraseCurrent();
    return true;
}

std::string CAllwayOutletList::GetOutletName(int i) const
{
    if (!IsCurrentValid() || i < 0 || i >= GetCount()) return {};
    return outlets[static_cast<std::size_t>(i)]->name;
}

bool CAllwayOutletList::IsOutletEmpty(int i) const
{
    return GetOutlet(i).IsEmpty();
}

#define CURRENT_FIELD(type, getter, none)                                                      \
    type CAllwayOutletList::getter() const                                                     \
    {                                                                                          \
        return IsCurrentValid() ? outlets[static_cast<std::size_t>(current)]->getter() : none; \
    }
CURRENT_FIELD(std::int32_t, GetUseOutletHeight, 0)
CURRENT_FIELD(double, GetOutletHeight, kNone)
CURRENT_FIELD(std::int32_t, GetUseInletHeight, 0)
CURRENT_FIELD(double, GetInletHeight, kNone)
CURRENT_FIELD(double, GetMinGrade, kNone)
CURRENT_FIELD(double, GetMaxGrade, kNone)
CURRENT_FIELD(std::int32_t, GetUseIdealDepth, 0)
CURRENT_FIELD(double, GetIdealDepth, kNone)
CURRENT_FIELD(std::int32_t, GetUseMinDepth, 0)
CURRENT_FIELD(double, GetMinDepth, kNone)
CURRENT_FIELD(std::int32_t, GetUseSmoothing, 0)
CURRENT_FIELD(double, GetSmoothDistance, kNone)
#undef CURRENT_FIELD

void CAllwayOutletList::Reform(CBrantlowDoc& doc)
{
    if (reformSurfaces) {
        reformSurfaces(doc);
        return;
    }
    CSurfaceForming forming(doc);
    forming.OnAutocreateSurfaces();
}
