/*
 * Turns pipe and fitting products into comma-separated lines and back, picks between a user's and
 * a shared copy of each library, and shares out a network's pipe runs over a list of sizes.
 * Reading goes from the chosen path line by line through a parser; writing joins the formatted
 * rows into one text, which ReplaceFileContents swaps in by renaming. Pipes and fittings differ in
 * line layout and file name, so both pass through the same templates with their own line function.
 * Appending reads the whole library, adds the rows and writes everything again.
 */
#include "pipes/PipeBom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/BrantlowDoc.h"
#include "platform/Shell.h"

namespace pipes {

namespace {

namespace fs = std::filesystem;

// Also drops the '\r' that std::getline leaves on lines ending in CR LF, since it cuts only at
// '\n'.
std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// The fields at commas; a field that starts with a quote runs to its
// closing quote ("" inside stands for one quote).
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    // Pushes a field before testing for the end, so a trailing comma yields a last empty field:
    // "a,," gives "a", "" and "". Later columns keep their positions when earlier ones are blank.
    for (;;) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // Looks one character ahead to tell a doubled quote from the closing one: "3""
                    // tee",x gives the fields 3" tee and x.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            // Anything between the closing quote and the comma belongs to it.
            while (i < line.size() && line[i] != ',') field += line[i++];
        } else {
            while (i < line.size() && line[i] != ',') field += line[i++];
        }
        fields.push_back(field);
        if (i >= line.size()) break;
        ++i;  // the comma
    }
    return fields;
}

std::string Quoted(const std::string& text)
{
    // Plain text goes out unchanged. Otherwise it is wrapped and its quotes doubled, so 3" tee
    // becomes "3"" tee", the form SplitFields undoes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

double Number(const std::vector<std::string>& f, std::size_t i)
{
    // A line with too few fields gives 0 here instead of reading past the vector; atof itself
    // gives 0 for text that does not start with a number.
    return i < f.size() ? std::atof(f[i].c_str()) : 0.0;
}

std::string Text(const std::vector<std::string>& f, std::size_t i)
{
    return i < f.size() ? f[i] : std::string();
}

std::string Format(const char* format, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

bool Exists(const std::string& path)
{
    // Any failure of stat counts as absent, including a folder that may not be searched, and this
    // decides which copy of a library is used.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

template <class Row>
bool ReadLibrary(const LibraryFolders& folders, const char* name, std::vector<Row>& rows,
                 bool (*parse)(const std::string&, Row&), std::string& error)
{
    // Emptied before the file is opened, so a failed read never leaves the caller with rows of an
    // earlier one.
    rows.clear();
    const std::string path = LibraryPathToRead(folders, name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        Row row;
        if (parse(line, row)) rows.push_back(std::move(row));
    }
    // Reaching the end of the file also ends the loop, but only a real read error sets badbit. The
    // rows read so far are then dropped, so a partial library is not taken for a whole one.
    if (in.bad()) {
        error = path + ": the file could not be read to its end";
        rows.clear();
        return false;
    }
    return true;
}

// The library written where it is read from, else into the shared folder,
// else into the user's.
bool WriteLibrary(const LibraryFolders& folders, const char* name, const std::string& contents,
                  std::string& written, std::string& error)
{
    std::vector<std::string> targets;
    const std::string user = folders.user + name;
    // A user's copy is the only target once it exists. Writing to the shared folder instead would
    // go unseen, because LibraryPathToRead would still choose the user's copy.
    if (!folders.user.empty() && Exists(user)) {
        targets.push_back(user);
    } else {
        if (!folders.shared.empty()) targets.push_back(folders.shared + name);
        // Reached when the shared folder refuses the write. The copy made here is the one read
        // from then on.
        if (!folders.user.empty()) targets.push_back(user);
    }
    std::string reasons;
    for (const std::string& path : targets) {
        std::error_code ec;
        // The error code is ignored on purpose: if the folder is still missing,
        // ReplaceFileContents fails on its temporary file and supplies the reason.
        fs::create_directories(fs::path(path).parent_path(), ec);
        std::string why;
        if (ReplaceFileContents(path, contents, why)) {
            written = path;
            return true;
        }
        // Keeps one reason per refused folder, each on its own line, so the caller can show why
        // both failed.
        reasons += (reasons.empty() ? "" : "\n") + why;
    }
    error = reasons.empty() ? std::string("no folder for the library") : reasons;
    return false;
}

// Each row ends in a newline, the last included. No rows give an empty text, and writing that
// empties the library.
template <class Row>
std::string LibraryText(const std::vector<Row>& rows, std::string (*line)(const Row&))
{
    std::string text;
    for (const Row& row : rows) text += line(row) + "\n";
    return text;
}

}  // namespace

std::string LibraryDiameterText(double diameter)
{
    // 4 is written "4.000" and 110 is written "110". From 40 up the fraction is lost, so 110.4
    // reads back as 110.
    return Format(diameter < 40 ? "%.3f" : "%.0f", diameter);
}

std::string PipeLibraryLine(const PipeBOM& r)
{
    // The field order must match the indexes in ParsePipeLibraryLine. The colour is a plain
    // decimal number, so 0x000000FF is written 255; length is rounded to a whole number and price
    // to two decimals.
    return LibraryDiameterText(r.diameter) + "," + std::to_string(static_cast<int>(r.colour)) +
           "," + Quoted(r.vendor) + "," + Quoted(r.description) + "," + Quoted(r.partCode) + "," +
           Format("%.0f", r.length) + "," + Format("%.2f", r.price);
}

std::string FittingLibraryLine(const FittingBOM& r)
{
    return LibraryDiameterText(r.diameter) + "," + Quoted(r.vendor) + "," + Quoted(r.description) +
           "," + Quoted(r.partCode) + "," + Format("%.0f", r.length) + "," +
           Format("%.2f", r.price);
}

bool ParsePipeLibraryLine(const std::string& line, PipeBOM& row)
{
    const std::string text = Trim(line);
    if (text.size() <= 1) return false;
    const std::vector<std::string> f = SplitFields(text);
    // Resets a row the caller may be reusing, so nothing from an earlier line survives. A rejected
    // line returns before this and leaves the row untouched.
    row = PipeBOM{};
    row.diameter = Number(f, 0);
    row.colour = static_cast<std::uint32_t>(std::atol(Text(f, 1).c_str()));
    row.vendor = Text(f, 2);
    row.description = Text(f, 3);
    row.partCode = Text(f, 4);
    row.length = Number(f, 5);
    row.price = Number(f, 6);
    return true;
}

bool ParseFittingLibraryLine(const std::string& line, FittingBOM& row)
{
    const std::string text = Trim(line);
    if (text.size() <= 1) return false;
    const std::vector<std::string> f = SplitFields(text);
    // Fittings have no colour column, so each field after the diameter sits one index lower than
    // in a pipe line.
    row = FittingBOM{};
    row.diameter = Number(f, 0);
    row.vendor = Text(f, 1);
    row.description = Text(f, 2);
    row.partCode = Text(f, 3);
    row.length = Number(f, 4);
    row.price = Number(f, 5);
    return true;
}

LibraryFolders DefaultLibraryFolders()
{
    LibraryFolders folders;
    const std::string data = platform::DataFolder();
    // An empty folder stays empty, which the functions above take as "no such folder". Adding the
    // suffix regardless would turn it into a path relative to the working directory.
    if (!data.empty()) folders.shared = data + "pipes/";
    const std::string config = platform::UserConfigFolder();
    if (!config.empty()) folders.user = config + "pipes/";
    return folders;
}

std::string LibraryPathToRead(const LibraryFolders& folders, const std::string& name)
{
    if (!folders.user.empty() && Exists(folders.user + name)) return folders.user + name;
    // Returned without checking that the file exists; ReadLibrary learns that when it opens it,
    // and the append functions test it themselves.
    return folders.shared + name;
}

bool ReadPipeLibrary(const LibraryFolders& folders, std::vector<PipeBOM>& rows, std::string& error)
{
    return ReadLibrary<PipeBOM>(folders, kPipeLibraryName, rows, ParsePipeLibraryLine, error);
}

bool ReadFittingLibrary(const LibraryFolders& folders, std::vector<FittingBOM>& rows,
                        std::string& error)
{
    return ReadLibrary<FittingBOM>(folders, kFittingLibraryName, rows, ParseFittingLibraryLine,
                                   error);
}

bool WritePipeLibrary(const LibraryFolders& folders, const std::vector<PipeBOM>& rows,
                      std::string& written, std::string& error)
{
    return WriteLibrary(folders, kPipeLibraryName, LibraryText<PipeBOM>(rows, PipeLibraryLine),
                        written, error);
}

bool WriteFittingLibrary(const LibraryFolders& folders, const std::vector<FittingBOM>& rows,
                         std::string& written, std::string& error)
{
    return WriteLibrary(folders, kFittingLibraryName,
                        LibraryText<FittingBOM>(rows, FittingLibraryLine), written, error);
}

bool AppendPipeLibrary(const LibraryFolders& folders, const std::vector<PipeBOM>& rows,
                       std::string& written, std::string& error)
{
    std::vector<PipeBOM> all;
    std::string ignored;
    // A library that is not there yet is made.
    if (!ReadPipeLibrary(folders, all, ignored) &&
        Exists(LibraryPathToRead(folders, kPipeLibraryName))) {
        // The library exists but could not be read. Going on would replace its products with the
        // new rows alone.
        error = ignored;
        return false;
    }
    all.insert(all.end(), rows.begin(), rows.end());
    return WritePipeLibrary(folders, all, written, error);
}

bool AppendFittingLibrary(const LibraryFolders& folders, const std::vector<FittingBOM>& rows,
                          std::string& written, std::string& error)
{
    // Stays empty when there is no library yet, so the write below creates one holding just the
    // new rows.
    std::vector<FittingBOM> all;
    std::string ignored;
    if (!ReadFittingLibrary(folders, all, ignored) &&
        Exists(LibraryPathToRead(folders, kFittingLibraryName))) {
        error = ignored;
        return false;
    }
    all.insert(all.end(), rows.begin(), rows.end());
    return WriteFittingLibrary(folders, all, written, error);
}

bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& error)
{
    const fs::path target(path);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // For pipelibrary.csv the pattern is .pipelibrary.csv.XXXXXX.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp overwrites the X's in place, so it needs a writable buffer ending in a null
    // character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string temp(name.data());
    // Takes the code by value because close and unlink may change errno. Use it only while fd is
    // open; the failures of close and rename below clean up on their own so that fd is not closed
    // twice.
    auto fail = [&](int code) {
        error = path + ": " + std::strerror(code);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // The permissions of the file replaced, else shared reading and group writing.
    struct stat st {};
    mode_t mode = 0664;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 the mode 0664 becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // mkstemp creates the file for its owner alone, and fchmod does not apply the umask, hence the
    // masking by hand above.
    if (::fchmod(fd, mode) != 0) return fail(errno);
    std::size_t done = 0;
    while (done < contents.size()) {
        // write may take fewer bytes than offered, so the loop continues from what was accepted; a
        // call interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushes the data before the rename, so that a crash does not leave the library's name on
    // contents that never reached the disk.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        error = path + ": " + std::strerror(code);
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        error = path + ": " + std::strerror(code);
        return false;
    }
    return true;
}

void AllocatePipeLengths(CPipes& network, const CBrantlowDoc& doc, double rate,
                         const std::vector<double>& sizes, std::vector<double>& used,
                         double& unallocated)
{
    network.SetDrainageCoefficient(rate);
    // One total for each entry of sizes, at the same index; whatever the caller had in it is
    // discarded.
    used.assign(sizes.size(), 0.0);
    unallocated = 0;
    const int current = network.currentIndex;
    for (int i = 0; i < network.GetPipeCount(); ++i) {
        // CalculateDiameterRuns is passed no pipe index, so the pipe is selected through
        // currentIndex, which is put back after the loop.
        network.currentIndex = i;
        std::vector<double> lengths, diameters;
        network.CalculateDiameterRuns(doc, rate, lengths, diameters);
        for (std::size_t r = 0; r < lengths.size() && r < diameters.size(); ++r) {
            int best = -1;
            double bestDiameter = 1e10;
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                const double d = sizes[s];
                if (std::fabs(d) < 0.001) continue;
                // With sizes 4, 6 and 8 and a need of 4.5, 4 is too small, 6 is taken and 8 is no
                // improvement, so the length goes to used[1]. The small margin lets a need of
                // exactly 4 take size 4 despite rounding.
                if (d + 0.00001 > diameters[r] && d < bestDiameter) {
                    bestDiameter = d;
                    best = static_cast<int>(s);
                }
            }
            if (best < 0)
                unallocated += lengths[r];
            else
                used[static_cast<std::size_t>(best)] += lengths[r];
        }
    }
    network.currentIndex = current;
}

}  // namespace pipes
