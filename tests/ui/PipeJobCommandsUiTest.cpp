// The pipe commands of the whole network run from the program's ribbon on
// the sample job under Xvfb: Recalculate All, Dsn Surface, Calc Diameter,
// Params, Catchment and the CSV Report, with screenshots.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "core/Text.h"
#include "pipes/PipeFlow.h"
#include "pipes/PipeGradeDesign.h"
#include "pipes/PipeJobCommands.h"
#include "pipes/PipeJobParts.h"
#include "pipes/PipePlanObjects.h"
#include "pipes/Pipes.h"
#include "kit/ui/MyCug.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "pipes/ui/PipeCommands.h"
#include "pipes/ui/PipeDesignRunner.h"
#include "pipes/ui/PipeJobDialogs.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "reports/ReportShell.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/PipeGradeNetwork.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/UiTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using uitest::Press;
using uitest::WhenModal;

namespace {

class PipeJobCommandsUiTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { pipes::RegisterPipeJobParts(); }
    void AfterStartUp() override { pipesui::RegisterPipeCommands(); }
    void BeforeShutDown() override
    {
        pipesui::SetCsvPathChooser(nullptr);
        reports::SetReportOpenerForTesting(nullptr);
        pipes::UnregisterPipePlanObjects();
        pipes::SetPipeDialogs({});
    }

    // The sample job with a network of `count` pipes laid over it, the
    // network speaking to the plan view.
    void Open(int count, int submains)
    {
        m_view = OpenSample();
        ASSERT_NE(m_view, nullptr);
        m_view->PrepareTools();
        auto* objects = dynamic_cast<pipes::IPipePlanView*>(
            m_view->GetTools()->GetObjects(planview::CPlanToolController::ObjectKind::Pipes));
        ASSERT_NE(objects, nullptr);
        Network().SetView(objects);
        // The sample survey falls to the north-west: the main runs down its
        // west side.
        const CBrantlowDoc& job = *m_view->GetJob();
        pipetest::NetworkBox box;
        box.west = job.m_points.GetMinX() + 8;
        box.east = job.m_points.GetMaxX() - 8;
        box.south = job.m_points.GetMinY() + 8;
        box.north = job.m_points.GetMaxY() - 8;
        box.mainEast = false;
        pipetest::LayGradeNetwork(Network(), count, submains, box);
        ASSERT_EQ(Network().GetPipeCount(), count);
        m_prompt->Clear();
    }
    CPipes& Network() { return *pipes::GetPipes(*m_view->GetJob()); }
    CBrantlowDocument& Document() { return *m_view->GetDocument(); }
    bool Run(int command) { return wxGetApp().GetMainFrame()->RunCommand(command); }
    void Shot(const std::string& name)
    {
        m_view->InvalidateScene();
        uitest::Pump(std::chrono::milliseconds(400));
        EXPECT_TRUE(uitest::SaveWindowShot(m_view->GetWindow(), name));
    }

    CBrantlowView* m_view = nullptr;
};

TEST_F(PipeJobCommandsUiTest, RecalculateAllDesignsTheNetworkAndTheDepthSurfaceIsFormed)
{
    Open(20, 1);
    Shot("PipeJob.undesigned");
    ASSERT_TRUE(Run(pipesui::kCommandRecalculateAll));
    EXPECT_TRUE(pipesui::IsPipeDesignBusy(Document()));
    for (int i = 0; i < 1200 && pipesui::IsPipeDesignBusy(Document()); ++i)
        uitest::Pump(std::chrono::milliseconds(50));
    ASSERT_FALSE(pipesui::IsPipeDesignBusy(Document()));
    for (int i = 0; i < Network().GetPipeCount(); ++i) {
        EXPECT_TRUE(Network().GetPipe(i).solved) << i;
        EXPECT_GT(Network().GetPipe(i).designHeights.size(), 1u) << i;
    }
    EXPECT_EQ(pipesui::PipeDesignOf(Document()).SolvedCount(), 20);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_TRUE(m_prompt->Texts().empty()) << m_prompt->LastText();
    Shot("PipeJob.designed");

    // Dsn Surface: OK makes and forms "Pipe Depths".
    WhenModal([](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), pipesui::CPipesDesignSurface::kCaption);
        d->EndModal(wxID_OK);
    });
    ASSERT_TRUE(Run(pipesui::kCommandDepthSurface));
    CBrantlowDoc& job = *m_view->GetJob();
    CSurfaceParamsList& list = *surface::GetSurfaceList(job);
    const CSurfaceParams* depths = nullptr;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.PeekAt(i)->GetName() == pipes::kDepthSurfaceName) depths = list.PeekAt(i);
    ASSERT_NE(depths, nullptr);
    EXPECT_EQ(depths->GetKind(), surface::kSurfaceDifference);
    FormTri& model = *surface::GetWorkingModel(job);
    EXPECT_EQ(model.GetModelNumber(), depths->GetNumber());
    EXPECT_GT(model.GetTriangleCount(), 100);
    EXPECT_EQ(m_view->GetCurrentSurfaceNumber(), depths->GetNumber());
    Shot("PipeJob.depthSurface");
}

TEST_F(PipeJobCommandsUiTest, DiameterParamsCatchmentAndCsvFromTheRibbon)
{
    Open(8, 1);
    // Catchment gives every pipe cells of the sample's surface.
    ASSERT_TRUE(Run(pipesui::kCommandCatchment));
    double total = 0;
    for (const auto& p : Network().pipes) total += p->GetCatchmentArea();
    EXPECT_GT(total, 0);
    EXPECT_LT(
        total,
        (m_view->GetJob()->m_points.GetMaxX() - m_view->GetJob()->m_points.GetMinX() + 100) *
            (m_view->GetJob()->m_points.GetMaxY() - m_view->GetJob()->m_points.GetMinY() + 100));

    // Calc Diameter: the current pipe loads; Calculate and Set All with a
    // coefficient of 12 mm stores every pipe's size and the coefficient.
    Network().currentIndex = 2;
    WhenModal([this](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), pipesui::CCalculatePipeDiameter::kCaption);
        auto* combo =
            dynamic_cast<wxChoice*>(d->FindWindow(pipesui::CCalculatePipeDiameter::IDC_PIPE));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetSelection(), 2);
        EXPECT_EQ(combo->GetCount(), 8u);
        uitest::Type(d, pipesui::CCalculatePipeDiameter::IDC_COEFFICIENT, "12");
        Press(d, pipesui::CCalculatePipeDiameter::IDC_ALL);
        EXPECT_TRUE(uitest::SaveWindowShot(d, "PipeJob.diameter"));
        d->EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(Run(pipesui::kCommandCalcDiameter));
    EXPECT_EQ(Network().GetDrainageCoefficient(), 12);
    EXPECT_EQ(m_prompt->LastText(), pipesui::kDiameterDone);
    EXPECT_EQ(Network().currentIndex, 7);
    for (const auto& p : Network().pipes) {
        EXPECT_GT(p->diameter, 0) << p->name;
        EXPECT_GT(p->fullFlow, 0) << p->name;
    }

    // Params: the three switches.
    WhenModal([](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), pipesui::CPipeViewParams::kCaption);
        uitest::Tick(*d, pipesui::CPipeViewParams::IDC_NAMES);
        uitest::Tick(*d, pipesui::CPipeViewParams::IDC_DIAMETERS);
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(pipesui::kCommandParams));
    EXPECT_TRUE(Network().displayNames);
    EXPECT_FALSE(Network().centreLateralNames);
    EXPECT_TRUE(Network().showDiameters);

    // The CSV list goes where the user chose, with ".csv" added, and opens.
    const std::string chosen = m_jobs.Path("pipes");
    pipesui::SetCsvPathChooser([&](wxWindow*) { return chosen; });
    std::string opened;
    reports::SetReportOpenerForTesting([&](const std::string& path) { opened = path; });
    ASSERT_TRUE(Run(pipesui::kCommandCsvReport));
    EXPECT_EQ(opened, chosen + ".csv");
    std::ifstream csv(chosen + ".csv", std::ios::binary);
    std::stringstream text;
    text << csv.rdbuf();
    EXPECT_EQ(text.str().rfind("type,name,length\r\nMain\r\n,pipe_0,", 0), 0u) << text.str();
}

// The catchment cells are not kept in the job: after a reopen the diameter
// calculator sizes no pipe on no drained area, and says to run Catchment.
TEST_F(PipeJobCommandsUiTest, AfterAReopenNoPipeIsSizedOnNoDrainedArea)
{
    Open(4, 1);
    ASSERT_TRUE(Run(pipesui::kCommandCatchment));
    auto sizeAll = [this] {
        WhenModal([](wxDialog* d) {
            Press(d, pipesui::CCalculatePipeDiameter::IDC_ALL);
            d->EndModal(wxID_CANCEL);
        });
        ASSERT_TRUE(Run(pipesui::kCommandCalcDiameter));
    };
    sizeAll();
    EXPECT_EQ(m_prompt->LastText(), pipesui::kDiameterDone);
    std::vector<double> sized;
    for (const auto& p : Network().pipes) sized.push_back(p->diameter);
    for (double d : sized) EXPECT_GT(d, 0);

    // The main's red line on the plan, drawn as the window shows it.
    auto mainPixels = [this](bool redraw) {
        if (redraw) m_view->InvalidateScene();
        uitest::Pump(std::chrono::milliseconds(400));
        wxWindow* w = m_view->GetWindow();
        const wxImage image = uitest::ClientImage(w);
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) > 215 && image.GetGreen(x, y) < 40 &&
                    image.GetBlue(x, y) < 40)
                    ++n;
        return n;
    };
    const int drawn = mainPixels(true);
    EXPECT_GT(drawn, 100);

    const wxString path = Document().GetFilename();
    ASSERT_TRUE(Document().OnSaveDocument(path));
    ASSERT_TRUE(wxGetApp().GetDocManager()->CloseDocuments(true));
    uitest::Pump(std::chrono::milliseconds(200));
    m_view = OpenJobView(path.utf8_string(), 2);
    ASSERT_NE(m_view, nullptr);
    ASSERT_EQ(Network().GetPipeCount(), 4);
    m_prompt->Clear();
    // The pipes are on the plan at once, without a click on one or a redraw.
    EXPECT_GT(mainPixels(false), drawn / 2);

    // Calculate and Set All names every pipe and keeps their sizes.
    sizeAll();
    const std::string names = "pipe_0, pipe_1, pipe_2, pipe_3";
    EXPECT_TRUE(m_prompt->Saw(core::Format(pipes::kNoDrainedArea, names))) << m_prompt->LastText();
    EXPECT_FALSE(m_prompt->Saw(pipesui::kDiameterDone));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Network().GetPipe(i).diameter, sized[i]) << i;

    // Get and Set on the chosen pipe refuse it too, with its name.
    m_prompt->Clear();
    Network().currentIndex = 1;
    WhenModal([](wxDialog* d) {
        Press(d, pipesui::CCalculatePipeDiameter::IDC_GET);
        Press(d, pipesui::CCalculatePipeDiameter::IDC_SET);
        EXPECT_EQ(
            dynamic_cast<wxTextCtrl*>(d->FindWindow(pipesui::CCalculatePipeDiameter::IDC_DIAMETER))
                ->GetValue()
                .ToStdString()
                .find_first_not_of("0. "),
            std::string::npos);
        d->EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(Run(pipesui::kCommandCalcDiameter));
    EXPECT_EQ(m_prompt->Texts().size(), 2u);
    EXPECT_TRUE(m_prompt->Saw(core::Format(pipes::kNoDrainedArea, "pipe_1")));
    EXPECT_EQ(Network().GetPipe(1).diameter, sized[1]);

    // Catchment run again: the pipes are sized as before.
    ASSERT_TRUE(Run(pipesui::kCommandCatchment));
    m_prompt->Clear();
    sizeAll();
    EXPECT_EQ(m_prompt->LastText(), pipesui::kDiameterDone);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Network().GetPipe(i).diameter, sized[i]) << i;
}

// The same for the pipe sizes' "Fill in pipe lengths.": after a reopen it
// fills no length on no drained area and says to run Catchment; the table
// and the job stay as they were until Catchment has run again.
TEST_F(PipeJobCommandsUiTest, AfterAReopenFillPipeLengthsRefusesNoDrainedArea)
{
    Open(4, 1);
    ASSERT_TRUE(Run(pipesui::kCommandCatchment));
    for (double d : {50.0, 100.0, 150.0, 225.0, 300.0, 450.0, 600.0}) {
        pipes::PipeBOM size;
        size.diameter = d;
        size.description = "PVC " + std::to_string(static_cast<int>(d));
        size.length = 6;
        size.price = 10;
        Network().pipeRecords.push_back(size);
    }
    const std::size_t sizes = Network().pipeRecords.size();
    // The Used column as the dialog shows it before and after a press of
    // Fill, then OK or Cancel.
    using Column = std::vector<std::string>;
    auto fill = [this, sizes](bool keep, const std::string& shot) {
        std::pair<Column, Column> used;
        WhenModal([&](wxDialog* d) {
            EXPECT_EQ(d->GetTitle(), pipesui::CPipesBOMPipes::kCaption);
            auto* bom = dynamic_cast<pipesui::CPipesBOMPipes*>(d);
            ASSERT_NE(bom, nullptr);
            auto column = [bom, sizes] {
                Column cells;
                for (std::size_t r = 0; r < sizes; ++r)
                    cells.push_back(
                        bom->GetGrid()
                            ->GetCellValue(static_cast<int>(r), pipesui::CPipesBOMPipes::kUsed)
                            .utf8_string());
                return cells;
            };
            used.first = column();
            uitest::Type(d, pipesui::CPipesBOMPipes::IDC_INTENSITY, "12");
            Press(d, pipesui::CPipesBOMPipes::IDC_FILL);
            used.second = column();
            EXPECT_TRUE(uitest::SaveWindowShot(d, shot));
            Press(d, keep ? wxID_OK : wxID_CANCEL);
        });
        EXPECT_TRUE(Run(pipesui::kCommandPipeSizes));
        return used;
    };
    const Column filled = fill(true, "PipeJob.bomFilled").second;
    ASSERT_EQ(filled.size(), sizes);
    double total = 0;
    for (const std::string& u : filled) total += std::atof(u.c_str());
    double length = 0;
    for (const auto& p : Network().pipes) length += p->GetLength();
    EXPECT_NEAR(total, length, 1.0);
    EXPECT_TRUE(m_prompt->Texts().empty()) << m_prompt->LastText();
    std::vector<double> stored;
    for (const pipes::PipeBOM& r : Network().pipeRecords) stored.push_back(r.used);
    std::vector<std::vector<double>> runs;
    for (const auto& p : Network().pipes) runs.push_back(p->sizeRunLengths);

    const wxString path = Document().GetFilename();
    ASSERT_TRUE(Document().OnSaveDocument(path));
    ASSERT_TRUE(wxGetApp().GetDocManager()->CloseDocuments(true));
    uitest::Pump(std::chrono::milliseconds(200));
    m_view = OpenJobView(path.utf8_string(), 2);
    ASSERT_NE(m_view, nullptr);
    ASSERT_EQ(Network().GetPipeCount(), 4);
    ASSERT_EQ(Network().pipeRecords.size(), sizes);
    m_prompt->Clear();

    // Fill names every pipe and changes nothing: the table shows the lengths
    // of before the save, and OK keeps them and the pipes' size runs.
    const auto [shown, refused] = fill(true, "PipeJob.bomRefused");
    EXPECT_TRUE(
        m_prompt->Saw(pipes::NoDrainedAreaMessage({"pipe_0", "pipe_1", "pipe_2", "pipe_3"})))
        << m_prompt->LastText();
    EXPECT_EQ(m_prompt->Texts().size(), 1u) << m_prompt->LastText();
    EXPECT_EQ(refused, shown);
    for (std::size_t r = 0; r < sizes; ++r) {
        // The table shows whole lengths, and OK keeps what it shows.
        EXPECT_NEAR(std::atof(shown[r].c_str()), stored[r], 0.5) << r;
        EXPECT_EQ(Network().pipeRecords[r].used, std::atof(shown[r].c_str())) << r;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Network().GetPipe(i).sizeRunLengths, runs[i]) << i;

    // Catchment run again: Fill gives the lengths it gave before.
    ASSERT_TRUE(Run(pipesui::kCommandCatchment));
    m_prompt->Clear();
    EXPECT_EQ(fill(false, "PipeJob.bomFilledAgain").second, filled);
    EXPECT_TRUE(m_prompt->Texts().empty()) << m_prompt->LastText();
}

}  // namespace
