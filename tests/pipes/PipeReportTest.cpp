// The pipe report read back with poppler: pdftotext finds the sizes and the
// lengths the engine allocated to them, the pipe tables in report order and
// the quote; pdftoppm shows the plan without distortion in both
// orientations; pdfinfo counts the profile pages. A report that meets a PDF
// error is neither written nor announced.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "document/BrantlowDoc.h"
#include "pipes/PipeBom.h"
#include "pipes/PipeReport.h"
#include "pipes/Pipes.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "reports/ReportShell.h"
#include "tests/pipes/PipeTestSupport.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/support/ReportTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;

namespace pipereporttest {

// A pipe along a line with ground falling 1 in 100 towards its outlet and
// a design a metre under it.
std::unique_ptr<CPipe> Laid(const std::string& name, int kind, std::vector<double> x,
                            std::vector<double> y, const std::string& joinsTo)
{
    auto p = pipetest::MakePipe(name, std::move(x), std::move(y));
    p->kind = kind;
    p->SetJoinsTo(joinsTo);
    // The length drives the node spacing, so it must be above zero. The loop steps by a quarter of
    // it and gives five nodes; the 1e-9 keeps the last one when rounding carries the sum just past
    // the end. A pipe 400 long gets nodes at 0, 100, 200, 300 and 400, ground from 100 to 104 and
    // design from 99 to 103, so chainage 0 is the low end, the outlet.
    const double length = p->GetLength();
    for (double c = 0; c <= length + 1e-9; c += length / 4) {
        p->naturalChainages.push_back(c);
        p->naturalHeights.push_back(100 + c / 100);
        p->designChainages.push_back(c);
        p->designHeights.push_back(99 + c / 100);
    }
    p->minGrade = 0.1;
    p->extraArea = 10000;  // a hectare each
    p->minDepthOn = true;
    p->minDepth = 0.5;
    p->idealDepth = 1;
    return p;
}

// The plan picture: white with a blue square in the middle.
std::unique_ptr<platform::ImageSurface> Plan(bool landscape)
{
    // The sides are in the ratio of an A4 sheet, 297 to 210, turned to suit the orientation. The
    // square is 600 pixels each way about the centre: in landscape it covers 1185 to 1785 across
    // and 750 to 1350 down. Equal sides let a test measure stretching as a ratio away from 1.
    const int w = landscape ? 2970 : 2100, h = landscape ? 2100 : 2970;
    auto image = std::make_unique<platform::ImageSurface>(w, h);
    image->Fill(0xFFFFFF);
    cairo_t* cr = cairo_create(image->Handle());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, w / 2.0 - 300, h / 2.0 - 300, 600, 600);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo may hold drawing back, so the surface is flushed before its pixels are read directly.
    // Destroying the context above leaves the surface alive, as the image still holds it.
    cairo_surface_flush(image->Handle());
    return image;
}

// Holds a job and a pipe network, and swaps the process-wide prompt and report opener for ones
// that record. A test lays pipes with LayNetwork, may size them with SizeNetwork, writes a report
// into m_folder, then reads the PDF back through Text and Pages. SizeNetwork works on the pipes
// already in the network, so LayNetwork has to come first.
class PipeReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        // Recording the path in place of opening the file keeps a viewer from starting, and lets a
        // test tell whether a report was announced from m_opened alone.
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        m_view = std::make_unique<pipetest::JobView>(m_doc);
        // The network is given a bare pointer; the fixture keeps ownership of the view.
        m_network.SetView(m_view.get());
    }
    void TearDown() override
    {
        // The opener captured this fixture, so it must be taken out before the fixture goes;
        // otherwise a later report would call into a dead object.
        reports::SetReportOpenerForTesting(nullptr);
        platform::SetCurrentPrompt(nullptr);
    }

    // A main, a submain joined to it with two laterals, a lateral on the
    // main, a submain on its own with a lateral, and a lateral on its own,
    // laid out of order.
    void LayNetwork()
    {
        // Joins go by name, so a lateral can stand before the pipe it joins: L1 is at index 1 and
        // its submain S at index 2. The indexes are M 0, L1 1, S 2, L3 3, L2 4, S2 5, L4 6 and L5
        // 7; the report order test depends on them. Each joining pipe starts one unit from its
        // parent, as L1 does at y 201 beside S at y 200.
        m_network.pipes.push_back(Laid("M", 0, {0, 0}, {0, 400}, ""));
        m_network.pipes.push_back(Laid("L1", 2, {100, 100}, {201, 300}, "S"));
        m_network.pipes.push_back(Laid("S", 1, {1, 300}, {200, 200}, "M"));
        m_network.pipes.push_back(Laid("L3", 2, {1, 150}, {350, 350}, "M"));
        m_network.pipes.push_back(Laid("L2", 2, {200, 200}, {201, 260}, "S"));
        m_network.pipes.push_back(Laid("S2", 1, {500, 700}, {0, 0}, ""));
        m_network.pipes.push_back(Laid("L4", 2, {600, 600}, {1, 90}, "S2"));
        m_network.pipes.push_back(Laid("L5", 2, {900, 900}, {0, 80}, ""));
        m_network.currentIndex = 0;
    }
    // Sizes of 100, 150 and 300 mm with their prices; the network's runs
    // allocated to them as Fill in pipe lengths does.
    void SizeNetwork()
    {
        // The price is for one piece of length 6, so the price per unit length is a sixth of it:
        // 30 gives 5.00. The part code takes the whole part of the diameter, 100 giving P100.
        auto size = [](double d, std::uint32_t colour, const char* description, double price) {
            pipes::PipeBOM r;
            r.diameter = d;
            r.colour = colour;
            r.description = description;
            r.partCode = "P" + std::to_string(static_cast<int>(d));
            r.length = 6;
            r.price = price;
            return r;
        };
        // The records stand in the same order as the sizes below, because the allocated lengths
        // are copied across by index.
        m_network.pipeRecords = {size(100, 0x0000FF, "PVC100", 30),
                                 size(150, 0x00FF00, "PVC150", 60),
                                 size(300, 0xFF0000, "PVC300", 120)};
        std::vector<double> sizes{100, 150, 300}, used;
        double unallocated = 0;
        pipes::AllocatePipeLengths(m_network, m_doc, 10, sizes, used, unallocated);
        // Nothing may be left over: the tests compare the report with the lengths in used, which
        // would fall short of the network if some pipe had found no size.
        ASSERT_EQ(unallocated, 0);
        for (std::size_t i = 0; i < used.size(); ++i) m_network.pipeRecords[i].used = used[i];
        m_used = used;
        ASSERT_TRUE(m_network.RoundToPipeSizes());
        // The tee gives a line total of 3 × 4.5 = 13.50. The cap copies its price but has length
        // 0, the case the quote must show at 0.
        pipes::FittingBOM tee;
        tee.used = 3;
        tee.description = "Tee";
        tee.partCode = "T1";
        tee.length = 1;
        tee.price = 4.5;
        pipes::FittingBOM cap = tee;
        cap.used = 2;
        cap.description = "Cap";
        cap.length = 0;
        m_network.fittingRecords = {tee, cap};
    }
    // Gives the text of pages first to last, counted from 1; 0 leaves that end open. The layout
    // option keeps a table row on one text line, which the row searches rely on. The text file
    // sits beside the PDF and is written again on each call.
    std::string Text(const std::string& pdf, int first = 0, int last = 0)
    {
        const std::string out = pdf + ".txt";
        std::vector<std::string> args{"-layout"};
        if (first > 0) args.insert(args.end(), {"-f", std::to_string(first)});
        if (last > 0) args.insert(args.end(), {"-l", std::to_string(last)});
        args.insert(args.end(), {pdf, out});
        // An EXPECT is used because an ASSERT returns without a value and so can't stand in a
        // function that returns one.
        EXPECT_EQ(reporttest::Run("pdftotext", args), 0);
        return reporttest::ReadFile(out);
    }
    int Pages(const std::string& pdf)
    {
        const std::string out = pdf + ".info";
        // pdfinfo prints to its standard output, so a shell is needed to send that to a file. The
        // path is put in single quotes to let blanks through and must not hold a single quote
        // itself.
        const std::string script = "pdfinfo '" + pdf + "' > '" + out + "'";
        EXPECT_EQ(reporttest::Run("sh", {"-c", script}), 0);
        const std::string info = reporttest::ReadFile(out);
        const auto at = info.find("Pages:");
        // The 6 steps over "Pages:", and atoi skips the blanks before the number. Without that
        // line the answer is -1, which can't match a real page count.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }

    CBrantlowDoc m_doc;
    CPipes m_network;
    std::unique_ptr<pipetest::JobView> m_view;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::vector<std::string> m_opened;
    // Length allocated to each size, indexed like m_network.pipeRecords; empty until SizeNetwork
    // has run.
    std::vector<double> m_used;
    reporttest::TempFolder m_folder;
};

TEST(PipeReportSupplierTest, LinesLeaveOutBlanksAndCaptionThePhoneAndEmail)
{
    struct Case {
        std::vector<std::string> supplier;
        std::vector<std::string> lines;
    };
    // The captions go by position, not content: the sixth entry is the phone and the seventh the
    // e-mail, so plain "f" and "g" get them in the last case. Entries are trimmed first, which is
    // why a blank or a tab counts as empty.
    const Case cases[] = {
        {{}, {}},
        {{"", " ", "\t", "", "", "", ""}, {}},
        {{" Acme Pipe ", "2 Rd"}, {"Acme Pipe", "2 Rd"}},
        {{"Acme", "", "", "", "", "5550101", "a@b.example"},
         {"Acme", "Phone: 5550101", "E-mail: a@b.example"}},
        // A line break pasted into an entry ends its line there.
        {{"Acme\r\nPipes", "", "", "", "NZ"}, {"Acme", "NZ"}},
        // Entries past the seventh are not printed.
        {{"a", "b", "c", "d", "e", "f", "g", "h"},
         {"a", "b", "c", "d", "e", "Phone: f", "E-mail: g"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pipes::SupplierLines(c.supplier), c.lines);
}

TEST(PipeReportSupplierTest, KeptInTheSettingsForTheNextReport)
{
    auto settings = std::make_shared<platform::MemorySettings>();
    platform::SetCurrentSettings(settings);
    // Reading gives seven entries even when nothing is stored, so callers can index the list
    // without checking its size.
    EXPECT_EQ(pipes::ReadPipeReportSupplier(), std::vector<std::string>(7));
    pipes::WritePipeReportSupplier({"Acme Pipe", " 2 Rd ", "Eastvale"});
    EXPECT_EQ(settings->GetString("PIPES", "SUPPLIER_NAME"), "Acme Pipe");
    EXPECT_EQ(settings->GetString("PIPES", "SUPPLIER_STREET"), "2 Rd");
    // Three entries were written, and the other four come back empty. The street was trimmed on
    // its way into the settings, as the stored value above shows.
    EXPECT_EQ(pipes::ReadPipeReportSupplier(),
              (std::vector<std::string>{"Acme Pipe", "2 Rd", "Eastvale", "", "", "", ""}));
    platform::SetCurrentSettings(nullptr);
}

TEST(PipeReportPathTest, AlwaysAPdfAndBesideTheJobUnlessTheNameSaysWhere)
{
    CBrantlowDoc doc;
    doc.SetJobPath("/data/jobs/north field.qrvdat");
    // A bare name goes into the job's folder, while a name with a folder in it, absolute or
    // relative, keeps that folder. The extension is added only where it is missing, so "pipes.pdf"
    // doesn't become "pipes.pdf.pdf".
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"pipes", "/data/jobs/pipes.pdf"},        {"pipes.pdf", "/data/jobs/pipes.pdf"},
        {"/tmp/out/pipes", "/tmp/out/pipes.pdf"}, {"/tmp/out/pipes.pdf", "/tmp/out/pipes.pdf"},
        {"reports/pipes", "reports/pipes.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(pipes::PipeReportPath(doc, c.name), c.path) << c.name;
    // A job not saved yet has no folder: the name as it stands.
    doc.SetJobPath("");
    EXPECT_EQ(pipes::PipeReportPath(doc, "pipes"), "pipes.pdf");
}

TEST_F(PipeReportTest, ReportOrderPutsEachPipeAfterThePipeItJoins)
{
    LayNetwork();
    // By name this is M, S, L1, L2, L3, S2, L4, L5. S follows M and brings its own laterals before
    // the main's next branch L3; pipes that join nothing keep their place in the network's order.
    EXPECT_EQ(pipes::PipeReportOrder(m_network), (std::vector<int>{0, 2, 1, 4, 3, 5, 6, 7}));
    CPipes empty;
    EXPECT_TRUE(pipes::PipeReportOrder(empty).empty());
}

TEST_F(PipeReportTest, TextGivesTheSizesTheirLengthsThePipesAndTheQuote)
{
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdfinfo"))
        GTEST_SKIP() << "poppler-utils are not installed";
    LayNetwork();
    SizeNetwork();
    m_doc.SetJobPath("/jobs/north paddock.qrvdat");
    pipes::PipeReportSettings s;
    s.reportPath = m_folder / "pipes.pdf";
    s.displayQuote = true;
    // "Drainage" to "with" is 57 characters. The blank before "with" is the 53rd, too early for a
    // break, so the line runs on to the blank after it. The line break in the text starts a line
    // of its own.
    s.headerText =
        "Drainage for the north paddock, as discussed on site with the owner in May.\r\n"
        "Second line";
    // The supplier without a state: the lines close up, the phone and the
    // e-mail carry their captions.
    s.supplier = {"Quillmar Supplies",     "1 Main St", "Eastvale", "", "Australia", "07 5555 0101",
                  "sales@quillmar.example"};
    ASSERT_TRUE(pipes::WritePipeReport(m_doc, m_network, s, *Plan(true)));
    ASSERT_EQ(m_opened, std::vector<std::string>{s.reportPath});
    ASSERT_FALSE(m_prompt->Texts().empty());
    EXPECT_EQ(m_prompt->LastText(), "PDF file " + s.reportPath + " created");
    EXPECT_EQ(Pages(s.reportPath), 4);  // title, plan, table, quote

    const std::string title = Text(s.reportPath, 1, 1);
    EXPECT_NE(title.find("Pipe Layout Report"), std::string::npos);
    EXPECT_NE(title.find("created by brantlow."), std::string::npos);
    EXPECT_NE(title.find("Job - /jobs/north paddock.qrvdat"), std::string::npos);
    // The header wrapped at the first blank after 55 characters.
    EXPECT_NE(title.find("Drainage for the north paddock, as discussed on site with"),
              std::string::npos);
    EXPECT_NE(title.find("Second line"), std::string::npos);
    // Each size used, with the length the allocation gave it.
    for (std::size_t i = 0; i < m_used.size(); ++i) {
        const std::string name = m_network.pipeRecords[i].description;
        const auto row = title.find(name);
        // A size with practically no length allocated must be absent from the title page, not
        // listed with a zero.
        if (m_used[i] < 0.001) {
            EXPECT_EQ(row, std::string::npos) << name;
            continue;
        }
        ASSERT_NE(row, std::string::npos) << name;
        const std::string line = title.substr(row, title.find('\n', row) - row);
        char length[32];
        std::snprintf(length, sizeof length, "%.0f", m_used[i]);
        EXPECT_NE(line.find(length), std::string::npos) << line;
    }
    EXPECT_NE(title.find("Area Drained:"), std::string::npos);
    EXPECT_NE(title.find("Hectares"), std::string::npos);

    // The table: the pipes in report order, each run's size and length.
    const std::string table = Text(s.reportPath, 3, 3);
    // Each search starts after the last match, so a pipe printed out of order is not found. The
    // newline before the name and the blank after it make the whole name match at the start of a
    // row: "S" can't be taken for "S2".
    std::size_t at = 0;
    for (int index : pipes::PipeReportOrder(m_network)) {
        const CPipe& p = m_network.GetPipe(index);
        const auto found = table.find("\n" + p.name + " ", at);
        ASSERT_NE(found, std::string::npos) << p.name;
        at = found + 1;
        for (std::size_t r = 0; r < p.sizeRunDiameters.size(); ++r) {
            char run[64];
            std::snprintf(run, sizeof run, "%.0f", p.sizeRunDiameters[r]);
            EXPECT_NE(table.find(run, found), std::string::npos) << p.name;
            std::snprintf(run, sizeof run, "%.1f", p.sizeRunLengths[r]);
            EXPECT_NE(table.find(run, found), std::string::npos) << p.name;
        }
    }

    // The quote: unit prices, line totals, the fitting without a length at 0.
    const std::string quote = Text(s.reportPath, 4, 4);
    // The supplier's lines must come in this order, and the last of them above the QTY heading.
    std::size_t from = 0;
    for (const char* line : {"Quillmar Supplies", "1 Main St", "Eastvale", "Australia",
                             "Phone: 07 5555 0101", "E-mail: sales@quillmar.example"}) {
        const auto found = quote.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << quote;
        from = found;
    }
    EXPECT_LT(from, quote.find("QTY"));
    EXPECT_NE(quote.find("5.00"), std::string::npos);
    EXPECT_NE(quote.find("13.50"), std::string::npos);
    // Starts from the tee's 13.50, the cap adding nothing. Each size then adds its length times a
    // sixth of its price: 60 of PVC100 would add 60 × 30 / 6 = 300.
    double total = 13.5;
    for (std::size_t i = 0; i < m_used.size(); ++i)
        total += m_used[i] * m_network.pipeRecords[i].price / 6;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", total);
    EXPECT_NE(quote.find(expected), std::string::npos) << quote;
}

TEST_F(PipeReportTest, ThePlanKeepsItsProportionsInBothOrientations)
{
    if (!reporttest::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    LayNetwork();
    // Orientation 0 is landscape and 1 portrait; the plan picture is made to match.
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        pipes::PipeReportSettings s;
        s.orientation = orientation;
        s.reportPath = m_folder / ("plan" + std::to_string(orientation) + ".pdf");
        ASSERT_TRUE(pipes::WritePipeReport(m_doc, m_network, s, *Plan(orientation == 0)));
        const std::string png = m_folder / ("plan" + std::to_string(orientation));
        // Page 2 holds the plan. With -singlefile pdftoppm adds no page number, so the picture is
        // exactly the given name plus ".png".
        ASSERT_EQ(reporttest::Run("pdftoppm", {"-f", "2", "-l", "2", "-r", "50", "-png",
                                               "-singlefile", s.reportPath, png}),
                  0);
        auto page = platform::ImageSurface::ReadPng(png + ".png");
        ASSERT_TRUE(page && page->Ok());
        // The box starts inside out, so the first blue pixel sets all four sides. If no pixel is
        // blue, x1 stays at -1 and the check after the loops fails.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = 0; y < page->PixelHeight(); ++y)
            for (int x = 0; x < page->PixelWidth(); ++x) {
                const std::uint32_t c = page->PixelRgb(x, y);
                // Strong blue with little green or red: this passes over white paper, black text
                // and the paler pixels where the square's edge is blended.
                if ((c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && (c >> 16) < 80) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        ASSERT_GT(x1, x0);
        // Both edge pixels belong to the square, hence the 1 added to each side. A landscape plan
        // stretched over a portrait page would give about 0.5, far outside the tolerance.
        const double ratio = double(x1 - x0 + 1) / double(y1 - y0 + 1);
        EXPECT_NEAR(ratio, 1.0, 0.06) << x1 - x0 << " x " << y1 - y0;
        // Centred on the page.
        EXPECT_NEAR((x0 + x1) / 2.0, page->PixelWidth() / 2.0, 3);
        EXPECT_NEAR((y0 + y1) / 2.0, page->PixelHeight() / 2.0, 3);
    }
}

TEST_F(PipeReportTest, ProfilesTakeFiveMainsAPage)
{
    if (!reporttest::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils are not installed";
    // Six mains are one more than a page takes, so M5 falls alone on the second profile page. Each
    // is one unit longer than the one before, and M5's 305 in the caption shows that its own
    // length is printed.
    for (int i = 0; i < 6; ++i)
        m_network.pipes.push_back(
            Laid("M" + std::to_string(i), 0, {i * 50.0, i * 50.0}, {0, 300.0 + i}, ""));
    pipes::PipeReportSettings s;
    s.displaySections = true;
    s.reportPath = m_folder / "profiles.pdf";
    ASSERT_TRUE(pipes::WritePipeReport(m_doc, m_network, s, *Plan(true)));
    EXPECT_EQ(Pages(s.reportPath), 5);  // title, plan, table, two pages of profiles
    const std::string last = Text(s.reportPath, 5, 5);
    EXPECT_NE(last.find("Main:M5 len:305"), std::string::npos) << last;
    EXPECT_EQ(last.find("Main:M4"), std::string::npos);
}

TEST_F(PipeReportTest, APdfErrorStopsTheReportWithoutAnnouncingIt)
{
    LayNetwork();
    pipes::PipeReportSettings s;
    // Neither folder has been made, so the file can't be created there.
    s.reportPath = m_folder / "missing/folder/report.pdf";
    EXPECT_FALSE(pipes::WritePipeReport(m_doc, m_network, s, *Plan(true)));
    EXPECT_TRUE(m_opened.empty());
    for (const std::string& t : m_prompt->Texts())
        EXPECT_EQ(t.find("created"), std::string::npos) << t;
    EXPECT_FALSE(std::filesystem::exists(s.reportPath));

    // A plan that could not be drawn: "Error loading image" and no file.
    m_prompt->Clear();
    s.reportPath = m_folder / "noplan.pdf";
    // A picture of no size takes the place of a plan that failed to draw.
    platform::ImageSurface none(0, 0);
    EXPECT_FALSE(pipes::WritePipeReport(m_doc, m_network, s, none));
    EXPECT_EQ(m_prompt->LastText(), pipes::kErrorLoadingImage);
    EXPECT_FALSE(std::filesystem::exists(s.reportPath));

    // A logo that is no JPEG is told and left out; the report is made.
    m_prompt->Clear();
    const std::string logo = m_folder / "logo.jpg";
    // The stream is a temporary: it closes at the end of this statement, so the text is on disk
    // before the report reads the logo.
    std::ofstream(logo) << "not a picture";
    s.logoPath = logo;
    s.reportPath = m_folder / "logo.pdf";
    EXPECT_TRUE(pipes::WritePipeReport(m_doc, m_network, s, *Plan(true)));
    // The message about the logo comes first and names its path; at least one more must follow it.
    ASSERT_GE(m_prompt->Texts().size(), 2u);
    EXPECT_NE(m_prompt->Texts()[0].find(logo), std::string::npos);
}

}  // namespace pipereporttest
