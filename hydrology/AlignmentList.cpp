/*
 * Reads and writes whole streams of the job storage and keeps name lists in them. ReadNames and
 * WriteNames share one layout, an integer, a count and then the strings, so they must change
 * together. RenameRepeated makes names unique without regard to ASCII case.
 */
#include "hydrology/AlignmentList.h"

#include "core/Text.h"
#include "platform/Archive.h"
#include "platform/Storage.h"

using core::LowerAscii;

namespace hydrology {

bool ReadStream(platform::Storage& storage, const std::string& name,
                std::vector<std::uint8_t>& bytes)
{
    auto stream = storage.OpenStream(name);
    // False means that the stream did not open; an empty stream gives true with no bytes.
    if (!stream) return false;
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    bytes.resize(bytes.empty() ? 0 : stream->Read(bytes.data(), bytes.size()));
    return true;
}

bool WriteStream(platform::Storage& storage, const std::string& name,
                 const std::vector<std::uint8_t>& bytes)
{
    auto stream = storage.CreateStream(name);
    if (!stream) return false;
    return bytes.empty() ||
           stream->Write(bytes.data(), bytes.size()) == platform::StorageError::None;
}

std::vector<std::string> ReadNames(platform::Storage& storage, const std::string& stream,
                                   bool* complete)
{
    // Stays true when the stream cannot be opened; only damaged content clears it.
    if (complete) *complete = true;
    std::vector<std::string> names;
    std::vector<std::uint8_t> bytes;
    if (!ReadStream(storage, stream, bytes)) return names;
    try {
        auto ar = platform::ArchiveReader::View(bytes);
        // Steps over the leading integer that WriteNames puts there; its value is not checked.
        ar.ReadInt32();
        const std::uint32_t count = ar.ReadCount(1);
        for (std::uint32_t k = 0; k < count; ++k) names.push_back(ar.ReadString());
    } catch (const platform::ArchiveError&) {
        // The names read before the damage stand.
        if (complete) *complete = false;
    }
    return names;
}

bool WriteNames(platform::Storage& storage, const std::string& stream,
                const std::vector<std::string>& names)
{
    platform::ArchiveWriter ar;
    ar.WriteInt32(1);
    ar.WriteCount(names.size());
    for (const std::string& n : names) ar.WriteString(n);
    return WriteStream(storage, stream, ar.Data());
}

// Renames through the pointers, so the caller's strings change, while taken is a private copy. The
// first holder of a name keeps it unless taken already has it.
void RenameRepeated(std::vector<std::string*> names, const std::string& prefix,
                    std::set<std::string> taken)
{
    const int count = static_cast<int>(names.size());
    for (int k = 0; k < count; ++k) {
        std::string& n = *names[static_cast<std::size_t>(k)];
        if (taken.count(LowerAscii(n))) {
            int position = k;
            auto laterHas = [&](const std::string& candidate) {
                const std::string lower = LowerAscii(candidate);
                for (int j = k + 1; j < count; ++j)
                    if (LowerAscii(*names[static_cast<std::size_t>(j)]) == lower) return true;
                return false;
            };
            do {
                n = prefix + std::to_string(position);
                // Stepping by count keeps candidates of different positions apart: with three
                // names, position 1 tries 1, 4, 7.
                position += count;
            } while (taken.count(LowerAscii(n)) || laterHas(n));
        }
        taken.insert(LowerAscii(n));
    }
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

}  // namespace hydrology
