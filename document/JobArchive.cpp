// The job archive: copies of the job kept in "<job>.qrvdat_archive".

#include "document/JobArchive.h"
#include "document/JobTarget.h"

#include "document/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"
#include "core/Text.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

using document::ArchiveClock;
using document::ArchiveCopyName;
using document::ArchiveNow;
using document::ArchivePathOf;
using platform::FailureClass;
using platform::Opened;
using platform::Storage;
using platform::StorageError;

namespace {

ArchiveClock g_clock;

void Message(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

void Message(int id)
{
    platform::CurrentPrompt().Message(id);
}

// Cuts a UTF-8 text to at most count UTF-16 units (the unit of element names).
std::string CutToUnits(const std::string& text, std::size_t count)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::size_t need = length == 4 ? 2 : 1;
        if (units + need > count) break;
        units += need;
        i = std::min(text.size(), i + length);
    }
    return text.substr(0, i);
}

std::string RemoveAll(std::string text, const std::string& what)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// Removes every element of the storage.
bool Empty(Storage& storage)
{
    for (const auto& element : storage.Enumerate())
        if (storage.DestroyElement(element.name) != StorageError::None) return false;
    return true;
}

using document::fileid::FileId;
using document::fileid::IdOf;
using document::fileid::SameFile;

}  // namespace

namespace document {

// ---- names ----------------------------------------------------------------------

void SetArchiveClockForTesting(ArchiveClock clock)
{
    g_clock = std::move(clock);
}

std::tm ArchiveNow()
{
    if (g_clock) return g_clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string ArchivePathOf(const CBrantlowDoc& doc)
{
    return std::string(doc.GetDrive()) + doc.GetDirectory() + doc.GetJobName() + ".qrvdat_archive";
}

std::string ArchiveCopyName(const std::tm& when, const std::string& label)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return CutToUnits(std::string(stamp) + label, kMaxCopyNameLength);
}

std::string ArchiveDisplayLine(const std::string& copyName)
{
    const std::string rest = RemoveAll(RemoveAll(copyName, "_"), "time");
    if (rest.size() < 14) return copyName;
    std::string line = "Date    " + rest.substr(0, 4) + ":" + rest.substr(4, 2) + ":" +
                       rest.substr(6, 2) + "  Time   " + rest.substr(8, 2) + ":" +
                       rest.substr(10, 2) + ":" + rest.substr(12, 2);
    if (rest.size() > 14) line += "   " + rest.substr(14);
    return line;
}

std::vector<std::string> ArchiveCopyNames(const Storage& archive)
{
    std::vector<std::string> names;
    for (const auto& element : archive.Enumerate())
        if (element.kind == platform::ElementKind::Storage) names.push_back(element.name);
    return names;
}

std::string JobPathOfArchive(const std::string& archivePath)
{
    // Only the file name is searched: a folder named "..._archive" is not cut.
    const auto slash = archivePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto at = archivePath.find("_archive", nameStart);
    if (at == std::string::npos || at == nameStart) return std::string();
    return archivePath.substr(0, at);
}

// ---- the dialog's list --------------------------------------------------------------

void ArchiveContentsList::SetArchiveNames(const std::vector<std::string>& names)
{
    std::vector<std::string> sorted = names;
    std::vector<int> order(sorted.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    SortTextsWithInts(sorted, order);
    m_copyNames = sorted;
    m_displayLines.clear();
    for (const auto& name : m_copyNames) m_displayLines.push_back(ArchiveDisplayLine(name));
}

std::vector<int> ArchiveContentsList::DeleteSelected(std::vector<int> positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<int> removed;
    while (!positions.empty()) {
        const int position = positions.back();
        positions.pop_back();
        if (position < 0 || position >= static_cast<int>(m_copyNames.size())) continue;
        const std::string name = m_copyNames[static_cast<std::size_t>(position)];
        if (!m_pArchive || m_pArchive->DestroyElement(name) != StorageError::None)
            Message(core::Format(document::kFailedToDelete, name));
        m_copyNames.erase(m_copyNames.begin() + position);
        m_displayLines.erase(m_displayLines.begin() + position);
        removed.push_back(position);
    }
    return removed;
}

}  // namespace document

// ---- archiving ------------------------------------------------------------------------

namespace document {

int ArchiveCopyLimit()
{
    const int limit = platform::CurrentSettings().GetInt(kArchiveCopiesSection, kArchiveCopiesValue,
                                                         kDefaultArchiveCopies);
    return std::max(1, limit);
}

namespace {

// Compares the streams a piece at a time, so that neither is copied whole.
bool SameBytes(platform::Stream& a, platform::Stream& b)
{
    if (a.Size() != b.Size()) return false;
    // Pieces no larger than the stream: most of a job's streams are small.
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t(1) << 20, std::max<std::uint64_t>(a.Size(), 1)));
    std::vector<std::uint8_t> pa(piece), pb(piece);
    a.Seek(0);
    b.Seek(0);
    for (;;) {
        const std::size_t na = a.Read(pa.data(), piece);
        const std::size_t nb = b.Read(pb.data(), piece);
        if (na != nb) return false;
        if (na == 0) return true;
        if (std::memcmp(pa.data(), pb.data(), na) != 0) return false;
    }
}

// The job's elements with their sizes and stream revisions: the same text
// means the same contents (a revision names one state of one stream).
void AppendFingerprint(Storage& storage, std::string& out)
{
    for (const auto& element : storage.Enumerate()) {
        out += element.kind == platform::ElementKind::Storage ? 'D' : 'S';
        out += element.name;
        out += '\0';
        if (element.kind == platform::ElementKind::Stream) {
            auto stream = storage.OpenStream(element.name);
            out += std::to_string(element.size) + ':' +
                   std::to_string(stream ? stream->Revision() : 0) + ';';
        } else if (auto sub = storage.OpenStorage(element.name)) {
            AppendFingerprint(*sub, out);
            out += ')';
        }
    }
}

// The job as it was when its archive's newest copy was last found to hold it
// (or was made from it), and the archive file as it was then. While neither
// changed, that copy still holds the job and the archive is not read to tell.
struct ArchivedJob {
    std::string fingerprint;
    struct stat file {};
};
std::map<std::string, ArchivedJob>& ArchivedJobs()
{
    static std::map<std::string, ArchivedJob> jobs;
    return jobs;
}

bool SameFileState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void RememberArchived(const std::string& archivePath, std::string fingerprint)
{
    ArchivedJob job;
    if (::stat(archivePath.c_str(), &job.file) != 0) {
        ArchivedJobs().erase(archivePath);
        return;
    }
    job.fingerprint = std::move(fingerprint);
    ArchivedJobs()[archivePath] = std::move(job);
}

bool StillArchived(const std::string& archivePath, const std::string& fingerprint)
{
    const auto it = ArchivedJobs().find(archivePath);
    struct stat now {};
    return it != ArchivedJobs().end() && it->second.fingerprint == fingerprint &&
           ::stat(archivePath.c_str(), &now) == 0 && SameFileState(now, it->second.file);
}

bool SameText(const std::string& a, const std::string& b)
{
    return core::LowerAscii(a) == core::LowerAscii(b);
}

}  // namespace

bool SameContents(Storage& a, Storage& b)
{
    const auto inA = a.Enumerate();
    const auto inB = b.Enumerate();
    if (inA.size() != inB.size()) return false;
    for (const auto& element : inA) {
        const auto other = std::find_if(
            inB.begin(), inB.end(), [&](const auto& e) { return SameText(e.name, element.name); });
        if (other == inB.end() || other->kind != element.kind) return false;
        if (element.kind == platform::ElementKind::Stream) {
            if (other->size != element.size) return false;
            auto sa = a.OpenStream(element.name);
            auto sb = b.OpenStream(other->name);
            if (!sa || !sb || !SameBytes(*sa, *sb)) return false;
        } else {
            auto sa = a.OpenStorage(element.name);
            auto sb = b.OpenStorage(other->name);
            if (!sa || !sb || !SameContents(*sa, *sb)) return false;
        }
    }
    return true;
}

}  // namespace document

bool CBrantlowDoc::ArchiveJob(const std::string& label, bool onlyWhenChanged)
{
    if (!m_pJobStorage) return false;
    if (!MayWriteJob()) return false;  // the archive's commit would write the job too
    m_strArchiveLabel = label;
    const std::string archivePath = ArchivePathOf(*this);

    if (m_bWriteBeforeArchive) WriteJob();
    m_bWriteBeforeArchive = 1;

    if (m_pSurfaceStorage && m_pSurfaceStorage->Commit() != StorageError::None)
        Message(document::jobid::kSurfaceCommit);
    if (m_pDatabaseStream && m_pDatabaseStream->Commit() != StorageError::None)
        Message(document::jobid::kDatabaseCommit);
    if (m_pJobStorage->Commit() != StorageError::None) {
        // No copy is made of data that did not reach the job file.
        Message(document::jobid::kJobCommit);
        return false;
    }

    std::string fingerprint;
    document::AppendFingerprint(*m_pJobStorage, fingerprint);
    if (onlyWhenChanged && document::StillArchived(archivePath, fingerprint)) {
        // The newest copy holds the job as it is (a save and the close after it).
        m_strArchiveLabel.clear();
        return true;
    }

    auto archive = Storage::OpenFile(archivePath);
    if (!archive) {
        switch (platform::FailureClassOf(archive.error)) {
        case FailureClass::AccessDenied:
            Message(document::kArchiveAccessDenied);
            return false;
        case FailureClass::ShareViolation:
            Message(document::kArchiveInUse);
            return false;
        default:
            break;
        }
        if (archive.error != StorageError::NotFound) {
            // A damaged archive keeps the copies it has.
            Message(core::Format(document::kArchiveUnreadable, archivePath,
                                 platform::StorageErrorText(archive.error)));
            return false;
        }
        archive = Storage::CreateFile(archivePath);
        if (!archive) {
            Message(core::Format(document::kCannotCreateArchive, archivePath));
            return false;
        }
    }

    const std::string name = ArchiveCopyName(ArchiveNow(), m_strArchiveLabel);
    m_strArchiveLabel.clear();

    // Copies are named by their time: the newest has the greatest name. A
    // save of a job the same as it adds nothing (a save and the close after
    // it, or a job opened and closed, leave one copy, not two).
    std::vector<std::string> copies = document::ArchiveCopyNames(*archive);
    std::sort(copies.begin(), copies.end(), [](const std::string& a, const std::string& b) {
        return core::LowerAscii(a) < core::LowerAscii(b);
    });
    if (onlyWhenChanged && !copies.empty()) {
        auto newest = archive->OpenStorage(copies.back());
        if (newest && document::SameContents(*m_pJobStorage, *newest)) {
            document::RememberArchived(archivePath, std::move(fingerprint));
            return true;
        }
    }

    auto copy = archive->CreateStorage(name, platform::CreateMode::FailIfExists);
    if (!copy) {
        Message(document::kCannotCreateCopy);
        return false;
    }
    if (m_pJobStorage->CopyTo(*copy) != StorageError::None) {
        // Released without a commit: the archive file stays as it was.
        Message(document::archiveid::kCopyToArchive);
        return false;
    }
    copy->Commit();
    copy.handle.reset();
    // The archive keeps at most the setting's number of copies; the oldest go.
    const std::size_t limit = static_cast<std::size_t>(document::ArchiveCopyLimit());
    for (std::size_t k = 0; copies.size() + 1 > limit && k < copies.size() + 1 - limit; ++k)
        archive->DestroyElement(copies[k]);
    if (archive->Commit() != StorageError::None) {
        Message(document::archiveid::kCopyToArchive);
        return false;
    }
    document::RememberArchived(archivePath, std::move(fingerprint));
    return true;
}

namespace document {

void ArchiveWithLabel(CBrantlowDoc& doc, const std::string& label)
{
    doc.ArchiveJob(label);
}

// ---- restore into the job -----------------------------------------------------------------

namespace {

// Opens the job's archive for a restore (never creates it); a failure is said
// with its reason, a missing archive with the caller's text.
Opened<Storage> OpenArchiveForRestore(const std::string& archivePath,
                                      const char* notFoundText = document::kNotYetCreated)
{
    auto archive = Storage::OpenFile(archivePath);
    if (archive) return archive;
    switch (platform::FailureClassOf(archive.error)) {
    case FailureClass::AccessDenied:
        Message(document::kNoPrivileges);
        break;
    case FailureClass::ShareViolation:
        Message(document::kAlreadyOpen);
        break;
    default:
        if (archive.error == StorageError::NotFound)
            Message(core::Format(notFoundText, archivePath));
        else
            Message(core::Format(document::kArchiveUnreadable, archivePath,
                                 platform::StorageErrorText(archive.error)));
        break;
    }
    return archive;
}

// The copy the user chose and confirmed, or an empty text.
std::string ChooseAndConfirm(Storage& archive, const ChooseArchiveCopy& choose)
{
    const std::vector<std::string> names = ArchiveCopyNames(archive);
    if (names.empty()) {
        Message(document::archiveid::kArchiveEmpty);
        return std::string();
    }
    const std::string chosen = choose ? choose(archive, names) : std::string();
    if (chosen.empty()) return std::string();
    if (platform::CurrentPrompt().Question(document::archiveid::kRestoreQuestion,
                                           platform::QuestionButtons::YesNo) !=
        platform::Answer::Yes)
        return std::string();
    return chosen;
}

}  // namespace

bool RestoreCopyIntoJob(CBrantlowDoc& doc, Storage& archive, const std::string& name)
{
    auto copy = archive.OpenStorage(name);
    if (!copy) {
        Message(document::kArchiveCannotRestore);
        return false;
    }

    // The job storage itself stays open (and the file locked) throughout.
    std::shared_ptr<Storage> job = doc.m_pJobStorage;
    doc.ReleaseStorages();
    if (!job) {
        if (!doc.OpenJobStorage()) return false;
        job = doc.m_pJobStorage;
        doc.m_pJobStorage.reset();
    }

    // Back to the job as it was last committed, and read again.
    auto recover = [&] {
        doc.ReleaseStorages();
        job->Revert();
        doc.m_pJobStorage = job;
        doc.ReadJob();
    };

    // The job storage is to hold exactly the copy: elements the copy lacks go.
    if (!Empty(*job) || copy->CopyTo(*job) != StorageError::None) {
        Message(document::kCopyToMainFailed);
        recover();
        return false;
    }
    copy.handle.reset();

    doc.m_pJobStorage = job;
    if (!doc.ReadJob()) {
        recover();
        return false;
    }
    doc.SetModifiedFlag(true);
    return true;
}

bool RestoreArchive(CBrantlowDoc& doc, const ChooseArchiveCopy& choose)
{
    const std::string archivePath = ArchivePathOf(doc);
    auto archive = OpenArchiveForRestore(archivePath);
    if (!archive) return false;

    bool restored = false;
    const std::string chosen = ChooseAndConfirm(*archive, choose);
    if (!chosen.empty()) restored = RestoreCopyIntoJob(doc, *archive, chosen);

    // Copies deleted in the dialog are gone for good from here on.
    archive->Commit();
    return restored;
}

// ---- restore to a job file on disk -----------------------------------------------------------

bool RestoreCopyToJobFile(Storage& archive, const std::string& name, const std::string& jobPath)
{
    FileId created;
    auto job = document::OpenOrCreate(jobPath,
                                      {document::kFileAccessDenied, document::kFileInUse,
                                       document::kJobUnreadable, document::kCannotCreateBackup},
                                      created);
    if (!job) return false;

    auto removeCreated = [&] {
        job.handle.reset();
        const FileId now = IdOf(jobPath);
        if (SameFile(now, created)) ::unlink(jobPath.c_str());
    };

    auto copy = archive.OpenStorage(name);
    if (!copy) {
        Message(document::kArchiveCannotRestore);
        removeCreated();
        return false;
    }
    if (!Empty(*job) || copy->CopyTo(*job) != StorageError::None ||
        job->Commit() != StorageError::None) {
        // Released without a commit: the file keeps what it had.
        Message(document::archiveid::kCopyToTemp);
        removeCreated();
        return false;
    }
    return true;
}

bool RestoreFromArchiveFile(const std::string& archivePath, const ChooseArchiveCopy& choose)
{
    // This command never makes an archive, nor replaces one it cannot read.
    auto archive = OpenArchiveForRestore(archivePath, document::kCannotCreateStorage);
    if (!archive) return false;

    bool restored = false;
    const std::string chosen = ChooseAndConfirm(*archive, choose);
    if (!chosen.empty()) {
        const std::string jobPath = JobPathOfArchive(archivePath);
        if (!jobPath.empty()) restored = RestoreCopyToJobFile(*archive, chosen, jobPath);
    }
    archive->Commit();
    return restored;
}

}  // namespace document
