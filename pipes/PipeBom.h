// The bills of material of the pipe network: the pipe and fitting libraries
// shared by the jobs of the machine, their lines, and the allocation of the
// network's pipe lengths to the job's pipe sizes.
//
// Library lines, one product a line, no heading:
//   pipes:    Diam,Color,Vendor,Description,Part Code,Length,Price
//   fittings: Diam,Vendor,Description,Part Code,Length,Price
// Diam is written "%.3f" below 40 (inches), else "%.0f" (millimetres);
// Color "%d" of the 0x00BBGGRR value; Length "%.0f"; Price "%.2f". A text
// holding a comma, a quote or a line break is written in double quotes
// (quotes doubled), which the reader takes; plain texts stay as they were,
// so the files read as before. Numbers that do not read as numbers are 0.
//
// Where the libraries live: a folder shared by the machine's users, and the
// user's own folder for a user who cannot write the shared one. A library is
// read from the user's folder when it has a copy there, else from the shared
// one; it is written where it was read from, or, when there is no copy yet,
// into the shared folder and, failing that, into the user's. Every write
// goes to a new temporary file beside the library, which then replaces it
// whole: a failed write leaves the library as it was.
#pragma once

#include <string>
#include <vector>

#include "pipes/Pipes.h"

class CBrantlowDoc;

namespace pipes {

inline constexpr const char* kPipeLibraryName = "pipelibrary.csv";
inline constexpr const char* kFittingLibraryName = "fittinglibrary.csv";
inline constexpr const char* kCantOpenPipeLibrary = "Can't open or find pipe library";
inline constexpr const char* kCantOpenFittingLibrary = "Can't open or find fitting library";
inline constexpr const char* kCantCreateFittingLibrary = "Can't find or create fitting library";
inline constexpr const char* kNoRowsSelected =
    "No rows selected. Left click in far left column to select row and try again";
inline constexpr const char* kUnallocated = "unallocated %.0f";

// The diameter as the libraries write it.
std::string LibraryDiameterText(double diameter);

std::string PipeLibraryLine(const PipeBOM& row);
std::string FittingLibraryLine(const FittingBOM& row);
// A line's fields in order; missing fields at the end read as empty (or 0).
// False for a line of one character or none (after trimming), which holds
// no product.
bool ParsePipeLibraryLine(const std::string& line, PipeBOM& row);
bool ParseFittingLibraryLine(const std::string& line, FittingBOM& row);

// The two folders a library may live in, each with a trailing '/'.
struct LibraryFolders {
    std::string shared;
    std::string user;
};
// The program's folders: "pipes/" in the program's data folder, and
// "pipes/" in the user's configuration folder.
LibraryFolders DefaultLibraryFolders();

// The library file that is read (the user's copy when there is one).
std::string LibraryPathToRead(const LibraryFolders& folders, const std::string& name);

// Every product of the library, in file order. False when there is no
// library file or it cannot be read (`error` says why).
bool ReadPipeLibrary(const LibraryFolders& folders, std::vector<PipeBOM>& rows, std::string& error);
bool ReadFittingLibrary(const LibraryFolders& folders, std::vector<FittingBOM>& rows,
                        std::string& error);
// The library replaced by the rows. `written` is the file written. False,
// the library as it was, when neither folder takes it.
bool WritePipeLibrary(const LibraryFolders& folders, const std::vector<PipeBOM>& rows,
                      std::string& written, std::string& error);
bool WriteFittingLibrary(const LibraryFolders& folders, const std::vector<FittingBOM>& rows,
                         std::string& written, std::string& error);
// The rows added at the end of the library (its present rows kept).
bool AppendPipeLibrary(const LibraryFolders& folders, const std::vector<PipeBOM>& rows,
                       std::string& written, std::string& error);
bool AppendFittingLibrary(const LibraryFolders& folders, const std::vector<FittingBOM>& rows,
                          std::string& written, std::string& error);

// The file written whole through a temporary file beside it and a rename;
// a file that exists keeps its permissions, a new one is readable by all
// and writable by the group (as the umask allows). False with the reason.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error);

// "Fill in pipe lengths": each pipe's diameter runs at the drainage
// coefficient (stored in the network and its pipes' flow runs) allocated to
// the smallest size whose diameter plus 0.00001 exceeds the run's need (the
// first of equals; sizes below 0.001 passed over). `used` gets one length
// a size; the runs that no size can carry add up in `unallocated`. The
// current pipe stays current.
void AllocatePipeLengths(CPipes& network, const CBrantlowDoc& doc, double rate,
                         const std::vector<double>& sizes, std::vector<double>& used,
                         double& unallocated);

}  // namespace pipes
