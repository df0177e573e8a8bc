// The job's description: the stream "jobdescription" of a job file, nine
// fields of 50 bytes (CP1252 text ended by a zero byte, zero-filled), and the
// ".des" side file of the older formats with the same layout.
//
//   offset   0 job ID            50 date created    100 description
//          150 client           200 (empty)         250 location
//          300 (empty)          350 (empty)         400 operator
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace document {
inline constexpr const char* kDescriptionCannotCreate =
    "Unable to open or create file %s to store description";
inline constexpr const char* kCannotOpenStream = "WARNING Data file could not be opened";
}  // namespace document

namespace document {

inline constexpr const char* kJobDescriptionStream = "jobdescription";
inline constexpr std::size_t kJobDescriptionFieldWidth = 50;
inline constexpr std::size_t kJobDescriptionFields = 9;
inline constexpr std::size_t kJobDescriptionSize =
    kJobDescriptionFieldWidth * kJobDescriptionFields;

// The six texts the open dialog shows (UTF-8).
struct JobDescription {
    std::string jobId;
    std::string dateCreated;
    std::string description;
    std::string client;
    std::string location;
    std::string operatorName;

    bool operator==(const JobDescription&) const = default;
};

// The 450 bytes of the stream. Each text is cut to 49 characters.
std::vector<std::uint8_t> EncodeJobDescription(const JobDescription& description);
// Reads whole 50-byte fields in order; fields the bytes do not hold whole keep
// their values. The number of whole fields read.
std::size_t DecodeJobDescription(const std::uint8_t* bytes, std::size_t size,
                                 JobDescription& description);

}  // namespace document

// From the stream "jobdescription" of the compound file at path. False when
// the file cannot be opened or has no such stream (description unchanged).
bool ReadJobDescription(const std::string& path, document::JobDescription& description);
// From a ".des" side file. False when it cannot be opened.
bool ReadDescriptionFile(const std::string& path, document::JobDescription& description);

namespace document {

// Whether a file name is of the older formats ("db." or ".mrw" in it).
bool IsOlderFormatName(const std::string& fileName);

}  // namespace document

// The ".des" side file of an older-format file: "db.<job>" gives
// "<folder><job>.des", "<name>.mrw" gives "<folder><name>.des". Empty for a
// path whose file name holds no point.
std::string GetDescriptionFilePath(const std::string& chosenPath);

namespace document {

// The side file as it lies in its folder: the path itself when it exists,
// else a file whose name differs only in case; empty when there is none.
std::string FindDescriptionFile(const std::string& sideFilePath);

// The preview of a chosen file (the dialog's selection change): the stored
// description of a job file, the side file of an older one, or else the
// file's own last-write date ("dd/mm/yyyy") and the text after the first point
// of its name as job ID (kept when the name has none), the rest empty.
void PreviewJobDescription(const std::string& chosenPath, JobDescription& description);

// The file the description of a chosen path is written to: the path itself
// when that file exists, else the path with its file name lower-cased (the
// folder is never changed). Empty when no file was
// chosen (the name holds "*.qrvdat").
std::string JobDescriptionTargetPath(const std::string& chosenPath);

}  // namespace document

// Writes "jobdescription" into the compound file of the chosen path
// (JobDescriptionTargetPath), making the file when it does not exist. A file
// that exists but is no compound file, or is open elsewhere, is not touched.
bool WriteJobDescription(const std::string& chosenPath,
                         const document::JobDescription& description);
