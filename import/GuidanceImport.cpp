/*
 * Brings the points of guidance path files into the job and looks for such files on disk.
 * ButtonCroplanePath takes its paths from the context or from the installed chooser,
 * ImportGuidanceFiles adds the points, and only after a complete import with at least one point is
 * the job's georeference written. A single chosen path is joined by its partner file from the same
 * folder. The points of all files go through one batch that is finished after the last file. The
 * chooser is shared state behind a mutex; the window that sets it can use the scan and the name
 * and date helpers for its list.
 */
#include "import/GuidanceImport.h"

#include "core/Geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <ctime>

#include "coords/GeoidSettings.h"
#include "core/HookList.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/BinaryReader.h"
#include "import/ImportReader.h"
#include "import/SourceFile.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using coords::kGeoidUtmWgs84;
using core::LowerAscii;

namespace import {

namespace {

// Splits at every comma and keeps empty fields, so positions stay fixed: "1,,3" gives three
// fields, and an empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        const auto comma = line.find(',', pos);
        fields.push_back(
            line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

// Any output pointer may be null. withName needs minFields to be at least 9, because the name is
// the ninth field; the one caller that sets it passes 10.
void Parse(const std::string& line, std::size_t minFields, bool withName, double* e, double* n,
           double* h, std::string* name)
{
    // Set before the field count is checked, so a line that is too short leaves kNoValue in all
    // three numbers and an empty name.
    if (e) *e = kNoValue;
    if (n) *n = kNoValue;
    if (h) *h = kNoValue;
    if (name) name->clear();
    const auto fields = Fields(line);
    if (fields.size() < minFields) return;
    if (e) *e = import::ParseNumber(fields[0]);
    if (n) *n = import::ParseNumber(fields[1]);
    // A height that is no number is no 0: the job refuses it.
    if (h) *h = import::NumberOrNaN(fields[2], 0);
    if (withName && name) *name = fields[8];
}

// Replaces the first occurrence of what in text (ignoring case) by with.
bool ReplaceNoCase(std::string& text, const std::string& what, const std::string& with)
{
    // Only text is lowered here, so what has to be given in lower case already. The place found in
    // the lowered copy is used in the original, which keeps the case of everything around it.
    const auto at = LowerAscii(text).find(what);
    if (at == std::string::npos) return false;
    text.replace(at, what.size(), with);
    return true;
}

}  // namespace

// Needs eight fields and uses the first three. The name comes back empty, so points of these files
// get neither code nor description.
void ParsePathLine(const std::string& line, double* e, double* n, double* h, std::string* name)
{
    Parse(line, 8, false, e, n, h, name);
}

// Needs ten fields; the ninth is the name, returned with any quotes it has.
void ParseMarkLine(const std::string& line, double* e, double* n, double* h, std::string* name)
{
    Parse(line, 10, true, e, n, h, name);
}

bool ContainsNoCase(const std::string& text, const std::string& what)
{
    return LowerAscii(text).find(LowerAscii(what)) != std::string::npos;
}

// Swaps "job.path" and "mark.path" in the file name and looks for the result in the same folder.
// Returns an empty string when the name holds neither or no such file can be opened. The second
// swap is tried only if the first did nothing; otherwise it would undo it.
std::string FindCompanionPath(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    std::string name = p.filename().string();
    // Only the file name changes; the folder keeps its case.
    if (!ReplaceNoCase(name, "job.path", "mark.path") &&
        !ReplaceNoCase(name, "mark.path", "job.path"))
        return "";
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    const std::string wanted = LowerAscii(name);
    // The folder is listed instead of opening the name directly, because the partner may be
    // written in another case: for Job.path, both mark.path and MARK.PATH are found. On a file
    // system that keeps both, the first one listed is taken.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (LowerAscii(candidate) != wanted) continue;
        if (!it->is_regular_file(ec)) continue;
        std::ifstream probe(it->path(), std::ios::binary);
        // A partner that cannot be opened is treated as absent. Passed on, it would stop the
        // import with an error, though the user never chose it.
        if (!probe) return "";
        // A path given without a folder gets a partner without one, not one that begins with "./".
        return p.has_parent_path() ? (folder / candidate).string() : candidate;
    }
    return "";
}

// Works like FindCompanionPath, but knows the survey pair as well. ImportGuidanceFiles uses it
// when the rule fourKinds is set.
std::string FindPartnerPath(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path p(path);
    std::string name = p.filename().string();
    // The kinds in the order they are told apart ("survey_mark.path" holds "mark.path").
    static const char* const kKinds[4][2] = {{"job.path", "mark.path"},
                                             {"survey_mark.path", "survey.path"},
                                             {"survey.path", "survey_mark.path"},
                                             {"mark.path", "job.path"}};
    bool found = false;
    // Stops at the first kind that fits. With the last row tried first, "survey_mark.path" would
    // turn into "survey_job.path" instead of "survey.path".
    for (const auto& kind : kKinds)
        if (ReplaceNoCase(name, kind[0], kind[1])) {
            found = true;
            break;
        }
    if (!found) return "";
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    const std::string wanted = LowerAscii(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (LowerAscii(candidate) != wanted || !it->is_regular_file(ec)) continue;
        std::ifstream probe(it->path(), std::ios::binary);
        if (!probe) return "";
        return p.has_parent_path() ? (folder / candidate).string() : candidate;
    }
    return "";
}

// Gives the number before the first one to use, as the caller counts up before each line. 2345
// gives 3000, so the first line gets 3001; 3000 gives 4000; 0 and negative numbers give 1000. A
// highest number of 1 is returned as it is.
std::int32_t NextThousand(std::int32_t highest)
{
    if (highest == 1) return 1;
    if (highest < 0) highest = 0;
    return (highest / 1000 + 1) * 1000;
}

// Sorts a name into one of the two outputs and leaves the other empty. Blanks and then quotes are
// taken off the ends first: "BM12" in quotes becomes the code BM12, while Gate becomes a
// description. The two letters count in either case.
void SplitGuidanceName(const std::string& name, std::string& code, std::string& description)
{
    std::string t = import::Trim(name);
    std::size_t first = 0, last = t.size();
    while (first < last && t[first] == '"') ++first;
    while (last > first && t[last - 1] == '"') --last;
    t = t.substr(first, last - first);
    const std::string upper = LowerAscii(t.substr(0, 2));
    code.clear();
    description.clear();
    if (upper == "mb" || upper == "bm")
        code = t;
    else
        description = t;
}

GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths,
                                   platform::Prompt& prompt, platform::Progress& progress)
{
    return ImportGuidanceFiles(doc, std::move(paths), prompt, progress, GuidanceRules{});
}

// Reads the files one after the other into one batch. A file that cannot be opened ends the loop,
// but the batch is still finished, so the points of the files before it count and completed is
// false.
GuidanceResult ImportGuidanceFiles(CBrantlowDoc& doc, std::vector<std::string> paths,
                                   platform::Prompt& prompt, platform::Progress& progress,
                                   const GuidanceRules& rules)
{
    GuidanceResult result;
    // Only a single path gets a partner. With two or more the list is taken as the user chose it.
    if (paths.size() == 1) {
        const std::string partner =
            rules.fourKinds ? FindPartnerPath(paths[0]) : FindCompanionPath(paths[0]);
        if (!partner.empty()) paths.push_back(partner);
    }
    import::CPointBatch batch(doc.m_points);
    // The job's highest number, kept up here: the number index is rebuilt
    // only after the last file.
    std::int32_t highest = doc.m_points.GetHighestNumber();
    bool stopped = false;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        // The kinds are told apart by text anywhere in the path. A .shx is passed over in silence,
        // a .shp with a message, and anything else that is not a .path without one.
        if (ContainsNoCase(path, ".shx")) continue;
        if (ContainsNoCase(path, ".shp")) {
            prompt.Message(kShapeSeparately);
            continue;
        }
        if (!ContainsNoCase(path, ".path")) continue;
        const import::FileBytes file = import::ReadWholeFile(path);
        if (!file.error.empty()) {
            prompt.Message(import::CannotOpenText(kCannotOpen, path));
            stopped = true;
            break;
        }
        std::string text(file.bytes.begin(), file.bytes.end());
        // A zero byte or a byte 255 ends the text.
        const auto zero = text.find_first_of(std::string("\0\xff", 2));
        if (zero != std::string::npos) text.resize(zero);
        // Decides which of the two line layouts is expected for the whole file. The folder counts
        // as well, since the full path is searched.
        const bool mark = ContainsNoCase(path, "mark");
        progress.SetText("Importing " + path);

        // Each file starts from the highest number kept so far. If the last point kept is 3120,
        // the next file begins at 4001 under nextThousand and at 3121 without it.
        std::int32_t number = rules.nextThousand ? NextThousand(highest) : highest;
        std::int64_t lineNumber = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            // Lines end at CR LF, LF CR, LF or CR; the last line needs no end.
            std::size_t end = text.find_first_of("\r\n", pos);
            std::string line =
                text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (end == std::string::npos) {
                pos = text.size();
            } else {
                pos = end + 1;
                // Two different end characters in a row are one line end, two equal ones are two.
                // So CR LF counts once, while LF LF holds an empty line, which keeps the line
                // numbers right.
                if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n') &&
                    text[pos] != text[end])
                    ++pos;
            }
            ++lineNumber;
            ++number;
            double e = 0, n = 0, h = 0;
            std::string name;
            if (mark)
                ParseMarkLine(line, &e, &n, &h, &name);
            else
                ParsePathLine(line, &e, &n, &h, &name);
            // Counts every refused line, but keeps line, file and reason of the first one only,
            // over all files. lineNumber starts again in each file, so it means nothing without
            // the file.
            auto reject = [&](const std::string& why) {
                if (result.rejectedLines++ == 0) {
                    result.firstRejectedLine = lineNumber;
                    result.firstRejectedFile = path;
                    result.firstRejectedWhy = why;
                }
            };
            // Easting and northing must both be there: missing values are too large, and values
            // within 0.001 of zero are taken as no position.
            if (std::fabs(e) > 1e10 || std::fabs(n) > 1e10 || std::fabs(e) < 0.001 ||
                std::fabs(n) < 0.001) {
                // A rejected line still uses up its number.
                if (line.find_first_not_of(" \t") != std::string::npos) reject("");
                continue;
            }
            // The offset comes off this line's northing only, but the flag then holds for the
            // whole import and decides which georeference is written. This has to happen before
            // the conversion, as the offset is in the file's unit.
            if (n > kNorthernOffset) {
                result.largeNorthing = true;
                n -= kNorthernOffset;
            }
            ConvertUnits(0, doc.m_nLengthUnit3, &e);
            ConvertUnits(0, doc.m_nLengthUnit3, &n);
            // A height that is NaN or too large fails the test and goes on unconverted, so that
            // the batch sees it as it is.
            if (std::fabs(h) < 1e10) ConvertUnits(0, doc.m_nLengthUnit3, &h);
            std::string code = import::Trim(name), description;
            if (rules.codeOrDescription) SplitGuidanceName(name, code, description);
            // A negative result means the job refused the point. Only a number that was really
            // used raises highest, so rejected lines at the end of a file do not push up the start
            // of the next.
            if (batch.Add("0", number, e, n, h, code, description, 0, kNoValue, kNoValue, kNoValue,
                          0, lineNumber) >= 0)
                highest = std::max(highest, number);
            else
                reject(batch.LastRefusal());
        }
    }
    import::ImportSummary summary;
    // The counts come from the finished batch, which is why they are copied only here.
    batch.Finish(summary);
    result.pointsAdded = summary.pointsAdded;
    result.duplicateNumbers = summary.duplicateNumbers;
    result.firstDuplicateNumber = summary.firstDuplicateNumber;
    result.completed = !stopped;
    return result;
}

// Stores one of two fixed settings, zone 15 with flag 1 or zone 55 with flag 0; the choice rests
// on largeNorthing alone and not on the points' coordinates. The result tells whether the settings
// could be written.
bool WriteGuidanceGeoreference(CBrantlowDoc& doc, bool largeNorthing)
{
    const int zone = largeNorthing ? 15 : 55;
    // Northings written with 10,000,000 added are northern: the stored flag is 1.
    const int northern = largeNorthing ? 1 : 0;
    return WriteGeoidSettings(doc.GetJobStorage(), kGeoidUtmWgs84, zone, northern, "", zone,
                              northern, 0, 0, 0);
}

// Returns an empty string when no line was rejected and no number was duplicated, so the caller
// can tell that there is nothing to show.
std::string GuidanceSummaryText(const GuidanceResult& r)
{
    std::string text;
    char line[512];
    if (r.rejectedLines > 0) {
        // snprintf cuts the sentence at 511 characters, which a very long path can reach. The
        // reason is added to the string separately and is not cut.
        std::snprintf(line, sizeof line,
                      "%lld lines could not be read as points and were skipped (the first is line "
                      "%lld of %s).",
                      static_cast<long long>(r.rejectedLines),
                      static_cast<long long>(r.firstRejectedLine), r.firstRejectedFile.c_str());
        text += line;
        if (!r.firstRejectedWhy.empty()) text += "\nIn that line " + r.firstRejectedWhy + ".";
    }
    if (r.duplicateNumbers > 0) {
        if (!text.empty()) text += "\n";
        std::snprintf(line, sizeof line,
                      "%lld imported points have numbers that other points of the job already have "
                      "(the first is "
                      "point %d).\nThey were added as they are; nothing was renumbered.",
                      static_cast<long long>(r.duplicateNumbers), r.firstDuplicateNumber);
        text += line;
    }
    return text;
}

// ---- the folder chooser ----------------------------------------------------------

namespace {

// Walks the folder and its subfolders and adds to found, which the recursive calls share. The
// start folder has depth 0, so nothing below depth 64 is read. An error while listing ends that
// folder only; what was found before stays.
void Scan(const std::filesystem::path& folder, std::vector<FoundFile>& found, int depth)
{
    namespace fs = std::filesystem;
    if (depth > 64) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Links are not followed: a link back up the tree would never end.
        if (it->is_symlink(ec)) continue;
        if (it->is_directory(ec)) {
            Scan(p, found, depth + 1);
            continue;
        }
        const std::string path = p.string();
        if (!ContainsNoCase(path, ".path") && !ContainsNoCase(path, ".shp")) continue;
        struct stat st {};
        // Leaves out anything that is not a regular file, and files that vanished since they were
        // listed. The same call yields time and size.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back(
            {path, static_cast<std::int64_t>(st.st_mtime), static_cast<std::uint64_t>(st.st_size)});
    }
}

// A static inside a function is built at first use and only once, even with several threads. The
// chooser can therefore be set before this file's own globals are ready.
std::mutex& ChooserMutex()
{
    static std::mutex m;
    return m;
}
// Hands out a reference without locking. Callers must hold ChooserMutex for as long as they use
// it.
FolderChooser& Chooser()
{
    static FolderChooser chooser;
    return chooser;
}

bool ChooserInstalled()
{
    std::lock_guard<std::mutex> lock(ChooserMutex());
    return static_cast<bool>(Chooser());
}

// Passes the function and not its result, so the answer can follow a chooser that is installed
// later.
const core::ListedHook kChooserListing(
    "guidance path import: the chooser of the guidance folders (import's windows)",
    ChooserInstalled);

}  // namespace

// An empty folder name gives an empty list instead of a scan of the current folder.
std::vector<FoundFile> ScanGuidanceFolder(const std::string& folder)
{
    std::vector<FoundFile> found;
    if (folder.empty()) return found;
    Scan(std::filesystem::path(folder), found, 0);
    // Newest first; files of the same time by path, so the order is the same each time.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    return found;
}

std::string FoundFileName(const std::string& folder, const std::string& path)
{
    std::string base = folder;
    // The slash keeps a folder from matching a longer name beside it: with folder /a/b, the path
    // /a/b/c/x.path becomes c/x.path, while /a/bc/x.path is returned whole.
    if (!base.empty() && base.back() != '/') base += '/';
    if (!base.empty() && path.size() > base.size() && path.compare(0, base.size(), base) == 0)
        return path.substr(base.size());
    return path;
}

// Uses local time. tm_year counts from 1900 and tm_mon from 0, so both are shifted: 124 and 2 are
// printed as 2024 and 03. A time that cannot be converted gives an empty string.
std::string FoundFileDate(std::int64_t modified)
{
    const std::time_t t = static_cast<std::time_t>(modified);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// Replaces the chooser set before. An empty one takes it away, after which ChooseGuidanceFiles
// returns false.
void SetFolderChooser(FolderChooser chooser)
{
    std::lock_guard<std::mutex> lock(ChooserMutex());
    Chooser() = std::move(chooser);
}

bool ChooseGuidanceFiles(std::vector<std::string>& chosen)
{
    FolderChooser chooser;
    {
        // Copied under the lock and called without it. A chooser can stay open for long, and one
        // that calls SetFolderChooser itself would otherwise block on the mutex.
        std::lock_guard<std::mutex> lock(ChooserMutex());
        chooser = Chooser();
    }
    chosen.clear();
    // No chooser and a chooser that declines give the same false, which ButtonCroplanePath reports
    // as cancelled.
    return chooser && chooser(chosen);
}

// ---- the import dialog's reader ---------------------------------------------------

import::ImportSummary ButtonCroplanePath(import::ImportContext& context){
    import::ImportSummary summary;
std::vector<std::string> paths;
// A path in the context goes first and the chooser is then not asked.
if (!context.path.empty()) {
    paths.push_back(context.path);
} else if (!ChooseGuidanceFiles(paths)) {
    summary.status = import::ReadStatus::Cancelled;
    return summary;
}
// Any further file makes the list longer than one, so ImportGuidanceFiles then looks for no
// partner.
for (const std::string& further : context.furtherFiles) paths.push_back(further);
const GuidanceResult r =
    ImportGuidanceFiles(context.doc, paths, context.prompt, context.progress, ReaderRules());
// Copied before the outcome is tested, so the counts are also there when the import failed or
// brought nothing.
summary.pointsAdded = r.pointsAdded;
summary.malformedLines = r.rejectedLines;
summary.firstMalformedLine = r.firstRejectedLine;
summary.duplicateNumbers = r.duplicateNumbers;
summary.firstDuplicateNumber = r.firstDuplicateNumber;
if (!r.completed) {
    summary.status = import::ReadStatus::Failed;
    summary.failure = "A guidance file could not be opened.";
    return summary;
}
if (r.pointsAdded == 0) {
    // Nothing came in: the job keeps the georeference it had.
    summary.status = import::ReadStatus::NothingImported;
    return summary;
}
summary.status = import::ReadStatus::Imported;
// A failure here gives only a message: the points are already in the job, so the import still
// counts as done.
if (!WriteGuidanceGeoreference(context.doc, r.largeNorthing))
    context.prompt.Message("The georeference of the job could not be written.");
context.doc.SetModifiedFlag(true);
return summary;
}  // namespace import

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The read entry calls ButtonCroplanePath, which copes with a context that already has a path as
// well as with one that has none.
const DeclareImportFormat kCroplanePathFormat{{
    .command = 33367,
    .label = "Croplane",
    .initialName = "*.path",
    .filter = "path files (*.path) | *.path||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::CroplanePath),
    .memberName = "m_bCroplanePath",
    .operation = "ButtonCroplanePath",
    .button = 1085,
    .buttonText = "Import Croplane Path",
    .buttonPlace = 0,
    .opening =
        ForeignOpening{
            .kind = ImportKind::Path, .extension = ".path", .place = 2, .alwaysOne = true},
    .read = [](ImportContext& context) { return ButtonCroplanePath(context); },
}};

}  // namespace
}  // namespace import
