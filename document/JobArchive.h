// The job archive: a second compound file beside the job ("<job>.qrvdat_archive")
// holding one storage per archived copy of the job, named by the date and time
// of the copy and its label. CBrantlowDoc::ArchiveJob adds copies (defined in
// JobArchive.cpp); the functions here list, delete and restore them. The
// dialogs that let the user choose a copy live in document/ui/.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "platform/Storage.h"

class CBrantlowDoc;

namespace document {
inline constexpr const char* kArchiveAccessDenied = "Cant open archive file - access denied";
inline constexpr const char* kArchiveInUse =
    "Archive file is already open in another application such as QRV, Brantlow etc";
inline constexpr const char* kCannotCreateArchive =
    "Unable to open or create archive storage file for data %s Is your data folder Read Only!";
inline constexpr const char* kCannotCreateCopy = "Unable to open or create archive storage";
inline constexpr const char* kNotYetCreated =
    "Archive %s not yet created. Is your data folder Read Only!";
inline constexpr const char* kArchiveCannotRestore = "Unable to open or restore archive";
inline constexpr const char* kCopyToMainFailed = "Error copying selected archive to main storage";
inline constexpr const char* kCannotCreateStorage = document::kCannotCreate;
inline constexpr const char* kFileAccessDenied = "Cant open file - access denied";
inline constexpr const char* kFileInUse = document::kTempInUse;
inline constexpr const char* kCannotCreateBackup = document::kCannotCreateTemp;
inline constexpr const char* kFailedToDelete = "Failed to delete %s";
inline constexpr const char* kAskLabel = "Enter archive set point name";
// An archive or job file that exists but cannot be read is never replaced.
inline constexpr const char* kArchiveUnreadable =
    "The archive file %s cannot be opened (%s).\nIt has been left as it is.";
inline constexpr const char* kJobUnreadable = document::kNotAJobFile;
}  // namespace document

namespace document::archiveid {
inline constexpr int kCopyToTemp = 2305;
inline constexpr int kCopyToArchive = 2307;
inline constexpr int kRestoreQuestion = 2349;
inline constexpr int kArchiveEmpty = 2352;
}  // namespace document::archiveid

namespace document {

// Commands.
inline constexpr int kCommandArchive = 32954;
inline constexpr int kCommandRestoreArchive = 32955;
inline constexpr int kCommandArchiveContents = 33356;

// The longest element name of a compound file.
inline constexpr std::size_t kMaxCopyNameLength = 31;

// How many copies the archive keeps (the oldest go first): the setting
// "Options"/"ArchiveCopies", at least 1.
inline constexpr const char* kArchiveCopiesSection = "Options";
inline constexpr const char* kArchiveCopiesValue = "ArchiveCopies";
inline constexpr int kDefaultArchiveCopies = 10;
int ArchiveCopyLimit();

// The local time an archive copy is named by. Tests replace it; null puts
// back the system clock.
using ArchiveClock = std::function<std::tm()>;
void SetArchiveClockForTesting(ArchiveClock clock);
std::tm ArchiveNow();

// "<drive><folder><job name>.qrvdat_archive".
std::string ArchivePathOf(const CBrantlowDoc& doc);
// "%04d%02d%02d%02d%02d%02d" and the label, cut to 31 characters.
std::string ArchiveCopyName(const std::tm& when, const std::string& label);
// The line the archive list shows for a copy name.
std::string ArchiveDisplayLine(const std::string& copyName);
// The storages directly in the archive, in the storage layer's order.
std::vector<std::string> ArchiveCopyNames(const platform::Storage& archive);
// The job file an archive file belongs to: the path up to the first
// "_archive" of its file name; empty when the file name holds none.
std::string JobPathOfArchive(const std::string& archivePath);

// The list of the archive dialog: sorted (lower-cased) copy names and their
// display lines, and the deletion of copies from the archive.
class ArchiveContentsList {
public:
    // Sorts the names (lower-cased, ascending) and builds the display lines.
    void SetArchiveNames(const std::vector<std::string>& names);
    void SetArchiveStorage(platform::Storage* archive) { m_pArchive = archive; }
    const std::vector<std::string>& DisplayLines() const { return m_displayLines; }
    const std::vector<std::string>& CopyNames() const { return m_copyNames; }
    // Destroys the copies at the selected positions, the highest first. A copy
    // that cannot be destroyed is named in a message and leaves the list too.
    // The removed positions, highest first.
    std::vector<int> DeleteSelected(std::vector<int> positions);

private:
    std::vector<std::string> m_displayLines;
    std::vector<std::string> m_copyNames;
    platform::Storage* m_pArchive = nullptr;  // not owned
};

// Lets the user pick a copy from the archive (and delete copies there):
// returns the chosen copy name, or an empty text when nothing was chosen.
// The copies deleted leave the archive's file once the choice is made, in
// place: the copies it keeps are not written again.
using ChooseArchiveCopy =
    std::function<std::string(platform::Storage& archive, const std::vector<std::string>& names)>;

// The document's Archive command once the label was asked for.
void ArchiveWithLabel(CBrantlowDoc& doc, const std::string& label);

// The document's Restore command: opens the job's archive, lets the user
// choose a copy, asks for confirmation and restores the copy into the job
// storage and reads it. The job storage then holds exactly the copy (elements
// the copy lacks are removed); when the copy cannot be restored or read, the
// job storage is reverted and the job read again as it was last committed.
// True when a copy was restored (the views are then to be redrawn).
bool RestoreArchive(CBrantlowDoc& doc, const ChooseArchiveCopy& choose);

// Restores the named copy of the open archive into the job (no questions).
// True on success; on failure the job is as it was last committed.
bool RestoreCopyIntoJob(CBrantlowDoc& doc, platform::Storage& archive, const std::string& name);

// The application's archive-contents command on the chosen archive file:
// lists its copies and restores the chosen one into the job file beside it
// (the file is made when missing). An archive file that cannot be read is
// left alone and no archive is made here. True when a copy was restored.
bool RestoreFromArchiveFile(const std::string& archivePath, const ChooseArchiveCopy& choose);

// Restores the named copy into the job file at jobPath (no questions). The
// file then holds exactly the copy; on failure it is left as it was (or
// removed again when this call made it).
bool RestoreCopyToJobFile(platform::Storage& archive, const std::string& name,
                          const std::string& jobPath);

}  // namespace document
