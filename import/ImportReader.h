// The readers of survey and design files, as the import dialog sees them.
//
// Every file format is declared once, in its reader's own file, by a static
// DeclareImportFormat: its command, its file dialog's filter, its reader flag
// (the flag's number fixes the order in which flagged readers run), its
// button in the import dialog, the extension by which a file of it opens as
// a job, and its reader. The flag table, the command table, the dialog's
// buttons and the opening of foreign files are all read from those
// declarations; no list here names a format.
//
// A reader is a function that gets an ImportContext: the job document, the
// file to read (empty: the reader asks for one), the dialog's shared work
// arrays, the progress and the user-interface services it may need. The
// import dialog (import/ui/ImportDialog) and the tests run readers through
// the registry by flag, so a reader never needs a window to be tested.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/BinaryReader.h"
#include "import/ImportWork.h"
#include "import/PendingImport.h"

class CBrantlowDoc;

namespace platform {
class Progress;
class Prompt;
}  // namespace platform

namespace import {

// The reader flags, in the order the dialog runs them.
enum class ReaderFlag : int {
    VariableAscii = 0,
    TrimbleGPS = 1,
    AGD = 2,
    AGS = 3,
    MultiPlane = 4,
    CroplanePath = 5,
    NEZ = 6,
    SBG = 7,
    Shape = 8,
    XYZ = 9,
    TN3 = 10,
    PT3 = 11,
    AG3 = 12,
    GC3 = 13,
    LN3 = 14,
    TTM = 15,
    SVD = 16,
    SVL = 17,
    PLN = 18,
    DRW = 19,
};
inline constexpr int kReaderFlagCount = 20;

// One row of the flag table (read from the formats' declarations; a flag no
// format declares has an empty row).
struct ReaderInfo {
    ReaderFlag flag;
    const char* memberName;  // "m_bVariableAscii", ...
    const char* operation;   // "ButtonVariableAscii", ...
    int button;              // control id of its button in the dialog, 0 for none
    const char* buttonText;  // the button's text, empty for none
    int command;             // the job document's command that presets it
};
const std::array<ReaderInfo, kReaderFlagCount>& ReaderTable();
const ReaderInfo& InfoOf(ReaderFlag flag);

// Tails of the per-format commands.
enum class Tail {
    A,          // boundary offer, "CalcMsg" 25, automatic-surface offer
    B,          // "CalcMsg" 25, automatic-surface offer
    C,          // "CalcMsg" 25
    D,          // "CalcMsg" 25, then every surface takes its extents and heights from the points
    OwnDialog,  // LandXML, KML, LAS: the reader's own dialog
};

// How a reader ended.
enum class ReadStatus {
    Imported,         // something was added to the job
    NothingImported,  // the file was read but held nothing to add
    Cancelled,        // the user cancelled (a file dialog, a wizard step)
    Failed,           // the file could not be opened or is not of the format
};

// How a reader's file counts where its points stand: by the lines of a
// text, or by the points of a binary file in the order they come.
enum class SourcePlace { Line, Point };

// What an import did, for the summary shown when it ends.
struct ImportSummary {
    ReadStatus status = ReadStatus::NothingImported;
    // The points the job keeps: those refused are not among them.
    std::int64_t pointsAdded = 0;
    std::int64_t linesRead = 0;
    // Lines that could not be read as a point, or that hold a point the job
    // cannot keep (skipped).
    std::int64_t malformedLines = 0;
    std::int64_t firstMalformedLine = 0;  // 1-based line number, 0 when none
    // The first of the skipped lines (by line) with what is wrong in each,
    // for the message; at most kListedSkips.
    struct SkippedLine {
        std::int64_t line = 0;
        std::string why;
    };
    std::vector<SkippedLine> skipped;
    static constexpr std::size_t kListedSkips = 10;
    // Whether the numbers above are lines of a text or points of a binary file.
    SourcePlace place = SourcePlace::Line;
    // Imported points whose number another live point of the job already has.
    std::int64_t duplicateNumbers = 0;
    std::int32_t firstDuplicateNumber = 0;
    // Reading stopped before the end of the file (binary data met).
    std::int64_t stoppedAtLine = 0;
    // A message the reader already showed (a failure); the summary adds none.
    std::string failure;

    bool Succeeded() const { return status == ReadStatus::Imported; }
    // Counts one skipped line and keeps what is wrong in it for the message.
    void NoteSkipped(std::int64_t line, std::string why);
    // Counts n skipped lines, the first of them at line `first`, whose
    // reasons the reader tells itself.
    void CountSkipped(std::int64_t n, std::int64_t first);
    // Takes over the skipped lines of another summary (the counts add up).
    void MergeSkipped(const ImportSummary& other);
};

// The user-interface services a reader may ask for. The dialog implements
// them with windows; tests implement them with scripted answers. Readers
// that need more (a wizard) look for a derived interface with dynamic_cast.
class ImportUi {
public:
    virtual ~ImportUi() = default;
    // The reader's own open-file dialog: the path chosen, empty on Cancel.
    virtual std::string ChooseFile(const std::string& initialName, const std::string& filter) = 0;
};

struct ImportContext {
    CBrantlowDoc& doc;
    // The file of a flagged reader; empty when the reader was started by its
    // button and asks for its file itself.
    std::string path;
    bool flagged = false;
    CImportWork& work;
    platform::Prompt& prompt;
    platform::Progress& progress;
    ImportUi* ui = nullptr;
    // The further files named on the command line (guidance paths).
    std::vector<std::string> furtherFiles;
};

// The file a reader with a window of its own reads: the context's, else the
// one the user chooses. False (the summary marked cancelled) when there is none.
bool TakeReaderPath(ImportContext& context, const std::string& initialName,
                    const std::string& filter, std::string& path, ImportSummary& summary);
// The bytes of a binary reader's file: the flagged file, else the one the
// user chooses. False when there is none (the summary marked cancelled) or
// it cannot be read (the summary marked failed with `cannotOpen`, a format
// taking the path, and the reason, told).
bool TakeReaderBytes(ImportContext& context, const char* cannotOpen, FileBytes& file,
                     std::string& path, ImportSummary& summary);
// A file that could not be read: a cancel is quiet, any other failure is
// kept in the summary and told.
void NoteReadFailure(ImportContext& context, ImportSummary& summary, bool cancelled,
                     const std::string& error);

using ReaderFunction = std::function<ImportSummary(ImportContext&)>;

// The one table of readers by flag. Registering a flag again replaces its
// reader; an unregistered flag has no reader (its command stays disabled).
void RegisterReader(ReaderFlag flag, ReaderFunction reader);
void UnregisterReader(ReaderFlag flag);
bool HasReader(ReaderFlag flag);
// Runs the flag's reader; a flag without a reader imports nothing.
ImportSummary RunReader(ReaderFlag flag, ImportContext& context);

// The readers with windows of their own (LandXML, ...), by the job
// document's command. The import dialog shows a button for each and runs the
// reader without its window (questions through the context's prompt). The
// declared ones come from their formats.
struct OwnDialogReader {
    int command;
    std::string buttonText;
    ReaderFunction read;
};
void RegisterOwnDialogReader(int command, const std::string& buttonText, ReaderFunction reader);
std::vector<OwnDialogReader> OwnDialogReaders();

// Puts every declared format's reader (back) into the table by flag and
// every own-window format's reader into the dialog's list; idempotent.
// Declared readers are in place from the start; tests that replaced one
// call it to restore them.
void RegisterStandardReaders();

// ---- formats --------------------------------------------------------------------------

inline constexpr int kNoFlag = -1;

// How a file of a format is opened as a job: a job file of the same name is
// made beside it and the format's import is left pending until the job is
// first drawn.
struct ForeignOpening {
    ImportKind kind = ImportKind::Csv;
    // The extension literal; a lower-cased extension that begins with it is
    // of the format.
    const char* extension = "";
    // The order in which extensions are tested and raised kinds are run (the
    // .csv test first).
    int place = 0;
    // False: no file is opened as a job by this extension (the kind is only
    // ever raised otherwise).
    bool opensAsJob = true;
    // The message shown before the pending import runs (0: none), left out
    // when the program was started with files to import and quietWhenStarted.
    int notice = 0;
    bool quietWhenStarted = false;
    // The pending run reports an import even when the reader brought nothing.
    bool alwaysOne = false;
};

// One file format, as its reader's file declares it.
struct ImportFormat {
    // The job document's command that imports a file of the format (the one
    // that presets its flag), its label, its file dialog's initial name and
    // filter, and the tail that follows the reader.
    int command = 0;
    const char* label = "";
    const char* initialName = "";
    const char* filter = "";
    Tail tail = Tail::A;
    // The import dialog's reader flag, or kNoFlag for a format whose reader
    // has a window of its own that its command runs.
    int flag = kNoFlag;
    const char* memberName = "";  // "m_bVariableAscii"
    const char* operation = "";   // "ButtonVariableAscii"
    // The import dialog's button for the format: control id, text and place
    // from the top (-1: none); whether the dialog stays open after it ran. An
    // own-window format with a reader and a button text gets a button below
    // the flagged ones.
    int button = 0;
    const char* buttonText = "";
    int buttonPlace = -1;
    bool keepsDialogOpen = false;
    // Opening a file of the format as a job; none: its files are not.
    std::optional<ForeignOpening> opening;
    // The reader; empty when a window installs it with RegisterReader.
    ReaderFunction read;
};

// Declares a format. A static object of this type in the reader's own .cpp
// is all a format needs to take part in the import dialog, the ribbon's
// command and the opening of foreign files.
class DeclareImportFormat {
public:
    explicit DeclareImportFormat(ImportFormat format);
};

// Every declared format: those with a flag in flag order, then the others by
// command number.
const std::vector<ImportFormat>& ImportFormats();
// The declared format of a command or a flag; null when there is none.
const ImportFormat* FindFormatOfCommand(int command);
const ImportFormat* FindFormatOfFlag(ReaderFlag flag);
// The formats that open as jobs, in the order of their place.
std::vector<const ImportFormat*> ForeignFormats();

// The one message that sums up an import's troubles (malformed lines,
// repeated point numbers, an early stop); empty when there is nothing to say.
std::string SummaryText(const ImportSummary& summary);
// Its part on the skipped lines alone (how many, the first, and what is
// wrong in those listed); empty when none was skipped.
std::string SkippedText(const ImportSummary& summary);

// "point %d of %d", shown every 100 points counted from 0.
std::string PointProgressText(std::int64_t index, std::int64_t count);

}  // namespace import
