/*
 * Turns comma-separated latitude and longitude lines into projected job points, then builds
 * strings from the point codes. ReadAgd loads the whole file and hands its bytes to ImportAgdText,
 * which splits, parses and projects the lines into a list of kept records before it adds the first
 * of them to the job. Both formats take this path and differ in header line, field count, height
 * unit and code cleaning. The strings come last because they are gathered from the codes in the
 * point database, so points the job already had take part as well.
 */
#include "import/AgdImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "coords/GeoidSettings.h"
#include "coords/Redfearn.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/BinaryReader.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/TextFormatLines.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using coords::kGeoidUtmWgs84;
using core::kNullLimit;
using core::kUnitMetres;

namespace import {

namespace {

// Stands for an absent number from parsing through to the batch, so code that works on a height
// has to test its size first.
constexpr double kNoValue = 1e15;

std::string TrimText(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n\v\f");
    // Text of blanks only ends here; without the check, substr would be called with npos and
    // throw.
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s)
{
    // The cast matters for bytes above 0x7F: where char is signed they are negative, and tolower
    // is undefined for them.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The comma-separated fields of a line: the first `numbers` fields, then the
// code field (up to the next comma). False when the line has fewer fields.
std::vector<std::string> Fields(const std::string& line, int numbers, std::string* code)
{
    // Callers tell a short line by the number of fields returned. *code is written only when a
    // comma follows the last numbered field: with numbers = 3, "1,2,3" gives three fields and
    // leaves *code alone, while "1,2,3,PER" sets it to "PER".
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (int k = 0; k < numbers; ++k) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(
            line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
    const std::size_t comma = line.find(',', at);
    *code = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    return fields;
}

// An empty height field is no height; one that holds no number is not a
// number (NaN), which the job refuses.
double HeightField(const std::vector<std::string>& fields, std::size_t k)
{
    // A line that ends before this field gives the same result as an empty field.
    if (k >= fields.size()) return kNoValue;
    return NumberOrNaN(fields[k], kNoValue);
}

// Sets both outputs whatever the line holds, to the number read or to kNoValue, and answers true
// only when both were read.
bool LatLong(const std::vector<std::string>& fields, double* latitude, double* longitude)
{
    bool okLat = false, okLon = false;
    if (fields.size() >= 1) *latitude = ParseNumber(fields[0], &okLat);
    if (fields.size() >= 2) *longitude = ParseNumber(fields[1], &okLon);
    if (!okLat) *latitude = kNoValue;
    if (!okLon) *longitude = kNoValue;
    return okLat && okLon;
}

// The prefixes match in upper case only: "PERIM" becomes "B", "perim" stays as it is.
// ImportAgdText looks for exactly this "B" when it builds the boundary.
std::string MapCode(const std::string& code)
{
    if (code.rfind("PER", 0) == 0) return "B";
    if (code.rfind("GRD", 0) == 0 || code.rfind("SPACING", 0) == 0) return "";
    return code;
}

}  // namespace

// A short line is still good if its first two fields are numbers: "-35.1,149.2,580" answers true
// with height 580, the design height and the fifth number at 1e15 and *code as the caller left it.
bool ParseAGDLine(const std::string& line, double* latitude, double* longitude, double* height,
                  double* designHeight, double* fifth, std::string* code)
{
    *latitude = *longitude = *height = *designHeight = *fifth = kNoValue;
    std::string text;
    const auto fields = Fields(line, 5, &text);
    const bool ok = LatLong(fields, latitude, longitude);
    *height = HeightField(fields, 2);
    *designHeight = HeightField(fields, 3);
    if (fields.size() >= 5) *fifth = ParseNumber(fields[4]);
    if (fields.size() >= 5) *code = text;
    return ok;
}

bool ParseAGSLine(const std::string& line, double* latitude, double* longitude, double* height,
                  std::string* code)
{
    *latitude = *longitude = *height = kNoValue;
    std::string text;
    const auto fields = Fields(line, 3, &text);
    const bool ok = LatLong(fields, latitude, longitude);
    *height = HeightField(fields, 2);
    // Text is still empty when no comma follows the third field, so a line of three fields yields
    // an empty code.
    if (fields.size() >= 3) *code = text;
    return ok;
}

// Drops the whole run of leading digits before mapping: "12PER3" becomes "PER3" and then "B". A
// code of digits only ends up empty.
std::string CleanAGDCode(const std::string& code)
{
    std::string c = TrimText(code);
    std::size_t digits = 0;
    while (digits < c.size() && std::isdigit(static_cast<unsigned char>(c[digits]))) ++digits;
    return MapCode(c.substr(digits));
}

// The quotes go before the digit, so a quoted 2PER becomes PER and then "B". Only one digit is
// dropped: 12PER becomes 2PER, which matches no prefix and stays. The emptiness is tested again
// before each step because the step before may have removed the last character.
std::string CleanAGSCode(const std::string& code)
{
    std::string c = TrimText(code);
    if (!c.empty() && c.front() == '"') c.erase(0, 1);
    if (!c.empty() && c.back() == '"') c.pop_back();
    if (!c.empty() && std::isdigit(static_cast<unsigned char>(c.front()))) c.erase(0, 1);
    return MapCode(c);
}

std::vector<std::string> AgdTextLines(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x00 || b == 0xFF) break;
        text += c;
    }
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Empty lines are kept too, so that index + 1 is the line number in the file, which
            // the skip messages and the kept points rely on. A pair of different break characters
            // ends one line, a pair of equal ones ends two.
            lines.push_back(line);
            line.clear();
            // CR LF and LF CR are one break.
            if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
                text[i + 1] != c)
                ++i;
            continue;
        }
        line += c;
    }
    // The last line counts without a break after it.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

ImportSummary ImportAgdText(CBrantlowDoc& doc, AgdFormat format, const std::string& bytes,
                            const std::string& path, platform::Prompt& prompt,
                            platform::Progress& progress)
{
    ImportSummary summary;
    const bool agd = format == AgdFormat::AGD;
    std::vector<std::string> lines = AgdTextLines(bytes);
    // Looks at the raw bytes, not at the split lines, so a break after the first 0x00 or 0xFF
    // counts as well.
    const bool anyBreak = bytes.find_first_of("\r\n") != std::string::npos;
    // An .agd file is a header and data lines: without a line break it holds none.
    if (agd && !anyBreak) return summary;
    const std::size_t firstData = agd ? 1 : 0;

    // One zone for the whole file.
    int zone = 0;
    // The checks run in this order because each lookup needs the one before: storage first, then
    // the georeference type, then its zone. If any fails, or the zone is not 1 to 60, zone stays 0
    // and the first usable line decides.
    int type = -1, utmZone = 0, northern = 1;
    if (doc.HasJobStorage() && GetGeoidType(doc.GetJobStorage(), &type) && type == kGeoidUtmWgs84 &&
        GetGeoidUtmZone(doc.GetJobStorage(), &utmZone, &northern) && utmZone >= 1 && utmZone <= 60)
        zone = utmZone;

    // Points wait here until every line is read, so that their count is known before any number is
    // given out.
    struct Kept {
        double x, y, height, design;
        std::string code;
        std::int64_t line;
    };
    std::vector<Kept> kept;
    std::int64_t counter = 1;
    auto skip = [&](std::size_t i, const char* what) {
        summary.NoteSkipped(static_cast<std::int64_t>(i) + 1, std::string(what) + " at column 1");
    };
    for (std::size_t i = firstData; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!agd && !line.empty() && line[0] == '*') continue;  // a comment
        if (textfmt::IsBlankLine(line)) continue;
        if (counter % 100 == 0) progress.SetText("parsing line " + std::to_string(counter));
        ++counter;
        double lat, lon, h, d = kNoValue, fifth;
        std::string code;
        const bool ok = agd ? ParseAGDLine(line, &lat, &lon, &h, &d, &fifth, &code)
                            : ParseAGSLine(line, &lat, &lon, &h, &code);
        if (!ok) {
            skip(i, "the latitude or the longitude is not a number");
            continue;
        }
        if (std::fabs(lat) > 90 || lon < -180 || lon > 360) {
            skip(i, "the latitude or the longitude is out of range");
            continue;
        }
        // The first line that passes the range check fixes the zone for all later ones, even if
        // its own position then cannot be projected. Points of one file thus share one grid, also
        // where they cross a zone border.
        if (zone == 0) {
            zone = agd ? Redfearn::GetZone(lon) : Redfearn::OwnZone(lon);
            if (zone < 1 || zone > 60) zone = Redfearn::OwnZone(lon);
        }
        Redfearn projection;
        if (projection.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees,
                                 static_cast<std::int16_t>(zone)) != 0) {
            skip(i, "the position cannot be projected");
            continue;
        }
        Kept k;
        k.x = projection.easting;
        k.y = projection.northing;
        ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &k.x);
        ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &k.y);
        k.height = h;
        k.design = d;
        // Only .ags heights are converted. The size test is there to keep the no-value marker from
        // being scaled; NaN fails the comparison too and stays NaN.
        if (!agd && std::fabs(k.height) < kNullLimit)
            ConvertUnits(kUnitMetres, doc.m_nLengthUnit, &k.height);
        k.code = agd ? CleanAGDCode(code) : CleanAGSCode(code);
        k.line = static_cast<std::int64_t>(i) + 1;
        kept.push_back(std::move(k));
    }

    CPointDatabase& points = doc.m_points;
    CPointBatch batch(points);
    batch.Reserve(static_cast<std::int64_t>(kept.size()));
    // Numbering starts from 0 at the lowest, so the first number given is at least 1, as the
    // string building below takes only positive numbers.
    std::int64_t number = std::max<std::int32_t>(points.GetHighestNumber(), 0);
    const std::int64_t count = static_cast<std::int64_t>(kept.size());
    // Summed in 64 bits, so the test itself cannot overflow. With a highest number of 2147483640
    // and 10 points the sum is 2147483650, above 2147483647, and the import fails before the first
    // point is added.
    if (number + count > 0x7FFFFFFF) {
        summary.status = ReadStatus::Failed;
        summary.failure =
            "The file " + path +
            " cannot be imported: its point numbers would pass the largest point number.";
        prompt.Message(summary.failure);
        return summary;
    }
    // Heights outside the window are no value; one that is no number stays
    // so, for the job to refuse.
    auto window = [](double h) {
        // The marker 1e15 lies above 15000 and maps to itself; NaN passes through because isfinite
        // is tested first.
        return std::isfinite(h) && (h < -1000 || h > 15000) ? kNoValue : h;
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const Kept& p = kept[static_cast<std::size_t>(i)];
        // The number moves on whatever Add answers, so a point that is refused leaves a gap in the
        // numbering.
        batch.Add("0", ++number, p.x, p.y, window(p.height), p.code, "", 0, kNoValue, kNoValue,
                  window(p.design), 0, p.line);
        if (i % 100 == 0) progress.SetText(PointProgressText(i, count));
    }
    batch.Finish(summary);

    // The boundary: the job's live points coded "B", closed.
    auto newStore = [&](const char* folder) {
        // The store's name is the folder, a dot and the job's name, such as "bound.Farm" for a job
        // named Farm.
        auto store = std::make_unique<CStringStore>(
            std::string(doc.GetDrive()) + doc.GetDirectory() + folder + "." + doc.GetJobName());
        store->SetPointDatabase(&points);
        return store;
    };
    auto bound = newStore(kAgdBoundFolder);
    // Added before any point is looked at, so "o1" exists even when no point is coded "B"; it then
    // has no vertices.
    bound->AddStringEx("o1", 0, 0, 1, 1, "0", 1, 0, "");
    // 0 can mean "none yet" because only numbers above 0 are taken. Vertices follow the database
    // order, and the first is repeated at the end: points 4, 7 and 9 give 4, 7, 9, 4.
    std::int32_t firstB = 0;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        const std::int32_t n = points.GetPointNumber(r);
        if (n <= 0 || points.GetCode(r) != "B") continue;
        bound->AddVertex(n, 0);
        if (!firstB) firstB = n;
    }
    if (firstB) bound->AddVertex(firstB, 0);
    // release() gives up ownership, so bound must not be used after this call.
    doc.AddStringsToFolder(bound.release(), 0, 0);

    // A string for every code beginning with "s".
    std::vector<std::string> lots;
    // Names are compared trimmed and in lower case, so "S1" and "s1 " make one string, "s1". The
    // list keeps the order in which the codes first appear.
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        if (points.GetPointNumber(r) <= 0) continue;
        const std::string code = TrimText(Lower(points.GetCode(r)));
        if (!code.empty() && code[0] == 's' &&
            std::find(lots.begin(), lots.end(), code) == lots.end())
            lots.push_back(code);
    }
    if (!lots.empty()) {
        auto store = newStore(kAgdLotsFolder);
        for (const std::string& name : lots) {
            store->AddStringEx(name, 0, 0, 1, 1, "0", 1, 0, "");
            // The code is folded here just as when the names were collected; otherwise points
            // written "S1" would be missed. No closing vertex is added, unlike the boundary.
            for (std::int32_t r = 0; r < points.GetCount(); ++r)
                if (points.GetPointNumber(r) > 0 && TrimText(Lower(points.GetCode(r))) == name)
                    store->AddVertex(points.GetPointNumber(r), 0);
        }
        doc.AddStringsToFolder(store.release(), 0, 0);
    }
    if (doc.HasJobStorage()) doc.SaveStrings();
    doc.SetModifiedFlag(true);

    summary.linesRead = static_cast<std::int64_t>(lines.size());
    // The status depends on points added alone: if the job refuses them all, the result is
    // NothingImported although the strings were rebuilt.
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    const std::string text = SummaryText(summary);
    if (!text.empty()) prompt.Message(text);
    return summary;
}

namespace {

ImportSummary ReadAgd(ImportContext& context, AgdFormat format)
{
    ImportSummary summary;
    std::string path;
    if (!TakeReaderPath(context, "", "", path, summary)) return summary;
    const FileBytes file = ReadWholeFile(path);
    // A file that opened but failed while being read is rejected too, so a partly read file is
    // never imported.
    if (!file.opened || !file.error.empty()) {
        NoteReadFailure(context, summary, false, CannotOpenText(textfmt::kCannotOpen, path));
        return summary;
    }
    return ImportAgdText(context.doc, format, std::string(file.bytes.begin(), file.bytes.end()),
                         path, context.prompt, context.progress);
}

}  // namespace

ImportSummary ButtonAGD(ImportContext& context)
{
    return ReadAgd(context, AgdFormat::AGD);
}
ImportSummary ButtonAGS(ImportContext& context)
{
    return ReadAgd(context, AgdFormat::AGS);
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Designated initialisers must follow the order in which the members are declared, and members
// left out keep their defaults, like the button fields in the .ags entry below.
const DeclareImportFormat kAgdFormat{{
    .command = 33409,
    .label = "Optisurface AGD",
    .initialName = "*.agd",
    .filter = "AGD files (*.agd) | *.agd||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::AGD),
    .memberName = "m_bAGD",
    .operation = "ButtonAGD",
    .button = 1101,
    .buttonText = "Import Optisurface AGD",
    .buttonPlace = 5,
    .opening = ForeignOpening{.kind = ImportKind::Agd,
                              .extension = ".agd",
                              .place = 4,
                              .notice = 2274,
                              .quietWhenStarted = true},
    .read = [](ImportContext& context) { return ButtonAGD(context); },
}};

const DeclareImportFormat kAgsFormat{{
    .command = 33408,
    .label = "AMW AGS",
    .initialName = "*.ags",
    .filter = "AGS files (*.ags) | *.ags||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::AGS),
    .memberName = "m_bAGS",
    .operation = "ButtonAGS",
    .opening = ForeignOpening{.kind = ImportKind::Ags,
                              .extension = ".ags",
                              .place = 5,
                              .notice = 2280,
                              .quietWhenStarted = true},
    .read = [](ImportContext& context) { return ButtonAGS(context); },
}};

}  // namespace
}  // namespace import
