// The job description stream and its side file.

#include "document/JobDescription.h"

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

using core::LowerAscii;
using document::DecodeJobDescription;
using document::EncodeJobDescription;
using document::FindDescriptionFile;
using document::IsOlderFormatName;
using document::JobDescription;
using document::JobDescriptionTargetPath;
using document::kJobDescriptionFields;
using document::kJobDescriptionFieldWidth;
using document::kJobDescriptionSize;
using document::kJobDescriptionStream;
using document::PreviewJobDescription;
using platform::Storage;
using platform::StorageError;

namespace {

// The folder keeps its trailing slash, so folder + name always gives the path back: "/jobs/a.mrw"
// splits into "/jobs/" and "a.mrw", and a bare name gets an empty folder. The functions below
// build sibling paths by plain concatenation and depend on this.
void SplitFolder(const std::string& path, std::string& folder, std::string& name)
{
    const auto slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FieldText(const std::uint8_t* field)
{
    // The scan is bounded by the field width because a field filled to its last byte has no zero
    // to stop at; such a field gives all 50 characters.
    std::size_t length = 0;
    while (length < kJobDescriptionFieldWidth && field[length] != 0) ++length;
    return platform::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field), length));
}

}  // namespace

std::vector<std::uint8_t> document::EncodeJobDescription(const JobDescription& d)
{
    // The position in this table is the field number, and times 50 it is the offset: the client at
    // index 3 lands at byte 150. Null marks a field that stays zero. DecodeJobDescription has the
    // same table, and the two must keep the same order.
    const std::string* fields[kJobDescriptionFields] = {&d.jobId,  &d.dateCreated, &d.description,
                                                        &d.client, nullptr,        &d.location,
                                                        nullptr,   nullptr,        &d.operatorName};
    std::vector<std::uint8_t> bytes(kJobDescriptionSize, 0);
    for (std::size_t i = 0; i < kJobDescriptionFields; ++i) {
        if (!fields[i]) continue;
        // Converted before the cut, so the limit counts the CP1252 bytes that are stored and
        // cannot split a UTF-8 sequence.
        std::string text = platform::Utf8ToCp1252(*fields[i]);
        // FieldText stops at the first zero, so text behind an embedded one could not be read
        // back.
        const auto zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        // Leaving the 50th byte untouched keeps the zero from the initial fill as terminator.
        if (text.size() > kJobDescriptionFieldWidth - 1) text.resize(kJobDescriptionFieldWidth - 1);
        std::copy(text.begin(), text.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(i * kJobDescriptionFieldWidth));
    }
    return bytes;
}

std::size_t document::DecodeJobDescription(const std::uint8_t* bytes, std::size_t size,
                                           JobDescription& d)
{
    std::string* fields[kJobDescriptionFields] = {&d.jobId,  &d.dateCreated, &d.description,
                                                  &d.client, nullptr,        &d.location,
                                                  nullptr,   nullptr,        &d.operatorName};
    std::size_t i = 0;
    // A field is taken only when its end lies within size. With 120 bytes, fields 0 and 1 end at
    // 50 and 100 and are read, field 2 would end at 150, and the result is 2. The unused fields
    // count towards the result as well.
    for (; i < kJobDescriptionFields && (i + 1) * kJobDescriptionFieldWidth <= size; ++i)
        if (fields[i]) *fields[i] = FieldText(bytes + i * kJobDescriptionFieldWidth);
    return i;
}

bool ReadJobDescription(const std::string& path, JobDescription& description)
{
    // Read-only: the preview never needs write access, and a job another
    // program holds for writing shows no stored description.
    auto file = Storage::OpenFile(path, platform::OpenMode::ReadOnly);
    if (!file) return false;
    auto stream = file->OpenStream(kJobDescriptionStream);
    if (!stream) return false;
    std::vector<std::uint8_t> bytes(kJobDescriptionSize);
    const std::size_t got = stream->Read(bytes.data(), bytes.size());
    // Only the bytes really read are decoded. A short or empty stream still counts as success, and
    // the texts it does not reach keep what the caller had in them.
    DecodeJobDescription(bytes.data(), got, description);
    return true;
}

bool ReadDescriptionFile(const std::string& path, JobDescription& description)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes(kJobDescriptionSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than 450 bytes puts the stream in a failed state, so gcount and not the
    // stream's state tells how much arrived.
    DecodeJobDescription(bytes.data(), static_cast<std::size_t>(in.gcount()), description);
    return true;
}

bool document::IsOlderFormatName(const std::string& fileName)
{
    const std::string lower = LowerAscii(fileName);
    return lower.find("db.") != std::string::npos || lower.find(".mrw") != std::string::npos;
}

std::string GetDescriptionFilePath(const std::string& chosenPath)
{
    std::string folder, name;
    SplitFolder(chosenPath, folder, name);
    const auto dot = name.find('.');
    if (dot == std::string::npos) return std::string();
    // The ending is compared in lower case but cut from the original name, so the spelling
    // survives: "Hill.V2.MRW" gives "Hill.V2.des". Other names are split at the first point, so
    // "db.hill.v2" gives "hill.v2.des".
    const std::string lower = LowerAscii(name);
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mrw") == 0) {
        const auto last = name.find_last_of('.');
        return folder + name.substr(0, last) + ".des";
    }
    // An older point database: "db.<job name>".
    return folder + name.substr(dot + 1) + ".des";
}

std::string document::FindDescriptionFile(const std::string& sideFilePath)
{
    if (sideFilePath.empty()) return std::string();
    struct stat st {};
    if (::stat(sideFilePath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return sideFilePath;
    std::string folder, name;
    SplitFolder(sideFilePath, folder, name);
    // An empty folder means the current directory, which opendir needs spelled out; the result
    // below still gets the bare name.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string found;
    const std::string wanted = LowerAscii(name);
    while (dirent* entry = ::readdir(dir)) {
        // The first match wins; if several names differ only in case, the directory's own order
        // decides.
        if (LowerAscii(entry->d_name) == wanted) {
            found = folder + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void document::PreviewJobDescription(const std::string& chosenPath, JobDescription& d)
{
    if (chosenPath.empty()) return;
    std::string folder, name;
    SplitFolder(chosenPath, folder, name);

    bool found = false;
    if (!IsOlderFormatName(name)) {
        found = ReadJobDescription(chosenPath, d);
    } else {
        const std::string side = FindDescriptionFile(GetDescriptionFilePath(chosenPath));
        if (!side.empty()) found = ReadDescriptionFile(side, d);
    }
    if (found) return;

    struct stat st {};
    // stat also succeeds on a file that may not be read, so opening it is tested separately.
    std::ifstream probe(chosenPath, std::ios::binary);
    if (probe && ::stat(chosenPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::tm local{};
        const std::time_t when = st.st_mtime;
        localtime_r(&when, &local);
        char date[32];
        // tm_mon counts from 0 and tm_year from 1900: day 5, month 2, year 121 gives "05/03/2021".
        std::snprintf(date, sizeof date, "%02d/%02d/%d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900);
        d.dateCreated = date;
        const auto dot = name.find('.');
        if (dot != std::string::npos && dot + 1 < name.size()) d.jobId = name.substr(dot + 1);
    } else {
        d.jobId.clear();
        d.dateCreated.clear();
    }
    // Cleared on both branches, so no text of a previously selected file stays in the preview.
    d.location.clear();
    d.operatorName.clear();
    d.client.clear();
    d.description.clear();
}

std::string document::JobDescriptionTargetPath(const std::string& chosenPath)
{
    std::string folder, name;
    SplitFolder(chosenPath, folder, name);
    const std::string lower = LowerAscii(name);
    if (lower.empty() || lower.find("*.qrvdat") != std::string::npos) return std::string();
    // An existing file keeps its spelling; a new one gets the lower-cased
    // name that New gives its job file.
    struct stat st {};
    // The test uses the path as chosen, before any lower-casing. For a missing "/Jobs/New.QRVDAT"
    // the result is "/Jobs/new.qrvdat".
    if (::stat(chosenPath.c_str(), &st) == 0) return chosenPath;
    return folder + lower;
}

bool WriteJobDescription(const std::string& chosenPath, const JobDescription& description)
{
    const std::string path = JobDescriptionTargetPath(chosenPath);
    if (path.empty()) return false;

    auto file = Storage::OpenFile(path);
    if (!file) {
        // Only a missing file is made; an older-format file or one in use is
        // left alone without a word.
        if (file.error != StorageError::NotFound) return false;
        file = Storage::CreateFile(path);
        if (!file) {
            platform::CurrentPrompt().Message(
                core::Format(document::kDescriptionCannotCreate, path));
            return false;
        }
    }
    auto stream = file->CreateStream(kJobDescriptionStream);
    if (!stream) {
        platform::CurrentPrompt().Message(document::kCannotOpenStream);
        return false;
    }
    const std::vector<std::uint8_t> bytes = EncodeJobDescription(description);
    if (stream->Write(bytes.data(), bytes.size()) != StorageError::None) return false;
    // The stream is released before the commit, and only a successful commit reports true; the
    // failure returns above leave without committing.
    stream.handle.reset();
    return file->Commit() == StorageError::None;
}
