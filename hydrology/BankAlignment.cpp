// Bank alignments: the bank record, its stream and the bank list.
#include "hydrology/BankAlignment.h"

#include <algorithm>

#include "core/Geometry.h"
#include "core/Text.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// The bank stream's version comes from CBankAlignment::kStreamVersion, the constant SaveBytes
// writes at the head of each bank, so the two cannot drift apart.
const document::NamedObjectKind kBankList{
    .listStream = hydrology::kBankListStream,
    .listVersion = 1,
    .objectVersion = CBankAlignment::kStreamVersion,
    .one = "bank alignment",
    .many = "bank alignments",
    .list = "list of bank alignments",
    .stem = "bank_",
    .question = hydrology::kBankReplaceDamaged,
    .notUnique = hydrology::kBankNotUnique,
};

}  // namespace

CBankAlignment::CBankAlignment()
{
    // The colour of a bank that is no stop line. LoadBytes starts from this state too and changes
    // the colour when the stop flag was read as set.
    colour = 0;
}

void CBankAlignment::Init(const std::string& bankName, const std::vector<double>& X,
                          const std::vector<double>& Y)
{
    name = bankName;
    InitNodes(X, Y, 0.0);
    // Sized from the nodes and not from X, because InitNodes may drop a position that lies too
    // close to the next: five positions with one dropped give four values.
    spacingValues.assign(nodes.size(), 0.0);
}

void CBankAlignment::MarkAsStop()
{
    // Flag and colour go together, but the stream holds just the flag; LoadBytes derives the
    // colour from it again.
    stop = true;
    colour = kStopColour;
}

// Resets the bank, then reads the fields in the order SaveBytes writes them. The reader throws
// where the bytes give out, so the fields before that point keep what was read and the later ones
// keep their defaults. The nodes are built after the try block, because they need the x, y and
// spacing arrays together.
bool CBankAlignment::LoadBytes(std::span<const std::uint8_t> bytes)
{
    *this = CBankAlignment();
    bool complete = true;
    std::vector<double> X, Y;
    bool nodesRead = false;
    auto readArray = [](ArchiveReader& ar, std::vector<double>& list) {
        const std::uint32_t count = ar.ReadCount(8);
        for (std::uint32_t k = 0; k < count; ++k) list.push_back(ar.ReadDouble());
    };
    try {
        auto ar = ArchiveReader::View(bytes);
        const std::int32_t version = ar.ReadInt32();
        name = ar.ReadString();
        readArray(ar, X);
        readArray(ar, Y);
        // Set after both arrays, so a break within y leaves a bank without nodes rather than one
        // with part of its line.
        nodesRead = true;
        stop = ar.ReadByte() != 0;
        leftOn = ar.ReadByte() != 0;
        leftGrade = ar.ReadDouble();
        rightOn = ar.ReadByte() != 0;
        rightGrade = ar.ReadDouble();
        spacingMode = ar.ReadInt32();
        smoothingDistance = ar.ReadDouble();
        // Read into a local list first: a break within the array leaves spacingValues empty
        // instead of holding the first few values.
        std::vector<double> values;
        readArray(ar, values);
        spacingValues = std::move(values);
        pointDistance = ar.ReadDouble();
        drainHeight = ar.ReadDouble();
        drainWidth = ar.ReadDouble();
        drainGradeUp = ar.ReadDouble();
        drainGradeDown = ar.ReadDouble();
        // The one field that depends on the version. A version 1 stream ends with drainGradeDown,
        // so reading on would throw and report a whole stream as damaged.
        maxLength = version >= 2 ? ar.ReadDouble() : kVersion1MaxLength;
        // Bytes left over after the last field count as damage as well, although the fields
        // themselves were read.
        complete = ar.AtEnd();
    } catch (const ArchiveError&) {
        complete = false;
    }
    // Covers a stored name that is empty as well as a stream that broke off before the name was
    // read.
    if (name.empty()) name = "untitled";
    if (nodesRead) {
        // A node y array shorter than the x array gives nodes for the pairs only.
        for (std::size_t k = 0; k < std::min(X.size(), Y.size()); ++k) {
            Node node;
            node.x = X[k];
            node.y = Y[k];
            // The spacing list has its own length. With three values and five nodes the last two
            // nodes get 0; with more values than nodes the surplus stays in spacingValues alone.
            node.value = k < spacingValues.size() ? spacingValues[k] : 0.0;
            nodes.push_back(node);
        }
    }
    ClearNodeMarks();
    if (stop) colour = kStopColour;
    return complete;
}

// The order and types here must match LoadBytes field by field, since the stream carries no field
// marks. A new field belongs at the end, with a higher kStreamVersion and a version test in
// LoadBytes like the one for maxLength.
std::vector<std::uint8_t> CBankAlignment::SaveBytes() const
{
    ArchiveWriter ar;
    auto writeArray = [&ar](const std::vector<double>& list) {
        ar.WriteCount(list.size());
        for (double v : list) ar.WriteDouble(v);
    };
    ar.WriteInt32(kStreamVersion);
    ar.WriteString(name);
    ar.WriteCount(nodes.size());
    for (const Node& n : nodes) ar.WriteDouble(n.x);
    // The node count goes out a second time because LoadBytes reads x and y as two separate
    // arrays, each led by its own count.
    ar.WriteCount(nodes.size());
    for (const Node& n : nodes) ar.WriteDouble(n.y);
    ar.WriteByte(stop ? 1 : 0);
    ar.WriteByte(leftOn ? 1 : 0);
    ar.WriteDouble(leftGrade);
    ar.WriteByte(rightOn ? 1 : 0);
    ar.WriteDouble(rightGrade);
    ar.WriteInt32(spacingMode);
    ar.WriteDouble(smoothingDistance);
    // The values come from spacingValues and not from the nodes' value members, so a value changed
    // on a node alone does not reach the stream.
    writeArray(spacingValues);
    ar.WriteDouble(pointDistance);
    ar.WriteDouble(drainHeight);
    ar.WriteDouble(drainWidth);
    ar.WriteDouble(drainGradeUp);
    ar.WriteDouble(drainGradeDown);
    ar.WriteDouble(maxLength);
    return ar.TakeData();
}

document::ObjectRead CBankAlignment::ReadStream(std::span<const std::uint8_t> bytes)
{
    // What could be read is shown, even a bank without its nodes.
    return LoadBytes(bytes) ? document::ObjectRead::Complete : document::ObjectRead::Damaged;
}

bool CBankAlignment::Save(platform::Storage& storage, const std::string& streamName) const
{
    return document::WriteStreamBytes(storage, streamName, SaveBytes());
}

// Tests each part of the line and keeps the crossing nearest (x1, y1): crossings at distances 30
// and 12 leave the one at 12. Without a crossing x and y stay as the caller set them.
bool CBankAlignment::FindStopCrossing(double x1, double y1, double x2, double y2, double& x,
                                      double& y) const
{
    if (!stop || nodes.size() < 2) return false;
    double best = 1e15;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        double e = 0, f = 0;
        if (!SegmentIntersection(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y, x1, y1, x2,
                                 y2, &e, &f))
            continue;
        const double d = PointDistance(x1, y1, e, f);
        if (best > d) {
            best = d;
            x = e;
            y = f;
        }
    }
    // Without a crossing best is still 1e15, which fails this test.
    return best < 1e10;
}

// Works for stop lines and plain banks alike. The crossings come in the order of the bank's nodes,
// not by distance from (x1, y1), and are added behind what xs and ys already hold.
void CBankAlignment::CollectCrossings(double x1, double y1, double x2, double y2,
                                      std::vector<double>& xs, std::vector<double>& ys) const
{
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        double e = 0, f = 0;
        if (SegmentIntersection(x1, y1, x2, y2, nodes[k - 1].x, nodes[k - 1].y, nodes[k].x,
                                nodes[k].y, &e, &f)) {
            xs.push_back(e);
            ys.push_back(f);
        }
    }
}

double CBankAlignment::GetLength() const
{
    double length = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k)
        length += PointDistance(nodes[k - 1].x, nodes[k - 1].y, nodes[k].x, nodes[k].y);
    return length;
}

// ---- the list ------------------------------------------------------------------------------

CBankAlignmentList::CBankAlignmentList() : CAlignmentList(kBankList) {}

// Counts up from 1 and takes the first free number, so gaps are filled: with "bank1" and "Bank3"
// in the list the stem "bank" gives "bank2". Case is ignored in the comparison.
std::string CBankAlignmentList::MakeUniqueName(const std::string& stem) const
{
    for (int n = 1;; ++n) {
        const std::string candidate = stem + std::to_string(n);
        const bool taken = std::any_of(banks.begin(), banks.end(), [&](const auto& b) {
            return core::LowerAscii(b->name) == core::LowerAscii(candidate);
        });
        if (!taken) return candidate;
    }
}

int CBankAlignmentList::AddBank(const std::string& stem, const std::vector<double>& X,
                                const std::vector<double>& Y)
{
    const std::string name = MakeUniqueName(stem);
    banks.push_back(std::make_unique<CBankAlignment>());
    // The new bank is the last one, so this must follow the push_back: with three banks before it,
    // its index is 3.
    current = GetCount() - 1;
    banks.back()->Init(name, X, Y);
    return current;
}

void CBankAlignmentList::MarkCurrentAsStop()
{
    if (CBankAlignment* bank = GetCurrent()) bank->MarkAsStop();
}

bool CBankAlignmentList::DeleteCurrent(platform::Storage* storage)
{
    CBankAlignment* bank = GetCurrent();
    if (!bank) return false;
    // Without a storage the bank goes from memory alone. The name is used here and in Forget
    // before EraseCurrent, because the bank it belongs to is removed there.
    if (storage && document::IsObjectStreamName(bank->name)) storage->DestroyElement(bank->name);
    list.Forget(bank->name);
    EraseCurrent();
    return true;
}

bool CBankAlignmentList::FindStopCrossing(double x1, double y1, double x2, double y2, double& x,
                                          double& y) const
{
    if (!IsCurrentValid()) return false;
    // Distances are compared within one bank only. Between banks the list order decides, even if a
    // later stop line is crossed nearer to (x1, y1).
    for (const auto& b : banks)
        if (b->FindStopCrossing(x1, y1, x2, y2, x, y)) return true;
    return false;
}

int CBankAlignmentList::CollectCrossings(double x1, double y1, double x2, double y2,
                                         std::vector<double>& xs, std::vector<double>& ys) const
{
    for (const auto& b : banks) b->CollectCrossings(x1, y1, x2, y2, xs, ys);
    // Counts the banks, crossed or not; the number of crossings shows in how far xs and ys have
    // grown.
    return GetCount();
}

void CBankAlignmentList::GetNames(std::vector<std::string>& names, bool leaveOutStops) const
{
    for (const auto& b : banks)
        if (!leaveOutStops || !b->stop) names.push_back(b->name);
}

void CBankAlignmentList::SetCurrentByName(const std::string& name)
{
    // Set before the search, so that a name without a match leaves the first bank current.
    current = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (core::LowerAscii(banks[static_cast<std::size_t>(i)]->name) == core::LowerAscii(name)) {
            current = i;
            return;
        }
}

BankSettings CBankAlignmentList::GetCurrentSettings() const
{
    BankSettings s;
    const CBankAlignment* b = GetCurrent();
    if (!b) return s;
    s.leftOn = b->leftOn;
    s.leftGrade = b->leftGrade;
    s.rightOn = b->rightOn;
    s.rightGrade = b->rightGrade;
    s.spacingMode = b->spacingMode;
    s.smoothingDistance = b->smoothingDistance;
    s.pointDistance = b->pointDistance;
    s.maxLength = b->maxLength;
    s.drainHeight = b->drainHeight;
    s.drainWidth = b->drainWidth;
    s.drainGradeUp = b->drainGradeUp;
    s.drainGradeDown = b->drainGradeDown;
    return s;
}

void CBankAlignmentList::SetCurrentSettings(const BankSettings& s)
{
    CBankAlignment* b = GetCurrent();
    if (!b) return;
    b->leftOn = s.leftOn;
    b->leftGrade = s.leftGrade;
    b->rightOn = s.rightOn;
    b->rightGrade = s.rightGrade;
    b->spacingMode = s.spacingMode;
    b->smoothingDistance = s.smoothingDistance;
    b->pointDistance = s.pointDistance;
    b->drainHeight = s.drainHeight;
    b->drainWidth = s.drainWidth;
    b->drainGradeUp = s.drainGradeUp;
    b->drainGradeDown = s.drainGradeDown;
}

void CBankAlignmentList::SetCurrentName(const std::string& name)
{
    if (CBankAlignment* b = GetCurrent()) b->name = name;
}

// A stop line of n nodes gives n - 1 segments, and one with fewer than two nodes gives none.
// TraceContourBank cuts its path against this list.
std::vector<std::array<double, 4>> CBankAlignmentList::StopSegments() const
{
    std::vector<std::array<double, 4>> segments;
    for (const auto& b : banks) {
        if (!b->stop) continue;
        for (std::size_t k = 1; k < b->nodes.size(); ++k)
            segments.push_back(
                {b->nodes[k - 1].x, b->nodes[k - 1].y, b->nodes[k].x, b->nodes[k].y});
    }
    return segments;
}
