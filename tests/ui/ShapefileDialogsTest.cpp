// The shapefile windows driven inside their modal loops: the attribute-table
// chooser and the unit question during an import, the job shapefile export
// dialog with its overwrite question, and the Smart Level dialog.
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "document/BrantlowDoc.h"
#include "export/ShapefileExport.h"
#include "export/ui/ExportEsriShp.h"
#include "export/ui/ExportUiSupport.h"
#include "import/ImportWork.h"
#include "import/ShapefileImport.h"
#include "import/ui/ShapeFileDialogs.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/TempJobFolder.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

namespace fs = std::filesystem;

// The windows under test are created deep inside the import, so a test has no pointer to them and
// finds them by type among wx's top-level windows. A window counts only when it is both shown and
// modal, because a dialog that is built but not yet in its modal loop cannot be ended by pressing
// OK. Null means that no such window is up at the moment.
template <class T>
T* Shown()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsShown() && d->IsModal()) return d;
    return nullptr;
}

// Gives the event loop 400 ms after the repaint request, so that pending paint events are handled
// before the screen is captured. Call it before pressing OK, while the dialog is still up.
void Picture(wxWindow& dialog, const std::string& name)
{
    dialog.Raise();
    dialog.Refresh();
    dialog.Update();
    uitest::Pump(std::chrono::milliseconds(400));
    uitest::SaveScreenshot(name);
}

// Gives each test its own job folder, settings in memory, a scripted prompt and an opened job
// document. The settings, the prompt and the import and export hooks are shared by the whole
// process, so whatever a test installs there has to be taken out again in TearDown.
class ShapefileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("shp-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        import::RegisterStandardReaders();
        importui::RegisterShapeFileDialogs();
        const std::string path = m_dir + "/job.qrvdat";
        // The job file has to exist on disk first, since the document below is opened from its
        // path and not filled in memory.
        ASSERT_TRUE(CBrantlowDoc::CreateJobFile(path));
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(path));
        // Drops texts that opening the job may have produced, because one test compares the
        // complete list of prompt texts with its own two messages.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        import::SetShapeUi(nullptr);
        // The choosers that tests install capture local variables by reference, so none may stay
        // installed once its test has returned.
        exportui::SetExportFileChooserForTesting(nullptr);
        // The document is released while the prompt, the settings and the folder that holds its
        // job file are still in place.
        m_doc.reset();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Copies the three files that make up one shapefile next to the job under their common stem
    // and returns the path of the .shp. The copy throws when the target exists, so a test can ask
    // for a given stem only once.
    std::string Fixture(const std::string& stem)
    {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            fs::copy_file(std::string(BRANTLOW_TEST_DATA "/shapefile/") + stem + ext,
                          m_dir + "/" + stem + ext);
        return m_dir + "/" + stem + ".shp";
    }
    void Add(int number, double x, double y, float h, float design = 1e15f)
    {
        m_doc->AddPoint("0", number, x, y, h, "", "", 0, 1e15f, 1e15f, design, 0, 0, true);
    }
    // The current surface: one right-angled triangle of the side, natural 10
    // and design 11.
    void OneTriangle(double side)
    {
        Add(1, 0, 0, 10, 11);
        Add(2, side, 0, 10, 11);
        Add(3, 0, side, 10, 11);
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a triangle.
        FormTri* model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(model, nullptr);
        model->SetModelNumber(m_doc->m_nCurrentSurface);
        model->AddTriangle(1, 2, 3);
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    // The same object is installed as the platform's current prompt, so a test can queue answers
    // here and read back the texts that the dialogs produced.
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

// RunFlagged blocks while the import shows its windows, so both answers are queued in the robot
// beforehand, in the order in which the windows come up: the chooser, then the unit question.
TEST_F(ShapefileDialogsTest, TheChooserAndTheUnitQuestionGiveTheImportItsHeights)
{
    const std::string shp = Fixture("lines");
    importuitest::Robot robot;
    std::vector<std::string> listed;
    // A list without a selection reports -1, so -2 tells a step that never ran from a chooser that
    // opened with nothing selected.
    int preselected = -2;
    robot.Add([&] {
        CDBFHeader* chooser = Shown<CDBFHeader>();
        // A step answers false while its window is not up and true once it has pressed OK.
        if (!chooser) return false;
        for (unsigned i = 0; i < chooser->HeightList()->GetCount(); ++i)
            listed.push_back(chooser->HeightList()->GetString(i).utf8_string());
        preselected = chooser->HeightList()->GetSelection();
        // Only the design list is changed. The height list stays as it opened, so the height
        // checked at the end also depends on the preselected ELEVATION column.
        chooser->DesignList()->SetSelection(1);
        Picture(*chooser, "ShapefileDbfChooser");
        importuitest::Robot::Press(chooser->FindWindow(wxID_OK));
        return true;
    });
    robot.Add([&] {
        CShapeUnits* units = Shown<CShapeUnits>();
        if (!units) return false;
        units->UnitCtrl()->SetSelection(1);  // feet
        Picture(*units, "ShapefileUnits");
        importuitest::Robot::Press(units->FindWindow(wxID_OK));
        return true;
    });
    // Has to come before RunFlagged, which does not return until the modal windows are answered.
    robot.Go();
    CImportWork work(m_doc.get());
    work.m_strFileName = shp;
    work.SetFlag(static_cast<int>(import::ReaderFlag::Shape));
    platform::NullProgress progress;
    const auto summary = work.RunFlagged(*m_prompt, progress, nullptr);
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    ASSERT_EQ(summary.status, import::ReadStatus::Imported) << summary.failure;
    EXPECT_EQ(listed, (std::vector<std::string>{"NAME", "ELEVATION"}));
    EXPECT_EQ(preselected, 1) << "the chooser opens on ELEVATION";
    CPointDatabase& db = m_doc->m_points;
    // The getters take the index that FindPoint returns, not the point number 1 itself.
    const std::int32_t first = db.FindPoint(1);
    // 10.5 feet times 0.3048 gives 3.2004 m. The unit answer applies to the coordinates as well:
    // the 1000 in x becomes 304.8 m.
    EXPECT_NEAR(db.GetHeight(first), 10.5 * 0.3048, 1e-4) << "feet into the metres job";
    EXPECT_NEAR(db.GetDesignHeight(first), 10.5 * 0.3048, 1e-4) << "the design column";
    EXPECT_NEAR(db.GetX(first), 1000 * 0.3048, 1e-6);
}

TEST_F(ShapefileDialogsTest, EsriExportWritesTheTickedKindsAndAsksBeforeReplacing)
{
    Add(1, 330010, 6250010, 11);
    Add(2, 330020, 6250020, 12);
    const std::string chosen = m_dir + "/field.shp";
    exportui::SetExportFileChooserForTesting(
        [&](wxWindow*, const std::string&, const std::string&) { return chosen; });
    CExportEsriShp dialog(m_doc.get(), nullptr);
    std::string pathShown;
    bool kept = false;
    // Queued before DoModal and run by its modal loop. This is how the test acts on a dialog while
    // the call that shows it is blocking.
    dialog.CallAfter([&] {
        uitest::Pump();
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportEsriShp::IDC_POINTS))->SetValue(true);
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportEsriShp::IDC_STRINGS))->SetValue(true);
        importuitest::Robot::Press(dialog.FindWindow(CExportEsriShp::IDC_BROWSE));
        pathShown = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportEsriShp::IDC_FILE))
                        ->GetValue()
                        .utf8_string();
        // Read after Browse has filled in the file name: the boxes were ticked but not yet
        // confirmed with OK, and filling in the name must not reset them.
        kept = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportEsriShp::IDC_POINTS))->GetValue();
        Picture(dialog, "ExportEsriShp");
        importuitest::Robot::Press(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_EQ(pathShown, chosen);
    EXPECT_TRUE(kept) << "Browse keeps the ticks";
    // The suffix is added to the whole chosen name, extension included, so "field.shp" gives
    // "field.shp_ptz.shp" for the points and "field.shp_line3d" files for the strings.
    EXPECT_TRUE(fs::exists(m_dir + "/field.shp_ptz.shp"));
    EXPECT_TRUE(fs::exists(m_dir + "/field.shp_line3d.dbf"));
    EXPECT_TRUE(m_prompt->Saw("Following files created \n" + m_dir + "/field.shp_ptz.shp\n"));

    // Again: the files exist now, and No keeps them and the dialog open.
    const auto before = fs::last_write_time(m_dir + "/field.shp_ptz.shp");
    m_prompt->Clear();
    // The overwrite question comes up inside the OK press below, so its answer must be waiting
    // before the dialog opens.
    m_prompt->Script(platform::Answer::No);
    CExportEsriShp again(m_doc.get(), nullptr);
    bool stillOpen = false;
    again.CallAfter([&] {
        uitest::Pump();
        dynamic_cast<wxCheckBox*>(again.FindWindow(CExportEsriShp::IDC_POINTS))->SetValue(true);
        dynamic_cast<wxTextCtrl*>(again.FindWindow(CExportEsriShp::IDC_FILE))
            ->ChangeValue(wxString::FromUTF8(chosen));
        importuitest::Robot::Press(again.FindWindow(wxID_OK));
        stillOpen = again.IsModal();
        // After the refused OK nothing else would end the modal loop, and DoModal would not
        // return.
        again.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(m_prompt->Saw("These files exist already:\n"));
    // An unchanged write time shows that the file was left alone, not replaced by one with the
    // same content.
    EXPECT_EQ(fs::last_write_time(m_dir + "/field.shp_ptz.shp"), before);
}

// Presses OK twice in one modal session. With neither a kind nor a file given, only the missing
// kind is reported; once Points is ticked, the missing file is. This fixes the order of the two
// checks.
TEST_F(ShapefileDialogsTest, OkWithoutAFileOrWithoutAKindSaysWhatIsMissingAndWritesNothing)
{
    Add(1, 330010, 6250010, 11);
    CExportEsriShp dialog(m_doc.get(), nullptr);
    std::vector<bool> openAfter;
    dialog.CallAfter([&] {
        uitest::Pump();
        importuitest::Robot::Press(dialog.FindWindow(wxID_OK));  // nothing ticked
        openAfter.push_back(dialog.IsModal());
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportEsriShp::IDC_POINTS))->SetValue(true);
        importuitest::Robot::Press(dialog.FindWindow(wxID_OK));  // no file
        openAfter.push_back(dialog.IsModal());
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true}));
    // Comparing the whole list also proves that each press gave exactly one message.
    EXPECT_EQ(
        m_prompt->Texts(),
        (std::vector<std::string>{"Tick what to export: points, strings, triangles or contours.",
                                  "Choose the file to export to: type its name or press Browse."}));
    EXPECT_FALSE(m_prompt->Saw("Following files created"));

    // The Smart Level export names its file button for what it does.
    CExportShapeSmartLevel smart(m_doc.get(), nullptr);
    EXPECT_EQ(smart.FindWindow(CExportShapeSmartLevel::IDC_FILE_BUTTON)->GetLabel(), "Browse...");
    bool smartOpen = false;
    smart.CallAfter([&] {
        uitest::Pump();
        importuitest::Robot::Press(smart.FindWindow(wxID_OK));
        smartOpen = smart.IsModal();
        smart.EndModal(wxID_CANCEL);
    });
    smart.DoModal();
    EXPECT_TRUE(smartOpen);
    // The prompt still holds the two texts of the first dialog, so only the last one is looked at.
    EXPECT_EQ(m_prompt->LastText(), "Choose the file to export to: type its name or press Browse.");
}

TEST_F(ShapefileDialogsTest, SmartLevelExportWritesTheGridAndKeepsATypedSize)
{
    ASSERT_NO_FATAL_FAILURE(OneTriangle(20));
    // The mixed-case name and upper-case extension are deliberate: the .dbf must appear as
    // "Grid.dbf", with the extension replaced and the stem untouched.
    const std::string chosen = m_dir + "/Grid.SHP";
    exportui::SetExportFileChooserForTesting(
        [&](wxWindow*, const std::string&, const std::string&) { return chosen; });
    CExportShapeSmartLevel dialog(m_doc.get(), nullptr);
    std::string sizeAfter;
    dialog.CallAfter([&] {
        uitest::Pump();
        // Typed before Browse is pressed, so that a Browse which refilled the controls from older
        // values would lose the 5.
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportShapeSmartLevel::IDC_GRID_SIZE))
            ->ChangeValue("5");
        importuitest::Robot::Press(dialog.FindWindow(CExportShapeSmartLevel::IDC_FILE_BUTTON));
        sizeAfter =
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportShapeSmartLevel::IDC_GRID_SIZE))
                ->GetValue()
                .utf8_string();
        Picture(dialog, "ExportShapeSmartLevel");
        importuitest::Robot::Press(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_EQ(sizeAfter, "5");
    EXPECT_TRUE(dialog.m_result.written) << m_prompt->LastText();
    // The 5 m cells whose centres lie on the triangle (those on its long edge may count either
    // way).
    EXPECT_GE(dialog.m_result.cells, 6);
    // With the grid starting at the corner, the 20 m side holds four cells, with centres at 2.5,
    // 7.5, 12.5 and 17.5. Six centres have x + y below 20 and lie inside; four have x + y equal to
    // 20 and lie on the long edge. That gives 6 to 10.
    EXPECT_LE(dialog.m_result.cells, 10);
    EXPECT_TRUE(fs::exists(m_dir + "/Grid.dbf")) << "the folder and name keep their case";
}

// The Smart Level export opens with a grid size that its own check takes: the
// grading grid's 10 in a metre job, and Export with it writes the cells.
TEST_F(ShapefileDialogsTest, SmartLevelExportOpensWithAGridSizeItTakes)
{
    ASSERT_NO_FATAL_FAILURE(OneTriangle(40));
    // The expected size of 10 holds for a metre job only, so the unit is checked before the dialog
    // is built.
    ASSERT_EQ(m_doc->m_nLengthUnit2, 0);
    CExportShapeSmartLevel dialog(m_doc.get(), nullptr);
    std::string shown;
    dialog.CallAfter([&] {
        uitest::Pump();
        // Read before anything is typed, and the size is not touched afterwards, so the export
        // runs with exactly the value the dialog offered.
        shown = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportShapeSmartLevel::IDC_GRID_SIZE))
                    ->GetValue()
                    .utf8_string();
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CExportShapeSmartLevel::IDC_FILE))
            ->ChangeValue(wxString::FromUTF8(m_dir + "/cells.shp"));
        importuitest::Robot::Press(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_EQ(shown, "10");
    EXPECT_FALSE(m_prompt->Saw("grid size")) << m_prompt->LastText();
    EXPECT_TRUE(dialog.m_result.written) << m_prompt->LastText();
    // The 10 m cells whose centres lie on the triangle.
    EXPECT_GE(dialog.m_result.cells, 6);
    // The same count as for 5 m cells on a 20 m side: four cells along each 40 m side, six centres
    // inside and four on the long edge.
    EXPECT_LE(dialog.m_result.cells, 10);
}

// The registry is filled by RegisterAll, so the ids are looked up after it. Only the registration
// is checked; no command is run.
TEST_F(ShapefileDialogsTest, TheRibbonCommandsOpenTheDialogs)
{
    kit::RegisterAll();
    for (int id :
         {exportfmt::kCommandExportEsriShape, exportfmt::kCommandExportShapeSmartLevel, 33370})
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
}

}  // namespace
