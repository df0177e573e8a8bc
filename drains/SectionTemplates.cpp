/*
 * Saves and lists section templates in two places: as streams in the job's storage and as files in
 * a folder shared between jobs. Both writers store the bytes of DrainTemplate::WriteBytes. The
 * document overloads fetch the job storage, pass the work to the storage overloads and, after a
 * save, mark the document modified. File access by name checks the name first and then builds the
 * path from SectionFolder. Failures to save or read are told to the user here, so callers need
 * only act on the result.
 */
#include "drains/SectionTemplates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ObjectStreams.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Storage.h"
#include "reports/ReportFile.h"

namespace drains {

namespace {

// A section file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxSectionFile = 16u << 20;

// The extension matches in any case, so "A.SECTION" counts. A name that is nothing but the
// extension is refused, as it would leave no template name.
bool EndsWithSection(const std::string& name)
{
    const std::size_t n = std::char_traits<char>::length(kSectionExtension);
    if (name.size() <= n) return false;
    return core::LowerAscii(name.substr(name.size() - n)) == kSectionExtension;
}

}  // namespace

bool SaveDrainTemplate(platform::Storage& job, const std::string& name, const DrainTemplate& t)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    auto storage = job.OpenStorage(kTemplateStorage);
    // Creation is tried only after opening has failed, so a storage that already holds templates
    // is opened and not made anew.
    if (!storage) storage = job.CreateStorage(kTemplateStorage, platform::CreateMode::FailIfExists);
    if (!storage) {
        prompt.Message(kTemplateStorageFailed);
        return false;
    }
    auto stream = storage->CreateStream(name);
    if (!stream) {
        prompt.Message(kCannotCreateTemplate);
        return false;
    }
    if (stream->Assign(t.WriteBytes()) != platform::StorageError::None) {
        prompt.Message(kCannotCreateTemplate);
        return false;
    }
    return true;
}

bool SaveDrainTemplate(CBrantlowDoc& doc, const std::string& name, const DrainTemplate& t)
{
    platform::Storage* job = doc.GetJobStorage();
    if (!job) {
        platform::CurrentPrompt().Message(kTemplateStorageFailed);
        return false;
    }
    if (!SaveDrainTemplate(*job, name, t)) return false;
    // Set only after a successful save, so a refused name or a failed write does not mark the job
    // as changed.
    doc.SetModifiedFlag(true);
    return true;
}

bool ListDrainTemplates(platform::Storage& job, std::vector<std::string>& names)
{
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) {
        platform::CurrentPrompt().Message(kNoTemplates);
        return false;
    }
    for (const platform::ElementInfo& e : storage->Enumerate()) {
        if (e.kind != platform::ElementKind::Stream) continue;
        // Waterway tables share this storage with the templates and would otherwise be offered as
        // sections.
        if (e.name.find(kUsageSuffix) != std::string::npos) continue;
        names.push_back(e.name);
    }
    return true;
}

bool ListDrainTemplates(CBrantlowDoc& doc, std::vector<std::string>& names)
{
    platform::Storage* job = doc.GetJobStorage();
    if (!job) {
        platform::CurrentPrompt().Message(kNoTemplates);
        return false;
    }
    return ListDrainTemplates(*job, names);
}

std::string SectionFolder()
{
    const std::string base = platform::UserDataFolder();
    if (base.empty()) return std::string();
    // The base is joined without a separator, so it must already end in one. The result ends in
    // "/", which lets callers append a file name directly.
    return base + kSectionFolderName + "/";
}

bool IsSafeSectionName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos) return false;
    // The bytes are read as unsigned because a plain char may be signed: the bytes of accented
    // UTF-8 letters would then be negative, fall below 0x20 and be refused as control characters.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

bool WriteSectionFile(const std::string& name, const DrainTemplate& t)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!IsSafeSectionName(name)) {
        prompt.Message(core::Format(kBadSectionName, name));
        return false;
    }
    const std::string folder = SectionFolder();
    if (folder.empty()) {
        prompt.Message(kNoSectionFolder);
        return false;
    }
    std::error_code ec;
    // The error code keeps a file system failure from throwing. It is not tested here; the write
    // below decides whether the save worked.
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + name + kSectionExtension;
    const std::vector<std::uint8_t> bytes = t.WriteBytes();
    std::string reason;
    if (!reports::ReplaceFileContents(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &reason)) {
        prompt.Message(core::Format(kSectionNotWritten, path, reason));
        return false;
    }
    return true;
}

bool ReadSectionFile(const std::string& path, DrainTemplate& t)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    std::ifstream in(path, std::ios::binary);
    if (!regular || ec || !in) {
        prompt.Message(kNoSuchTemplate);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // The size is tested before anything is loaded, so a huge file picked by mistake does not fill
    // memory. It is then reported below as damaged.
    if (size <= kMaxSectionFile)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Parsing goes into a copy, because ReadBytes may fail part way; the caller's template is
    // replaced only once the whole record has been read.
    DrainTemplate read = t;
    if (size > kMaxSectionFile || in.bad() || !read.ReadBytes(bytes)) {
        prompt.Message(core::Format(kTemplateDamaged, path));
        return false;
    }
    t = read;
    return true;
}

bool ReadSectionFileNamed(const std::string& listed, DrainTemplate& t)
{
    if (!IsSafeSectionName(listed)) {
        platform::CurrentPrompt().Message(core::Format(kBadSectionName, listed));
        return false;
    }
    const std::string folder = SectionFolder();
    if (folder.empty()) {
        platform::CurrentPrompt().Message(kNoSectionFolder);
        return false;
    }
    std::string name = listed;
    if (name.find(kSectionExtension) == std::string::npos) name += kSectionExtension;
    return ReadSectionFile(folder + name, t);
}

void ListSectionFiles(std::vector<std::string>& names)
{
    const std::string folder = SectionFolder();
    if (folder.empty()) return;
    std::error_code ec;
    std::vector<std::string> found;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Each entry has its own error code, so one that cannot be examined is skipped without
        // ending the walk, which stops when ec is set.
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const std::string name = it->path().filename().string();
        if (EndsWithSection(name)) found.push_back(name);
    }
    // Sorting happens in a separate list so that names already in the caller's list keep their
    // places. The order is by byte value, so "Z" comes before "a".
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

}  // namespace drains
