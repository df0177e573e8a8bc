// Names of the streams the job's objects are written under.
#include "document/ObjectStreams.h"

#include <cctype>

#include "core/Text.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "platform/StorageNames.h"

namespace document {

namespace {

// Every stream and storage the job file keeps at its root, by the names the
// readers and writers use, whether a job has them or not.
constexpr std::string_view kJobNames[] = {
    "database",
    "strings",
    "layers",
    "layers_new",
    "attributes",
    "stringclass",
    "symbols",
    "templates",
    "gradingfields",
    "gradingfieldssmooth",
    "gradinggrid",
    "gridinformation",
    "drains",
    "DrainTemplates",
    "pipes",
    "banks",
    "allwaystops",
    "allwayoutlets",
    "modes",
    "modes_shared",
    "version",
    "surface",
    "SurfaceParametersList",
    "geoid",
    "Images",
    "image_names",
    "plot_brantlow",
    "plotcontrolparameters",
    "jobdescription",
    "contours",
    "model",
    "contour",
};

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "gradinggrid<n>", "model<n>" and "contour<n>" are the job's too.
bool IsNumberedJobName(std::string_view name)
{
    for (std::string_view stem : {std::string_view("gradinggrid"), std::string_view("model"),
                                  std::string_view("contour")}) {
        if (name.size() <= stem.size() || !SameText(name.substr(0, stem.size()), stem)) continue;
        bool digits = true;
        for (char c : name.substr(stem.size()))
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) return true;
    }
    return false;
}

}  // namespace

bool IsJobStreamName(std::string_view name)
{
    for (std::string_view n : kJobNames)
        if (SameText(n, name)) return true;
    return IsNumberedJobName(name);
}

bool IsStorableName(const std::string& name)
{
    return name != "." && name != ".." && platform::IsValidElementName(name);
}

bool IsObjectStreamName(const std::string& name)
{
    return IsStorableName(name) && !IsJobStreamName(name);
}

ObjectStreamNames::ObjectStreamNames(const platform::Storage& storage,
                                     const std::vector<std::string>& own)
{
    std::set<std::string> mine;
    for (const std::string& n : own) mine.insert(core::LowerAscii(n));
    for (const auto& e : storage.Enumerate()) {
        const std::string lower = core::LowerAscii(e.name);
        if (!mine.count(lower)) m_taken.insert(lower);
    }
}

bool ObjectStreamNames::MayWrite(const std::string& name) const
{
    if (!IsObjectStreamName(name)) return false;
    const std::string lower = core::LowerAscii(name);
    return !m_taken.count(lower) && !m_claimed.count(lower);
}

bool ObjectStreamNames::Claim(const std::string& name)
{
    if (!MayWrite(name)) return false;
    m_claimed.insert(core::LowerAscii(name));
    return true;
}

std::string ObjectStreamNames::ClaimFresh(const std::string& stem)
{
    // Stems come from the code ("pipe_", "stop_"); one that leaves no room
    // for a number, or that the storage refuses, falls back to "object".
    const std::string base = IsStorableName(stem + "0000000000") ? stem : std::string("object");
    for (unsigned n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (Claim(name)) return name;
    }
}

// ---- ObjectListStreams -----------------------------------------------------------

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (SameText(n, name)) return true;
    return false;
}

void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    if (!Contains(names, name)) names.push_back(name);
}

}  // namespace

void ObjectListStreams::BeginLoad()
{
    *this = ObjectListStreams();
}

bool ObjectListStreams::TakeListedName(const std::string& name)
{
    if (!IsObjectStreamName(name)) {
        m_listDamaged = true;
        return false;
    }
    AddOnce(m_own, name);
    return true;
}

void ObjectListStreams::Damaged(const std::string& streamName)
{
    AddOnce(m_damaged, streamName);
}

void ObjectListStreams::Held(const std::string& streamName)
{
    AddOnce(m_held, streamName);
}

std::string ObjectListStreams::DamagedNames() const
{
    std::string text;
    for (const auto* list : {&m_damaged, &m_held})
        for (const std::string& n : *list) text += (text.empty() ? "" : ", ") + n;
    return text;
}

bool ObjectListStreams::KeepStored(const std::string& question)
{
    m_keep = false;
    if (!AnyDamage()) return false;
    if (m_answer < 0)
        m_answer = platform::CurrentPrompt().Question(question, platform::QuestionButtons::YesNo,
                                                      platform::Answer::No) == platform::Answer::Yes
                       ? 1
                       : 0;
    m_keep = m_answer == 0;
    return m_keep;
}

std::string ObjectListStreams::UnlistedNames(const std::vector<std::string>& names) const
{
    std::string text;
    if (!IsListKept()) return text;
    for (const std::string& n : names)
        if (!Contains(m_own, n)) text += (text.empty() ? "" : ", ") + n;
    return text;
}

bool ObjectListStreams::IsKept(const std::string& streamName) const
{
    return m_keep && Contains(m_damaged, streamName);
}

std::vector<std::pair<std::size_t, std::string>> ObjectListStreams::NameStreams(
    const platform::Storage& storage, const std::vector<std::string*>& names,
    const std::vector<bool>& kept, const std::string& stem)
{
    std::vector<std::string> own = m_own;
    for (const std::string& n : m_held) AddOnce(own, n);
    ObjectStreamNames streams(storage, own);
    if (m_keep)
        for (const std::string& n : m_held) streams.Claim(n);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i < kept.size() && kept[i]) streams.Claim(*names[i]);
    std::vector<std::pair<std::size_t, std::string>> renamed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < kept.size() && kept[i]) continue;
        if (streams.Claim(*names[i])) continue;
        renamed.emplace_back(i, *names[i]);
        *names[i] = streams.ClaimFresh(stem);
    }
    return renamed;
}

void ObjectListStreams::Saved(const std::vector<std::string>& written)
{
    for (const std::string& n : written) AddOnce(m_own, n);
    if (!m_keep) {
        m_damaged.clear();
        m_held.clear();
        m_listDamaged = false;
    }
}

void ObjectListStreams::Forget(const std::string& streamName)
{
    std::erase_if(m_own, [&](const std::string& n) { return SameText(n, streamName); });
    std::erase_if(m_damaged, [&](const std::string& n) { return SameText(n, streamName); });
}

bool StoredNameMatchesStream(const std::string& storedName, const std::string& streamName)
{
    return SameText(storedName, streamName);
}

}  // namespace document
