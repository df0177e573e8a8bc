// AMW NEZ files (.nez): survey points as number, northing, easting, height
// and code, separated by blanks, commas, semicolons or tabs. The import asks
// for the data's unit and whether the heights are natural or design heights,
// adds the points, and builds linework from the codes: each run of
// consecutive points with the same code makes one string ("2PER" a closed
// string in the folder "bound", "3GRD" none, any other code an open string
// in "NEZ_strings").
//
// A line with a number, northing, easting and height but no code is a point
// without a code. Lines that hold no point (too few fields, a value that is
// not a number) are skipped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "import/TextFormatLines.h"

namespace import {

// Commas, semicolons and tabs become blanks, runs of blanks one blank (and
// the line is trimmed).
std::string NormaliseSeparators(const std::string& line);

struct NezPoint {
    // 0: the name was no number (a new number is given); otherwise as
    // written, the job refusing what it cannot keep.
    std::int64_t number = 0;
    double north = 0, east = 0, height = 0;
    std::string code;
    std::int64_t line = 0;
};

struct NezFile {
    std::vector<NezPoint> points;
    std::int64_t linesRead = 0;
    ImportSummary skipped;  // the lines that could not be read, and why
    std::int64_t stoppedAtLine = 0;
};

enum class NezRead { Ok, CannotOpen, Binary };
NezRead ReadNezFile(const std::string& path, NezFile& file);

// The choices of the dialog "Import AMW NEZ File".
struct NezOptions {
    std::string path;
    int units =
        0;  // 0 "Data in Meters", 1 "Data in US Survey Feet", 2 "Data in International Feet"
    int heights = 0;  // 0 "Import Heights as Natural", 1 "Import Heights as Design Height"
};

// The job's length-unit code of a units choice (0 metres, 4 US survey feet, 1 feet).
int NezUnitCode(int units);

inline constexpr const char* kNezGround = "3GRD";
inline constexpr const char* kNezPerimeter = "2PER";
inline constexpr const char* kNezPerimeterFolder = "bound";
inline constexpr const char* kNezStringsFolder = "NEZ_strings";
inline constexpr std::size_t kNezCodeLength = 32;

// The import itself (the dialog's OK). Failed, with the message shown, when
// the file cannot be read; nothing is added then. When the job is empty it
// takes the data's unit; a job that already has points keeps its unit and
// the data are converted into it.
ImportSummary ImportAmwNez(CBrantlowDoc& doc, const NezOptions& options, platform::Prompt& prompt,
                           platform::Progress& progress);

// The dialog: shows the path and the choices; on OK it calls `import`, which
// answers false to keep the dialog open (the file could not be opened).
// Answers false when the user cancelled.
using NezImportStep = std::function<bool(const NezOptions& options)>;
class AmwNezUi : public virtual ImportUi {
public:
    virtual bool RunNezDialog(NezOptions& options, const NezImportStep& import) = 0;
};
// The dialog used when the import dialog's windows do not offer one (the
// program installs it; without one the import runs with the defaults).
using NezDialogRunner = std::function<bool(NezOptions& options, const NezImportStep& import)>;
void SetNezDialogRunner(NezDialogRunner runner);

// The import dialog's reader (flag m_bNEZ, button 1042).
ImportSummary ButtonNEZ(ImportContext& context);

}  // namespace import
