// The combined report's dialog under Xvfb, run through the plan view's two
// commands on the sample job: its captions and the controls each form
// offers, the PDF with a picture of the plan drawn in memory, the CSV, and
// input it cannot use, which is told while the dialog stays open.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "kit/ui/CommandRegistry.h"
#include "reports/ReportShell.h"
#include "reports/ui/CombinedReportDlg.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceChooser.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"

namespace {

using reportsui::CCombinedReport;

class CombinedReportDialogTest : public PlanSampleViewTest {
protected:
    void AfterStartUp() override
    {
        reportsui::RegisterCombinedReportCommands();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void BeforeShutDown() override { reports::SetReportOpenerForTesting(nullptr); }

    // The sample job's plan view, its first section given figures.
    CBrantlowView* Open()
    {
        CBrantlowView* view = OpenSample();
        if (!view) return nullptr;
        CField* field = fields::GetField(*view->GetJob());
        EXPECT_NE(field, nullptr);
        if (field && field->GetSectionCount() > 0) {
            field->SetSectionDefaults();
            field->m_name[0] = "Whole job";
            field->m_type[0] = CField::kVariable;
            field->m_cutArea[0] = 12000;
            field->m_cutVol[0] = -3456;
            field->m_fillArea[0] = 8000;
            field->m_fillVol[0] = 2345;
            field->m_reportHeader = "Stored header";
        }
        return view;
    }

    static bool Enabled(wxDialog* d, int id) { return d->FindWindow(id)->IsEnabled(); }
    static std::string TextOf(wxDialog* d, int id)
    {
        return dynamic_cast<wxTextCtrl*>(d->FindWindow(id))->GetValue().utf8_string();
    }
    static void Set(wxDialog* d, int id, const std::string& text)
    {
        dynamic_cast<wxTextCtrl*>(d->FindWindow(id))->SetValue(wxString::FromUTF8(text));
    }
    static void Check(wxDialog* d, int id)
    {
        dynamic_cast<wxCheckBox*>(d->FindWindow(id))->SetValue(true);
    }

    std::vector<std::string> m_opened;
};

TEST_F(CombinedReportDialogTest, PdfFormWritesTheReportWithAPictureOfThePlan)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string path = m_jobs.Path("combined.pdf");
    bool seen = false;
    uitest::WhenModal(
        [&](wxDialog* d) {
            seen = true;
            EXPECT_EQ(d->GetTitle(), "Combined Report (PDF)");
            for (int id : {CCombinedReport::kPipeReportId, CCombinedReport::kNaturalId,
                           CCombinedReport::kDesignId, CCombinedReport::kCutFillId,
                           CCombinedReport::kPondingId, CCombinedReport::kOneToPageId,
                           CCombinedReport::kTwoToPageId, CCombinedReport::kHeaderTextId})
                EXPECT_TRUE(Enabled(d, id)) << id;
            EXPECT_FALSE(Enabled(d, CCombinedReport::kTopsoilId));
            EXPECT_FALSE(Enabled(d, CCombinedReport::kTopsoilDepthId));
            EXPECT_EQ(TextOf(d, CCombinedReport::kHeaderTextId), "Stored header");
            Set(d, CCombinedReport::kHeaderTextId, "North block\nspring levelling");
            Check(d, CCombinedReport::kNaturalId);
            Set(d, CCombinedReport::kReportNameId, path);
            EXPECT_TRUE(
                uitest::SaveWindowShot(d, "CombinedReport.pdf", std::chrono::milliseconds(50)));
            uitest::Press(d, wxID_OK);
        },
        300, std::chrono::milliseconds(50));
    ASSERT_TRUE(kit::Run(reportsui::kCmdCombinedPdf, ContextOf(view)));
    ASSERT_TRUE(seen);
    EXPECT_EQ(m_prompt->LastText(), "PDF file " + path + " created");
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
    CField* field = fields::GetField(*view->GetJob());
    EXPECT_EQ(field->m_reportHeader, "North block\nspring levelling");
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdfimages")) return;
    const std::string text = m_jobs.Path("combined.txt");
    ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", path, text}), 0);
    const std::string content = reporttest::ReadFile(text);
    for (const char* expected : {"Land Grading Report", "North block", "spring levelling",
                                 "Natural Surface", "Field Name: Whole job", "3456.000"})
        EXPECT_NE(content.find(expected), std::string::npos) << expected << "\n" << content;
    const std::string list = m_jobs.Path("images.txt");
    reporttest::Run("sh", {"-c", "pdfimages -list \"$1\" > \"$2\"", "sh", path, list});
    EXPECT_NE(reporttest::ReadFile(list).find("2970  2100"), std::string::npos)
        << reporttest::ReadFile(list);
    // The picture's page, in the screenshot folder beside the dialog's shot.
    if (reporttest::HaveProgram("pdftoppm")) {
        std::filesystem::create_directories(BRANTLOW_SCREENSHOT_DIR);
        EXPECT_EQ(reporttest::Run("pdftoppm", {"-png", "-r", "40", "-f", "2", "-singlefile", path,
                                               std::string(BRANTLOW_SCREENSHOT_DIR) +
                                                   "/CombinedReport.picturePage"}),
                  0);
    }
}

// The plan's picture as the plan shows it, north up, with a north arrow: on
// the page rendered by pdftoppm a field three times as wide (east-west) as
// it is tall is still three times as wide, and beside it stands the arrow.
// The report's name was typed without its extension.
TEST_F(CombinedReportDialogTest, PlotsLieAsThePlanWithANorthArrow)
{
    if (!reporttest::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    // One section, 3 : 1 east-west, in the middle of the points.
    const CPointDatabase& db = job.m_points;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int r = 0; r < db.GetCount(); ++r) {
        minX = std::min(minX, db.GetX(r)), maxX = std::max(maxX, db.GetX(r));
        minY = std::min(minY, db.GetY(r)), maxY = std::max(maxY, db.GetY(r));
    }
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double a = std::min((maxX - minX) / 8, (maxY - minY) / 4);
    CField& field = *fields::GetField(job);
    field.Clear();
    std::vector<int> v;
    for (auto [x, y] : {std::pair{cx - 3 * a, cy - a},
                        {cx + 3 * a, cy - a},
                        {cx + 3 * a, cy + a},
                        {cx - 3 * a, cy + a}})
        v.push_back(field.AddVertex(x, y));
    std::vector<std::uint16_t> links;
    for (std::size_t k = 0; k < v.size(); ++k)
        links.push_back(static_cast<std::uint16_t>(field.AddLink(v[k], v[(k + 1) % v.size()])));
    field.AddSection(links);
    field.SetSectionDefaults();
    view->InvalidateScene();
    uitest::Pump(std::chrono::milliseconds(200));

    const std::string typed = m_jobs.Path("comboA");
    uitest::WhenModal(
        [&](wxDialog* d) {
            Check(d, CCombinedReport::kNaturalId);
            Set(d, CCombinedReport::kReportNameId, typed);
            uitest::Press(d, wxID_OK);
        },
        300, std::chrono::milliseconds(50));
    ASSERT_TRUE(kit::Run(reportsui::kCmdCombinedPdf, ContextOf(view)));
    const std::string path = typed + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(path)) << m_prompt->LastText();
    EXPECT_FALSE(std::filesystem::exists(typed));
    EXPECT_EQ(m_prompt->LastText(), "PDF file " + path + " created");

    // The picture page at 72 dots an inch: a pixel to a point.
    const std::string stem = m_jobs.Path("picture");
    ASSERT_EQ(
        reporttest::Run("pdftoppm", {"-png", "-r", "72", "-f", "2", "-singlefile", path, stem}), 0);
    std::filesystem::create_directories(BRANTLOW_SCREENSHOT_DIR);
    std::filesystem::copy_file(stem + ".png",
                               std::string(BRANTLOW_SCREENSHOT_DIR) + "/CombinedReport.upright.png",
                               std::filesystem::copy_options::overwrite_existing);
    auto page = platform::ImageSurface::ReadPng(stem + ".png");
    ASSERT_TRUE(page && page->Ok());
    const int w = page->PixelWidth(), h = page->PixelHeight();
    // The section's outline: magenta links, yellow as the current section.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = page->PixelRgb(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const bool magenta = r > 200 && b > 200 && g < 90;
            const bool yellow = r > 220 && g > 220 && b < 170;
            if (!magenta && !yellow) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right, left) << "no field on the picture page";
    const double across = right - left + 1, down = bottom - top + 1;
    EXPECT_NEAR(across / down, 3.0, 0.5) << across << " x " << down;
    // The north arrow: an upright dark shaft about 40 points long with the
    // barbs of its head 15 points below its top, right of the picture.
    const std::vector<reporttest::NorthArrowMark> arrows =
        reporttest::FindNorthArrows(*page, right + 1, w - 8);
    const int arrowX = arrows.empty() ? -1 : arrows.front().x;
    const int arrowTop = arrows.empty() ? -1 : arrows.front().top;
    EXPECT_GE(arrowX, 0) << "no north arrow right of the field";
    // Above the field's middle: it points up the page, where the plan's north is.
    if (arrowX >= 0) {
        EXPECT_LT(arrowTop, (top + bottom) / 2);
    }
}

TEST_F(CombinedReportDialogTest, CsvFormTellsWhatItCannotUseAndWritesTheTopsoilColumns)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string path = m_jobs.Path("combined.csv");
    bool seen = false;
    uitest::WhenModal(
        [&](wxDialog* d) {
            seen = true;
            EXPECT_EQ(d->GetTitle(), "Report (CSV)");
            for (int id : {CCombinedReport::kPipeReportId, CCombinedReport::kNaturalId,
                           CCombinedReport::kDesignId, CCombinedReport::kCutFillId,
                           CCombinedReport::kPondingId, CCombinedReport::kOneToPageId,
                           CCombinedReport::kTwoToPageId, CCombinedReport::kHeaderTextId})
                EXPECT_FALSE(Enabled(d, id)) << id;
            EXPECT_TRUE(Enabled(d, CCombinedReport::kTopsoilId));
            EXPECT_TRUE(Enabled(d, CCombinedReport::kTopsoilDepthId));
            EXPECT_TRUE(
                uitest::SaveWindowShot(d, "CombinedReport.csv", std::chrono::milliseconds(50)));
            // No name: told, and the dialog stays.
            uitest::Press(d, wxID_OK);
            EXPECT_TRUE(d->IsModal());
            EXPECT_TRUE(m_prompt->Saw("Please give the report a name"));
            // A depth that is no number: told, and what was typed stays.
            Set(d, CCombinedReport::kReportNameId, path);
            Check(d, CCombinedReport::kTopsoilId);
            Set(d, CCombinedReport::kTopsoilDepthId, "ten");
            uitest::Press(d, wxID_OK);
            EXPECT_TRUE(d->IsModal());
            EXPECT_TRUE(m_prompt->Saw("The topsoil depth must be a number."));
            EXPECT_EQ(TextOf(d, CCombinedReport::kReportNameId), path);
            EXPECT_FALSE(std::filesystem::exists(path));
            Set(d, CCombinedReport::kTopsoilDepthId, "0.1");
            uitest::Press(d, wxID_OK);
        },
        300, std::chrono::milliseconds(50));
    ASSERT_TRUE(kit::Run(reportsui::kCmdCombinedCsv, ContextOf(view)));
    ASSERT_TRUE(seen);
    EXPECT_EQ(m_prompt->LastText(), "CSV file " + path + " created");
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
    const std::string csv = reporttest::ReadFile(path);
    EXPECT_EQ(csv.rfind("Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Topsoil Depth,Cut ", 0), 0u)
        << csv;
    EXPECT_NE(csv.find("\r\n       1,"), std::string::npos) << csv;
}

// The report loads every surface it pictures or measures, but the plan goes
// on showing the surface it showed: the view's, the working model's and the
// contours' surface and the chooser are as before, and so are the plan's
// pixels. A PDF picturing the natural surface while the design is shown,
// and a CSV with topsoil (read off the design) while the natural is shown.
TEST_F(CombinedReportDialogTest, TheReportLeavesThePlanOnTheSurfaceItShowed)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    // A design half a metre above the survey.
    for (int r = 0; r < job.m_points.GetCount(); ++r)
        job.m_points.SetDesignHeight(r, job.m_points.GetHeight(r) + 0.5f);
    CSurfaceServices(job).FormDesignSurface();
    CSurfaceParamsList* list = surface::GetSurfaceList(job);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(surface::FirstSurfaceOfKind(list, surface::kSurfaceDesign), nullptr)
        << m_prompt->LastText();
    const int design = surface::FirstSurfaceOfKind(list, surface::kSurfaceDesign)->GetNumber();
    const int natural = surface::FirstSurfaceOfKind(list, surface::kSurfaceNatural)->GetNumber();
    CMainFrame* frame = wxGetApp().GetMainFrame();
    frame->UpdateSurfaceCombo();

    struct Case {
        int shown;
        int command;
        const char* name;
    };
    const Case cases[] = {{design, reportsui::kCmdCombinedPdf, "surfaces.pdf"},
                          {natural, reportsui::kCmdCombinedCsv, "surfaces.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SelectSurface(surface::PositionOfNumber(*list, c.shown));
        view->InvalidateScene();
        uitest::Pump(std::chrono::milliseconds(400));
        ASSERT_EQ(view->GetCurrentSurfaceNumber(), c.shown);
        wxComboBox* combo = frame->GetSurfaceCombo();
        const int chooser = combo ? combo->GetSelection() : -1;
        const wxImage before = uitest::ClientImage(view->GetWindow());
        const std::string path = m_jobs.Path(c.name);
        uitest::WhenModal(
            [&](wxDialog* d) {
                if (c.command == reportsui::kCmdCombinedPdf) {
                    Check(d, CCombinedReport::kNaturalId);
                } else {
                    Check(d, CCombinedReport::kTopsoilId);
                    Set(d, CCombinedReport::kTopsoilDepthId, "0.1");
                }
                Set(d, CCombinedReport::kReportNameId, path);
                uitest::Press(d, wxID_OK);
            },
            300, std::chrono::milliseconds(50));
        ASSERT_TRUE(kit::Run(c.command, ContextOf(view)));
        ASSERT_TRUE(std::filesystem::exists(path)) << m_prompt->LastText();
        uitest::Pump(std::chrono::milliseconds(400));
        EXPECT_EQ(view->GetCurrentSurfaceNumber(), c.shown);
        EXPECT_EQ(job.m_nCurrentSurface, c.shown);
        if (const FormTri* model = surface::GetWorkingModel(job)) {
            EXPECT_EQ(model->GetModelNumber(), c.shown);
        }
        if (const CContours* contours = surface::GetContours(job)) {
            EXPECT_EQ(contours->GetSurfaceNumber(), c.shown);
        }
        if (combo) EXPECT_EQ(combo->GetSelection(), chooser);
        const wxImage after = uitest::ClientImage(view->GetWindow());
        ASSERT_EQ(after.GetSize(), before.GetSize());
        std::size_t changed = 0;
        const unsigned char* a = before.GetData();
        const unsigned char* b = after.GetData();
        for (int i = 0; i < before.GetWidth() * before.GetHeight() * 3; ++i)
            changed += a[i] != b[i];
        EXPECT_EQ(changed, 0u) << "the plan's pixels changed";
    }
}

}  // namespace
