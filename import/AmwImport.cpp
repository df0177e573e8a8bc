/*
 * Imports survey points with number, northing, easting, height and code, and joins neighbours of
 * equal code into strings. ButtonNEZ wraps ImportAmwNez in a callback and gives it to the window's
 * own dialog, else to the installed runner, else calls it directly with the default choices.
 * ImportAmwNez reads the file through ReadNezFile before it touches the job, then adds the points,
 * drops those the job refused and builds strings from the rest. The unit has to be settled before
 * the first point goes in, because it depends on whether the job is still empty.
 */
#include "import/AmwImport.h"

#include <cmath>

#include "core/HookList.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/VariableAscii.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

using core::kUnitFeet;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;

namespace import {

namespace {

constexpr double kNoValue = CPointDatabase::kNoValue;

// A static inside the function is built on first use, so the runner can be installed or queried
// during static initialisation, whatever the order of the source files.
NezDialogRunner& Runner()
{
    static NezDialogRunner runner;
    return runner;
}

// The lambda looks at the runner each time it is called, so it also sees one installed after this
// object was built.
const core::ListedHook kNezDialogListing("AMW .nez import: its settings dialog (import's windows)",
                                         [] { return static_cast<bool>(Runner()); });

// The count alone is not enough, as records with a number of 0 or less are not live. A job holding
// only such records counts as empty and takes the data's unit.
bool HasLivePoints(const CPointDatabase& points)
{
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (points.GetPointNumber(i) > 0) return true;
    return false;
}

}  // namespace

std::string NormaliseSeparators(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == ',' || c == ';' || c == '\t') c = ' ';
        // A blank is dropped at the start and after another blank, so at most one can be left at
        // the end for the loop below. ",2PER;;left " becomes "2PER left".
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Any choice other than 1 or 2 is taken as metres.
int NezUnitCode(int units)
{
    switch (units) {
    case 1:
        return kUnitUsSurveyFeet;
    case 2:
        return kUnitFeet;
    default:
        return kUnitMetres;
    }
}

NezRead ReadNezFile(const std::string& path, NezFile& file)
{
    // Clears what an earlier read left, so a file that cannot be read gives an empty result.
    file = NezFile{};
    textfmt::FileLines text;
    switch (textfmt::ReadFileLines(path, text)) {
    case textfmt::FileRead::CannotOpen:
        return NezRead::CannotOpen;
    case textfmt::FileRead::Binary:
        return NezRead::Binary;
    case textfmt::FileRead::Ok:
        break;
    }
    file.stoppedAtLine = text.stoppedAtLine;
    file.linesRead = static_cast<std::int64_t>(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::int64_t lineNumber = static_cast<std::int64_t>(i) + 1;
        const std::string& original = text.lines[i];
        if (textfmt::IsBlankLine(original)) continue;
        // Columns are told in the line as written: the separators are one
        // character each, so the fields are found in the original.
        std::vector<std::pair<std::size_t, std::size_t>> fields;
        // A run of separators counts as one, so an empty field is not seen: "5,,100,200" has three
        // fields and lacks its height. The search stops after four fields and leaves the rest of
        // the line for the code.
        auto isSep = [](char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; };
        std::size_t p = 0;
        while (p < original.size() && fields.size() < 4) {
            while (p < original.size() && isSep(original[p])) ++p;
            if (p >= original.size()) break;
            const std::size_t from = p;
            while (p < original.size() && !isSep(original[p])) ++p;
            fields.emplace_back(from, p);
        }
        textfmt::LineTrouble trouble;
        NezPoint point;
        bool ok = fields.size() >= 4;
        if (!ok) {
            // Indexed by the number of fields found, 0 to 3. "7 100.5" has two, so the easting is
            // reported missing at column 8, one past the end of the line.
            static const char* const kMissing[] = {
                "the northing is missing", "the northing is missing", "the easting is missing",
                "the height is missing"};
            trouble = {lineNumber, static_cast<int>(original.size()) + 1, kMissing[fields.size()]};
        }
        if (ok) {
            bool isNumber = false;
            const auto name = std::string_view(original).substr(fields[0].first,
                                                                fields[0].second - fields[0].first);
            // The character test turns away names such as "12.5" even if the parser accepts their
            // beginning. These get 0, as does a written 0, and ImportAmwNez replaces it with a new
            // number.
            const std::int64_t n = ParseInteger(name, &isNumber);
            // A name that is no whole number gets a new number.
            const bool whole =
                isNumber && name.find_first_not_of("+-0123456789") == std::string_view::npos;
            point.number = whole ? n : 0;
        }
        // Each step runs only if the ones before succeeded, so trouble describes the first bad
        // field and a line is noted once.
        ok = ok && textfmt::NumberField(original, fields[1].first, fields[1].second, "the northing",
                                        lineNumber, point.north, trouble);
        ok = ok && textfmt::NumberField(original, fields[2].first, fields[2].second, "the easting",
                                        lineNumber, point.east, trouble);
        ok = ok && textfmt::NumberField(original, fields[3].first, fields[3].second, "the height",
                                        lineNumber, point.height, trouble);
        if (!ok) {
            textfmt::NoteTrouble(file.skipped, trouble);
            continue;
        }
        point.line = lineNumber;
        // The code: the rest of the line, its separators normalised.
        point.code = NormaliseSeparators(original.substr(fields[3].second));
        file.points.push_back(std::move(point));
    }
    return NezRead::Ok;
}

ImportSummary ImportAmwNez(CBrantlowDoc& doc, const NezOptions& options, platform::Prompt& prompt,
                           platform::Progress& progress)
{
    ImportSummary summary;
    NezFile file;
    std::string failure;
    switch (ReadNezFile(options.path, file)) {
    case NezRead::CannotOpen:
        failure = CannotOpenText(textfmt::kCannotOpen, options.path);
        break;
    case NezRead::Binary:
        failure = textfmt::WithPath(CVariableAsciiImport::kBinary, options.path);
        break;
    case NezRead::Ok:
        // A file whose lines were all malformed is not called empty; it goes on, so that the
        // summary can report the skipped lines.
        if (file.points.empty() && file.skipped.malformedLines == 0)
            failure = textfmt::WithPath(textfmt::kEmptyFile, options.path);
        break;
    }
    if (!failure.empty()) {
        prompt.Message(failure);
        summary.status = ReadStatus::Failed;
        summary.failure = failure;
        return summary;
    }

    // An empty job takes the data's unit; a job with points keeps its own and
    // the data are converted into it, so that old and new points agree.
    const int dataUnit = NezUnitCode(options.units);
    // Has to be asked before the batch adds points, since afterwards the job would no longer look
    // empty. With metre data in a job that has points in feet, 100 becomes about 328.084.
    const bool switchUnit = !HasLivePoints(doc.m_points);
    const int jobUnit = switchUnit ? dataUnit : doc.m_nLengthUnit;
    auto toJob = [&](double v) {
        ConvertUnits(dataUnit, jobUnit, &v);
        return v;
    };

    // Points without a usable number continue from the job's highest in file order: after 40 come
    // 41 and 42. This is done ahead of the batch because the string vertices later refer to the
    // same numbers.
    std::int64_t next = doc.m_points.GetHighestNumber() + 1;
    for (auto& p : file.points)
        if (p.number == 0) p.number = next++;

    CPointBatch batch(doc.m_points);
    batch.Reserve(static_cast<std::int64_t>(file.points.size()));
    const std::int64_t count = static_cast<std::int64_t>(file.points.size());
    // Runs parallel to file.points; a negative answer from Add marks the point as refused.
    std::vector<bool> refused(file.points.size(), false);
    for (std::int64_t i = 0; i < count; ++i) {
        const NezPoint& p = file.points[static_cast<std::size_t>(i)];
        const double h = toJob(p.height);
        // The file's single height fills one of the two slots and the other gets no value. Every
        // choice but 1 means natural.
        const double natural = options.heights == 1 ? kNoValue : h;
        const double design = options.heights == 1 ? h : kNoValue;
        if (batch.Add("0", p.number, toJob(p.east), toJob(p.north), natural,
                      p.code.substr(0, kNezCodeLength), "", 0, kNoValue, kNoValue, design, 0,
                      p.line) < 0)
            refused[static_cast<std::size_t>(i)] = true;
        if (i % 100 == 0) progress.SetText(PointProgressText(i, count));
    }
    batch.Finish(summary);
    // Strings join only the points the job kept.
    std::size_t kept = 0;
    // Closes the gaps in place. kept never passes i, so no unread point is overwritten, and the
    // inner test avoids moving a point onto itself. With the second of three refused, the third
    // moves to slot 1 and the size becomes 2; points on either side of a refused one can then form
    // one run.
    for (std::size_t i = 0; i < file.points.size(); ++i)
        if (!refused[i]) {
            if (kept != i) file.points[kept] = std::move(file.points[i]);
            ++kept;
        }
    file.points.resize(kept);

    // Strings: every run of consecutive points with one code (of two points or more).
    std::unique_ptr<CStringStore> perimeter, lines;
    // One counter names the strings of both folders, so no name occurs twice in an import.
    int s = 1;
    // Goes from run to run. The codes A, A, 3GRD, 2PER, 2PER, 2PER, B give string "1" with two
    // vertices, string "2" with three and the first repeated, and nothing for the single B. Codes
    // are compared in full, not cut to the 32 characters stored with the point.
    for (std::size_t i = 0; i < file.points.size();) {
        std::size_t j = i + 1;
        const std::string& code = file.points[i].code;
        while (j < file.points.size() && file.points[j].code == code) ++j;
        if (!code.empty() && code != kNezGround && j - i >= 2) {
            const bool closed = code == kNezPerimeter;
            auto& store = closed ? perimeter : lines;
            // Each store is made for its first string, so a folder without strings is not added.
            if (!store)
                store = std::make_unique<CStringStore>(closed ? kNezPerimeterFolder
                                                              : kNezStringsFolder);
            store->AddString(std::to_string(s++), 0, 0, 1);
            for (std::size_t k = i; k < j; ++k)
                store->AddVertex(static_cast<std::int32_t>(file.points[k].number), 0);
            if (closed) store->AddVertex(static_cast<std::int32_t>(file.points[i].number), 0);
        }
        i = j;
    }
    // Must be taken before the release() calls below, which leave both pointers null.
    const bool anyStrings = perimeter || lines;
    if (perimeter) doc.AddStringsToFolder(perimeter.release(), 0, 0);
    if (lines) doc.AddStringsToFolder(lines.release(), 0, 0);
    if (anyStrings && doc.HasJobStorage()) doc.SaveStrings();

    // The three unit fields change together, and only for a job that was empty at the start.
    if (switchUnit) doc.m_nLengthUnit = doc.m_nLengthUnit2 = doc.m_nLengthUnit3 = dataUnit;

    summary.linesRead = file.linesRead;
    // Adds the lines the reader skipped to what the batch has already put into the summary.
    summary.MergeSkipped(file.skipped);
    summary.stoppedAtLine = file.stoppedAtLine;
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    const std::string text = SummaryText(summary);
    if (!text.empty()) prompt.Message(text);
    return summary;
}

void SetNezDialogRunner(NezDialogRunner runner)
{
    // Replaces any earlier runner; an empty one makes ButtonNEZ go without this dialog.
    Runner() = std::move(runner);
}

ImportSummary ButtonNEZ(ImportContext& context)
{
    NezOptions options;
    options.path = context.path;
    ImportSummary result;
    // Holds if the dialog closes without ever calling the step.
    result.status = ReadStatus::Cancelled;
    bool ran = false;
    // The dialog may call this more than once, for instance with another path after a failed read;
    // result then holds the latest run.
    const NezImportStep step = [&](const NezOptions& chosen) {
        result = ImportAmwNez(context.doc, chosen, context.prompt, context.progress);
        ran = true;
        // The dialog stays open only when the file could not be read.
        return result.status != ReadStatus::Failed;
    };
    bool ended = true;
    // dynamic_cast answers null both for a null ui and for one that offers no such dialog, so both
    // fall through to the runner.
    if (auto* ui = dynamic_cast<AmwNezUi*>(context.ui)) {
        ended = ui->RunNezDialog(options, step);
    } else if (Runner()) {
        ended = Runner()(options, step);
    } else {
        // The answer is ignored and ended stays true, so without a dialog a failed read reaches
        // the caller as Failed, not as Cancelled.
        step(options);
    }
    // Cancel (also after a file that could not be read) imports nothing.
    if (!ran || !ended) result.status = ReadStatus::Cancelled;
    return result;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The lambda captures nothing: path, document, prompt and progress reach ButtonNEZ through the
// context.
const DeclareImportFormat kNezFormat{{
    .command = 33368,
    .label = "AMW NEZ",
    .initialName = "*.nez",
    .filter = "NEZ files (*.nez) | *.nez||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::NEZ),
    .memberName = "m_bNEZ",
    .operation = "ButtonNEZ",
    .button = 1042,
    .buttonText = "Import AMW NEZ File",
    .buttonPlace = 1,
    .keepsDialogOpen = true,
    .opening =
        ForeignOpening{.kind = ImportKind::Nez, .extension = ".nez", .place = 7, .notice = 2279},
    .read = [](ImportContext& context) { return ButtonNEZ(context); },
}};

const DeclareImportFormat kSbgFormat{{
    .command = 33369,
    .label = "SBG Ascii",
    .initialName = "*.sbg",
    .filter = "SBG files (*.sbg) | *.sbg||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::SBG),
    .memberName = "m_bSBG",
    .button = 1043,
    .buttonText = "Import SBG ascii",
    .buttonPlace = 2,
    .keepsDialogOpen = true,
    .opening = ForeignOpening{.kind = ImportKind::Sbg,
                              .extension = ".sbg",
                              .place = 8,
                              .opensAsJob = false,
                              .notice = 2278},
    .read = [](ImportContext&) { return ImportSummary{}; },
}};

}  // namespace
}  // namespace import
