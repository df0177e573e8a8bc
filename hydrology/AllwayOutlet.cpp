// All-way outlets: the outlet record, its stream and the outlet list.
#include "hydrology/AllwayOutlet.h"

#include <algorithm>
#include <set>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "surface/SurfaceForming.h"

using core::LowerAscii;
using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Turns an all-way outlet into a versioned byte stream and back, and keeps the job's outlets as a
// list with one current entry. Loading goes from the job storage through ReadStreamBytes to
// LoadBytes, which takes over a result only once the whole stream has been read; SaveBytes writes
// the same fields in the same order. The list adds outlets under names that are unique without
// regard to case, because the name is also the stream's name in the job. Deleting works on the
// current outlet and needs its name until the last step. The constraint getters also answer for
// the current outlet and give a neutral value without one.
void WriteDoubles(ArchiveWriter& ar, const std::vector<double>& values)
{
    ar.WriteCount(values.size());
    for (double v : values) ar.WriteDouble(v);
}

// Reads the layout of WriteDoubles: a count, then that many values. A count too large to reserve
// can throw std::bad_alloc, which LoadBytes catches along with ArchiveError.
std::vector<double> ReadDoubles(ArchiveReader& ar)
{
    const std::uint32_t count = ar.ReadCount(8);
    std::vector<double> values;
    values.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) values.push_back(ar.ReadDouble());
    return values;
}

// Compares without case, so "Outlet1" and "OUTLET1" count as one name.
bool SameName(const std::string& a, const std::string& b)
{
    return LowerAscii(a) == LowerAscii(b);
}

// Describes outlets to the shared list: its stream, the versions of list and outlet, and the words
// for messages. The outlet's version comes from kStreamVersion, so both change together.
const document::NamedObjectKind kOutletList{
    .listStream = hydrology::kOutletListStream,
    .listVersion = 1,
    .objectVersion = CAllwayOutlet::kStreamVersion,
    .one = "outlet",
    .many = "outlets",
    .list = "list of outlets",
    .stem = "allwayoutlet_",
    .question = hydrology::kOutletReplaceDamaged,
};

}  // namespace

// ---- the outlet
// -------------------------------------------------------------------------------------

CAllwayOutlet::CAllwayOutlet()
{
    colour = 255;
    defaultWidth = 10.0;
}

// Takes the name unchecked; AddOutlet settles clashes before it calls this.
void CAllwayOutlet::Init(const std::string& outletName, const std::vector<double>& X,
                         const std::vector<double>& Y, double width)
{
    name = outletName;
    InitNodes(X, Y, width);
}

// Fields carry no tags, so they must be read in exactly the order SaveBytes writes them. Later
// versions only append fields at the end, and each version test below reads one such addition.
bool CAllwayOutlet::LoadBytes(std::span<const std::uint8_t> bytes)
{
    // Everything is read into a local outlet, so that a failure half way leaves this one
    // untouched.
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
        // Nodes exist only where both coordinates do: 5 X values with 4 Y values give 4 nodes.
        for (std::size_t k = 0; k < std::min(X.size(), Y.size()); ++k) {
            Node node;
            node.x = X[k];
            node.y = Y[k];
            o.nodes.push_back(node);
        }
        o.keptPoints = ReadPoints(ar);
        o.gridPoints = ReadPoints(ar);
        // Spreads a stored column over the nodes. Surplus values are dropped, and nodes beyond the
        // column's end keep their defaults. The nodes must therefore exist before the first call.
        auto apply = [&](const std::vector<double>& values, double Node::*field) {
            for (std::size_t k = 0; k < std::min(values.size(), o.nodes.size()); ++k)
                o.nodes[k].*field = values[k];
        };
        // A version 1 stream ends before the widths; reading them there would run past its end and
        // fail the load.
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
            // Older streams get the minimum depth switched on at 0, the same as a new outlet.
            o.useMinDepth = 1;
            o.minDepth = 0;
        }
        if (version >= 5) {
            const std::uint32_t count = ar.ReadCount(1);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::uint8_t flag = ar.ReadByte();
                // Each flag is read even when there is no node for it, so that the reader stands
                // at the edge columns afterwards.
                if (k < o.nodes.size()) o.nodes[k].junction = flag != 0;
            }
        }
        if (version >= 6) {
            apply(ReadDoubles(ar), &Node::leftEdgeX);
            apply(ReadDoubles(ar), &Node::leftEdgeY);
            apply(ReadDoubles(ar), &Node::rightEdgeX);
            apply(ReadDoubles(ar), &Node::rightEdgeY);
        }
        // Bytes left over mean the layout was not the expected one. A later version with more
        // fields than version 6 is refused here too.
        if (!ar.AtEnd()) return false;
    } catch (const ArchiveError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (o.nodes.empty()) return false;
    // Marks and chainages are not in the stream; they are set afresh from the nodes just read.
    o.ClearNodeMarks();
    o.RecomputeChainages();
    *this = std::move(o);
    return true;
}

// Always writes the newest layout, whatever version was loaded. A new field belongs at the end,
// with a higher kStreamVersion and its own version test in LoadBytes.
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
    // Writes one field of all nodes as a counted column, the form ReadDoubles expects.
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

// There is no Damaged result here: LoadBytes keeps nothing of a partly read outlet.
document::ObjectRead CAllwayOutlet::ReadStream(std::span<const std::uint8_t> bytes)
{
    return LoadBytes(bytes) ? document::ObjectRead::Complete : document::ObjectRead::Unreadable;
}

// When the stream cannot be fetched, LoadBytes is not called and the outlet stays as it was.
bool CAllwayOutlet::Load(platform::Storage& storage, const std::string& streamName)
{
    std::vector<std::uint8_t> bytes;
    return document::ReadStreamBytes(storage, streamName, bytes) && LoadBytes(bytes);
}

bool CAllwayOutlet::Save(platform::Storage& storage, const std::string& streamName) const
{
    return document::WriteStreamBytes(storage, streamName, SaveBytes());
}

// ---- the list
// ---------------------------------------------------------------------------------------

CAllwayOutletList::CAllwayOutletList() : CAlignmentList(kOutletList) {}

// Returns the new outlet's index and makes it current. An empty or already used name is replaced
// by a generated one: adding "Outlet2" beside "outlet2" takes the first free number instead.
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
    // The count already includes the new outlet, so this is its index.
    current = GetCount() - 1;
    outlets.back()->Init(wanted, X, Y, width);
    return current;
}

// Tries numbers from 1 and so fills gaps: with "outlet1" and "outlet3" present it gives "outlet2".
// The loop ends because the list is finite.
std::string CAllwayOutletList::MakeUniqueName() const
{
    for (int n = 1;; ++n) {
        const std::string candidate = "outlet" + std::to_string(n);
        if (std::none_of(outlets.begin(), outlets.end(),
                         [&](const auto& o) { return SameName(o->name, candidate); }))
            return candidate;
    }
}

// Returns false, with nothing changed, when there is no current outlet or the answer is not Yes.
bool CAllwayOutletList::DeleteCurrent(CBrantlowDoc& doc)
{
    CAllwayOutlet* outlet = GetCurrent();
    if (!outlet) return false;
    if (platform::CurrentPrompt().Question(core::Format(hydrology::kDeleteOutlet, outlet->name),
                                           platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return false;
    // Has to come while the outlet is still current, since it works on the current one.
    RemoveCurrentGridPoints(doc);
    // A job without storage has no stream to destroy; the name is also checked before it is used
    // as a stream name.
    if (platform::Storage* storage = doc.GetJobStorage();
        storage && document::IsObjectStreamName(outlet->name))
        storage->DestroyElement(outlet->name);
    list.Forget(outlet->name);
    // Comes last, because the steps above still read the name through the outlet pointer.
    EraseCurrent();
    return true;
}

// Gives an empty name for a bad index, and also whenever no outlet is current, even if i itself is
// valid.
std::string CAllwayOutletList::GetOutletName(int i) const
{
    if (!IsCurrentValid() || i < 0 || i >= GetCount()) return {};
    return outlets[static_cast<std::size_t>(i)]->name;
}

// Unlike GetOutletName, a bad index throws std::out_of_range here.
bool CAllwayOutletList::IsOutletEmpty(int i) const
{
    return GetOutlet(i).IsEmpty();
}

// Generates the list getters, each passing on to the current outlet's getter of the same name.
// Without a valid current outlet, flags read 0 and values read kNone (1e15), so callers should
// test the flag or kNone before calculating.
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
    // An installed callback replaces the automatic surfaces entirely; it does not run in addition
    // to them.
    if (reformSurfaces) {
        reformSurfaces(doc);
        return;
    }
    CSurfaceForming forming(doc);
    forming.OnAutocreateSurfaces();
}
