// The pipe network: current pipe, the "pipes" stream and the pipes' own
// streams.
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
    m_held.clear();

    auto stream = job.OpenStream(text::kListStream);
    if (!stream) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    std::vector<std::string> names;
    m_listDamaged = !ReadListBytes(bytes, names);
    m_ownStreams = names;

    for (const std::string& n : names) {
        auto pipe = std::make_unique<CPipe>();
        bool damaged = false;
        const bool usable = pipe->LoadFromStorage(job, n, &damaged);
        if (damaged) (usable ? m_damaged : m_held).push_back(n);
        // A pipe whose stream is missing, or too short to be a pipe, is left out.
        if (usable) pipes.push_back(std::move(pipe));
    }
    if (!names.empty()) currentIndex = 0;

    platform::Prompt& prompt = platform::CurrentPrompt();
    if (m_listDamaged) prompt.Message(text::kListDamaged);
    std::vector<std::string> all = m_damaged;
    all.insert(all.end(), m_held.begin(), m_held.end());
    if (!all.empty()) prompt.Message(core::Format(text::kDamaged, JoinNames(all)));
}

bool CPipes::SaveToStorage(platform::Storage& job)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    bool keepStored = false;
    if (m_listDamaged || !m_damaged.empty() || !m_held.empty())
        keepStored = prompt.Question(text::kReplaceDamaged, platform::QuestionButtons::YesNo,
                                     platform::Answer::No) != platform::Answer::Yes;
    if (keepStored && m_listDamaged) return true;  // the stored network stays as it is
    std::set<std::string> keepStreams;
    if (keepStored)
        for (const std::string& n : m_damaged) keepStreams.insert(Lower(n));
    else
        m_damaged.clear(), m_held.clear();
    m_listDamaged = false;

    // 1. Names unique without case, or every pipe renamed by its position.
    {
        std::set<std::string> seen;
        bool unique = true;
        for (const auto& p : pipes) unique = seen.insert(Lower(p->name)).second && unique;
        if (!unique) {
            prompt.Message(text::kNotUnique);
            for (std::size_t i = 0; i < pipes.size(); ++i)
                pipes[i]->name = "pipe_" + std::to_string(i);
        }
    }
    // A name that cannot be the pipe's stream (other job data has it, or the
    // storage refuses it) would overwrite that data or lose the pipe.
    {
        std::vector<std::string> own = m_ownStreams;
        own.insert(own.end(), m_held.begin(), m_held.end());
        document::ObjectStreamNames streams(job, own);
        for (const std::string& n : m_held) streams.Claim(n);
        std::vector<std::size_t> refused;
        for (std::size_t i = 0; i < pipes.size(); ++i)
            if (!streams.Claim(pipes[i]->name)) refused.push_back(i);
        for (std::size_t i : refused) {
            CPipe& p = *pipes[i];
            std::string fresh;
            for (std::size_t k = i;; k += pipes.size()) {
                fresh = "pipe_" + std::to_string(k);
                if (streams.Claim(fresh)) break;
            }
            prompt.Message(core::Format(text::kBadStreamName, p.name, fresh));
            p.name = fresh;
        }
    }
    // 2. Pipes without vertices never reach the job file.
    std::erase_if(pipes, [](const std::unique_ptr<CPipe>& p) { return p->alignmentX.empty(); });

    // 3. The list, with the kept damaged pipes that could not be shown.
    std::vector<std::string> names;
    for (const auto& p : pipes) names.push_back(p->name);
    names.insert(names.end(), m_held.begin(), m_held.end());
    bool ok = true;
    const auto bytes = WriteListBytes(names);
    auto list = job.CreateStream(text::kListStream);
    if (!list || list->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
        prompt.Message(core::Format(text::kCannotWrite, text::kListStream));
        ok = false;
    }
    // 4. Each pipe's own stream; a kept damaged pipe keeps the bytes it has.
    for (const auto& p : pipes) {
        if (keepStreams.count(Lower(p->name))) continue;
        if (!p->SaveToStorage(job, p->name)) {
            prompt.Message(core::Format(text::kCannotWrite, p->name));
            ok = false;
        }
    }
    m_ownStreams = names;
    return ok;
}

}  // namespace pipes
