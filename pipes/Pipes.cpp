// The pipe network: the current pipe, the importers' services, the "pipes"
// stream and the pipes' own streams.
#include "pipes/Pipes.h"

#include <algorithm>
#include <set>

#include "core/Text.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

using core::LowerAscii;

namespace pipes {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Pipe names, joins-to names and the importers' type texts are compared through this, so their
// case does not matter. Section-line ids do not pass through it and must match exactly.
std::string Lower(const std::string& s)
{
    return LowerAscii(s);
}

// A count read as an int32 whose records need at least `minBytes` each.
std::uint32_t ReadRecordCount(ArchiveReader& ar, std::size_t minBytes)
{
    // Taken before the read, so that the error gives the place of the count itself and not the
    // byte after it.
    const std::size_t at = ar.Position();
    const std::int32_t n = ar.ReadInt32();
    // The sign is tested first because a negative count cast to size_t would turn huge. Dividing
    // the remaining bytes, rather than multiplying the count, cannot overflow: with 100 bytes left
    // and 43 a record, 100 / 43 is 2, so a count of 3 is refused before any record is read.
    // minBytes must not be 0.
    if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining() / minBytes)
        throw ArchiveError("record count beyond the stream", at);
    return static_cast<std::uint32_t>(n);
}

const document::NamedObjectKind kPipeList{
    .listStream = kListStream,
    .listVersion = CPipes::kStreamVersion,
    .objectVersion = CPipe::kStreamVersion,
    .one = "pipe",
    .many = "pipes",
    .list = "pipe list",
    .stem = "pipe_",
    .question = kReplaceDamaged,
    .notUnique = kNotUnique,
};

}  // namespace

// The network's pipes as the named-object list sees them.
class CPipes::Objects : public document::NamedObjects {
public:
    explicit Objects(CPipes& net) : m_net(net) {}
    std::size_t Count() const override { return m_net.pipes.size(); }
    // The pipe's address serves as its identity. It holds while the vector grows or is reordered,
    // because the vector stores unique_ptrs and the pipes themselves stay where they are.
    const void* Id(std::size_t i) const override { return m_net.pipes[i].get(); }
    std::string& Name(std::size_t i) override { return m_net.pipes[i]->name; }
    // The pipe is read on its own and enters the network only when usable, so an unreadable stream
    // leaves the list as it was. A damaged stream that still gives a usable pipe is kept and
    // reported as damaged.
    document::ObjectRead Append(platform::Storage&, const std::string&,
                                std::span<const std::uint8_t> bytes) override
    {
        auto pipe = std::make_unique<CPipe>();
        const bool damaged = pipe->ReadBytes(bytes) == CPipe::ReadResult::Damaged;
        // A pipe of fewer than two vertices cannot be shown.
        if (!pipe->IsUsable()) return document::ObjectRead::Unreadable;
        m_net.pipes.push_back(std::move(pipe));
        return damaged ? document::ObjectRead::Damaged : document::ObjectRead::Complete;
    }
    // Needs a pipe in the list: pop_back on an empty vector is undefined.
    void RemoveLast() override { m_net.pipes.pop_back(); }
    void MoveLast(std::size_t to) override { document::MoveLastTo(m_net.pipes, to); }
    bool Write(platform::Storage& storage, std::size_t i) override
    {
        return m_net.pipes[i]->SaveToStorage(storage, m_net.pipes[i]->name);
    }
    void Renamed(platform::Storage&, std::size_t i, const std::string& from, bool repeated) override
    {
        // A duplicate's old name stays with the pipe that has it first, and
        // so do the joins that name it; a pipe renamed for its stream takes
        // its joins along.
        if (repeated) return;
        // The pipe already carries its new name here, but Rename finds the joins by the name the
        // pipe has when it is called. So the old name goes back first: for a change from "a" to
        // "pipe_3", Rename must see "a" to find the pipes that join "A" and point them to
        // "pipe_3".
        const std::string to = m_net.pipes[i]->name;
        m_net.pipes[i]->name = from;
        m_net.Rename(i, to);
    }
    void ReadListTail(platform::ArchiveReader& ar, std::int32_t version) override
    {
        m_net.ReadListTail(ar, version);
    }
    void WriteListTail(platform::ArchiveWriter& ar) const override { m_net.WriteListTail(ar); }

private:
    // Not owned. Each adapter is a local of a single load, take or save call, so the network
    // outlives it.
    CPipes& m_net;
};

CPipes::CPipes() : m_list(kPipeList) {}

bool CPipes::HasCurrent() const
{
    return !pipes.empty() && currentIndex != -1 && currentIndex >= 0 &&
           currentIndex < GetPipeCount();
}

// The network keeps ownership. The pointer ends with its pipe, for instance when a load clears the
// list or a save drops a pipe without vertices.
CPipe* CPipes::GetCurrent()
{
    return HasCurrent() ? pipes[static_cast<std::size_t>(currentIndex)].get() : nullptr;
}

const CPipe* CPipes::GetCurrent() const
{
    return HasCurrent() ? pipes[static_cast<std::size_t>(currentIndex)].get() : nullptr;
}

// Points into the current pipe's own vector. Null means that there is no current pipe, an empty
// vector that the pipe has no such values; the three getters below work the same way.
const std::vector<double>* CPipes::GetNaturalChainages() const
{
    const CPipe* p = GetCurrent();
    return p ? &p->naturalChainages : nullptr;
}

const std::vector<double>* CPipes::GetNaturalHeights() const
{
    const CPipe* p = GetCurrent();
    return p ? &p->naturalHeights : nullptr;
}

const std::vector<double>* CPipes::GetDesignChainages() const
{
    const CPipe* p = GetCurrent();
    return p ? &p->designChainages : nullptr;
}

const std::vector<double>* CPipes::GetDesignHeights() const
{
    const CPipe* p = GetCurrent();
    return p ? &p->designHeights : nullptr;
}

double CPipes::GetCurrentStartChainage() const
{
    const CPipe* p = GetCurrent();
    return p ? p->startChainage : 0.0;
}

// The 0 given without a current pipe is also the kind of a main, so a caller that must tell the
// two apart asks HasCurrent first.
int CPipes::GetCurrentKind() const
{
    const CPipe* p = GetCurrent();
    return p ? p->kind : 0;
}

void CPipes::SetCurrentKind(int kind)
{
    if (CPipe* p = GetCurrent()) p->kind = kind;
}

// kNoValue rather than 0, which could be a real depth; callers test for it before calculating with
// the result.
double CPipes::GetCurrentMinDepth() const
{
    const CPipe* p = GetCurrent();
    return p ? p->minDepth : kNoValue;
}

double CPipes::GetCurrentIdealDepth() const
{
    const CPipe* p = GetCurrent();
    return p ? p->idealDepth : kNoValue;
}

double CPipes::GetCurrentMaxDepth() const
{
    const CPipe* p = GetCurrent();
    return p ? p->maxDepth : kNoValue;
}

std::string CPipes::GetCurrentParentName() const
{
    const CPipe* p = GetCurrent();
    return p ? p->GetJoinsTo() : std::string();
}

// True says only that there is a current pipe. A chainage off the pipe still gives true, with
// kNoValue in the outputs, so the outputs need their own test.
bool CPipes::GetCurrentPointAtChainage(double chainage, double& x, double& y) const
{
    const CPipe* p = GetCurrent();
    if (!p) return false;
    p->GetPointAtChainageWithin(chainage, x, y);
    return true;
}

double CPipes::GetCurrentNaturalHeightAt(double chainage) const
{
    const CPipe* p = GetCurrent();
    return p ? p->GetNaturalHeightAt(chainage) : kNoValue;
}

// Without a current pipe the call does nothing and the caller is not told, as with the other
// setters of the current pipe.
void CPipes::SetCurrentConstraints(const CPipe::Constraints& c)
{
    if (CPipe* p = GetCurrent()) p->SetConstraints(c);
}

bool CPipes::GetCurrentConstraints(CPipe::Constraints& c, std::string& name) const
{
    const CPipe* p = GetCurrent();
    if (!p) return false;
    c = p->GetConstraints();
    name = p->name;
    return true;
}

void CPipes::SetCurrentSolved(bool flag)
{
    if (CPipe* p = GetCurrent()) p->SetSolved(flag);
}

void CPipes::SetCurrentCatchmentColour(std::uint32_t colour, float opacity)
{
    if (CPipe* p = GetCurrent()) p->SetCatchmentColour(colour, opacity);
}

void CPipes::SetCurrentCatchWidth(double width)
{
    if (CPipe* p = GetCurrent()) p->SetCatchWidth(width);
}

double CPipes::GetCurrentExtraArea() const
{
    const CPipe* p = GetCurrent();
    return p ? p->GetExtraArea() : 0.0;
}

void CPipes::SetCurrentExtraArea(double area)
{
    if (CPipe* p = GetCurrent()) p->SetExtraArea(area);
}

void CPipes::Rename(std::size_t i, const std::string& name)
{
    CPipe& renamed = *pipes[i];
    const std::string old = Lower(renamed.name);
    bool alone = true;
    // Looks for another pipe with the same old name, since a join to a shared name cannot be tied
    // to one of them. With pipes "M1" and "m1" and a lateral joining "M1", renaming either pipe
    // leaves the lateral's join alone.
    for (std::size_t k = 0; k < pipes.size(); ++k)
        if (k != i && Lower(pipes[k]->name) == old) alone = false;
    if (alone)
        for (const auto& p : pipes)
            if (p.get() != &renamed && Lower(p->joinsTo) == old) p->joinsTo = name;
    // Uniqueness is not checked here; names that repeat are sorted out when the network is saved.
    renamed.name = name;
}

bool CPipes::RenamePipe(int index, const std::string& name)
{
    if (index < 0 || index >= GetPipeCount()) return false;
    // A locked pipe gives the user a message, an index outside the list does not; the caller gets
    // false for both.
    if (pipes[static_cast<std::size_t>(index)]->IsLocked()) {
        platform::CurrentPrompt().Message(kLocked);
        return false;
    }
    Rename(static_cast<std::size_t>(index), name);
    return true;
}

bool CPipes::SetPipeId(int index, const std::string& sectionLineId)
{
    if (index < 0 || index >= GetPipeCount()) return false;
    CPipe& p = *pipes[static_cast<std::size_t>(index)];
    if (p.IsLocked()) {
        platform::CurrentPrompt().Message(kLocked);
        return false;
    }
    p.sectionLineId = sectionLineId;
    return true;
}

int CPipes::FindById(const std::string& sectionLineId) const
{
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (pipes[i]->sectionLineId == sectionLineId) return static_cast<int>(i);
    return -1;
}

void CPipes::SetKindById(const std::string& sectionLineId, const std::string& type)
{
    const int i = FindById(sectionLineId);
    if (i < 0) return;
    const std::string t = Lower(type);
    // Any other text, an empty one included, makes the pipe a lateral: "Main" becomes "main" and
    // gives kMain, "branch" gives kLateral.
    pipes[static_cast<std::size_t>(i)]->kind = t == "main"      ? CPipe::kMain
                                               : t == "submain" ? CPipe::kSubmain
                                                                : CPipe::kLateral;
}

void CPipes::SetProfileTypeById(const std::string& sectionLineId, std::uint16_t type)
{
    const int i = FindById(sectionLineId);
    if (i >= 0) pipes[static_cast<std::size_t>(i)]->profileType = type;
}

// The maximum depth comes before the ideal depth here. All five values are doubles, so the
// compiler will not notice a swapped pair.
void CPipes::SetConstraintsById(const std::string& sectionLineId, double minGrade, double minDepth,
                                double maxDepth, double idealDepth, double outletDepth)
{
    const int i = FindById(sectionLineId);
    if (i < 0) return;
    CPipe& p = *pipes[static_cast<std::size_t>(i)];
    // Built afresh instead of from the pipe's present constraints, so an import replaces earlier
    // settings, the lock included.
    CPipe::Constraints c;
    c.locked = false;
    c.profileType = 1;
    c.nodeSpacing = 20.0;
    c.minDepthOn = true;
    c.minDepth = minDepth;
    c.idealDepth = idealDepth;
    c.maxDepthOn = true;
    c.maxDepth = maxDepth;
    c.minGradeOn = true;
    c.minGrade = minGrade;
    c.maxGradeOn = false;
    c.maxGrade = 5.0;
    // The outlet's height: the ground at the outlet less the outlet depth.
    // Without ground there the pipe has no outlet height (not a height of 0).
    const double outlet = p.GetNaturalHeightAt(0) - outletDepth;
    // Either value may be missing, and the difference above means nothing then, so it is used only
    // when both are known. Ground at 52.3 and an outlet depth of 1.2 hold the outlet at 51.1 or
    // higher.
    const bool known = !IsNoValue(p.GetNaturalHeightAt(0)) && !IsNoValue(outletDepth);
    c.minHeightOn = known;
    c.minHeight = known ? outlet : kNoValue;
    c.maxHeightOn = false;
    c.maxHeight = 0;
    c.smoothOn = false;
    c.smooth = 0;
    c.offsetOn = false;
    c.offset = 0;
    p.SetConstraints(c);
}

bool CPipes::ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names)
{
    return document::ReadNameList(
        bytes, kStreamVersion, names,
        [this](ArchiveReader& ar, std::int32_t version) { ReadListTail(ar, version); });
}

void CPipes::ReadListTail(ArchiveReader& ar, std::int32_t version)
{
    pipeRecords.clear();
    fittingRecords.clear();
    if (version >= 2) {
        // The smallest record is the version 2 one: five doubles take 40 of the 43 bytes, the
        // three texts the rest. Version 4 only adds fields, so the limit holds for it too.
        const std::uint32_t n = ReadRecordCount(ar, 43);
        for (std::uint32_t i = 0; i < n; ++i) {
            PipeBOM r;
            r.used = ar.ReadDouble();
            r.diameter = ar.ReadDouble();
            if (version >= 4) {
                r.colour = ar.ReadUInt32();
                r.vendor = ar.ReadString();
            }
            r.description = ar.ReadString();
            r.partCode = ar.ReadString();
            r.length = ar.ReadDouble();
            r.price = ar.ReadDouble();
            r.spareText = ar.ReadString();
            r.spareNumber = ar.ReadDouble();
            // Added only after its last field is read, so a stream that breaks off inside a record
            // leaves no partial one behind.
            pipeRecords.push_back(std::move(r));
        }
    }
    if (version >= 3) {
        const std::uint32_t n = ReadRecordCount(ar, 43);
        for (std::uint32_t i = 0; i < n; ++i) {
            FittingBOM r;
            r.used = ar.ReadDouble();
            r.diameter = ar.ReadDouble();
            if (version >= 4) r.vendor = ar.ReadString();
            r.description = ar.ReadString();
            r.partCode = ar.ReadString();
            r.length = ar.ReadDouble();
            r.price = ar.ReadDouble();
            r.spareText = ar.ReadString();
            r.spareNumber = ar.ReadDouble();
            fittingRecords.push_back(std::move(r));
        }
    }
    // What an older stream lacks.
    if (version < 5) displayNames = centreLateralNames = showDiameters = false;
    // Set explicitly because the network may still hold another job's value. A version 5 stream
    // brings its own switches but gets the default coefficient; a version 4 stream gets defaults
    // for both.
    if (version < 6) drainageCoefficient = kDefaultDrainageCoefficient;
    if (version >= 5) {
        displayNames = ar.ReadByte() != 0;
        centreLateralNames = ar.ReadByte() != 0;
        showDiameters = ar.ReadByte() != 0;
    }
    if (version >= 6) drainageCoefficient = ar.ReadDouble();
}

std::vector<std::uint8_t> CPipes::WriteListBytes(const std::vector<std::string>& names) const
{
    return document::WriteNameList(kStreamVersion, names,
                                   [this](ArchiveWriter& ar) { WriteListTail(ar); });
}

// The fields carry no tags, so their order and types must match what ReadListTail reads for the
// current version. A new field needs a higher kStreamVersion and a version test in the reader.
void CPipes::WriteListTail(ArchiveWriter& ar) const
{
    ar.WriteInt32(static_cast<std::int32_t>(pipeRecords.size()));
    for (const PipeBOM& r : pipeRecords) {
        ar.WriteDouble(r.used);
        ar.WriteDouble(r.diameter);
        ar.WriteUInt32(r.colour);
        ar.WriteString(r.vendor);
        ar.WriteString(r.description);
        ar.WriteString(r.partCode);
        ar.WriteDouble(r.length);
        ar.WriteDouble(r.price);
        ar.WriteString(r.spareText);
        ar.WriteDouble(r.spareNumber);
    }
    ar.WriteInt32(static_cast<std::int32_t>(fittingRecords.size()));
    for (const FittingBOM& r : fittingRecords) {
        ar.WriteDouble(r.used);
        ar.WriteDouble(r.diameter);
        ar.WriteString(r.vendor);
        ar.WriteString(r.description);
        ar.WriteString(r.partCode);
        ar.WriteDouble(r.length);
        ar.WriteDouble(r.price);
        ar.WriteString(r.spareText);
        ar.WriteDouble(r.spareNumber);
    }
    ar.WriteByte(displayNames ? 1 : 0);
    ar.WriteByte(centreLateralNames ? 1 : 0);
    ar.WriteByte(showDiameters ? 1 : 0);
    ar.WriteDouble(drainageCoefficient);
}

void CPipes::LoadFromStorage(platform::Storage& job)
{
    pipes.clear();
    pipeRecords.clear();
    fittingRecords.clear();
    currentIndex = -1;
    Objects objects(*this);
    m_list.Load(job, objects);
    // Depends on the names listed, not on the pipes read. If none of them could be read the index
    // is 0 with an empty list, and HasCurrent still answers false.
    if (!m_list.ListedNames().empty()) currentIndex = 0;
}

void CPipes::TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams)
{
    Objects objects(*this);
    m_list.TakeUnlisted(job, objects, streams);
    // A pipe that is already current stays so; the first one is chosen only when there was none.
    if (currentIndex < 0 && !pipes.empty()) currentIndex = 0;
}

bool CPipes::SaveToStorage(platform::Storage& job)
{
    // Pipes without vertices never reach the job file. The current pipe
    // stays the same pipe (or none, when it was one of them).
    {
        // Remembered by address because erasing shifts the indices. The pointer is only compared
        // afterwards, never followed, as its pipe may be gone. If the first of three pipes is
        // dropped while the third is current, the index goes from 2 to 1.
        const CPipe* current = GetCurrent();
        std::erase_if(pipes, [](const std::unique_ptr<CPipe>& p) { return p->alignmentX.empty(); });
        if (current) {
            currentIndex = -1;
            for (std::size_t i = 0; i < pipes.size(); ++i)
                if (pipes[i].get() == current) currentIndex = static_cast<int>(i);
        }
    }
    Objects objects(*this);
    // Runs after the empty pipes are gone, so the list written does not name them.
    m_lastSaveFailed = !m_list.Save(job, objects);
    return !m_lastSaveFailed;
}

}  // namespace pipes
