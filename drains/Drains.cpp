// The drain collection: the current drain, the "drains" stream with the
// drains' own streams, and deleting.
#include "drains/Drains.h"

#include <algorithm>
#include <set>

#include "core/Text.h"
#include "document/ObjectStreams.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drains {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

std::string Lower(const std::string& s)
{
    return core::LowerAscii(s);
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return Lower(n) == Lower(name); });
}

// Copies a drain's template usage stream to the drain's new name.
void CopyUsage(platform::Storage& job, const std::string& from, const std::string& to)
{
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) return;
    auto source = storage->OpenStream(TemplateUsageStreamName(from));
    const std::string target = TemplateUsageStreamName(to);
    if (!source || !document::IsStorableName(target) || storage->HasElement(target)) return;
    if (auto copy = storage->CreateStream(target)) copy->Assign(ReadStreamBytes(*source));
}

}  // namespace

bool CDrains::HasCurrent() const
{
    return m_Current >= 0 && m_Current < GetCount();
}

CDrain* CDrains::GetCurrent()
{
    return HasCurrent() ? m_Drains[static_cast<std::size_t>(m_Current)].get() : nullptr;
}

int CDrains::Add(std::unique_ptr<CDrain> drain)
{
    m_Drains.push_back(std::move(drain));
    m_Current = GetCount() - 1;
    return m_Current;
}

bool CDrains::ReadListBytes(std::span<const std::uint8_t> bytes, std::vector<std::string>& names)
{
    names.clear();
    try {
        auto ar = ArchiveReader::View(bytes);
        ar.ReadInt32();  // version
        const std::uint32_t n = ar.ReadCount(1);
        for (std::uint32_t i = 0; i < n; ++i) names.push_back(ar.ReadString());
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> CDrains::WriteListBytes(const std::vector<std::string>& names)
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteCount(names.size());
    for (const std::string& n : names) ar.WriteString(n);
    return ar.TakeData();
}

void CDrains::LoadFromStorage(platform::Storage& job)
{
    m_Drains.clear();
    m_Current = -1;
    m_ownStreams.clear();
    m_listed.clear();
    m_listDamaged = false;
    m_replaceDamaged = -1;

    auto stream = job.OpenStream(kListStream);
    if (!stream) return;
    std::vector<std::string> names;
    m_listDamaged = !ReadListBytes(ReadStreamBytes(*stream), names);
    m_listed = names;

    std::vector<std::string> damaged, missing;
    for (const std::string& n : names) {
        auto drain = std::make_unique<CDrain>();
        bool bad = false;
        if (!drain->LoadFromStorage(job, n, &bad)) {
            missing.push_back(n.empty() ? std::string("\"\"") : n);
            continue;
        }
        m_ownStreams.push_back(n);
        if (bad) damaged.push_back(n);
        m_Drains.push_back(std::move(drain));
    }
    if (!names.empty()) m_Current = 0;

    platform::Prompt& prompt = platform::CurrentPrompt();
    if (m_listDamaged) prompt.Message(kListDamaged);
    if (!damaged.empty()) prompt.Message(core::Format(kDamaged, JoinNames(damaged)));
    if (!missing.empty()) prompt.Message(core::Format(kMissing, JoinNames(missing)));
}

bool CDrains::SaveToStorage(platform::Storage& job)
{
    m_lastSaveFailed = false;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const bool damage = m_listDamaged || std::any_of(m_Drains.begin(), m_Drains.end(),
                                                     [](const auto& d) { return d->IsDamaged(); });
    if (damage && m_replaceDamaged < 0)
        m_replaceDamaged = prompt.Question(kReplaceDamaged, platform::QuestionButtons::YesNo,
                                           platform::Answer::No) == platform::Answer::Yes
                               ? 1
                               : 0;
    const bool keepStored = damage && m_replaceDamaged == 0;
    if (!keepStored) {
        for (auto& d : m_Drains) d->AllowReplaceStored();
        m_listDamaged = false;
    }

    // The names the drains' streams go under: each may replace only this
    // collection's own streams, once. Kept damaged drains claim theirs
    // first; a name another drain has already gets a new one, and so does a
    // name that cannot be the drain's own stream.
    document::ObjectStreamNames streams(job, m_ownStreams);
    for (auto& d : m_Drains)
        if (d->IsDamaged()) streams.Claim(d->m_Name);
    std::vector<std::size_t> duplicates, refused;
    {
        std::set<std::string> seen;
        for (std::size_t i = 0; i < m_Drains.size(); ++i) {
            CDrain& d = *m_Drains[i];
            const bool again = !seen.insert(Lower(d.m_Name)).second;
            if (d.IsDamaged()) continue;
            if (streams.Claim(d.m_Name)) continue;
            (again && document::IsObjectStreamName(d.m_Name) ? duplicates : refused).push_back(i);
        }
    }
    auto fresh = [&](std::size_t i) {
        for (std::size_t k = i;; k += m_Drains.size()) {
            const std::string name = "drain_" + std::to_string(k);
            if (streams.Claim(name)) return name;
        }
    };
    if (!duplicates.empty()) prompt.Message(id::kNotUnique);
    auto rename = [&](std::size_t i, const std::string& name) {
        CopyUsage(job, m_Drains[i]->m_Name, name);
        m_Drains[i]->m_Name = name;
    };
    for (std::size_t i : duplicates) rename(i, fresh(i));
    for (std::size_t i : refused) {
        const std::string name = fresh(i);
        prompt.Message(core::Format(kBadStreamName, m_Drains[i]->m_Name, name));
        rename(i, name);
    }

    std::vector<std::string> names;
    for (const auto& d : m_Drains) names.push_back(d->m_Name);
    bool ok = true;
    if (keepStored && m_listDamaged) {
        // The damaged list stays; drains it does not name cannot be saved.
        std::vector<std::string> unlisted;
        for (const std::string& n : names)
            if (!Contains(m_listed, n)) unlisted.push_back(n);
        if (!unlisted.empty()) {
            prompt.Message(core::Format(kUnlisted, JoinNames(unlisted)));
            ok = false;
        }
    } else {
        const auto bytes = WriteListBytes(names);
        auto list = job.CreateStream(kListStream);
        if (!list || list->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
            prompt.Message(core::Format(kCannotWrite, kListStream));
            ok = false;
        }
        m_listed = names;
    }
    for (auto& d : m_Drains)
        if (!d->SaveToStorage(job, d->m_Name)) {
            prompt.Message(core::Format(kCannotWrite, d->m_Name));
            ok = false;
        }
    for (const std::string& n : names)
        if (!Contains(m_ownStreams, n)) m_ownStreams.push_back(n);
    m_lastSaveFailed = !ok;
    return ok;
}

bool CDrains::DeleteDrain(platform::Storage& job, int index, bool ask)
{
    if (index < 0 || index >= GetCount()) return false;
    if (!m_Drains[static_cast<std::size_t>(index)]->DeleteFromStorage(job, ask)) return false;
    m_Drains.erase(m_Drains.begin() + index);
    return true;
}

bool CDrains::DeleteCurrent(platform::Storage& job, bool ask)
{
    if (!HasCurrent()) return false;
    const bool deleted = DeleteDrain(job, m_Current, ask);
    if (deleted) m_Current = 0;
    return deleted;
}

bool CDrains::GetTemplate(DrainTemplate& t)
{
    CDrain* d = GetCurrent();
    if (!d) return false;
    d->GetTemplate(t);
    return true;
}

}  // namespace drains
