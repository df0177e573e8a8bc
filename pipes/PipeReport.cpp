/*
 * Writes the pipe report as a PDF: a title page with the sizes used, the plan image, a table of
 * the pipes, and on request their profiles and a quote. WritePipeReport runs a Writer through the
 * pages in that order and stops at the first one that fails; the file is finished only after all
 * the chosen pages succeed. Table and profiles share one pipe order, mains first with their
 * branches behind them. Page positions are in points from the bottom left corner, so the row
 * cursors count downward. PDF errors collect in one static state, which is cleared at the start of
 * each report.
 */
#include "pipes/PipeReport.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/BrantlowDoc.h"
#include "pipes/PipeFlow.h"
#include "pipes/Pipes.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/DrainVolumeReport.h"
#include "reports/PdfReport.h"
#include "reports/ReportText.h"

namespace pipes {

namespace {

using reports::PdfErrorState;
using reports::PdfReport;
using reports::PdfTextOut;

inline constexpr const char* kLogoUnreadable =
    "The logo %s is not a JPEG file that can be read: the report is made without it.";

// One state for the whole process, made on first use. Two reports written at the same time would
// mix their errors in it.
PdfErrorState& Errors()
{
    static PdfErrorState state;
    return state;
}

// The callback the PDF library runs on an error. The data pointer must be a PdfErrorState or null;
// null falls back to the shared state.
void ErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* data)
{
    reports::ReportPdfError(data ? *static_cast<PdfErrorState*>(data) : Errors(), error, detail);
}

// The format must hold exactly one conversion for a double. Text beyond 127 characters is cut off
// by snprintf.
std::string Format(const char* format, double v)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// A size run's diameter, or what a run no size of the job can carry shows.
std::string SizeText(double diameter)
{
    return IsNoValue(diameter) ? std::string("beyond sizes") : Format("%.0f", diameter);
}

std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

float F(double v)
{
    return static_cast<float>(v);
}

// The library accepts text output only between BeginText and EndText, so this opens and closes a
// text block of its own and must not be called inside another.
void Text(HPDF_Page page, HPDF_Font font, double size, double x, double y, const std::string& s)
{
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, F(size));
    PdfTextOut(page, x, y, s);
    HPDF_Page_EndText(page);
}

void Line(HPDF_Page page, double x1, double y1, double x2, double y2)
{
    reports::PdfLine(page, x1, y1, x2, y2);
}

// Any nonzero m_nLengthUnit2 means the job measures in feet. Writer::Units makes the same choice
// for the word printed beside the number.
double Area(const CBrantlowDoc& doc, double squareUnits)
{
    return doc.m_nLengthUnit2 != 0 ? squareUnits / kSquareFeetPerAcre
                                   : squareUnits / kSquareMetresPerHectare;
}

// Looks at the first three bytes only, the marker that begins a JPEG file. A file that is missing
// or shorter than that fails the read and gives false, which lets TitlePage go on without a logo.
bool IsJpegFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[3] = {};
    return in.read(reinterpret_cast<char*>(head), 3) && head[0] == 0xFF && head[1] == 0xD8 &&
           head[2] == 0xFF;
}

// A rectangle 5 percent of the page inside each edge, drawn in whatever stroke colour and width
// the page has at that moment.
void Frame(HPDF_Page page, double W, double H)
{
    HPDF_Page_MoveTo(page, F(0.05 * W), F(0.05 * H));
    HPDF_Page_LineTo(page, F(0.05 * W), F(0.95 * H));
    HPDF_Page_LineTo(page, F(0.95 * W), F(0.95 * H));
    HPDF_Page_LineTo(page, F(0.95 * W), F(0.05 * H));
    HPDF_Page_LineTo(page, F(0.05 * W), F(0.05 * H));
    HPDF_Page_Stroke(page);
}

// Makes the document open at this page, with its top edge at the top of the window and at full
// size.
void OpenAt(HPDF_Doc doc, HPDF_Page page, double H)
{
    HPDF_Destination dst = HPDF_Page_CreateDestination(page);
    if (!dst) return;
    HPDF_Destination_SetXYZ(dst, 0, F(H), 1);
    HPDF_SetOpenAction(doc, dst);
}

// The image's pixels as 8-bit RGB rows, top row first (transparent pixels
// on white).
std::vector<HPDF_BYTE> RgbBytes(const platform::ImageSurface& image)
{
    cairo_surface_t* surface = image.Handle();
    // Drawing that cairo still holds back has to reach the pixel memory before it is read
    // directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<HPDF_BYTE> bytes;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // An empty result stands for failure here; PlanPage notices it by comparing the byte count
    // with the image size.
    if (!data || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) return bytes;
    bytes.reserve(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may be larger than four bytes times the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            // The top byte of an RGB24 pixel is undefined, so its alpha is taken as 255. For an
            // ARGB32 pixel with alpha 128 and a stored red of 64 the result is 64 + 127 = 191. A
            // colour value cannot exceed its alpha, so the sum stays within a byte.
            const std::uint32_t a = format == CAIRO_FORMAT_RGB24 ? 255 : v >> 24;
            // Premultiplied: what is missing of the alpha is the white below.
            for (int shift : {16, 8, 0})
                bytes.push_back(static_cast<HPDF_BYTE>(((v >> shift) & 0xFF) + (255 - a)));
        }
    }
    return bytes;
}

// Draws the pages of one report. It holds references only, so the job, the network, the settings
// and the PDF must outlive it. Each page method returns false when the report cannot go on.
class Writer {
public:
    Writer(const CBrantlowDoc& doc, CPipes& network, const PipeReportSettings& settings,
           PdfReport& pdf)
        : m_doc(doc), m_network(network), m_settings(settings), m_pdf(pdf)
    {
    }

    bool TitlePage();
    bool PlanPage(const platform::ImageSurface& plan);
    bool TablePages(const std::vector<int>& order);
    bool ProfilePages(const std::vector<int>& order);
    bool QuotePage();

private:
    // Adds a page and takes over its size, which the page methods use for their layout. When no
    // page can be added it returns null and the old size stays.
    HPDF_Page NewPage()
    {
        HPDF_Page page = m_pdf.AddPage();
        if (page) {
            m_W = HPDF_Page_GetWidth(page);
            m_H = HPDF_Page_GetHeight(page);
        }
        return page;
    }
    void TableHeading(HPDF_Page page);
    void DrawProfile(HPDF_Page page, const CPipe& pipe, double x, double y, double w, double h,
                     double L, double R);
    std::string Units() const { return m_doc.m_nLengthUnit2 != 0 ? "Acres" : "Hectares"; }

    const CBrantlowDoc& m_doc;
    CPipes& m_network;
    const PipeReportSettings& m_settings;
    PdfReport& m_pdf;
    // The page size in points, as last set by NewPage.
    double m_W = 595, m_H = 841;
};

// Draws from the top down, each part placed below the one before: logo, heading, header text,
// sizes used, area drained. A logo that cannot be recognised costs only the logo, while a missing
// page or font ends the report.
bool Writer::TitlePage()
{
    HPDF_Page page = NewPage();
    if (!page) return false;
    const double W = m_W, H = m_H;
    HPDF_Font courier = m_pdf.Courier(), helvetica = m_pdf.Helvetica();
    if (!courier || !helvetica) return false;

    bool logo = false;
    if (!m_settings.logoPath.empty()) {
        if (!IsJpegFile(m_settings.logoPath)) {
            platform::CurrentPrompt().Message(
                reports::Sprintf(kLogoUnreadable, m_settings.logoPath.c_str()));
        } else {
            OpenAt(m_pdf.Doc(), page, H);
            HPDF_Image image = HPDF_LoadJpegImageFromFile(m_pdf.Doc(), m_settings.logoPath.c_str());
            if (!image) return false;
            double w = HPDF_Image_GetWidth(image), h = HPDF_Image_GetHeight(image);
            // Shrinks the logo to the page width first and then to 7.5 percent of the page height,
            // with its proportions kept; a small logo is not enlarged. On a page 800 high, a logo
            // of 200 by 200 becomes 60 by 60 and is then drawn at 0.6 of that, 36 by 36.
            if (w > W) {
                h *= W / w;
                w = W;
            }
            if (h > 0.075 * H) {
                w *= 0.075 * H / h;
                h = 0.075 * H;
            }
            HPDF_Page_DrawImage(page, image, F(W - 0.075 * W - 40), F(H - 5 - h), F(0.6 * w),
                                F(0.6 * h));
            logo = true;
        }
    }
    if (!logo) Text(page, courier, 6, W - 90, H - 30, "created by brantlow.");

    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, courier, 24);
    reports::PdfCentredText(page, H - 50, "Pipe Layout Report");
    HPDF_Page_EndText(page);

    double y = H - 90;
    Text(page, helvetica, 10, 60, y, "Pipe Design Report: Job - " + m_doc.GetPathName());

    // The header text, wrapped at the first blank from character 55 on.
    std::string rest = m_settings.headerText;
    bool afterBreak = true;
    // The limit of 50 lines keeps a very long header text from running on without end.
    for (int lines = 0; lines < 50 && !rest.empty(); ++lines) {
        const std::size_t lf = rest.find('\n');
        // The search starts at character 55, so a word that spans it stays whole and the line may
        // grow longer than 55. Text without a later blank or line break is printed in one line.
        const std::size_t blank = rest.find(' ', 55);
        std::string line;
        bool isBreak = false;
        if (lf == std::string::npos && blank == std::string::npos) {
            line = Trim(rest);
            rest.clear();
            if (line.empty()) break;
        } else if (blank == std::string::npos || (lf != std::string::npos && lf < blank)) {
            line = Trim(rest.substr(0, lf));
            rest = rest.substr(lf + 1);
            isBreak = true;
        } else {
            line = Trim(rest.substr(0, blank));
            rest = rest.substr(blank + 1);
        }
        // A line that begins a paragraph stands 12 points below the one before, a wrapped one 10.
        y -= afterBreak ? 12 : 10;
        Text(page, courier, 10, 60, y, line);
        afterBreak = isBreak;
    }

    // The sizes used: a swatch, the length, mean grade and depth of each.
    double row = y - 40;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, courier, 10);
    PdfTextOut(page, 40 + 0.1 * W, row, "Description");
    PdfTextOut(page, 40 + 0.3 * W, row, "Length");
    PdfTextOut(page, 40 + 0.5 * W, row, "Grade");
    PdfTextOut(page, 40 + 0.7 * W, row, "Depth");
    HPDF_Page_EndText(page);
    // The index is needed as well as the record: GetSizeMeanGrade and GetSizeMeanDepth take it.
    for (std::size_t i = 0; i < m_network.pipeRecords.size(); ++i) {
        const PipeBOM& size = m_network.pipeRecords[i];
        // A size with practically no length in the job gets no row, and the cursor does not move
        // for it.
        if (size.used < 0.001) continue;
        row -= 15;
        const std::uint32_t c = size.colour;
        // The colour holds red in its lowest byte, then green, then blue; dividing by 256 brings
        // each part into the range 0 to 1 the library expects.
        HPDF_Page_SetRGBFill(page, F((c & 0xFF) / 256.0), F(((c >> 8) & 0xFF) / 256.0),
                             F(((c >> 16) & 0xFF) / 256.0));
        HPDF_Page_Rectangle(page, 40, F(row), 20, 10);
        HPDF_Page_Fill(page);
        // Text is painted in the fill colour, so black has to return before the row's words are
        // written.
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        HPDF_Page_SetRGBStroke(page, 0, 0, 0);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, courier, 10);
        PdfTextOut(page, 40 + 0.1 * W, row, size.description);
        PdfTextOut(page, 40 + 0.3 * W, row, Format("%.0f", size.used));
        // The mean grade is a fraction: 0.0015 prints as 0.150%.
        PdfTextOut(page, 40 + 0.5 * W, row,
                   Format("%.3f%%", m_network.GetSizeMeanGrade(static_cast<int>(i)) * 100));
        PdfTextOut(page, 40 + 0.7 * W, row,
                   Format("%.3f", m_network.GetSizeMeanDepth(static_cast<int>(i))));
        HPDF_Page_EndText(page);
    }
    Text(page, courier, 10, 40, row - 30,
         "Area Drained: " + Format("%.3f", Area(m_doc, m_network.GetTotalCatchmentArea())) + " " +
             Units());
    return m_pdf.Ok();
}

// Places the plan image on a page of its own, upright or turned, with a frame and a north arrow.
// Since the image data goes in as plain RGB rows, the byte count has to match the pixel size
// exactly.
bool Writer::PlanPage(const platform::ImageSurface& plan)
{
    HPDF_Page page = NewPage();
    if (!page) return false;
    const double W = m_W, H = m_H;
    OpenAt(m_pdf.Doc(), page, H);
    const int pw = plan.PixelWidth(), ph = plan.PixelHeight();
    const std::vector<HPDF_BYTE> rgb = RgbBytes(plan);
    // Also catches the empty result RgbBytes gives for a surface it cannot read.
    if (rgb.size() != static_cast<std::size_t>(pw) * ph * 3) {
        platform::CurrentPrompt().Message(kErrorLoadingImage);
        return false;
    }
    HPDF_Image image = HPDF_LoadRawImageFromMem(m_pdf.Doc(), rgb.data(), static_cast<HPDF_UINT>(pw),
                                                static_cast<HPDF_UINT>(ph), HPDF_CS_DEVICE_RGB, 8);
    if (!image) return false;
    const bool landscape = m_settings.orientation == 0;
    double w = 0, h = 0;
    // In landscape w runs along the page's height and h across its width, which is how the matrix
    // below uses them.
    PipeReportPlanSize(pw, ph, landscape, W, H, w, h);
    if (!landscape) {
        // Upright, its proportions kept, centred in the frame.
        HPDF_Page_DrawImage(page, image, F((W - w) / 2), F((H - h) / 2), F(w), F(h));
        reports::PdfNorthArrow(page, 0.85 * W, 0.85 * H, false);
        Frame(page, W, H);
    } else {
        // Turned a quarter clockwise, centred on the page.
        const double a = -1.5707964;
        // The turn is kept between GSave and GRestore; without them the frame and the arrow would
        // be turned and stretched too.
        HPDF_Page_GSave(page);
        // The matrix carries the unit square onto the page. At this angle the cosine is about 0
        // and the sine -1, so the image's x axis runs down the page for w and its y axis to the
        // right for h. The image's lower left corner lands at ((W - h) / 2, (H + w) / 2), the
        // upper left of the area it fills, which centres the area.
        HPDF_Page_Concat(page, F(std::cos(a) * w), F(std::sin(a) * w), F(-std::sin(a) * h),
                         F(std::cos(a) * h), F((W - h) / 2), F(H / 2 + w / 2));
        HPDF_Page_DrawImage(page, image, 0, 0, 1, 1);
        HPDF_Page_GRestore(page);
        Frame(page, W, H);
        reports::PdfNorthArrow(page, 0.75 * W, 0.15 * H, true);
    }
    return m_pdf.Ok();
}

// The column offsets here have to match those in TablePages, which writes the rows. Min and
// Average form a second line under Grade.
void Writer::TableHeading(HPDF_Page page)
{
    const double W = m_W, H = m_H;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, m_pdf.Courier(), 12);
    PdfTextOut(page, 40, H - 40, "Name");
    PdfTextOut(page, 40 + 0.1 * W, H - 40, "Description");
    PdfTextOut(page, 40 + 0.25 * W, H - 40, "Length");
    PdfTextOut(page, 40 + 0.35 * W, H - 40, "Outlet");
    PdfTextOut(page, 40 + 0.45 * W, H - 40, "Grade");
    PdfTextOut(page, 40 + 0.65 * W, H - 40, "Depth");
    PdfTextOut(page, 40 + 0.75 * W, H - 40, "Area");
    PdfTextOut(page, 40 + 0.45 * W, H - 55, "Min");
    PdfTextOut(page, 40 + 0.55 * W, H - 55, "Average");
    HPDF_Page_EndText(page);
    Line(page, 38, H - 65, 0.9 * W, H - 65);
}

// Writes one row per pipe, or one per size run. The cursor f holds the baseline of the last row
// written and is lowered before the next.
bool Writer::TablePages(const std::vector<int>& order)
{
    const int current = m_network.currentIndex;
    HPDF_Page page = nullptr;
    // Starting at 0 makes the first call of room add the first page.
    double f = 0;
    auto room = [&]() {
        // A row needs 15 points, so from 50 the next baseline stays at 35 or higher.
        if (f >= 50) return true;
        page = NewPage();
        if (!page) return false;
        TableHeading(page);
        f = m_H - 60;
        return true;
    };
    for (int index : order) {
        if (!room()) return false;
        const double W = m_W;
        CPipe& pipe = m_network.GetPipe(index);
        const double outlet = pipe.GetStartDesignHeight();
        const double area = Area(m_doc, m_network.GetUpstreamArea(index));
        // The row that carries the values of the whole pipe; length is that of the first run when
        // the pipe has runs. It writes at the present f, so the caller lowers f first.
        auto firstRow = [&](const std::string& diameter, double length) {
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, m_pdf.Courier(), 10);
            PdfTextOut(page, 40, f, pipe.name);
            if (!diameter.empty()) PdfTextOut(page, 40 + 0.1 * W, f, diameter);
            PdfTextOut(page, 40 + 0.25 * W, f, Format("%.1f", length));
            // A missing outlet height leaves its column blank.
            if (std::fabs(outlet) < 1e10)
                PdfTextOut(page, 40 + 0.35 * W, f, Format("%.3f", outlet));
            PdfTextOut(page, 40 + 0.45 * W, f, Format("%.3f%%", pipe.GetMinDesignGrade() * 100));
            PdfTextOut(page, 40 + 0.55 * W, f, Format("%.3f%%", pipe.GetDesignGrade() * 100));
            PdfTextOut(page, 40 + 0.65 * W, f, Format("%.3f", pipe.GetMeanDepth()));
            PdfTextOut(page, 40 + 0.75 * W, f, Format("%.3f", area));
            HPDF_Page_EndText(page);
        };
        const std::size_t runs = std::min(pipe.sizeRunLengths.size(), pipe.sizeRunDiameters.size());
        if (runs > 0) {
            for (std::size_t r = 0; r < runs; ++r) {
                // The first run has had its room checked at the top of the outer loop. The later
                // ones check for themselves, so a pipe's runs may continue on a new page under a
                // new heading.
                if (r > 0 && !room()) return false;
                f -= 15;
                if (r == 0) {
                    firstRow(SizeText(pipe.sizeRunDiameters[0]), pipe.sizeRunLengths[0]);
                } else {
                    HPDF_Page_BeginText(page);
                    HPDF_Page_SetFontAndSize(page, m_pdf.Courier(), 10);
                    PdfTextOut(page, 40 + 0.1 * W, f, SizeText(pipe.sizeRunDiameters[r]));
                    PdfTextOut(page, 40 + 0.25 * W, f, Format("%.1f", pipe.sizeRunLengths[r]));
                    HPDF_Page_EndText(page);
                }
                // The side rules reach from 12 above the baseline to 3 below it. Rows are 15
                // apart, so the pieces of neighbouring rows meet.
                Line(page, 38, f + 12, 38, f - 3);
                Line(page, 0.9 * W, f + 12, 0.9 * W, f - 3);
            }
            Line(page, 38, f - 3, 0.9 * W, f - 3);
        } else {
            f -= 15;
            firstRow("", pipe.GetLength());
            Line(page, 38, f - 5, 0.9 * W, f - 5);
            if (index != 0) {
                Line(page, 38, f + 12, 38, f - 3);
                Line(page, 0.9 * W, f + 12, 0.9 * W, f - 3);
            }
        }
        // Leaves the loop, not the method, so the line below still puts the current pipe back.
        if (!m_pdf.Ok()) break;
    }
    m_network.currentIndex = current;
    return m_pdf.Ok();
}

// Draws one pipe into the box at (x, y) of size w by h. L and R are the chainage and the height
// the box stands for; they are the same for the whole report, so slopes can be compared between
// pipes. Heights count from the design height at chainage 0. Without a ground or design height
// there, nothing is drawn.
void Writer::DrawProfile(HPDF_Page page, const CPipe& pipe, double x, double y, double w, double h,
                         double L, double R)
{
    const double n0 = pipe.GetNaturalHeightAt(0), d0 = pipe.GetDesignHeightAt(0);
    if (std::fabs(n0) > 1e10 || std::fabs(d0) > 1e10) return;
    const double d = pipe.GetOutletDepth();
    // Raises the whole profile to make room for the outlet's drop: a depth of 1 with R = 5 in a
    // box 50 high gives 10 points. ProfilePages counts the depth into R under the same condition,
    // so the two have to change together.
    const double o = pipe.minHeightOn && d > 0 && d < 10 ? d / R * h : 0;
    // A margin of 5 points on each side keeps the lines off the box.
    x += 5;
    y += 5;
    w -= 10;
    h -= 10;
    auto X = [&](double c) { return F(x + c * w / L); };
    auto Y = [&](double z) { return F(y + o + (z - d0) / R * h); };

    HPDF_Page_SetRGBStroke(page, 0, 1, 1);
    bool started = false;
    for (std::size_t i = 0; i < pipe.naturalChainages.size(); ++i) {
        const double c = pipe.naturalChainages[i];
        const double z = pipe.GetNaturalHeightAt(c);
        // A ground point without a height is left out, and the line runs straight on to the next
        // known one.
        if (std::fabs(z) > 1e10) continue;
        if (!started)
            HPDF_Page_MoveTo(page, X(c), Y(z));
        else
            HPDF_Page_LineTo(page, X(c), Y(z));
        started = true;
    }
    if (started) HPDF_Page_Stroke(page);

    const double length = pipe.GetLength();
    // A hundredth of the length per sample. The lower limit keeps the loops below moving when the
    // length is 0.
    const double step = std::max(length / 100, 1e-6);
    // The ground lowered by a depth (none for a depth that is not set).
    auto lowered = [&](double depth, float r, float g, float b) {
        if (std::fabs(depth) > 1e10) return;
        HPDF_Page_SetRGBStroke(page, r, g, b);
        bool on = false;
        // Going up to length + 1 makes sure that rounding in c does not lose the sample at the
        // pipe's end; the height lookup holds the end value beyond it.
        for (double c = 0; c < length + 1; c += step) {
            const double z = pipe.GetNaturalHeightAt(c);
            if (std::fabs(z) > 1e10) break;
            if (!on)
                HPDF_Page_MoveTo(page, X(c), Y(z - depth));
            else
                HPDF_Page_LineTo(page, X(c), Y(z - depth));
            on = true;
        }
        if (on) HPDF_Page_Stroke(page);
    };
    // The minimum depth is drawn in red and the ideal depth in green.
    lowered(pipe.GetMinDepthIfSet(), 1, 0, 0);
    lowered(pipe.GetIdealDepth(), 0, 1, 0);

    HPDF_Page_SetRGBStroke(page, 0, 0, 0);
    bool on = false;
    for (double c = 0; c < length + 1; c += step) {
        const double z = pipe.GetDesignHeightAt(c);
        if (std::fabs(z) > 1e10) break;
        if (!on)
            HPDF_Page_MoveTo(page, X(c), Y(z));
        else
            HPDF_Page_LineTo(page, X(c), Y(z));
        on = true;
    }
    if (on) HPDF_Page_Stroke(page);
    // The drop at the outlet, a vertical line from the design's start down to the bottom of the
    // drawing area.
    if (o > 0.001) Line(page, x, y + o, x, y);
}

// Goes through the pipes twice: first for the longest length and the greatest rise, which set the
// shared scales, then to place and draw the boxes. The boxes fill rows from left to right, ten
// rows to a page.
bool Writer::ProfilePages(const std::vector<int>& order)
{
    double L = 0, R = 0;
    for (int index : order) {
        const CPipe& p = m_network.GetPipe(index);
        const double length = p.GetLength();
        L = std::max(L, length);
        double start = p.GetDesignHeightAt(0);
        const double d = p.GetOutletDepth();
        // The outlet's drop counts as part of the rise, since DrawProfile shows it below the
        // design's start.
        if (p.minHeightOn && d > 0 && d < 10) start -= d;
        const double end = p.GetDesignHeightAt(length - 0.001);
        if (std::fabs(start) < 1e10 && std::fabs(end) < 1e10) R = std::max(R, end - start);
    }
    if (L < 0.001) return true;  // nothing has a length to draw
    if (R < 0.001) R = 1;        // no pipe rises: a unit of height a strip
    HPDF_Page page = nullptr;
    const double gap = 30;
    int row = 0;
    double x = 0;
    bool drawn = false;  // a box on this page already
    for (int index : order) {
        const CPipe& p = m_network.GetPipe(index);
        const double W = m_W;
        // A main gets the full 80 percent of the page width, another pipe its share by length but
        // at least 21 percent, which leaves room for the title. With W = 600 and L = 400, a
        // lateral of 200 gets 240 and one of 100 gets 126 instead of 120.
        const double width =
            p.kind == CPipe::kMain ? 0.8 * W : std::max(0.8 * W * p.GetLength() / L, 0.21 * W);
        if (!page) {
            page = NewPage();
            if (!page) return false;
            row = 0;
            x = 0.1 * W;
            drawn = false;
        }
        // A main starts a row of its own; another box starts a new row when
        // it does not fit in what is left of this one.
        if ((p.kind == CPipe::kMain && drawn) ||
            (x > 0.1 * W + 1e-6 && 0.05 * W + x + width > 0.9 * W)) {
            ++row;
            x = 0.1 * W;
        }
        if (row >= 10) {
            page = NewPage();
            if (!page) return false;
            row = 0;
            x = 0.1 * m_W;
            drawn = false;
        }
        const double H = m_H;
        // The height of a box, what ten rows leave after eleven gaps and 10 points. The top of the
        // first box lies 30 below the page's edge, and the bottom of the tenth comes out 40 above
        // the lower edge whatever H is.
        const double S = (H - 10 - 11 * gap) / 10;
        const double top = H - (row + 1) * gap - row * S;
        const double bottom = top - S;
        const char* kind = p.kind == CPipe::kMain      ? "Main:"
                           : p.kind == CPipe::kSubmain ? "Sub:"
                                                       : "Lat:";
        Text(page, m_pdf.Courier(), 10, x, top + 3,
             kind + p.name + " len:" + Format("%.0f", p.GetLength()));
        HPDF_Page_SetRGBStroke(page, 0.5, 0.5, 0.5);
        HPDF_Page_SetLineWidth(page, 1);
        HPDF_Page_Rectangle(page, F(x), F(bottom), F(width), F(S));
        HPDF_Page_Stroke(page);
        // The full width goes in, not the box's own, so that one unit of chainage is equally long
        // in every box. A pipe of length L fills that width and a shorter one stays within its
        // share.
        DrawProfile(page, p, x, bottom, 0.8 * W, S, L, R);
        HPDF_Page_SetRGBStroke(page, 0, 0, 0);
        drawn = true;
        // Moves right while the next box would start left of 0.9 W; otherwise the next box begins
        // a new row.
        if (0.05 * W + x + width < 0.9 * W) {
            x += width + 0.05 * W;
        } else {
            ++row;
            x = 0.1 * W;
        }
        if (!m_pdf.Ok()) return false;
    }
    return m_pdf.Ok();
}

// Lays out the supplier, a table of the pipe sizes and fittings with their prices, and the total
// in a box at the bottom.
bool Writer::QuotePage()
{
    HPDF_Page page = NewPage();
    if (!page) return false;
    const double W = m_W, H = m_H;
    HPDF_Font courier = m_pdf.Courier();
    Text(page, courier, 30, 0.6 * W, H - 100, "Quote");
    // The supplier's lines from the top, blank ones left out; the table
    // starts below the room of all seven either way.
    const std::vector<std::string> supplier = SupplierLines(m_settings.supplier);
    for (std::size_t i = 0; i < supplier.size(); ++i)
        Text(page, courier, 12, 0.15 * W, H - 60 - 15.0 * static_cast<double>(i), supplier[i]);
    double f = H - 60 - 15.0 * (kSupplierFieldCount - 1);
    f -= 30;
    Line(page, 0.1 * W, f, 0.9 * W, f);
    Line(page, 0.1 * W, f - 18, 0.9 * W, f - 18);
    // The top of the table is kept for the column rules, which are drawn after the rows.
    const double T = f;
    f -= 17;
    const double left = 0.1 * W + 15;
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, courier, 12);
    PdfTextOut(page, left, f, "QTY");
    PdfTextOut(page, left + 0.1 * W, f, "CODE");
    PdfTextOut(page, left + 0.2 * W, f, "DESCRIPTION");
    PdfTextOut(page, left + 0.6 * W, f, "PRICE");
    PdfTextOut(page, left + 0.7 * W, f, "TOTAL");
    HPDF_Page_EndText(page);

    double total = 0;
    // The price is for the record's whole length: 250 for a length of 100 is 2.50 a unit, and 340
    // used come to 850.00. The caller sets priced to false for a record without a length, which
    // avoids the division and prints zeros.
    auto item = [&](double used, const std::string& code, const std::string& description,
                    double length, double price, bool priced) {
        const double unit = priced ? price / length : 0;
        const double line = priced ? used * unit : 0;
        // The unrounded amounts are summed, so the total can differ by a cent from the sum of the
        // printed lines.
        total += line;
        const double start = 0.1 * W + 2;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, courier, 10);
        PdfTextOut(page, start, f, Format("%9.0f", used));
        PdfTextOut(page, start + 0.1 * W, f, code);
        PdfTextOut(page, start + 0.2 * W, f, description);
        PdfTextOut(page, start + 0.6 * W, f, Format("%9.2f", unit));
        PdfTextOut(page, start + 0.7 * W, f, Format("%9.2f", line));
        HPDF_Page_EndText(page);
    };
    for (std::size_t i = 0; i < m_network.pipeRecords.size(); ++i) {
        const PipeBOM& r = m_network.pipeRecords[i];
        f -= i == 0 ? 20 : 15;
        if (r.used >= 0.001)
            item(r.used, r.partCode, r.description, r.length, r.price,
                 std::fabs(r.length) >= 0.001);
    }
    f -= 15;
    for (std::size_t i = 0; i < m_network.fittingRecords.size(); ++i) {
        const FittingBOM& r = m_network.fittingRecords[i];
        f -= i == 0 ? 20 : 15;
        item(r.used, r.partCode, r.description, r.length, r.price, r.length != 0);
    }
    // The rules stand 2 points left of where the columns written by item begin.
    for (double gx : {0.1, 0.2, 0.3, 0.7, 0.8, 0.9}) Line(page, gx * W, 0.15 * H, gx * W, T);
    Line(page, 0.1 * W, 0.15 * H, 0.9 * W, 0.15 * H);
    Line(page, 0.1 * W, 0.15 * H, 0.1 * W, 0.15 * H - 30);
    Line(page, 0.9 * W, 0.15 * H, 0.9 * W, 0.15 * H - 30);
    Line(page, 0.1 * W, 0.15 * H - 30, 0.9 * W, 0.15 * H - 30);
    Text(page, courier, 10, 0.8 * W, 0.15 * H - 10, Format("%9.2f", total));
    return m_pdf.Ok();
}

}  // namespace

// Gives one entry per field in the order of kSupplierFields, empty where nothing is stored.
// SupplierLines finds the phone and the email by their position, so this order has to hold.
std::vector<std::string> ReadPipeReportSupplier()
{
    const platform::Settings& settings = platform::CurrentSettings();
    std::vector<std::string> supplier;
    for (const SupplierField& field : kSupplierFields)
        supplier.push_back(settings.GetString("PIPES", field.key, ""));
    return supplier;
}

void WritePipeReportSupplier(const std::vector<std::string>& supplier)
{
    platform::Settings& settings = platform::CurrentSettings();
    // Every field is written, even when the list is shorter, so an entry the caller leaves out
    // does not keep its old value.
    for (int i = 0; i < kSupplierFieldCount; ++i)
        settings.SetString("PIPES", kSupplierFields[i].key,
                           static_cast<std::size_t>(i) < supplier.size() ? Trim(supplier[i]) : "");
}

std::vector<std::string> SupplierLines(const std::vector<std::string>& supplier)
{
    std::vector<std::string> lines;
    for (int i = 0; i < kSupplierFieldCount && static_cast<std::size_t>(i) < supplier.size(); ++i) {
        // One line each: a line break typed into an entry ends it there.
        std::string value = supplier[static_cast<std::size_t>(i)];
        value = Trim(value.substr(0, value.find_first_of("\r\n")));
        if (value.empty()) continue;
        // The phone and the email get their caption in front; the other entries are printed as
        // typed.
        if (i == kSupplierPhone || i == kSupplierEmail)
            value = std::string(kSupplierFields[i].caption) + ": " + value;
        lines.push_back(value);
    }
    return lines;
}

// Gives every pipe exactly once: each main, then its children with a submain's laterals right
// behind the submain, then the submains and laterals not reached that way. If main 0 has submain 1
// and lateral 2, and submain 1 has lateral 3, the order is 0, 1, 3, 2. Any kind other than main
// and submain counts as a lateral.
std::vector<int> PipeReportOrder(const CPipes& network)
{
    std::vector<int> mains, submains, laterals;
    for (int i = 0; i < network.GetPipeCount(); ++i) {
        const int kind = network.GetPipe(i).kind;
        (kind == CPipe::kMain ? mains : kind == CPipe::kSubmain ? submains : laterals).push_back(i);
    }
    // The three lists hold the pipes still to be placed. Taking an index out of its list succeeds
    // once, which keeps a pipe with two parents from appearing twice.
    auto take = [](std::vector<int>& list, int index) {
        const auto it = std::find(list.begin(), list.end(), index);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
    std::vector<int> order;
    auto lateralsOf = [&](int parent) {
        std::vector<int> children;
        network.GetChildren(parent, children);
        for (int child : children)
            if (take(laterals, child)) order.push_back(child);
    };
    while (!mains.empty()) {
        const int main = mains.front();
        mains.erase(mains.begin());
        order.push_back(main);
        std::vector<int> children;
        network.GetChildren(main, children);
        for (int child : children) {
            const int kind = network.GetPipe(child).kind;
            if (kind == CPipe::kSubmain) {
                // A submain already placed under an earlier main is skipped together with its
                // laterals.
                if (!take(submains, child)) continue;
                order.push_back(child);
                lateralsOf(child);
            } else if (kind != CPipe::kMain) {
                if (take(laterals, child)) order.push_back(child);
            }
        }
    }
    while (!submains.empty()) {
        const int sub = submains.front();
        submains.erase(submains.begin());
        order.push_back(sub);
        lateralsOf(sub);
    }
    // What remains are laterals without a main or submain above them, such as those that join
    // another lateral.
    order.insert(order.end(), laterals.begin(), laterals.end());
    return order;
}

// Fits the image into 90 percent of the page with its proportions kept. For a page of 600 by 800
// and an image of 1600 by 900, landscape gives 720 by 405 and upright 540 by 303.75. Landscape
// only shrinks an image before taking the 90 percent, while upright also enlarges a small one.
void PipeReportPlanSize(int pixelWidth, int pixelHeight, bool landscape, double W, double H,
                        double& width, double& height)
{
    double w = pixelWidth, h = pixelHeight;
    // An image without an extent would cause a division by 0 below, so it gets the size 0.
    if (w <= 0 || h <= 0) {
        width = height = 0;
        return;
    }
    if (landscape) {
        // The image's width runs along the page's height.
        if (w > H) {
            h *= H / w;
            w = H;
        }
        if (h > W) {
            w *= W / h;
            h = W;
        }
        width = 0.9 * w;
        height = 0.9 * h;
        return;
    }
    const double scale = std::min(0.9 * W / w, 0.9 * H / h);
    width = w * scale;
    height = h * scale;
}

// A name typed with a folder is used as it stands, and a bare name goes into the job's folder. A
// job whose path has no folder leaves the name relative to the working directory.
std::string PipeReportPath(const CBrantlowDoc& doc, const std::string& name)
{
    const std::filesystem::path chosen = reports::PdfPathOf(name);
    if (chosen.has_parent_path() || chosen.is_absolute()) return chosen.string();
    const std::filesystem::path job = doc.GetPathName();
    return job.has_parent_path() ? (job.parent_path() / chosen).string() : chosen.string();
}

bool WritePipeReport(const CBrantlowDoc& doc, CPipes& network, const PipeReportSettings& settings,
                     const platform::ImageSurface& plan)
{
    PdfErrorState& state = Errors();
    // The state outlives a report, so errors of the one before have to go first.
    state.Clear();
    PdfReport pdf(state, ErrorHandler);
    if (!pdf.Doc()) return false;
    Writer writer(doc, network, settings, pdf);
    // Worked out once, so that the table and the profiles list the pipes in the same order.
    const std::vector<int> order = PipeReportOrder(network);
    if (!writer.TitlePage()) return false;
    if (!plan.Ok() || plan.PixelWidth() < 1 || plan.PixelHeight() < 1) {
        platform::CurrentPrompt().Message(kErrorLoadingImage);
        return false;
    }
    if (!writer.PlanPage(plan)) return false;
    if (!writer.TablePages(order)) return false;
    if (settings.displaySections && !writer.ProfilePages(order)) return false;
    if (settings.displayQuote && !writer.QuotePage()) return false;
    // Reached only when every chosen page has been made, so an earlier failure never gets as far
    // as finishing the file.
    return pdf.Finish(settings.reportPath);
}

}  // namespace pipes
