/*
 * Reads drawing text with two coordinates, a height and a pen code on each line and adds it to the
 * job as points joined into strings. ButtonDRW fetches the bytes, ReadDrawingText turns them into
 * a DrawingFile without touching the job, and AddDrawingToJob numbers the points and builds the
 * strings. Pen code 1 starts a new string, and points with other codes continue the current one.
 * Unread lines and refused points are counted apart and merged into one summary for the message.
 */
#include "import/DrawingImport.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "platform/Prompt.h"

namespace import {

namespace {

// The whole field has to be a number: "12.5" passes, "12.5x" and an empty field do not. The copy
// gives strtod the closing zero byte that a string_view lacks. value is written even when the
// result is false.
bool ReadNumber(std::string_view field, double& value)
{
    const std::string s(field);
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0' && std::isfinite(value) && std::fabs(value) <= 1e10;
}

// Finds the word anywhere in the line and in any case, so "COLOR 3" matches.
bool IsColourLine(std::string_view line)
{
    return core::LowerAscii(std::string(line)).find("color") != std::string::npos;
}

}  // namespace

// Needs at least four fields and ignores further ones. When it returns false, some of the outputs
// may already be set, so callers must not use them.
bool ParseDrawingLine(std::string_view line, double& first, double& second, double& third, int& pen)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    // Blanks (spaces, tabs, line ends) are trimmed from both ends; inside,
    // only spaces separate.
    while (i < line.size() &&
           (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
        ++i;
    std::size_t end = line.size();
    while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r' ||
                       line[end - 1] == '\n'))
        --end;
    while (i < end) {
        const std::size_t space = line.find(' ', i);
        // find looks through the whole line, so it can hit a space in the trimmed tail; stop is
        // held at end for that. A tab inside the line does not separate, so "1\t2" stays one field
        // and fails as a number.
        const std::size_t stop = space == std::string_view::npos || space > end ? end : space;
        fields.push_back(line.substr(i, stop - i));
        i = stop;
        while (i < end && line[i] == ' ') ++i;
    }
    if (fields.size() < 4) return false;
    if (!ReadNumber(fields[0], first) || !ReadNumber(fields[1], second) ||
        !ReadNumber(fields[2], third))
        return false;
    // The pen code: the integer its field begins with ("1abc" reads 1).
    const std::string code(fields[3]);
    char* stop = nullptr;
    const long value = std::strtol(code.c_str(), &stop, 10);
    // strtol did not move, so the field does not begin with an integer.
    if (stop == code.c_str()) return false;
    pen = static_cast<int>(value);
    return true;
}

DrawingFile ReadDrawingText(std::string_view bytes)
{
    DrawingFile file;
    // The text ends at the first 00 or FF byte. The length 2 is needed because the literal starts
    // with a zero byte and would otherwise count as empty. If neither byte occurs, cut is npos and
    // substr keeps everything.
    const std::size_t cut = bytes.find_first_of(std::string_view("\x00\xFF", 2));
    const std::string_view text = bytes.substr(0, cut);
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find_first_of("\r\n", p);
        const std::string_view line = text.substr(p, e == std::string_view::npos ? e : e - p);
        if (e == std::string_view::npos) {
            p = text.size();
        } else {
            // CR LF and LF CR are one line end.
            const char a = text[e];
            p = e + 1;
            // Swallows the second character only if it differs from the first, so "\n\n" still
            // counts as two line ends and an empty line between them keeps its number.
            if (p < text.size() && (text[p] == '\r' || text[p] == '\n') && text[p] != a) ++p;
        }
        // Counts blank and colour lines too, so that line numbers agree with the file.
        ++file.lines;
        if (IsColourLine(line)) {
            ++file.colourLines;
            continue;
        }
        DrawingPoint point;
        int pen = 0;
        if (!ParseDrawingLine(line, point.northing, point.easting, point.height, pen)) {
            // Blank lines are passed over without counting as unread.
            if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
            if (file.unreadLines++ == 0) file.firstUnreadLine = file.lines;
            continue;
        }
        point.starts = pen == 1;
        point.line = file.lines;
        file.points.push_back(point);
    }
    return file;
}

// Strings refer to their points by number, so each vertex takes the number its point was added
// under. The store is created at the first starting point; points before it join the job without a
// string.
DrawingAddResult AddDrawingToJob(CBrantlowDoc& doc, const DrawingFile& file)
{
    DrawingAddResult result;
    CPointDatabase& points = doc.m_points;
    CPointBatch batch(points);
    batch.Reserve(static_cast<std::int64_t>(file.points.size()));
    std::int32_t n = points.GetHighestNumber() + 1;
    std::unique_ptr<CStringStore> store;
    for (const DrawingPoint& p : file.points) {
        if (p.starts) {
            if (!store) {
                store = std::make_unique<CStringStore>(
                    std::string(doc.GetDrive()) + doc.GetDirectory() + "drw." + doc.GetJobName());
                store->SetPointDatabase(&points);
            }
            store->AddStringEx("drw" + std::to_string(++result.strings), 0, 0, 1, 1, "0", 1, 0, "");
        }
        // Taken before the point is added, so a refused point uses up its number and leaves a gap.
        // The next point still gets a number of its own.
        const std::int32_t number = n++;
        const double none = CPointDatabase::kNoValue;
        // A negative result means the point was refused; it must not become a vertex. The string
        // it may have started stays open for the points that follow.
        if (batch.Add("drw", number, p.easting, p.northing, p.height, "", "", 0, none, none, none,
                      0, p.line) < 0)
            continue;
        if (store) store->AddVertex(number, 0);
    }
    batch.Finish(result.refused);
    result.points = result.refused.pointsAdded;
    if (store) {
        // release gives up ownership here, so store is null afterwards and must not be used again.
        doc.AddStringsToFolder(store.release(), 0, 0);
        if (doc.HasJobStorage()) doc.SaveStrings();
    }
    if (result.points > 0) doc.SetModifiedFlag(true);
    return result;
}

ImportSummary ButtonDRW(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    // On false the summary goes back as the helper left it, and the job has not been changed.
    if (!TakeReaderBytes(context, kDrawingCannotOpen, file, path, summary)) return summary;
    const DrawingFile drawing = ReadDrawingText(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    const DrawingAddResult added = AddDrawingToJob(context.doc, drawing);
    summary.pointsAdded = added.points;
    summary.linesRead = drawing.lines;
    summary.CountSkipped(drawing.unreadLines, drawing.firstUnreadLine);
    summary.MergeSkipped(added.refused);
    summary.status = added.points > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    std::string text = SummaryText(summary);
    // Tells the user that nothing came in, and puts any counts of skipped lines below on a line of
    // their own.
    if (added.points == 0)
        text = "The file holds no coordinate line - nothing was imported." +
               (text.empty() ? std::string() : "\n" + text);
    if (!text.empty()) context.prompt.Message(text);
    return summary;
}

}  // namespace import

// ---- the format, as the import dialog and the ribbon see it --------------------------

namespace import {
namespace {

// The lambda captures nothing and hands the context to ButtonDRW, where the import starts.
const DeclareImportFormat kDrawingFormat{{
    .command = kCommandDrawing,
    .label = "DRW",
    .initialName = "*.drw",
    .filter = "DRW files (*.drw) | *.drw||",
    .tail = Tail::B,
    .flag = static_cast<int>(ReaderFlag::DRW),
    .memberName = "m_bDRW",
    .operation = "ButtonDRW",
    .read = [](ImportContext& context) { return ButtonDRW(context); },
}};

}  // namespace
}  // namespace import
