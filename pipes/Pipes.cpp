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

std::string Lower(const std::string& s)
{
    return LowerAscii(s);
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

// A count read as an int32 whose records need at least `minBytes` each.
std::uint32_t ReadRecordCount(ArchiveReader& ar, std::size_t minBytes)
{
    const std::size_t at = ar.Position();
    const std::int32_t n = ar.ReadInt32();
    if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining() / minBytes)
        throw ArchiveError("record count beyond the stream", at);
    return static_cast<std::uint32_t>(n);
}

}  // namespace

bool CPipes::HasCurrent() const
{
    return !pipes.empty() && currentIndex != -1 && currentIndex >= 0 &&
           currentIndex < GetPipeCount();
}

CPipe* CPipes::GetCurrent()
{
    return HasCurrent() ? pipes[static_cast<std::size_t>(currentIndex)].get() : nullptr;
}

const CPipe* CPipes::GetCurrent() const
{
    return HasCurrent() ? pipes[static_cast<std::size_t>(currentIndex)].get() : nullptr;
}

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

int CPipes::GetCurrentKind() const
{
    const CPipe* p = GetCurrent();
    return p ? p->kind : 0;
}

void CPipes::SetCurrentKind(int kind)
{
    if (CPipe* p = GetCurrent()) p->kind = kind;
}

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
    for (std::size_t k = 0; k < pipes.size(); ++k)
        if (k != i && Lower(pipes[k]->name) == old) alone = false;
    if (alone)
        for (const auto& p : pipes)
            if (p.get() != &renamed && Lower(p->joinsTo) == old) p->joinsTo = name;
    renamed.name = name;
}

bool CPipes::RenamePipe(int index, const std::string& name)
{
    if (index < 0 || index >= GetPipeCount()) return false;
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
    pipes[static_cast<std::size_t>(i)]->kind = t == "main"      ? CPipe::kMain
                                               : t == "submain" ? CPipe::kSubmain
                                                                : CPipe::kLateral;
}

void CPipes::SetProfileTypeById(const std::string& sectionLineId, std::uint16_t type)
{
    const int i = FindById(sectionLineId);
    if (i >= 0) pipes[static_cast<std::size_t>(i)]->profileType = type;
}

void CPipes::SetConstraintsById(const std::string& sectionLineId, double minGrade, double minDepth,
                                double maxDepth, double idealDepth, double outletDepth)
{
    const int i = FindById(sectionLineId);
    if (i < 0) return;
    CPipe& p = *pipes[static_cast<std::size_t>(i)];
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
    names.clear();
    try {
        auto ar = ArchiveReader::View(bytes);
        std::int32_t version = ar.ReadInt32();
        if (version > kStreamVersion) version = kStreamVersion;
        const std::uint32_t count = ar.ReadCount(1);
        for (std::uint32_t i = 0; i < count; ++i) names.push_back(ar.ReadString());
        if (version >= 2) {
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
        if (version < 6) drainageCoefficient = kDefaultDrainageCoefficient;
        if (version >= 5) {
            displayNames = ar.ReadByte() != 0;
            centreLateralNames = ar.ReadByte() != 0;
            showDiameters = ar.ReadByte() != 0;
        }
        if (version >= 6) drainageCoefficient = ar.ReadDouble();
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> CPipes::WriteListBytes(const std::vector<std::string>& names) const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteCount(names.size());
    for (const std::string& n : names) ar.WriteString(n);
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
    return ar.TakeData();
}

void CPipes::LoadFromStorage(platform::Storage& job)
{
    pipes.clear();
    pipeRecords.clear();
    fittingRecords.clear();
    currentIndex = -1;
    m_ownStreams.clear();
    m_listDamaged = false;
    m_damaged.clear();
    m_damagedPipes.clear();
    m_held.clear();
    m_replaceDamaged = -1;

    auto stream = job.OpenStream(kListStream);
    if (!stream) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    std::vector<std::string> names;
    m_listDamaged = !ReadListBytes(bytes, names);

    std::vector<std::string> missing;
    for (const std::string& n : names) {
        // A name that cannot be a pipe's own stream (one of the job's, or one
        // the job file cannot hold) has no pipe data to read.
        if (!document::IsObjectStreamName(n) || !job.HasElement(n)) {
            missing.push_back(n.empty() ? std::string("\"\"") : n);
            continue;
        }
        m_ownStreams.push_back(n);
        auto pipe = std::make_unique<CPipe>();
        bool damaged = false;
        const bool usable = pipe->LoadFromStorage(job, n, &damaged);
        if (damaged) (usable ? m_damaged : m_held).push_back(n);
        if (damaged && usable) m_damagedPipes.push_back(pipe.get());
        // A pipe too short to be one (a complete stream of fewer than two
        // vertices) is left out, as it always was.
        if (usable) pipes.push_back(std::move(pipe));
    }
    if (!names.empty()) currentIndex = 0;

    platform::Prompt& prompt = platform::CurrentPrompt();
    if (m_listDamaged) prompt.Message(kListDamaged);
    std::vector<std::string> all = m_damaged;
    all.insert(all.end(), m_held.begin(), m_held.end());
    if (!all.empty()) prompt.Message(core::Format(kDamaged, JoinNames(all)));
    if (!missing.empty()) prompt.Message(core::Format(kMissing, JoinNames(missing)));
}

bool CPipes::SaveToStorage(platform::Storage& job)
{
    m_lastSaveFailed = false;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const bool damage = m_listDamaged || !m_damaged.empty() || !m_held.empty();
    if (damage && m_replaceDamaged < 0)
        m_replaceDamaged = prompt.Question(kReplaceDamaged, platform::QuestionButtons::YesNo,
                                           platform::Answer::No) == platform::Answer::Yes
                               ? 1
                               : 0;
    const bool keepStored = damage && m_replaceDamaged == 0;
    if (keepStored && m_listDamaged) return true;  // the stored network stays as it is
    if (!keepStored) {
        m_damaged.clear();
        m_damagedPipes.clear();
        m_held.clear();
    }
    m_listDamaged = false;

    // Pipes without vertices never reach the job file. The current pipe
    // stays the same pipe (or none, when it was one of them).
    {
        const CPipe* current = GetCurrent();
        std::erase_if(pipes, [](const std::unique_ptr<CPipe>& p) { return p->alignmentX.empty(); });
        if (current) {
            currentIndex = -1;
            for (std::size_t i = 0; i < pipes.size(); ++i)
                if (pipes[i].get() == current) currentIndex = static_cast<int>(i);
        }
    }

    // A damaged pipe kept in the job is the one still named by its stream.
    std::vector<bool> kept(pipes.size(), false);
    std::set<std::string> keptNames;
    if (keepStored)
        for (std::size_t i = 0; i < pipes.size(); ++i)
            for (std::size_t d = 0; d < m_damagedPipes.size(); ++d)
                if (m_damagedPipes[d] == pipes[i].get() &&
                    Lower(pipes[i]->name) == Lower(m_damaged[d]) &&
                    !keptNames.count(Lower(pipes[i]->name))) {
                    kept[i] = true;
                    keptNames.insert(Lower(pipes[i]->name));
                }

    // The names the pipes' streams go under: each may replace only this
    // network's own streams, once. The kept pipes' names come first, then
    // every other pipe's in order; a name another pipe has already, or one
    // that cannot be the pipe's stream, gets a new one.
    std::vector<std::string> own = m_ownStreams;
    own.insert(own.end(), m_held.begin(), m_held.end());
    document::ObjectStreamNames streams(job, own);
    for (const std::string& n : m_held) streams.Claim(n);
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (kept[i]) streams.Claim(pipes[i]->name);
    std::vector<std::size_t> duplicates, refused;
    {
        std::set<std::string> seen = keptNames;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (kept[i]) continue;
            const std::string& n = pipes[i]->name;
            const bool again = !seen.insert(Lower(n)).second;
            if (streams.Claim(n)) continue;
            (again && document::IsObjectStreamName(n) ? duplicates : refused).push_back(i);
        }
    }
    auto fresh = [&](std::size_t i) {
        for (std::size_t k = i;; k += pipes.size()) {
            const std::string name = "pipe_" + std::to_string(k);
            if (streams.Claim(name)) return name;
        }
    };
    if (!duplicates.empty()) prompt.Message(kNotUnique);
    // A duplicate's old name stays with the pipe that has it first, and so do
    // the joins that name it.
    for (std::size_t i : duplicates) pipes[i]->name = fresh(i);
    for (std::size_t i : refused) {
        const std::string name = fresh(i);
        prompt.Message(core::Format(kBadStreamName, pipes[i]->name, name));
        Rename(i, name);
    }

    // The list, with the kept damaged pipes that could not be shown.
    std::vector<std::string> names;
    for (const auto& p : pipes) names.push_back(p->name);
    names.insert(names.end(), m_held.begin(), m_held.end());
    bool ok = true;
    const auto bytes = WriteListBytes(names);
    auto list = job.CreateStream(kListStream);
    if (!list || list->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
        prompt.Message(core::Format(kCannotWrite, kListStream));
        ok = false;
    }
    // Each pipe's own stream; a kept damaged pipe keeps the bytes it has.
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (kept[i]) continue;
        if (!pipes[i]->SaveToStorage(job, pipes[i]->name)) {
            prompt.Message(core::Format(kCannotWrite, pipes[i]->name));
            ok = false;
        }
    }
    // The streams of pipes deleted or renamed since leave the job with this
    // save: only this network's own, and only when the list was written.
    if (ok) {
        auto named = [&](const std::string& o) {
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& n) { return Lower(n) == Lower(o); });
        };
        std::vector<std::string> still;
        for (const std::string& o : m_ownStreams) {
            if (named(o)) {
                still.push_back(o);
                continue;
            }
            if (job.HasElement(o) && job.DestroyElement(o) != platform::StorageError::None)
                still.push_back(o);
        }
        m_ownStreams = std::move(still);
    }
    // Streams this network wrote before stay its own (a pipe renamed back
    // to a name it had takes its old stream again).
    for (const std::string& n : names)
        if (std::none_of(m_ownStreams.begin(), m_ownStreams.end(),
                         [&](const std::string& o) { return Lower(o) == Lower(n); }))
            m_ownStreams.push_back(n);
    m_lastSaveFailed = !ok;
    return ok;
}

}  // namespace pipes
