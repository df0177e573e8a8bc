// The pipe report: the design of the job's pipe network as one A4 PDF. A
// title page with the pipe sizes used (a colour swatch, length, mean grade
// and depth of each) and the area drained; the plan; a table block for each
// pipe in report order; optionally a small profile of every pipe and a quote
// that prices the bills of material. A libHaru error stops the report: its
// first message is shown, nothing is announced and no file is left behind.
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;

namespace platform {
class ImageSurface;
}

namespace pipes {

class CPipes;

inline constexpr const char* kPipeReportCaption = "Pipe Report";
inline constexpr const char* kNoJoinsQuestion =
    "No laterals are joined to mains etc. Please exit this and do a RECALCULATE ALL.";
inline constexpr const char* kReturnQuestion = "Do you want to return [Yes] ? ";
inline constexpr const char* kSizesQuestion =
    "Pipe Sizes have not all been calculated. Do you want to calculate them [Yes] ?";
inline constexpr const char* kErrorLoadingImage = "Error loading image";

struct PipeReportSettings {
    bool displaySections = false;
    bool displayQuote = false;
    std::string reportPath;
    std::string logoPath;  // a JPEG; empty for none
    std::string headerText;
    int orientation = 0;  // of the plan: 0 landscape, 1 portrait
    // The supplier's details on the quote page, in the order of
    // kSupplierFields (missing entries count as empty).
    std::vector<std::string> supplier;
};

// The supplier's details the quote page prints: their captions in the
// report's dialog and their names in the machine's "PIPES" settings, in
// print order (company, street, town, state and postcode, country, phone,
// e-mail).
struct SupplierField {
    const char* caption;
    const char* key;
};
inline constexpr int kSupplierFieldCount = 7;
inline constexpr SupplierField kSupplierFields[kSupplierFieldCount] = {
    {"Company", "SUPPLIER_NAME"},    {"Street", "SUPPLIER_STREET"},
    {"Town", "SUPPLIER_TOWN"},       {"State and postcode", "SUPPLIER_STATE"},
    {"Country", "SUPPLIER_COUNTRY"}, {"Phone", "SUPPLIER_PHONE"},
    {"E-mail", "SUPPLIER_EMAIL"}};
inline constexpr int kSupplierPhone = 5;
inline constexpr int kSupplierEmail = 6;

// The supplier's details kept in the settings (seven entries, empty where
// none is kept), and keeping them there for the next report.
std::vector<std::string> ReadPipeReportSupplier();
void WritePipeReportSupplier(const std::vector<std::string>& supplier);

// The quote page's lines of the supplier's details: the entries that are
// not blank, trimmed, in order; the phone and e-mail entries carry their
// captions ("Phone: ...", "E-mail: ...").
std::vector<std::string> SupplierLines(const std::vector<std::string>& supplier);

// The pipes in report order (indices): each main, the submains joined to it
// each followed by its laterals, the laterals joined to the main; then the
// submains left with their laterals; then the laterals left.
std::vector<int> PipeReportOrder(const CPipes& network);

// Where the report named `name` is written: ".pdf" added when the name
// does not hold it, and a name without a folder beside the job file.
std::string PipeReportPath(const CBrantlowDoc& doc, const std::string& name);

// Writes the report. `plan` is the plan drawn for the report's orientation
// (2970 x 2100 pixels landscape, 2100 x 2970 portrait). True when the file
// was written (it is then announced and opened).
bool WritePipeReport(const CBrantlowDoc& doc, CPipes& network, const PipeReportSettings& settings,
                     const platform::ImageSurface& plan);

// The plan image's size on the page (points) for a page of w x h: the
// image's proportions kept within 0.9 of the page (portrait upright;
// landscape turned a quarter, its width along the page's height).
void PipeReportPlanSize(int pixelWidth, int pixelHeight, bool landscape, double w, double h,
                        double& width, double& height);

}  // namespace pipes
