/*
 * Turns a text file of local-grid points into job points placed around one bench of known latitude
 * and longitude. ReadMultiplaneFile cuts each line at its separators, checks the numeric fields
 * and takes the first non-blank line as the bench, which must yield a latitude and longitude.
 * ButtonMultiPlane touches the job only after the whole file has passed: it projects the bench,
 * shifts the other points by the same amount, renumbers them, hands them to a batch and then
 * writes the geoid settings. The helpers share one list of separator positions, in which a run of
 * tabs is held by its last tab.
 */
#include "import/MultiplaneImport.h"

#include <cmath>
#include <cstdio>

#include "coords/GeoidSettings.h"
#include "coords/Utm.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/ImportWork.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using coords::kGeoidTrimbleFl2;
using core::kUnitMetres;

namespace import {

namespace {

// Stands for "no value" and must stay equal to the 1e15 defaults of MultiplanePoint; a blank
// height travels as this number right into the batch.
constexpr double kNoValue = 1e15;

// The separators of a line: a run of tabs counts once.
std::vector<std::size_t> Separators(const std::string& line, char* separator)
{
    // One tab anywhere makes the whole line tab separated, and its commas are then ordinary text.
    const bool tabs = line.find('\t') != std::string::npos;
    *separator = tabs ? '\t' : ',';
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != *separator) continue;
        // The previous tab has already pushed an entry, so back() exists here. In "1<tab><tab>500"
        // the list ends as {2}: the next field starts at 3, and FieldEnd walks back to 1. Commas
        // are not merged, so two in a row enclose an empty field.
        if (tabs && i > 0 && line[i - 1] == '\t') {
            at.back() = i;  // the run ends here
            continue;
        }
        at.push_back(i);
    }
    return at;
}

// Where the field after separator k starts (the separator run's end + 1).
std::size_t FieldStart(const std::vector<std::size_t>& at, std::size_t k)
{
    return at[k] + 1;
}
// Where the field before separator k ends (the first tab of the run).
std::size_t FieldEnd(const std::string& line, const std::vector<std::size_t>& at, std::size_t k,
                     char sep)
{
    std::size_t e = at[k];
    while (e > 0 && sep == '\t' && line[e - 1] == '\t') --e;
    return e;
}

// The text after the first `letter`, up to the first blank or tab.
std::string AfterLetter(const std::string& text, char letter)
{
    // From "S27:30:15.5 E151:20:10.2" the letter S gives "27:30:15.5". A blank straight after the
    // letter gives an empty string, which DmsAngle refuses.
    const auto at = text.find(letter);
    if (at == std::string::npos) return "";
    const auto end = text.find_first_of(" \t", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// degrees:minutes:seconds; false without the second colon or with a part
// that is no number.
bool DmsAngle(const std::string& text, double* angle)
{
    // "27:30:15.5" becomes 27 + 30/60 + 15.5/3600 = 27.504306. Negative parts are refused because
    // the compass letter carries the sign, which the caller applies. The output is written only on
    // success.
    const auto c1 = text.find(':');
    if (c1 == std::string::npos) return false;
    const auto c2 = text.find(':', c1 + 1);
    if (c2 == std::string::npos) return false;
    bool okD = false, okM = false, okS = false;
    const double d = ParseNumber(std::string_view(text).substr(0, c1), &okD);
    const double m = ParseNumber(std::string_view(text).substr(c1 + 1, c2 - c1 - 1), &okM);
    const double s = ParseNumber(std::string_view(text).substr(c2 + 1), &okS);
    if (!okD || !okM || !okS || d < 0 || m < 0 || s < 0) return false;
    *angle = d + m / 60.0 + s / 3600.0;
    return true;
}

}  // namespace

void ParseMultiplaneLine(const std::string& line, std::int64_t* number, double* x, double* y,
                         double* height, std::string* code)
{
    *number = -1;
    *x = *y = *height = kNoValue;
    char sep = ',';
    const auto at = Separators(line, &sep);
    // Callers must keep k at or below at.size(), since the start is looked up from separator k -
    // 1; the size tests below see to that. The last field has no separator after it and runs to
    // the end of the line.
    auto field = [&](std::size_t k) {  // the text of field k (0-based) before separator k
        const std::size_t from = k == 0 ? 0 : FieldStart(at, k - 1);
        const std::size_t to = k < at.size() ? FieldEnd(line, at, k, sep) : line.size();
        return std::string_view(line).substr(from, to > from ? to - from : 0);
    };
    if (at.size() >= 1) *number = ParseInteger(field(0));
    if (at.size() >= 2) *x = ParseNumber(field(1));
    if (at.size() >= 3) *y = ParseNumber(field(2));
    // A height without a digit stays "no value" instead of becoming a number. The code is
    // everything after the fourth separator, further separators included: "7,100,200,5,MB,x" gives
    // "MB,x".
    if (at.size() >= 3) {
        const auto h = field(3);
        *height = HasDigit(h) ? ParseNumber(h) : kNoValue;
        if (code) *code = at.size() >= 4 ? line.substr(FieldStart(at, 3)) : std::string();
    }
}

bool ParseMultiplaneLatLong(const std::string& codeField, double* latitude, double* longitude)
{
    // A single capital E, N, W or S anywhere selects the letter form, and a failure there does not
    // fall back to the decimal form.
    const std::string text = Trim(codeField);
    const bool letters = text.find_first_of("ENWS") != std::string::npos;
    if (letters) {
        bool haveLat = false, haveLon = false;
        double a = 0;
        if (text.find('S') != std::string::npos && DmsAngle(AfterLetter(text, 'S'), &a))
            *latitude = -a, haveLat = true;
        // N is tried after S and overrides its result, as W does after E. Text holding both
        // letters of a pair therefore depends on the later one being readable.
        if (text.find('N') != std::string::npos) {
            haveLat = DmsAngle(AfterLetter(text, 'N'), &a);
            if (haveLat) *latitude = a;
        }
        if (text.find('E') != std::string::npos && DmsAngle(AfterLetter(text, 'E'), &a))
            *longitude = a, haveLon = true;
        if (text.find('W') != std::string::npos) {
            haveLon = DmsAngle(AfterLetter(text, 'W'), &a);
            if (haveLon) *longitude = -a;
        }
        return haveLat && haveLon && std::fabs(*latitude) <= 90 && std::fabs(*longitude) <= 360;
    }
    // In "MB -27.5/151.25" the blank is at 2 and the slash at 8, so the latitude is the five
    // characters from 3. The text is already trimmed, so a word has to stand before the blank;
    // "-27.5/151.25" alone is refused.
    const auto blank = text.find(' ');
    const auto slash = text.find('/');
    if (blank == std::string::npos || slash == std::string::npos || slash < blank) return false;
    bool okLat = false, okLon = false;
    const double lat =
        ParseNumber(TrimView(std::string_view(text).substr(blank + 1, slash - blank - 1)), &okLat);
    const double lon = ParseNumber(TrimView(std::string_view(text).substr(slash + 1)), &okLon);
    if (!okLat || !okLon || std::fabs(lat) > 90 || std::fabs(lon) > 360) return false;
    *latitude = lat;
    *longitude = lon;
    return true;
}

MultiplaneRead ReadMultiplaneFile(const std::string& path, MultiplaneFile& file,
                                  textfmt::LineTrouble& trouble)
{
    file = MultiplaneFile{};
    trouble = textfmt::LineTrouble{};
    textfmt::FileLines text;
    switch (textfmt::ReadFileLines(path, text)) {
    case textfmt::FileRead::CannotOpen:
        return MultiplaneRead::CannotOpen;
    case textfmt::FileRead::Binary:
        return MultiplaneRead::Binary;
    case textfmt::FileRead::Ok:
        break;
    }
    file.stoppedAtLine = text.stoppedAtLine;
    bool haveBench = false;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string& line = text.lines[i];
        // Blank lines are counted too, so the number matches what a text editor shows.
        const std::int64_t lineNumber = static_cast<std::int64_t>(i) + 1;
        if (textfmt::IsBlankLine(line)) continue;
        char sep = ',';
        const auto at = Separators(line, &sep);
        // Four fields mean three separators. This test also makes at[0] to at[2] valid for all the
        // lookups below.
        if (at.size() < 3) {
            trouble.line = lineNumber;
            trouble.column = static_cast<int>(line.size()) + 1;
            trouble.what =
                "the line has fewer than four fields (number, easting, northing, height)";
            file = MultiplaneFile{};
            return MultiplaneRead::BadLine;
        }
        MultiplanePoint p;
        std::string code;
        ParseMultiplaneLine(line, &p.number, &p.x, &p.y, &p.height, &code);
        // Easting, northing and (when given) the height must be numbers through and through.
        double value = 0;
        // A blank height is allowed and is not checked; the point then keeps kNoValue.
        const std::size_t heightEnd = at.size() >= 4 ? FieldEnd(line, at, 3, sep) : line.size();
        const bool heightGiven = !textfmt::IsBlankLine(
            std::string_view(line).substr(FieldStart(at, 2), heightEnd - FieldStart(at, 2)));
        // These calls only validate: `value` is discarded and p keeps what ParseMultiplaneLine
        // read. The fields are tested from left to right, and the first bad one ends the read.
        if (!textfmt::NumberField(line, FieldStart(at, 0), FieldEnd(line, at, 1, sep),
                                  "the easting", lineNumber, value, trouble) ||
            !textfmt::NumberField(line, FieldStart(at, 1), FieldEnd(line, at, 2, sep),
                                  "the northing", lineNumber, value, trouble) ||
            (heightGiven && !textfmt::NumberField(line, FieldStart(at, 2), heightEnd, "the height",
                                                  lineNumber, value, trouble))) {
            file = MultiplaneFile{};
            return MultiplaneRead::BadLine;
        }
        p.code = code;
        p.line = lineNumber;
        if (!haveBench) {
            // A bench line with only three separators has an empty code and is refused here, with
            // the column set just past the line's end.
            if (!ParseMultiplaneLatLong(code, &file.latitude, &file.longitude)) {
                trouble.line = lineNumber;
                trouble.column =
                    static_cast<int>(at.size() >= 4 ? FieldStart(at, 3) : line.size()) + 1;
                trouble.what = "the master bench's latitude and longitude cannot be read";
                // The parser may have stored one of the two angles before failing, so the result
                // is reset as a whole.
                file = MultiplaneFile{};
                return MultiplaneRead::BadLine;
            }
            file.bench = p;
            haveBench = true;
        } else {
            file.points.push_back(std::move(p));
        }
    }
    return haveBench ? MultiplaneRead::Ok : MultiplaneRead::Empty;
}

ImportSummary ButtonMultiPlane(ImportContext& context)
{
    ImportSummary summary;
    std::string path = context.path;
    if (path.empty()) {
        // Without a user interface the path stays empty, which counts as a cancel and shows no
        // message.
        path = context.ui ? context.ui->ChooseFile("", "") : std::string();
        if (path.empty()) {
            summary.status = ReadStatus::Cancelled;
            return summary;
        }
    }
    CBrantlowDoc& doc = context.doc;
    std::int64_t h = doc.m_points.GetHighestNumber();

    MultiplaneFile file;
    textfmt::LineTrouble trouble;
    std::string failure;
    switch (ReadMultiplaneFile(path, file, trouble)) {
    case MultiplaneRead::CannotOpen:
        failure = CannotOpenText(textfmt::kCannotOpen, path);
        break;
    case MultiplaneRead::Binary:
        failure = textfmt::WithPath(CVariableAsciiImport::kBinary, path);
        break;
    case MultiplaneRead::Empty:
        failure = textfmt::WithPath(textfmt::kEmptyFile, path);
        break;
    case MultiplaneRead::BadLine:
        failure = textfmt::LineErrorText(path, trouble);
        break;
    case MultiplaneRead::Ok:
        break;
    }
    if (!failure.empty()) {
        context.prompt.Message(failure);
        summary.status = ReadStatus::Failed;
        summary.failure = failure;
        return summary;
    }

    // The bench at its UTM position; the other points keep their offsets from it.
    const double phi = file.latitude, lambda = file.longitude;
    utm projection("AMG");
    // The longitude goes in as a magnitude with its sign as a separate argument, while the
    // latitude keeps its sign.
    projection.GeoToGrid(lambda >= 0, phi, std::fabs(lambda), utm::kDecimalDegrees);
    double E = projection.easting, N = projection.northing;
    // Only the projected position is converted from metres. The file's offsets and heights are
    // added as they stand, so they count as being in the job's length unit already.
    ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &E);
    ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &N);
    const double x0 = file.bench.x, y0 = file.bench.y;

    struct Out {
        std::int64_t number;
        double x, y, height;
        std::string code, description;
        std::int64_t line;
    };
    std::vector<Out> out;
    out.reserve(file.points.size() + 1);
    char description[96];
    std::snprintf(description, sizeof description, "LL:%.8f %.8f", phi, lambda);
    // The bench goes first, so it is numbered before the others. Its code becomes "MB", and its
    // angles survive in the description, such as "LL:-27.50000000 151.25000000".
    out.push_back({file.bench.number, E, N, file.bench.height, "MB", description, file.bench.line});
    for (const auto& p : file.points) {
        // With the bench at 1000, 2000 in the file, a point at 1010, 1995 lands at E + 10, N - 5.
        out.push_back({p.number, p.x - x0 + E, p.y - y0 + N, p.height, p.code, "", p.line});
        context.work.AddCode(p.code);
    }

    CPointBatch batch(doc.m_points);
    batch.Reserve(static_cast<std::int64_t>(out.size()));
    const std::int64_t count = static_cast<std::int64_t>(out.size());
    for (std::int64_t i = 0; i < count; ++i) {
        Out& p = out[static_cast<std::size_t>(i)];
        // Numbers keep their order and never fall to or below one already
        // used; one beyond what the job keeps is refused and raises none.
        if (p.number > kHighestPointNumber) {
        } else if (p.number > h) {
            // With 50 as the job's highest number, file numbers 3, 60, 60 become 51, 60, 61.
            h = p.number;
        } else {
            p.number = ++h;
        }
        batch.Add("0", p.number, p.x, p.y, p.height, p.code, p.description, 0, kNoValue, kNoValue,
                  kNoValue, 0, p.line);
        if (i % 100 == 0) context.progress.SetText(PointProgressText(i, count));
    }
    // Finish receives the summary before pointsAdded is read from it below to choose the status.
    batch.Finish(summary);
    summary.linesRead = count;
    summary.stoppedAtLine = file.stoppedAtLine;

    // Zones are 6 degrees wide and counted from 180 west: 151.25 gives floor(331.25 / 6) + 1 = 56.
    // The equator counts as northern.
    const int zone = static_cast<int>(std::floor((lambda + 180.0) / 6.0)) + 1;
    const int northern = phi >= 0 ? 1 : 0;
    WriteGeoidSettings(doc.GetJobStorage(), kGeoidTrimbleFl2, zone, northern, "", zone, northern,
                       phi, lambda, 0.0);

    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    const std::string text = SummaryText(summary);
    if (!text.empty()) context.prompt.Message(text);
    return summary;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The opening's kind and extension are what the lookups in import/PendingImport.cpp search for;
// the read entry leads to the same function whichever way the import was started.
const DeclareImportFormat kMultiplaneFormat{{
    .command = 33371,
    .label = "Multiplane (text)",
    .initialName = "*.txt",
    .filter = "TXT files (*.txt) | *.txt||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::MultiPlane),
    .memberName = "m_bMultiPlane",
    .operation = "ButtonMultiPlane",
    .button = 287,
    .buttonText = "Import MultiPlane Txt",
    .buttonPlace = 4,
    .opening =
        ForeignOpening{.kind = ImportKind::Txt, .extension = ".txt", .place = 6, .notice = 2275},
    .read = [](ImportContext& context) { return ButtonMultiPlane(context); },
}};

}  // namespace
}  // namespace import
