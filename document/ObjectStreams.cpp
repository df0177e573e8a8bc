// Names of the streams the job's objects are written under.
#include "document/ObjectStreams.h"

#include <cctype>

#include "core/Text.h"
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

// Compares ASCII text without case, byte by byte. The casts keep bytes above 127 out of tolower as
// negative values, which would be undefined behaviour. The length test comes first, so "Pipes"
// matches "pipes" but "pipes1" does not, and b[i] stays in range.
bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "gradinggrid<n>", "model<n>", "contour<n>" and "plotcontrolparameters<n>"
// are the job's too.
bool IsNumberedJobName(std::string_view name)
{
    for (std::string_view stem :
         {std::string_view("gradinggrid"), std::string_view("model"), std::string_view("contour"),
          std::string_view("plotcontrolparameters")}) {
        // A bare stem such as "model" is passed over here, because kJobNames already lists it;
        // from here on at least one character follows the stem.
        if (name.size() <= stem.size() || !SameText(name.substr(0, stem.size()), stem)) continue;
        bool digits = true;
        for (char c : name.substr(stem.size()))
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        // "Model7" leaves "7" and is the job's; "model7a" and "contours2" leave "7a" and "s2", so
        // the next stem is tried.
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

// Takes a snapshot: elements added to the storage later are not seen, and clashes within this list
// are caught through m_claimed instead. Both sides are lowered before comparing, so an own name
// "Drain_1" still frees a stored "DRAIN_1".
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

// Changes nothing, so a name accepted here stays open to other objects until Claim records it.
bool ObjectStreamNames::MayWrite(const std::string& name) const
{
    if (!IsObjectStreamName(name)) return false;
    const std::string lower = core::LowerAscii(name);
    return !m_taken.count(lower) && !m_claimed.count(lower);
}

bool ObjectStreamNames::Claim(const std::string& name)
{
    if (!MayWrite(name)) return false;
    // Stored in lower case, so once "Pipe_1" is claimed "PIPE_1" is refused as well.
    m_claimed.insert(core::LowerAscii(name));
    return true;
}

std::string ObjectStreamNames::ClaimFresh(const std::string& stem)
{
    // Stems come from the code ("pipe_", "stop_"); one that leaves no room
    // for a number, or that the storage refuses, falls back to "object".
    const std::string base = IsStorableName(stem + "0000000000") ? stem : std::string("object");
    // Counts up until a name is free: with "drain_1" in the storage and "drain_2" claimed,
    // "drain_3" is returned. Names already refused are simply stepped over, so gaps in the
    // numbering get filled.
    for (unsigned n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (Claim(name)) return name;
    }
}

bool ReadStreamBytes(platform::Storage& storage, const std::string& name,
                     std::vector<std::uint8_t>& bytes)
{
    auto stream = storage.OpenStream(name);
    if (!stream) return false;
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    // An empty stream skips Read, since data() of an empty vector may be null; it still counts as
    // read.
    const std::size_t got = bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size());
    // Cut to the count Read delivered, so zeros from the first resize are not passed on as stored
    // bytes.
    bytes.resize(got);
    return true;
}

bool WriteStreamBytes(platform::Storage& storage, const std::string& name,
                      const std::vector<std::uint8_t>& bytes)
{
    auto stream = storage.CreateStream(name);
    if (!stream) return false;
    // For empty content, creating the stream is the whole job and no Write is made.
    return bytes.empty() ||
           stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

bool StoredNameMatchesStream(const std::string& storedName, const std::string& streamName)
{
    return SameText(storedName, streamName);
}

}  // namespace document
