/*
 * Carries one libHaru document from creation to a saved and opened file, and holds the text and
 * line helpers that reports draw with. PdfReport owns the document; errors collect in a
 * PdfErrorState owned by the caller, and Finish writes no file once that is marked failed.
 * PdfPageFlow sits on top and adds pages as lines run out of room. The helpers draw with the
 * page's current state, so colours, widths and, for the bare text calls, the font and an open text
 * object must be set beforehand.
 */
#include "reports/PdfReport.h"

#include <utility>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"

namespace reports {

// The failure is recorded before the early return, so later errors still spoil the run though only
// the first is shown.
void ReportPdfError(PdfErrorState& state, HPDF_STATUS error, HPDF_STATUS detail)
{
    state.failed = true;
    if (state.reported) return;
    state.reported = true;
    if (error == HPDF_FILE_OPEN_ERROR)
        platform::CurrentPrompt().Message(reports::kAlreadyOpen);
    else
        platform::CurrentPrompt().Message(
            Sprintf(reports::kError, static_cast<unsigned>(error), static_cast<unsigned>(detail)));
}

// The state must outlive the document, since libHaru keeps its address for the handler. If
// creation fails, m_doc stays null, which the methods that use it test for.
PdfReport::PdfReport(PdfErrorState& state, HPDF_Error_Handler handler) : m_state(state)
{
    m_doc = HPDF_New(handler, &state);
    if (!m_doc) {
        m_state.failed = true;
        platform::CurrentPrompt().Message(reports::kCannotCreate);
        return;
    }
    HPDF_SetCompressionMode(m_doc, HPDF_COMP_ALL);
}

PdfReport::~PdfReport()
{
    if (m_doc) HPDF_Free(m_doc);
}

HPDF_Font PdfReport::Courier()
{
    if (!m_courier && m_doc) m_courier = HPDF_GetFont(m_doc, "Courier", "WinAnsiEncoding");
    return m_courier;
}

HPDF_Font PdfReport::Helvetica()
{
    if (!m_helvetica && m_doc) m_helvetica = HPDF_GetFont(m_doc, "Helvetica", "WinAnsiEncoding");
    return m_helvetica;
}

HPDF_Page PdfReport::AddPage()
{
    if (!m_doc) return nullptr;
    HPDF_Page page = HPDF_AddPage(m_doc);
    if (page) ++m_pages;
    return page;
}

HPDF_Image PdfReport::LoadPng(const std::vector<unsigned char>& png)
{
    if (!m_doc) return nullptr;
    if (png.empty()) {
        // libHaru's own reader would take an empty buffer for a stream error.
        ReportPdfError(m_state, HPDF_INVALID_PNG_IMAGE, 0);
        return nullptr;
    }
    return HPDF_LoadPngImageFromMem(m_doc, png.data(), static_cast<HPDF_UINT>(png.size()));
}

HPDF_Page PdfPageFlow::NewPage()
{
    m_page = m_pdf.AddPage();
    m_y = m_top;
    return m_page;
}

// Landing exactly on the bottom still fits: with m_y at 50 and a bottom of 40, a need of 10 stays
// and 11 starts a page.
bool PdfPageFlow::Reserve(double needed)
{
    if (m_page && m_y - needed >= m_bottom) return false;
    NewPage();
    return true;
}

bool PdfPageFlow::Line(HPDF_Font font, double size, double x, double dy, const std::string& text)
{
    // After a page break the line stands at m_top itself; taking off dy as well would leave a gap
    // there.
    const bool started = Reserve(dy);
    if (!started) m_y -= dy;
    if (m_page) PdfText(m_page, font, size, x, m_y, text);
    return started;
}

bool PdfReport::Finish(const std::string& path)
{
    if (!m_doc) return false;
    std::string bytes;
    bool saved = !m_state.failed && HPDF_SaveToStream(m_doc) == HPDF_OK;
    if (saved) {
        HPDF_ResetStream(m_doc);
        const HPDF_UINT32 size = HPDF_GetStreamSize(m_doc);
        bytes.resize(size);
        HPDF_UINT32 done = 0;
        // A read may deliver less than asked and sets chunk to what it delivered, so the loop goes
        // on until size is reached. Stopping early leaves done short, which counts as a failure.
        while (done < size) {
            HPDF_UINT32 chunk = size - done;
            const HPDF_STATUS s = HPDF_ReadFromStream(
                m_doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()) + done, &chunk);
            done += chunk;
            if (s == HPDF_STREAM_EOF || chunk == 0) break;
            if (s != HPDF_OK) {
                saved = false;
                break;
            }
        }
        if (done != size) saved = false;
    }
    // The bytes are copied out by now. The null pointer keeps the destructor from freeing the
    // document twice and makes a second Finish return false.
    HPDF_Free(m_doc);
    m_doc = nullptr;
    if (!saved || m_state.failed) return false;
    std::string reason;
    if (!ReplaceFileContents(path, bytes, &reason)) {
        m_state.failed = true;
        if (!m_state.reported) {
            m_state.reported = true;
            platform::CurrentPrompt().Message(reports::kAlreadyOpen);
        }
        return false;
    }
    platform::CurrentPrompt().Message(Sprintf(reports::kCreated, path.c_str()));
    OpenReport(path);
    return true;
}

void PdfText(HPDF_Page page, HPDF_Font font, double size, double x, double y,
             const std::string& text)
{
    if (!page || !font) return;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    PdfTextOut(page, x, y, ReplacedAll(text, "\t", "    "));
    HPDF_Page_EndText(page);
}

void PdfTextOut(HPDF_Page page, double x, double y, const std::string& text)
{
    // The standard fonts in WinAnsi, the encoding the texts are converted to.
    const std::string bytes = platform::Utf8ToCp1252(text);
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), bytes.c_str());
}

// The width is measured on the converted bytes, the same ones that are drawn, and with the font
// already set on the page. On a page 595 wide, a text 95 wide starts at 250.
void PdfCentredText(HPDF_Page page, double y, const std::string& text)
{
    const std::string bytes = platform::Utf8ToCp1252(text);
    const double w = HPDF_Page_GetWidth(page);
    const double tw = HPDF_Page_TextWidth(page, bytes.c_str());
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>((w - tw) / 2), static_cast<HPDF_REAL>(y),
                      bytes.c_str());
}

void PdfLine(HPDF_Page page, double x1, double y1, double x2, double y2)
{
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1));
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(y2));
    HPDF_Page_Stroke(page);
}

void PdfNorthArrow(HPDF_Page page, double x, double y, bool turned)
{
    // Turned, the tip at (0, 40) lands at (x + 40, y), so the arrow points right.
    auto at = [&](double px, double py) {
        return turned ? std::pair{x + py, y - px} : std::pair{x + px, y + py};
    };
    auto move = [&](double px, double py) {
        const auto [u, v] = at(px, py);
        HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(u), static_cast<HPDF_REAL>(v));
    };
    auto line = [&](double px, double py) {
        const auto [u, v] = at(px, py);
        HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(u), static_cast<HPDF_REAL>(v));
    };
    move(0, 0);
    line(0, 40);
    line(-7.5, 25);
    line(7.5, 25);
    line(0, 40);
    move(0, 5);
    line(-4, 0);
    move(0, 5);
    line(4, 0);
    move(0, 10);
    line(-4, 5);
    move(0, 10);
    line(4, 5);
    move(-3, 43);
    line(-3, 49);
    line(3, 43);
    line(3, 49);
    HPDF_Page_Stroke(page);
}

}  // namespace reports
