// The readers of survey and design files, as the import dialog sees them.
//
// Every file format has one reader flag (its place in the flag table fixes
// the order in which flagged readers run). A reader is a function that gets
// an ImportContext: the job document, the file to read (empty: the reader
// asks for one), the dialog's shared work arrays, the progress and the
// user-interface services it may need. Readers register themselves in one
// table by flag; the import dialog (import/ui/ImportDialog) and the tests
// run them through it, so a reader never needs a window to be tested.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/BinaryReader.h"
#include "import/ImportWork.h"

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

// One row of the flag table.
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

// How a reader ended.
enum class ReadStatus {
    Imported,         // something was added to the job
    NothingImported,  // the file was read but held nothing to add
    Cancelled,        // the user cancelled (a file dialog, a wizard step)
    Failed,           // the file could not be opened or is not of the format
};

// What an import did, for the summary shown when it ends.
struct ImportSummary {
    ReadStatus status = ReadStatus::NothingImported;
    std::int64_t pointsAdded = 0;
    std::int64_t linesRead = 0;
    // Lines that could not be read as a point (skipped).
    std::int64_t malformedLines = 0;
    std::int64_t firstMalformedLine = 0;  // 1-based line number, 0 when none
    // Imported points whose number another live point of the job already has.
    std::int64_t duplicateNumbers = 0;
    std::int32_t firstDuplicateNumber = 0;
    // Reading stopped before the end of the file (binary data met).
    std::int64_t stoppedAtLine = 0;
    // A message the reader already showed (a failure); the summary adds none.
    std::string failure;

    bool Succeeded() const { return status == ReadStatus::Imported; }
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
// reader without its window (questions through the context's prompt).
struct OwnDialogReader {
    int command;
    std::string buttonText;
    ReaderFunction read;
};
void RegisterOwnDialogReader(int command, const std::string& buttonText, ReaderFunction reader);
std::vector<OwnDialogReader> OwnDialogReaders();

// Registers the readers built so far (the engine's own; idempotent).
void RegisterStandardReaders();

// The one message that sums up an import's troubles (malformed lines,
// repeated point numbers, an early stop); empty when there is nothing to say.
std::string SummaryText(const ImportSummary& summary);

// "point %d of %d", shown every 100 points counted from 0.
std::string PointProgressText(std::int64_t index, std::int64_t count);

}  // namespace import
