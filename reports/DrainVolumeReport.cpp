/*
 * Turns the stations of one drain into a PDF with a chart and a table. SetColumns fills five
 * parallel vectors and WritePdf reads them by one index, so their lengths must stay equal.
 * FillFactor weights the fill in the step line, the balance line and the last table column. Errors
 * raised while drawing do not stop it: the handler records them in m_errors, and PdfReport::Finish
 * turns them into the result. Positions are in points from the page's bottom left corner, so
 * moving down means subtracting.
 */
#include "reports/DrainVolumeReport.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "reports/ReportText.h"

namespace reports {

namespace {

constexpr double kRow = 12;
constexpr const char* kHeadings[] = {"Distance",  "Cut Area",        "Sum Cut Volume",
                                     "Fill Area", "Sum Fill Volume", "Sum Difference"};
constexpr const char* kFeet[] = {"Feet",          "Yards Squared", "Yards Cubed",
                                 "Yards Squared", "Yards Cubed",   "Yards Cubed"};
constexpr const char* kMetres[] = {"Meters",         "Meters Squared", "Meters Cubed",
                                   "Meters Squared", "Meters Cubed",   "Meters Cubed"};

std::string DateLine()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "Date: %F  Time: %R", &local);
    return text;
}

void Stroke(HPDF_Page page, double r, double g, double b, double width)
{
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(width));
    HPDF_Page_SetRGBStroke(page, static_cast<HPDF_REAL>(r), static_cast<HPDF_REAL>(g),
                           static_cast<HPDF_REAL>(b));
}

void MoveTo(HPDF_Page page, double x, double y)
{
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y));
}

void LineTo(HPDF_Page page, double x, double y)
{
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y));
}

void Fill(HPDF_Page page, double r, double g, double b)
{
    HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(r), static_cast<HPDF_REAL>(g),
                         static_cast<HPDF_REAL>(b));
}

}  // namespace

// libHaru calls this from inside the call that failed, with the pointer PdfReport gave to
// HPDF_New. It must point to a PdfErrorState, since the cast cannot check it.
void DrainVolumeReportErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* user)
{
    if (user) ReportPdfError(*static_cast<PdfErrorState*>(user), error, detail);
}

std::string PdfPathOf(const std::string& chosen)
{
    return chosen.find(".pdf") == std::string::npos ? chosen + ".pdf" : chosen;
}

// The distances decide the count: shorter columns are padded with 0, and surplus entries of longer
// ones are dropped. A second call adds to the stations already held.
int CDrainVolumeReport::SetColumns(const std::vector<double>& distance,
                                   const std::vector<double>& cutArea,
                                   const std::vector<double>& sumCutVolume,
                                   const std::vector<double>& fillArea,
                                   const std::vector<double>& sumFillVolume)
{
    auto at = [](const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; };
    for (std::size_t i = 0; i < distance.size(); ++i) {
        m_distance.push_back(distance[i]);
        m_cutArea.push_back(at(cutArea, i));
        m_sumCutVolume.push_back(at(sumCutVolume, i));
        m_fillArea.push_back(at(fillArea, i));
        m_sumFillVolume.push_back(at(sumFillVolume, i));
    }
    return static_cast<int>(distance.size());
}

// A ratio that is not finite, or is 1e10 or more in size, counts as none. The default 120 gives
// 1.2; a ratio of 0 is kept and takes the fill out of the balance.
double CDrainVolumeReport::FillFactor() const
{
    return std::isfinite(m_cutFillRatio) && std::fabs(m_cutFillRatio) < 1e10
               ? m_cutFillRatio / 100.0
               : 1.2;
}

bool CDrainVolumeReport::WritePdf(const std::string& path)
{
    const std::size_t n = m_distance.size();
    if (n < 2) return false;
    m_pdfPath = PdfPathOf(path);
    // Cleared before PdfReport is built, because its constructor may already record a failure.
    m_errors.Clear();
    PdfReport pdf(m_errors, DrainVolumeReportErrorHandler);
    if (!pdf.Doc()) return false;
    HPDF_Font font = pdf.Helvetica();
    HPDF_Page page = pdf.AddPage();
    if (!page) return false;
    const double W = HPDF_Page_GetWidth(page), H = HPDF_Page_GetHeight(page);
    const bool feet = m_unitMode != 0;
    const double r = FillFactor();

    // Heading.
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, 10);
    PdfCentredText(page, H - 70, "Drain Mass Haulage and Volumes");
    PdfCentredText(page, H - 82, "Brantlow V4");
    PdfCentredText(page, H - 110, m_dateLine.empty() ? DateLine() : m_dateLine);
    PdfCentredText(page, H - 122, "File: " + m_file);
    PdfCentredText(page, H - 134, "Drain Name: " + m_drainName);
    HPDF_Page_EndText(page);

    // The chart's frame and axis.
    const double A = H - 260;
    Stroke(page, 0, 0, 0, 1);
    MoveTo(page, 50, H - 160);
    LineTo(page, W - 50, H - 160);
    LineTo(page, W - 50, H - 360);
    LineTo(page, 50, H - 360);
    LineTo(page, 50, H - 160);
    HPDF_Page_Stroke(page);
    MoveTo(page, 50, A);
    LineTo(page, W - 50, A);
    HPDF_Page_Stroke(page);

    // A drain of no length, no area or no balance draws flat rather than
    // dividing by zero.
    const double L = m_distance.back() - 0.0;
    // Maps a distance onto the chart's width, counting from 0 and not from the first station. With
    // W = 595 and L = 30, a distance of 5 lands at 495 * 5 / 30 + 50 = 132.5.
    auto X = [&](double d) { return L > 0 ? (W - 100) * d / L + 50 : 50.0; };
    // Each bar reaches halfway to its neighbours, and the outer ones end at their own station: 0,
    // 10 and 30 give bars from 0 to 5, 5 to 20 and 20 to 30.
    std::vector<double> xa(n), xb(n);
    for (std::size_t k = 0; k < n; ++k) {
        xa[k] = k == 0 ? X(m_distance.front()) : X((m_distance[k - 1] + m_distance[k]) / 2);
        xb[k] = k + 1 == n ? X(m_distance.back()) : X((m_distance[k] + m_distance[k + 1]) / 2);
    }
    double M = 0, D = 0;
    for (std::size_t k = 0; k < n; ++k) {
        M = std::max({M, std::fabs(m_cutArea[k]), std::fabs(m_fillArea[k])});
        D = std::max(D,
                     std::fabs(std::fabs(m_sumCutVolume[k]) - r * std::fabs(m_sumFillVolume[k])));
    }
    // Doubling the largest area keeps the bars within 50 of the 100 points on either side of the
    // axis. That leaves room for the weighted fill line, which reaches at most 60 at a factor of
    // 1.2.
    M *= 2;
    auto barHeight = [&](double area) { return M > 0 ? std::fabs(area) * 100 / M : 0.0; };

    Stroke(page, 0.8, 0, 0, 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double h = barHeight(m_cutArea[k]);
        MoveTo(page, xa[k], A);
        LineTo(page, xa[k], A + h);
        LineTo(page, xb[k], A + h);
        LineTo(page, xb[k], A);
    }
    HPDF_Page_Stroke(page);
    Stroke(page, 0, 0, 0.8, 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double h = barHeight(m_fillArea[k]);
        MoveTo(page, xa[k], A);
        LineTo(page, xa[k], A - h);
        LineTo(page, xb[k], A - h);
        LineTo(page, xb[k], A);
    }
    HPDF_Page_Stroke(page);
    // The fill again at the cut/fill ratio, as a step line.
    for (std::size_t k = 0; k < n; ++k) {
        const double y = A - r * barHeight(m_fillArea[k]);
        if (k == 0)
            MoveTo(page, xa[k], y);
        else
            LineTo(page, xa[k], y);
        LineTo(page, xb[k], y);
    }
    HPDF_Page_Stroke(page);
    // The running balance of cut against fill at the ratio.
    Stroke(page, 0.8, 0, 0.8, 3);
    for (std::size_t k = 0; k < n; ++k) {
        const double balance = std::fabs(m_sumCutVolume[k]) - r * std::fabs(m_sumFillVolume[k]);
        // D is the largest balance in size, so that station touches the frame, 100 points from the
        // axis. Surplus cut goes up, surplus fill down.
        const double y = A + (D > 0 ? balance * 100 / D : 0.0);
        if (k == 0)
            MoveTo(page, xa[k], y);
        else
            LineTo(page, xa[k], y);
        LineTo(page, xb[k], y);
    }
    HPDF_Page_Stroke(page);

    // The station table, page after page.
    double columns[6];
    for (int c = 0; c < 6; ++c) columns[c] = 60 + c * (W - 100) / 6;
    const char* const* units = feet ? kFeet : kMetres;
    double top = H - 399, y = H - 410;
    // Leaves its text object open for the rows; closeTable ends it, since paths may not be drawn
    // inside one. Font and colour are set each time because they do not carry over to a new page.
    auto headings = [&]() {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, 10);
        Fill(page, 0, 0, 0);
        for (int c = 0; c < 6; ++c) PdfTextOut(page, columns[c], y, kHeadings[c]);
        y -= kRow;
        for (int c = 0; c < 6; ++c) PdfTextOut(page, columns[c], y, units[c]);
    };
    auto closeTable = [&]() {
        HPDF_Page_EndText(page);
        Stroke(page, 0.5, 0.5, 0.5, 1);
        double rule = top;
        // The top lies 11 points above the first baseline and both step by 12, so each rule falls
        // 1 point under a baseline and the loop stops just below the last row. The vertical rules
        // then end at that height.
        for (;; rule -= kRow) {
            MoveTo(page, 50, rule);
            LineTo(page, W - 50, rule);
            if (rule <= y) break;
        }
        for (double x : {50.0, columns[1] - 5, columns[2] - 5, columns[3] - 5, columns[4] - 5,
                         columns[5] - 5, W - 50}) {
            MoveTo(page, x, top);
            LineTo(page, x, rule);
        }
        HPDF_Page_Stroke(page);
    };
    headings();
    // A square yard is 9 square feet and a cubic yard 27 cubic feet, while distances stay in feet.
    // A cut area of 54 prints as 6.0.
    const double area = feet ? 9.0 : 1.0, volume = feet ? 27.0 : 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        // Tested before the row is written, so that no baseline falls below 40. On a page 842
        // points high, the first page takes 31 rows and a later one 62.
        if (y - kRow < 40) {
            closeTable();
            page = pdf.AddPage();
            if (!page) return false;
            top = H - 34;
            y = H - 45;
            headings();
        }
        y -= kRow;
        const double difference = std::fabs(m_sumCutVolume[k]) - r * std::fabs(m_sumFillVolume[k]);
        Fill(page, 0, 0, 0);
        PdfTextOut(page, columns[0], y, Sprintf("%.3f", m_distance[k]));
        Fill(page, 0.8, 0, 0);
        PdfTextOut(page, columns[1], y, Sprintf("%.1f", m_cutArea[k] / area));
        PdfTextOut(page, columns[2], y, Sprintf("%.1f", m_sumCutVolume[k] / volume));
        Fill(page, 0, 0, 0.8);
        PdfTextOut(page, columns[3], y, Sprintf("%.1f", m_fillArea[k] / area));
        PdfTextOut(page, columns[4], y, Sprintf("%.1f", m_sumFillVolume[k] / volume));
        if (difference > 0)
            Fill(page, 0.8, 0, 0);
        else
            Fill(page, 0, 0, 0.8);
        PdfTextOut(page, columns[5], y, Sprintf("%.1f", difference / volume));
    }
    closeTable();
    return pdf.Finish(m_pdfPath);
}

}  // namespace reports
