/*
 * Turns lines of latitude, longitude and optional height into projected points of the job.
 * ReadXyzFile checks each line and sorts it into points or troubles; ButtonXYZ then chooses one
 * zone, projects the points, converts them to the job's length unit and hands them to a point
 * batch. What was refused along the way is gathered in one summary, which decides the status and
 * the message at the end. A missing height travels through these steps as 1e15. ParseXyzLine
 * splits a single line on its own, apart from this path.
 */
#include "import/DitchAssistImport.h"

#include <cmath>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using coords::kGeoidUtmWgs84;
using core::kNullLimit;
using core::kUnitMetres;

namespace import {

namespace {

// Marks a value that is not there. It has to match the default of XyzPoint::height, which reaches
// the batch when a line gives no height.
constexpr double kNoValue = 1e15;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The blank-separated words of a line with their starting columns.
struct Word {
    std::size_t from, to;
};
// `to` is one past the word's last character, so " 12 7" gives {1, 3} and {4, 5}. An empty or
// blank line gives no words.
std::vector<Word> Words(const std::string& line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        const std::size_t from = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        words.push_back({from, i});
    }
    return words;
}

}  // namespace

// Values without a word of their own keep the marker. The height takes everything from the third
// word on, so for "1 2 3 4" ParseNumber is handed "3 4".
void ParseXyzLine(const std::string& line, double* latitude, double* longitude, double* height)
{
    *latitude = *longitude = *height = kNoValue;
    const auto words = Words(line);
    if (words.size() >= 1)
        *latitude =
            ParseNumber(std::string_view(line).substr(words[0].from, words[0].to - words[0].from));
    if (words.size() >= 2)
        *longitude =
            ParseNumber(std::string_view(line).substr(words[1].from, words[1].to - words[1].from));
    if (words.size() >= 3)
        *height = ParseNumber(TrimView(std::string_view(line).substr(words[2].from)));
}

XyzRead ReadXyzFile(const std::string& path, XyzFile& file)
{
    // Clears what an earlier read left in file; after CannotOpen or Binary it therefore stays
    // empty.
    file = XyzFile{};
    textfmt::FileLines text;
    switch (textfmt::ReadFileLines(path, text)) {
    case textfmt::FileRead::CannotOpen:
        return XyzRead::CannotOpen;
    case textfmt::FileRead::Binary:
        return XyzRead::Binary;
    case textfmt::FileRead::Ok:
        break;
    }
    file.stoppedAtLine = text.stoppedAtLine;
    file.linesRead = static_cast<std::int64_t>(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string& line = text.lines[i];
        const std::int64_t lineNumber = static_cast<std::int64_t>(i) + 1;
        const auto words = Words(line);
        if (words.empty()) continue;
        textfmt::LineTrouble trouble;
        XyzPoint p;
        bool ok = true;
        if (words.size() < 2) {
            // Columns count from 1, so this one points just behind the end of the line, where the
            // longitude would have to start.
            trouble = {lineNumber, static_cast<int>(line.size()) + 1, "the longitude is missing"};
            ok = false;
        }
        // Each step runs only while ok holds. That keeps the first trouble found and keeps
        // words[1] from being read on a line with a single word.
        ok = ok && textfmt::NumberField(line, words[0].from, words[0].to, "the latitude",
                                        lineNumber, p.latitude, trouble);
        ok = ok && textfmt::NumberField(line, words[1].from, words[1].to, "the longitude",
                                        lineNumber, p.longitude, trouble);
        // With two words the height keeps its default of 1e15 and the point is still taken.
        // Otherwise the field runs to the line's end, so further words count as part of the
        // height.
        if (ok && words.size() >= 3)
            ok = textfmt::NumberField(line, words[2].from, line.size(), "the height", lineNumber,
                                      p.height, trouble);
        if (ok && std::fabs(p.latitude) > 90) {
            trouble = {lineNumber, static_cast<int>(words[0].from) + 1,
                       "the latitude lies beyond the poles"};
            ok = false;
        }
        // Takes both ways of writing longitudes, -180 to 180 and 0 to 360. The limits themselves
        // are allowed.
        if (ok && (p.longitude < -180 || p.longitude > 360)) {
            trouble = {lineNumber, static_cast<int>(words[1].from) + 1,
                       "the longitude lies outside -180 to 360 degrees"};
            ok = false;
        }
        if (!ok) {
            textfmt::NoteTrouble(file.skipped, trouble);
            continue;
        }
        p.line = lineNumber;
        file.points.push_back(p);
    }
    return XyzRead::Ok;
}

// Failure to read ends early with a message and leaves the job untouched. Otherwise all points are
// projected before the first is added, so the batch can reserve the exact count.
ImportSummary ButtonXYZ(ImportContext& context)
{
    ImportSummary summary;
    const std::string& path = context.path;
    CBrantlowDoc& doc = context.doc;
    XyzFile file;
    std::string failure;
    switch (ReadXyzFile(path, file)) {
    case XyzRead::CannotOpen:
        failure = CannotOpenText(textfmt::kCannotOpen, path);
        break;
    case XyzRead::Binary:
        failure = textfmt::WithPath(CVariableAsciiImport::kBinary, path);
        break;
    case XyzRead::Ok:
        // A file without points fails as empty only if it has no malformed lines either. With such
        // lines it goes on, so that the summary can report them.
        if (file.points.empty() && file.skipped.malformedLines == 0)
            failure = textfmt::WithPath(textfmt::kEmptyFile, path);
        break;
    }
    if (!failure.empty()) {
        context.prompt.Message(failure);
        summary.status = ReadStatus::Failed;
        summary.failure = failure;
        return summary;
    }

    // One zone for the whole file.
    int zone = 0;
    int type = -1, utmZone = 0, northern = 1;
    // The job's zone counts only if it lies in 1 to 60; otherwise zone stays 0 and the first point
    // of the file decides.
    if (GetGeoidType(doc.GetJobStorage(), &type) && type == kGeoidUtmWgs84 &&
        GetGeoidUtmZone(doc.GetJobStorage(), &utmZone, &northern) && utmZone >= 1 && utmZone <= 60)
        zone = utmZone;
    if (zone == 0 && !file.points.empty()) zone = Redfearn::OwnZone(file.points.front().longitude);

    struct Kept {
        double x, y, height;
        std::int64_t line;
    };
    std::vector<Kept> kept;
    kept.reserve(file.points.size());
    std::int64_t c = 1;
    for (const auto& p : file.points) {
        if (c % 100 == 0) context.progress.SetText("parsing line " + std::to_string(c));
        Redfearn projection;
        if (projection.GeoToGrid(p.latitude, p.longitude, Redfearn::kDecimalDegrees,
                                 static_cast<std::int16_t>(zone)) != 0) {
            // One position that cannot be projected is noted with its line number and does not
            // stop the import.
            summary.NoteSkipped(p.line, "the position cannot be projected");
            continue;
        }
        double x = projection.easting, y = projection.northing, h = p.height;
        ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &x);
        ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &y);
        // Heights at or beyond kNullLimit are left unscaled, since they stand for no value and not
        // for a length.
        if (std::fabs(h) < kNullLimit) ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &h);
        kept.push_back({x, y, h, p.line});
        ++c;
    }

    CPointBatch batch(doc.m_points);
    batch.Reserve(static_cast<std::int64_t>(kept.size()));
    // Raised before each use, so with 41 as the highest number the first new point gets 42.
    std::int64_t number = doc.m_points.GetHighestNumber();
    const std::int64_t count = static_cast<std::int64_t>(kept.size());
    for (std::int64_t i = 0; i < count; ++i) {
        Kept& p = kept[static_cast<std::size_t>(i)];
        // Runs after the conversion, so the window is measured in the job's unit. A missing height
        // of 1e15 lies above it and is set to the same marker again.
        if (p.height < kXyzLowestHeight || p.height > kXyzHighestHeight) p.height = kNoValue;
        batch.Add("0", ++number, p.x, p.y, p.height, "", "", 0, kNoValue, kNoValue, kNoValue, 0,
                  p.line);
        if (i % 100 == 0) context.progress.SetText(PointProgressText(i, count));
    }
    // Has to come before the status is set: nothing else in this function fills pointsAdded.
    batch.Finish(summary);
    summary.linesRead = file.linesRead;
    summary.MergeSkipped(file.skipped);
    summary.stoppedAtLine = file.stoppedAtLine;
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    const std::string text = SummaryText(summary);
    if (!text.empty()) context.prompt.Message(text);
    return summary;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Ties the menu command, the file filter and the reader flag to ButtonXYZ; the lambda only passes
// the context on.
const DeclareImportFormat kXyzFormat{{
    .command = 33386,
    .label = "Ditch Assist",
    .initialName = "*.xyz",
    .filter = "Ditch Assist files (*.xyz) | *.xyz||",
    .tail = Tail::B,
    .flag = static_cast<int>(ReaderFlag::XYZ),
    .memberName = "m_bXYZ",
    .operation = "ButtonXYZ",
    .read = [](ImportContext& context) { return ButtonXYZ(context); },
}};

}  // namespace
}  // namespace import
