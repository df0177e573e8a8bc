// A grading grid on a printed page: the same drawing on a PDF page, with the
// page's fonts; poppler reads the labels and values back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gridlp/GridDrawing.h"
#include "platform/Canvas.h"

namespace {

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(GridPrint, APrintedPageCarriesTheLabelsAndCellValues)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
    char pattern[] = "/tmp/brantlow-gridprint-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern, pdf = dir + "/grid.pdf";

    gridlp::CGrid g = gridlp::CGrid::Default(0, 0);
    g.m_originX = g.m_originY = 0;
    g.m_cutTextHeight = 10;  // world units: 10 points at this page's scale
    g.m_cutColour = 0x0000FF;
    g.m_fillColour = 0xFF0000;
    g.ResetCellValues();
    g.SetCellValues(0, 0, 2500, -37, 12, -25);
    gridlp::GridDrawOptions options;
    options.showCellVolumes = true;
    options.printing = true;
    {
        auto doc = platform::PdfDocument::FromMillimetres(pdf, 210, 297);
        ASSERT_TRUE(doc && doc->Ok());
        {
            platform::Canvas canvas(*doc);
            // World (0, 0) at (100, 700) points, one point per unit, Y up.
            gridlp::DrawGrid(canvas, g, options, [](double wx, double wy, double& x, double& y) {
                x = 100 + wx;
                y = 700 - wy;
            });
        }
        ASSERT_TRUE(doc->Finish());
    }
    const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    for (const char* label : {"A", "F", "1", "6", "-37", "12", "-25"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
    // "Full": the net stands above the fill, the cut below it.
    const auto net = text.find("-25"), fill = text.find("12"), cut = text.find("-37");
    EXPECT_LT(net, fill);
    EXPECT_LT(fill, cut);
    std::filesystem::remove_all(dir);
}

}  // namespace
