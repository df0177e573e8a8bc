// Turning the user's choice of file into a job to open: foreign survey files
// get a job file of the same name beside them and an import left pending;
// the starting folder of the job dialogs; the path New makes of a typed name.
#pragma once

#include <functional>
#include <string>

#include "document/BrantlowDoc.h"
#include "import/PendingImport.h"

namespace shell {

// The answer of the name-clash dialog when a job of the foreign file's name
// already exists.
enum class NameClashChoice { Cancel = -1, UseExisting = 0, NewName = 1, Overwrite = 2 };
using NameClashChooser = std::function<NameClashChoice(const std::string& jobPath)>;

// Texts of the opening.
// The job file's own texts, said the same way here.
inline constexpr const char* kNoPrivileges = document::kNoPrivileges;
inline constexpr const char* kAlreadyOpen = document::kAlreadyOpen;
inline constexpr const char* kCannotCreateNew = document::kCannotCreateNew;
inline constexpr const char* kNotAJobFile = document::kNotAJobFile;
inline constexpr const char* kConfirmOverwrite =
    "Are you sure you wish to overwrite the existing file?";
inline constexpr const char* kCannotDelete = "The file %s could not be deleted: %s";
inline constexpr const char* kNoFreeName =
    "The job names %s_1 to %s_99 are all in use.\nChoose another name for the job.";
inline constexpr const char* kHelpMissing = "The help file %s could not be found.";
inline constexpr const char* kHelpNotOpened = "The help file %s could not be opened: %s";
inline constexpr const char* kLayoutReset =
    "Please close and restart Brantlow, layout will be reset";
inline constexpr const char* kDeleteSection = "Are you sure you wish to delete section %d?";

// Replaces "%s" markers in order by the arguments.
std::string Format(const char* text, const std::string& a, const std::string& b = std::string());

// Splits a path into folder (with its trailing '/', empty for a bare name),
// the name without extension and the extension (with its '.', empty when
// there is none). The drive is always empty here.
void SplitPath(const std::string& path, std::string& folder, std::string& name,
               std::string& extension);

}  // namespace shell

// Makes sure an empty (or the existing) job file can be used at path. An
// existing job is kept unchanged; only a missing file is created. A file that
// is no job file, or a damaged one, is reported and never replaced. Messages
// go to the current prompt. False when the job cannot be used.
bool CreateEmptyJobFile(const std::string& path);

// Prepares a chosen file for opening. On true, path holds the job file to
// open; for a foreign survey file the job was made beside it and the import
// raised in `pending`. False: nothing is to be opened (cancelled, or the job
// could not be made; the user was told why).
bool OpenForeignFile(std::string& path, CPendingImport& pending,
                     const shell::NameClashChooser& choose);

namespace shell {

// The initial file of the open and new dialogs: the first recent file (or
// "*.qrvdat" when it holds no '.'), else "<folder above the program>/Tutor/*.qrvdat".
std::string DefaultJobFolder(const std::string& firstRecentFile, const std::string& programFolder);

// The initial file of the new-job dialog: the open job's folder (else the
// folder of `defaultJobFolder`) with "*.qrvdat", so that no existing job's
// name stands ready to be taken for the new one.
std::string NewJobStartingName(const std::string& openJobPath, const std::string& defaultJobFolder);

// The job path New makes from what was typed: trimmed, the file name (not
// the folder) lower-cased, ".qrvdat" appended unless the text contains it.
std::string NewJobPathFromChoice(const std::string& chosen);

// The help file from the framework's help path: an ending ".hlp" (in any
// case) becomes ".chm"; any other path stays as it is.
std::string HelpFilePath(const std::string& frameworkHelpPath);

// The program's HTML guide: "help/index.html" under the data folder of an
// installed program, or beside the program, or the source tree's
// "resources/help/index.html" above a build folder. Empty when none is there.
std::string ProgramHelpPath(const std::string& programFolder, const std::string& dataFolder);
// A file the program ships, by its path below the resources folder ("help/
// index.html", "icons/grid.svg"): in the data folder, beside the program or
// in "resources" above a build folder. Empty when none is there.
std::string ProgramResourcePath(const std::string& programFolder, const std::string& dataFolder,
                                const std::string& relative);

}  // namespace shell
