/*
 * Turns a chosen file into a job path that can be opened, and works out the starting paths of
 * dialogs and the places of help files. OpenForeignFile is the centre: it derives the job path
 * from the survey's, settles a clash with an existing job through the caller's chooser, has
 * CreateEmptyJobFile make or check the job, and only then raises the pending import. Failures are
 * reported through the current prompt where they occur, so a caller needs only the false result.
 * The path helpers at the end work on strings, and only the resource search looks at the disk.
 */
#include "shell/JobOpening.h"

#include "core/Geometry.h"
#include "document/BrantlowDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "platform/Prompt.h"
#include "platform/Storage.h"

using core::LowerAscii;
using import::ForeignKindOfExtension;
using import::ImportKind;
using import::ImportKindExtension;
using shell::NameClashChoice;
using shell::NameClashChooser;
using shell::SplitPath;

namespace {

bool FileExists(const std::string& path)
{
    // Succeeds for a folder too, so a folder bearing a job's name also counts as taken.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

namespace shell {

std::string Format(const char* text, const std::string& a, const std::string& b)
{
    return core::Format(text, a, b);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name,
               std::string& extension)
{
    std::string drive;
    CBrantlowDoc::SplitJobPath(path, drive, folder, name, extension);
}

}  // namespace shell

// Tries to open first and creates only when the error is NotFound. Creating straight away would
// put an existing or damaged job at risk.
bool CreateEmptyJobFile(const std::string& path)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    {
        auto opened = platform::Storage::OpenFile(path, platform::OpenMode::ReadWrite);
        if (opened) {
            opened->Commit();
            return true;
        }
        switch (opened.error) {
        case platform::StorageError::NotFound:
            break;  // the one case in which a job is made
        case platform::StorageError::AccessDenied:
            prompt.Message(shell::kNoPrivileges);
            return false;
        case platform::StorageError::ShareViolation:
        case platform::StorageError::LockViolation:
            prompt.Message(shell::kAlreadyOpen);
            return false;
        default:
            prompt.Message(
                shell::Format(shell::kNotAJobFile, path, platform::StorageErrorText(opened.error)));
            return false;
        }
    }
    // Reached only through the NotFound case. The file may have appeared or the folder may refuse
    // writing since then, so creation has its own error handling.
    auto created = platform::Storage::CreateFile(path);
    if (!created) {
        if (platform::FailureClassOf(created.error) == platform::FailureClass::ShareViolation)
            prompt.Message(shell::kAlreadyOpen);
        else
            prompt.Message(shell::Format(shell::kCannotCreateNew, path));
        return false;
    }
    created->Commit();
    return true;
}

namespace {

// Deletes the job file the user chose to overwrite; a job that is open here
// or elsewhere is left alone.
bool DeleteJobForOverwrite(const std::string& jobPath)
{
    // Opening for read and write tests whether the job is in use or protected. Other failures go
    // on to the removal, so a damaged file can still be overwritten. The inner block ends the life
    // of the opened storage before the file is removed.
    platform::Prompt& prompt = platform::CurrentPrompt();
    {
        auto opened = platform::Storage::OpenFile(jobPath, platform::OpenMode::ReadWrite);
        if (!opened) {
            const auto cls = platform::FailureClassOf(opened.error);
            if (cls == platform::FailureClass::ShareViolation) {
                prompt.Message(shell::kAlreadyOpen);
                return false;
            }
            if (cls == platform::FailureClass::AccessDenied) {
                prompt.Message(shell::kNoPrivileges);
                return false;
            }
        }
    }
    if (std::remove(jobPath.c_str()) != 0) {
        prompt.Message(shell::Format(shell::kCannotDelete, jobPath, std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace

bool OpenForeignFile(std::string& path, CPendingImport& pending, const NameClashChooser& choose)
{
    std::string folder, name, extension;
    SplitPath(path, folder, name, extension);
    extension = LowerAscii(extension);
    // The folder keeps its trailing '/', so plain joining works: "/f/field.csv" gives
    // "/f/field.qrvdat".
    std::string jobPath = folder + name + ".qrvdat";

    const int kind = ForeignKindOfExtension(extension);
    if (kind >= 0 && FileExists(jobPath)) {
        // Without a chooser a clash counts as Cancel, so an existing job is never touched unasked.
        const NameClashChoice choice = choose ? choose(jobPath) : NameClashChoice::Cancel;
        if (choice == NameClashChoice::Cancel) return false;
        path = jobPath;
        if (choice == NameClashChoice::UseExisting)
            return true;  // the existing job opens as it is, nothing pending
        if (choice == NameClashChoice::Overwrite) {
            if (platform::CurrentPrompt().Question(shell::kConfirmOverwrite,
                                                   platform::QuestionButtons::YesNo) ==
                platform::Answer::Yes) {
                if (!DeleteJobForOverwrite(jobPath)) return false;
            }
        } else {
            std::string numbered;
            // Takes the lowest free number, filling gaps: with field_1 and field_3 in use the job
            // becomes field_2.
            for (int n = 1; n <= 99; ++n) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "_%d", n);
                std::string candidate = folder + name + suffix + ".qrvdat";
                if (!FileExists(candidate)) {
                    numbered = candidate;
                    break;
                }
            }
            if (numbered.empty()) {
                // Never import into the existing job behind the user's back.
                platform::CurrentPrompt().Message(
                    shell::Format(shell::kNoFreeName, folder + name, folder + name));
                return false;
            }
            path = numbered;
            jobPath = numbered;
        }
    }

    if (kind >= 0) {
        // The job must exist before the import is raised; if it cannot be made, nothing is left
        // pending.
        if (!CreateEmptyJobFile(jobPath)) return false;
        path = jobPath;
        const auto importKind = static_cast<ImportKind>(kind);
        // Uses the survey's own name, not the job's, so a job numbered field_2 still imports from
        // field.
        pending.Raise(importKind, folder + name + ImportKindExtension(importKind));
        return true;
    }
    if (extension.empty()) path = jobPath;  // a bare name is taken as a job name
    return true;
}

namespace shell {

std::string DefaultJobFolder(const std::string& firstRecentFile, const std::string& programFolder)
{
    if (!firstRecentFile.empty()) {
        if (firstRecentFile.find('.') == std::string::npos) return "*.qrvdat";
        return firstRecentFile;
    }
    // Trailing slashes go first; otherwise the erase below would remove only the slash and stay in
    // the program's own folder.
    std::string folder = programFolder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos) folder.erase(slash);
    return folder + "/Tutor/" + "*.qrvdat";
}

std::string NewJobStartingName(const std::string& openJobPath, const std::string& defaultJobFolder)
{
    const std::string& from = openJobPath.empty() ? defaultJobFolder : openJobPath;
    const size_t slash = from.find_last_of('/');
    return (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + "*.qrvdat";
}

std::string NewJobPathFromChoice(const std::string& chosen)
{
    const char* space = " \t\r\n";
    const size_t first = chosen.find_first_not_of(space);
    // Blank input gives an empty path, which callers must not open.
    if (first == std::string::npos) return std::string();
    std::string path = chosen.substr(first, chosen.find_last_not_of(space) - first + 1);
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Lower-casing comes before the extension test, so " /Jobs/North.QRVDAT " becomes
    // "/Jobs/north.qrvdat" without a second extension. The folder keeps its case because it must
    // match the one on disk.
    path = path.substr(0, nameStart) + LowerAscii(path.substr(nameStart));
    if (path.find(".qrvdat") == std::string::npos) path += ".qrvdat";
    return path;
}

std::string HelpFilePath(const std::string& frameworkHelpPath)
{
    const std::string& p = frameworkHelpPath;
    // The length test comes first because size() - 4 would wrap around for a shorter path and
    // substr would throw.
    if (p.size() >= 4 && LowerAscii(p.substr(p.size() - 4)) == ".hlp")
        return p.substr(0, p.size() - 4) + ".chm";
    return p;
}

std::string ProgramHelpPath(const std::string& programFolder, const std::string& dataFolder)
{
    return ProgramResourcePath(programFolder, dataFolder, "help/index.html");
}

std::string ProgramResourcePath(const std::string& programFolder, const std::string& dataFolder,
                                const std::string& relative)
{
    auto folder = [](std::string f) {
        if (!f.empty() && f.back() != '/') f += '/';
        return f;
    };
    // Refuses an absolute path and any "..", so the name given cannot lead out of the searched
    // folders.
    if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos)
        return std::string();
    const std::string program = folder(programFolder), data = folder(dataFolder);
    // Order is priority: a file in the data folder hides one of the same name beside the program
    // or in the build tree.
    const std::string candidates[] = {data + relative, program + relative,
                                      program + "../resources/" + relative};
    for (const std::string& path : candidates) {
        struct stat st {};
        // An empty or relative folder gives a candidate that does not start with '/', which is
        // skipped, so the result does not depend on the working directory. Folders are passed over
        // as well.
        if (!path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            return path;
    }
    return std::string();
}

}  // namespace shell
