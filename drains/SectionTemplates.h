// Where section templates are kept: in the job (one stream per template in
// the storage "DrainTemplates", named as the user typed it) and, shared by
// every job, as "<name>.section" files in the folder "Brantlow4" of the
// user's local data folder. Both hold the same record (DrainTemplate).
#pragma once

#include <string>
#include <vector>

#include "drains/DrainTemplate.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace drains {

inline constexpr const char* kSectionFolderName = "Brantlow4";
inline constexpr const char* kSectionExtension = ".section";
inline constexpr const char* kTemplateStorageFailed =
    "Unable to open or create surface storage file for Drain Templates";
inline constexpr const char* kCannotCreateTemplate = "Unable to create template file";  // 2126
inline constexpr const char* kBadSectionName =
    "The name %s cannot name a section file: it must not be empty nor hold / \\ .. or "
    "control characters.";
inline constexpr const char* kSectionNotWritten = "The section file %s could not be written: %s";
inline constexpr const char* kNoSectionFolder =
    "There is no folder for section files: the user's home folder cannot be found.";

// ---- templates in the job --------------------------------------------------------
// Writes the template as the stream `name` of "DrainTemplates" (made when
// missing), replacing one of that name. Told and false when the storage
// cannot be had or the name cannot be a stream (empty, longer than 31
// characters, or holding / \ : !).
bool SaveDrainTemplate(platform::Storage& job, const std::string& name, const DrainTemplate& t);
// The same on the job's storage; the job counts as changed afterwards, so
// that the template is not lost when the job is closed.
bool SaveDrainTemplate(CBrantlowDoc& doc, const std::string& name, const DrainTemplate& t);
// Appends the names of the job's templates in the storage's order (the
// template usage tables, whose names hold "_tp", are left out). A name is
// given as it is stored, so that reading it finds the template. False, with
// "We have no saved Drain Templates" told, when the job has none stored.
bool ListDrainTemplates(platform::Storage& job, std::vector<std::string>& names);
bool ListDrainTemplates(CBrantlowDoc& doc, std::vector<std::string>& names);

// ---- section files -------------------------------------------------------------
// "<user data folder>/Brantlow4/"; empty when there is no such folder.
std::string SectionFolder();
// Whether a typed or listed name stays inside the section folder: not
// empty, no / or \, no "..", no control characters.
bool IsSafeSectionName(const std::string& name);
// Writes "<name>.section" (".section" always appended) in the section
// folder, made when missing. An unsafe name is refused with a message;
// a file that cannot be written is told. False then.
bool WriteSectionFile(const std::string& name, const DrainTemplate& t);
// Reads a section file: "Drain Template Doesn't Exist" when it cannot be
// opened, the damage told when it ends early; the template is then left as
// it was and the answer is false.
bool ReadSectionFile(const std::string& path, DrainTemplate& t);
// Reads the section file of a listed name (".section" added when the name
// does not hold it); an unsafe name is refused with a message.
bool ReadSectionFileNamed(const std::string& listed, DrainTemplate& t);
// Appends the names of the section files (with their extension), sorted.
void ListSectionFiles(std::vector<std::string>& names);

}  // namespace drains
