// What the PDF reports share (libHaru): the document with its error handler
// and compression, the standard fonts, pages of the library's default size
// (A4 portrait), and the finish: the PDF saved beside nothing half-written
// (a temporary file renamed over the target), announced and opened with the
// desktop's default application.
//
// Each report keeps its own PdfErrorState, cleared at the start of each run;
// its handler shows only the first libHaru error of the run. A run that met
// a libHaru error, or whose file could not be written, is neither announced
// nor opened.
#pragma once

#include <hpdf.h>

#include <string>
#include <vector>

namespace reports {

struct PdfErrorState {
    bool reported = false;  // a message was shown in this run
    bool failed = false;    // libHaru reported an error in this run
    void Clear() { reported = failed = false; }
};

inline constexpr const char* kAlreadyOpen =
    "PDF file we are trying to create is already open in a viewer ( for example adobe).\r\n Please "
    "run again "
    "and close the viewer first.";
inline constexpr const char* kError = "ERROR: error_no=%04X, detail_no=%u\n";
inline constexpr const char* kCannotCreate = "error: cannot create PdfDoc object\n";
inline constexpr const char* kCreated = "PDF file %s created";

// The handler body: one message per run (libHaru's file-open error as
// kAlreadyOpen, any other as kError).
void ReportPdfError(PdfErrorState& state, HPDF_STATUS error, HPDF_STATUS detail);

class PdfReport {
public:
    // Creates the document with `handler` (whose user data is `state`);
    // kCannotCreate is shown when that fails. Full compression.
    PdfReport(PdfErrorState& state, HPDF_Error_Handler handler);
    ~PdfReport();
    PdfReport(const PdfReport&) = delete;
    PdfReport& operator=(const PdfReport&) = delete;

    bool Ok() const { return m_doc != nullptr && !m_state.failed; }
    HPDF_Doc Doc() const { return m_doc; }
    HPDF_Font Courier();
    HPDF_Font Helvetica();
    HPDF_Page AddPage();
    // The pages added so far.
    int PageCount() const { return m_pages; }
    // A PNG image held in memory; null (and the run failed, the handler told
    // the user) when libHaru cannot read it.
    HPDF_Image LoadPng(const std::vector<unsigned char>& png);

    // Saves, frees the document, announces kCreated and opens the file. False,
    // with nothing announced, after any libHaru error or a failed write.
    bool Finish(const std::string& path);

private:
    PdfErrorState& m_state;
    HPDF_Doc m_doc = nullptr;
    HPDF_Font m_courier = nullptr;
    HPDF_Font m_helvetica = nullptr;
    int m_pages = 0;
};

// Lines laid down the pages of a report from the top, each page's lines
// between `top` and `bottom` (points from the page's bottom edge): whatever
// does not fit above the bottom goes on a new page, so a report has as many
// pages as its lines need.
class PdfPageFlow {
public:
    PdfPageFlow(PdfReport& pdf, double top, double bottom)
        : m_pdf(pdf), m_top(top), m_bottom(bottom)
    {
    }
    // The current page; null before the first.
    HPDF_Page Page() const { return m_page; }
    double Y() const { return m_y; }
    void SetY(double y) { m_y = y; }
    double Top() const { return m_top; }
    void SetTop(double top) { m_top = top; }
    double Bottom() const { return m_bottom; }
    // A new page, the line position back at the top.
    HPDF_Page NewPage();
    // Starts a new page when `needed` points below the line position would
    // pass the bottom (or there is no page yet); true when it did.
    bool Reserve(double needed);
    // Moves down by dy (to the top of a new page when the line would pass the
    // bottom), then writes the text at x. True when a new page was started.
    bool Line(HPDF_Font font, double size, double x, double dy, const std::string& text);

private:
    PdfReport& m_pdf;
    HPDF_Page m_page = nullptr;
    double m_top, m_bottom;
    double m_y = 0;
};

// Text at (x, y) in its own text object, in the font and size; a tab
// becomes four blanks.
void PdfText(HPDF_Page page, HPDF_Font font, double size, double x, double y,
             const std::string& text);
// Text at (x, y) within a text object that is open.
void PdfTextOut(HPDF_Page page, double x, double y, const std::string& text);
// Text centred across the page at height y, within an open text object.
void PdfCentredText(HPDF_Page page, double y, const std::string& text);
void PdfLine(HPDF_Page page, double x1, double y1, double x2, double y2);
// The north arrow of a plan picture: a shaft 40 points long rising from
// (x, y) with its head and an "N" above it, 15 points wide; upright, or
// turned a quarter clockwise beside a plan that was turned so.
void PdfNorthArrow(HPDF_Page page, double x, double y, bool turned);

}  // namespace reports
