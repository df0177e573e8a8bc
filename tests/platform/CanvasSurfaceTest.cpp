// The canvas's files: PNG and JPEG images re-read, PDF pages checked with poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/Canvas.h"

using platform::Brush;
using platform::Canvas;
using platform::Font;
using platform::ImageSurface;
using platform::PdfDocument;
using platform::Pen;

namespace {

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/brantlow-canvas-XXXXXX";
        if (mkdtemp(tmpl)) m_path = tmpl;
    }
    ~TempDir()
    {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    bool Ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

std::string ReadBytes(const std::string& path, std::size_t n)
{
    std::ifstream f(path, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(f.gcount()));
    return s;
}

}  // namespace

TEST(CanvasSurfaceTest, PngIsWrittenAndReadBack)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    ImageSurface img(64, 48);
    {
        Canvas c(img);
        c.Clear(0xFFFFFF);
        const Brush red(0x0000FF);
        c.DrawRectangle(10, 10, 30, 30, nullptr, &red);
        c.DrawLine(0, 40.5, 64, 40.5, Pen(0x808000, 1.0));
    }
    const std::string path = dir.File("plan.png");
    std::string error;
    ASSERT_TRUE(img.WritePng(path, &error)) << error;
    auto back = ImageSurface::ReadPng(path);
    ASSERT_TRUE(back->Ok()) << back->Error();
    EXPECT_EQ(back->Width(), 64);
    EXPECT_EQ(back->Height(), 48);
    EXPECT_EQ(back->PixelColour(20, 20), 0x0000FFu);
    EXPECT_EQ(back->PixelColour(5, 40), 0x808000u);
    EXPECT_EQ(back->PixelRgb(50, 5), 0xFFFFFFu);
}

TEST(CanvasSurfaceTest, UnwritableAndUnreadableFilesAreErrors)
{
    ImageSurface img(8, 8);
    std::string error;
    EXPECT_FALSE(img.WritePng("/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
    auto missing = ImageSurface::ReadPng("/nonexistent-folder/x.png");
    EXPECT_FALSE(missing->Ok());
    TempDir dir;
    const std::string junk = dir.File("junk.png");
    std::ofstream(junk) << "not a png";
    EXPECT_FALSE(ImageSurface::ReadPng(junk)->Ok());
}

TEST(CanvasSurfaceTest, JpegIsWrittenWhenAvailable)
{
    ImageSurface img(32, 32);
    {
        Canvas c(img);
        c.Clear(0x00FF00);
    }
    TempDir dir;
    const std::string path = dir.File("screenshot.jpeg");
    std::string error;
    if (!ImageSurface::JpegSupported()) {
        EXPECT_FALSE(img.WriteJpeg(path, 90, &error));
        EXPECT_FALSE(error.empty());
        GTEST_SKIP() << "built without the JPEG library";
    }
    ASSERT_TRUE(img.WriteJpeg(path, 90, &error)) << error;
    const std::string head = ReadBytes(path, 3);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(head[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(head[1]), 0xD8);
    EXPECT_FALSE(img.WriteJpeg("/nonexistent-folder/x.jpeg", 90, &error));
}

TEST(CanvasSurfaceTest, PdfPagesCarryTheirTextAndSize)
{
    if (!HaveTool("pdftotext") || !HaveTool("pdfinfo")) GTEST_SKIP() << "poppler tools missing";
    TempDir dir;
    const std::string path = dir.File("report.pdf");
    auto pdf = PdfDocument::FromMillimetres(path, 210, 297);
    ASSERT_TRUE(pdf->Ok()) << pdf->Error();
    EXPECT_NEAR(pdf->Width(), 595.2756, 1e-3);
    {
        Canvas c(*pdf);
        ASSERT_TRUE(c.Ok());
        c.DrawText(72, 72, "Brantlow plan report", Font("Verdana", 14), 0);
        c.DrawLine(72, 100, 500, 100, Pen(0, 0.5));
        c.DrawText(300, 400, "Rotated label", Font("Arial", 10), 0x0000FF, 45.0);
        pdf->NewPage(841.89, 595.2756);
        c.DrawText(72, 72, "Second page", Font("Courier New", 12), 0);
        EXPECT_TRUE(c.Ok()) << c.Error();
    }
    ASSERT_TRUE(pdf->Finish()) << pdf->Error();
    const std::string info = RunCommand("pdfinfo '" + path + "'");
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts"), std::string::npos) << info;
    const std::string second = RunCommand("pdfinfo -f 2 -l 2 '" + path + "'");
    EXPECT_NE(second.find("841.89 x 595.276 pts"), std::string::npos) << second;
    const std::string text = RunCommand("pdftotext '" + path + "' -");
    EXPECT_NE(text.find("Brantlow plan report"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
}

TEST(CanvasSurfaceTest, BadPdfTargetsAreErrors)
{
    PdfDocument none("/nonexistent-folder/x.pdf", 100, 100);
    EXPECT_FALSE(none.Ok());
    EXPECT_FALSE(none.Error().empty());
    TempDir dir;
    PdfDocument tiny(dir.File("tiny.pdf"), 0, 100);
    EXPECT_FALSE(tiny.Ok());
    Canvas c(tiny);
    EXPECT_FALSE(c.Ok());
    c.DrawLine(0, 0, 10, 10, Pen(0, 1));
}

TEST(CanvasSurfaceTest, FillAndCopyBetweenImages)
{
    ImageSurface a(20, 10), b(10, 20);
    a.Fill(0x0000FF);
    b.Fill(0xFFFFFF);
    b.CopyFrom(a);
    EXPECT_EQ(b.PixelColour(5, 5), 0x0000FFu);
    EXPECT_EQ(b.PixelColour(5, 15), 0xFFFFFFu);  // beyond the source
    EXPECT_EQ(b.Alpha(5, 5), 255);
    EXPECT_EQ(b.PixelRgb(-1, 0), 0u);
    EXPECT_EQ(b.PixelRgb(10, 0), 0u);
}
