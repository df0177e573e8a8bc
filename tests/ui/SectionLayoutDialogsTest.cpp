// The section layout commands in the running program under Xvfb: the pivot
// sections command with its "Circular Sections" dialog, the bays command with
// the "Insert Sections / Bays" dialog laid along the plan's first grid, the
// entries they remember, the refusals that change nothing, the keyboard the
// bays dialog raises, and the stop and outlet Insert buttons.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/JobArchive.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/CircularSectionsDialog.h"
#include "fields/ui/InsertSectionsDialog.h"
#include "fields/ui/SectionLayoutCommands.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/BaysCommands.h"
#include "gridlp/ui/GridHooks.h"
#include "hydrology/AlignmentPlanObjects.h"
#include "planview/PlanTools.h"
#include "planview/PlanViewProfile.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/Companions.h"
#include "tests/support/FieldTestSupport.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/FakeKeyboard.h"
#include "tests/ui/TempJobFolder.h"

using document::ArchiveCopyNames;

namespace {

using fieldsui::CCircularSections;
using fieldsui::CInsertSections;

using uitest::Press;
using uitest::Type;

// Runs `act` on the next modal dialog once it is up and settled.
void WhenDialogModal(std::function<void(wxDialog*)> act, int tries = 300)
{
    // Has to be called before the command that opens the dialog: a modal dialog does not return to
    // its caller until it is closed, so the action must already be waiting.
    uitest::WhenModal(std::move(act), tries, std::chrono::milliseconds(50));
}

std::string Text(wxDialog* dialog, int id)
{
    // A missing box gives a text no test expects, so the comparison fails with a readable message
    // instead of a null access, and it stays distinct from an empty box.
    wxTextCtrl* box = uitest::Text(*dialog, id);
    return box ? box->GetValue().ToStdString() : "<no box>";
}

// OK on a dialog whose entries are good: it must close; a refusal is a
// failure, and the dialog is cancelled so that the command ends.
void PressOkToClose(wxDialog* dialog, const std::string& what,
                    const std::shared_ptr<platform::ScriptedPrompt>& prompt)
{
    // Press handles the OK button's event at once, so right after it IsModal tells whether the
    // dialog took the entries. Without the Cancel in the refused case the command would wait for
    // ever and the test run would hang.
    Press(dialog, wxID_OK);
    if (dialog->IsModal()) {
        ADD_FAILURE() << what << prompt->LastText();
        Press(dialog, wxID_CANCEL);
    }
}

bool Checked(wxDialog* dialog, int id)
{
    // Reads a missing control, or one that is no check box, as not ticked.
    auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
    return box && box->GetValue();
}

// Tests call OpenJob first: it sets m_document and m_view, which Job, Field and Context go on to
// use. The job folder, the prompt and the settings come from the base class.
class SectionLayoutDialogsTest : public PlanSampleViewTest {
protected:
    void AfterStartUp() override
    {
        // The trailing slash lets file names be appended directly, as CircularArchiveCopies does.
        m_dir = m_jobs.Dir() + "/";
        m_frame = wxGetApp().GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }

    // A job of points 100 apart over 0..600 (point 25 at 300, 300) with one
    // square section whose first link carries a link point (number 900).
    CBrantlowView* OpenJob()
    {
        // A fatal gtest assertion cannot be used in a function that returns a value, so a missing
        // view is reported with EXPECT and passed on as null for the caller to assert on.
        CBrantlowView* view = OpenJobView(m_jobs.PointSquareJob("layouts.qrvdat"), 1);
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        m_document = view->GetDocument();
        CField& f = Field();
        // Whatever the sample job holds is cleared first, so the counts in the tests start from
        // exactly one square: 1 section, 4 vertices and 4 links.
        f.Clear();
        fieldtest::AddRectangle(f, 1000, 1000, 1050, 1050);
        // The "$link" name with the link's id ties point 900 to that link. The tests use the point
        // as a marker: it has to go when the square is removed and stay when it is not.
        const std::string link = "$link" + std::to_string(f.GetLinkId(0));
        Job().AddPoint("0", 900, 1025.0, 1000.0, 10.0f, "", link.c_str(), 0, 1e15f, 1e15f, 1e15f, 0,
                       0, false);
        Job().m_points.RebuildIndexes(nullptr);
        m_view = view;
        return view;
    }

    // Dereferences m_document, so it is valid only after OpenJob has succeeded.
    CBrantlowDoc& Job() { return m_document->GetJob(); }
    CField& Field() { return *fields::GetField(Job()); }
    kit::Context Context() const
    {
        kit::Context c;
        c.frame = m_frame;
        c.document = m_document;
        c.view = m_view;
        return c;
    }
    // The archive copies taken before a ring replaced the field's sections.
    int CircularArchiveCopies() const
    {
        auto archive = platform::Storage::OpenFile(m_dir + "layouts.qrvdat_archive",
                                                   platform::OpenMode::ReadOnly);
        // Before the first copy there is no archive file, which counts as zero copies and not as
        // an error.
        if (!archive) return 0;
        int n = 0;
        // Counting by label leaves out copies that other commands may have put in the same
        // archive.
        for (const std::string& name : ArchiveCopyNames(*archive))
            n += name.find(CCircularSections::kArchiveLabel) != std::string::npos ? 1 : 0;
        return n;
    }

    // Each bad entry, typed over good ones, is refused with its message and
    // leaves the dialog open and the field as it was.
    struct Refusal {
        // The control's id, the text typed into it and the exact message expected.
        int box;
        const char* text;
        const char* message;
    };
    // The good entries must all be acceptable together, so that the one bad entry is the sole
    // reason for a refusal.
    void ExpectRefusals(wxDialog* d, const std::vector<Refusal>& cases,
                        const std::vector<std::pair<int, std::string>>& good)
    {
        const std::vector<std::uint8_t> before = Field().SaveBytes();
        for (const Refusal& r : cases) {
            // The bad text of the previous round is still in its box, so all good entries are
            // typed again first. For the radius case, "abc" in the pivot box becomes 25 again
            // before "1oo" goes into the radius.
            for (const auto& [id, text] : good) Type(d, id, text);
            Type(d, r.box, r.text);
            // Taken right before OK, so the check below asks for exactly one new message: neither
            // a silent refusal nor a chain of several.
            const std::size_t messages = m_prompt->MessageCount();
            Press(d, wxID_OK);
            EXPECT_TRUE(d->IsModal()) << r.text;
            EXPECT_EQ(m_prompt->MessageCount(), messages + 1) << r.text;
            EXPECT_EQ(m_prompt->LastText(), r.message) << r.text;
            // Comparing the whole saved field catches a change in any part that is saved, not just
            // in the number of sections.
            EXPECT_EQ(Field().SaveBytes(), before) << r.text;
        }
    }

    std::string m_dir;
    CMainFrame* m_frame = nullptr;
    CBrantlowDocument* m_document = nullptr;
    CBrantlowView* m_view = nullptr;
};

}  // namespace

// ---- circular sections ---------------------------------------------------------------------

TEST_F(SectionLayoutDialogsTest, ThePivotDialogRefusesBadEntriesAndChangesNothing)
{
    ASSERT_NE(OpenJob(), nullptr);
    // The checks sit inside the callback. If no dialog came up they would not run at all, and this
    // flag is what would show it.
    bool ran = false;
    WhenDialogModal([&](wxDialog* d) {
        ran = true;
        EXPECT_EQ(d->GetTitle(), "Circular Sections");
        EXPECT_EQ(d->GetId(), CCircularSections::kDialogId);
        // What a first opening shows; removing the sections is not ticked.
        EXPECT_EQ(Text(d, CCircularSections::IDC_PIVOT), "1");
        EXPECT_EQ(Text(d, CCircularSections::IDC_RADIUS), "100");
        EXPECT_EQ(Text(d, CCircularSections::IDC_INNER_RADIUS), "10");
        EXPECT_EQ(Text(d, CCircularSections::IDC_START_BEARING), "0");
        EXPECT_EQ(Text(d, CCircularSections::IDC_NUMBER), "1");
        // An empty margin box is a valid entry meaning no margins; the good entries below use it
        // too.
        EXPECT_EQ(Text(d, CCircularSections::IDC_MARGIN), "");
        EXPECT_EQ(Text(d, CCircularSections::IDC_ANGLE), "30");
        EXPECT_EQ(Text(d, CCircularSections::IDC_CUTFILL), "120");
        auto* variable =
            dynamic_cast<wxRadioButton*>(d->FindWindow(CCircularSections::IDC_VARIABLE));
        ASSERT_NE(variable, nullptr);
        EXPECT_TRUE(variable->GetValue());
        EXPECT_FALSE(Checked(d, CCircularSections::IDC_REMOVE));
        EXPECT_TRUE(uitest::SaveWindowShot(d, "CircularSections", std::chrono::milliseconds(300)));

        using namespace fieldsui;
        // The first six cases cannot be read as the kind of value the box wants; the others can be
        // read but break a rule. An inner radius of 150, for example, is a fine number but exceeds
        // the good radius of 100, and 999 is whole but no point of the job has that number.
        ExpectRefusals(d,
                       {{CCircularSections::IDC_PIVOT, "abc",
                         "The pivot point number must be a whole number."},
                        {CCircularSections::IDC_RADIUS, "1oo", "The radius must be a number."},
                        {CCircularSections::IDC_NUMBER, "2.5",
                         "The number of sections must be a whole number."},
                        {CCircularSections::IDC_MARGIN, "2,x", kBadMargins},
                        {CCircularSections::IDC_ANGLE, "wide", "The angle must be a number."},
                        {CCircularSections::IDC_XMAX, "steep", kBadLimit},
                        {CCircularSections::IDC_PIVOT, "0", kPivotNotSet},
                        {CCircularSections::IDC_PIVOT, "999", kPivotNotFound},
                        {CCircularSections::IDC_NUMBER, "0", kNumberTooSmall},
                        {CCircularSections::IDC_INNER_RADIUS, "150", kRadii},
                        {CCircularSections::IDC_INNER_RADIUS, "-1", kRadii},
                        {CCircularSections::IDC_ANGLE, "0", kAngleZero},
                        {CCircularSections::IDC_NUMBER, "20000", kTooMany}},
                       {{CCircularSections::IDC_PIVOT, "25"},
                        {CCircularSections::IDC_RADIUS, "100"},
                        {CCircularSections::IDC_INNER_RADIUS, "10"},
                        {CCircularSections::IDC_NUMBER, "4"},
                        {CCircularSections::IDC_MARGIN, ""},
                        {CCircularSections::IDC_ANGLE, "90"},
                        {CCircularSections::IDC_XMAX, ""}});
        // After the refusals the dialog is still open, and the command below returns only once it
        // closes.
        Press(d, wxID_CANCEL);
    });
    // Run gives true although the dialog was cancelled: it tells that the command was carried out,
    // not that it changed anything.
    ASSERT_TRUE(kit::Run(fieldsui::kCmdPivotSections, Context()));
    EXPECT_TRUE(ran);
    EXPECT_EQ(Field().GetSectionCount(), 1);
    // FindPoint gives an index, negative when there is no such point, so 0 or more means that
    // point 900 survived.
    EXPECT_GE(Job().m_points.FindPoint(900), 0);
    EXPECT_EQ(CircularArchiveCopies(), 0);
}

TEST_F(SectionLayoutDialogsTest, ThePivotDialogLaysOutTheRingAndAsksBeforeRemovingSections)
{
    ASSERT_NE(OpenJob(), nullptr);
    const std::vector<std::uint8_t> before = Field().SaveBytes();
    // Four sectors of 90 degrees close the full circle of 360. The cut/fill of 130.7 has a
    // fraction on purpose, because the field and the settings treat it differently.
    auto fill = [](wxDialog* d) {
        Type(d, CCircularSections::IDC_PIVOT, "25");
        Type(d, CCircularSections::IDC_RADIUS, "100");
        Type(d, CCircularSections::IDC_INNER_RADIUS, "10");
        Type(d, CCircularSections::IDC_START_BEARING, "0");
        Type(d, CCircularSections::IDC_NUMBER, "4");
        Type(d, CCircularSections::IDC_ANGLE, "90");
        Type(d, CCircularSections::IDC_CUTFILL, "130.7");
        Type(d, CCircularSections::IDC_XMIN, "0.05");
        dynamic_cast<wxRadioButton*>(d->FindWindow(CCircularSections::IDC_PLANE))->SetValue(true);
        dynamic_cast<wxCheckBox*>(d->FindWindow(CCircularSections::IDC_REMOVE))->SetValue(true);
    };
    // No to the question: the dialog stays and nothing has gone.
    WhenDialogModal([&](wxDialog* d) {
        fill(d);
        // The answer is scripted before OK because the question is asked, and answered, inside the
        // Press call.
        m_prompt->Script(platform::Answer::No);
        Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        EXPECT_TRUE(m_prompt->Saw("Remove all 1 sections of the field"));
        EXPECT_EQ(Field().SaveBytes(), before);
        // No copy may be made yet: archiving belongs to the replacement and waits for the Yes.
        EXPECT_EQ(CircularArchiveCopies(), 0);
        // Yes: archived, then replaced.
        m_prompt->Script(platform::Answer::Yes);
        // The entries are still in the same dialog after the No, so a second OK is enough and
        // nothing is typed again.
        PressOkToClose(d, "still open: ", m_prompt);
    });
    ASSERT_TRUE(kit::Run(fieldsui::kCmdPivotSections, Context()));
    EXPECT_EQ(CircularArchiveCopies(), 1);
    CField& f = Field();
    // The square is gone, so these four are all sectors of the ring.
    ASSERT_EQ(f.GetSectionCount(), 4);
    // Four corners on the inner circle and four on the outer: with no margins, neighbouring
    // sectors share theirs. Unshared it would be 16.
    EXPECT_EQ(f.GetVertexCount(), 8);
    // Four links for each of the four sectors. Neighbours share corners but not links, unlike the
    // bays further down.
    EXPECT_EQ(f.GetLinkCount(), 16);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(f.IsSectionClosed(s));
        EXPECT_EQ(f.m_type[s], CField::kPlane);
        EXPECT_DOUBLE_EQ(f.m_cutFill[s], 130.7);
        EXPECT_EQ(f.m_useMinX[s], 1);
        EXPECT_DOUBLE_EQ(f.m_minX[s], 0.05);
        EXPECT_EQ(f.m_name[s], "sect" + std::to_string(s + 1));
    }
    // The ring lies around point 25 (300, 300); the old section's link point went.
    EXPECT_NEAR(f.GetVertexX(f.GetLinkEnd(f.GetSectionLinks(0)[0])), 300, 1e-9);
    // Bearing 0 points along Y, so the outer corner is at 300 + 100 * sin 0 = 300 and 300 + 100 *
    // cos 0 = 400.
    EXPECT_NEAR(f.GetVertexY(f.GetLinkEnd(f.GetSectionLinks(0)[0])), 400, 1e-9);
    EXPECT_LT(Job().m_points.FindPoint(900), 0);
    EXPECT_TRUE(m_document->IsModified());

    // The entries come back the next time; removing is clear again.
    platform::Settings& s = *m_settings;
    // The settings hold a whole number, cut off and not rounded: 130.7 becomes 130, while the
    // sections above kept 130.7.
    EXPECT_EQ(s.GetInt("Circular", "CutFill", 0), 130);
    // 0 stands for the plane choice made in fill; the default of -1 would show a value that was
    // never written.
    EXPECT_EQ(s.GetInt("Circular", "PlaneSolution", -1), 0);
    // Radius and bearing are written as formatted numbers, with three and four decimals. The angle
    // and the grade limit further down come back just as they were typed.
    EXPECT_EQ(s.GetString("Circular", "Radius", ""), "100.000");
    EXPECT_EQ(s.GetString("Circular", "StartBearing", ""), "0.0000");
    EXPECT_EQ(s.GetInt("Circular", "PivotPoint", 0), 25);
    EXPECT_EQ(s.GetInt("Circular", "Number", 0), 4);
    EXPECT_EQ(s.GetString("Circular", "Angle", ""), "90");
    EXPECT_EQ(s.GetString("Circular", "xmin", ""), "0.05");
    // Building the dialog is enough to load the remembered entries, so it is read here without
    // being shown.
    CCircularSections again(Job(), Field(), m_frame);
    EXPECT_EQ(again.Edit(CCircularSections::IDC_PIVOT)->GetValue(), "25");
    EXPECT_EQ(again.Edit(CCircularSections::IDC_NUMBER)->GetValue(), "4");
    EXPECT_EQ(again.Edit(CCircularSections::IDC_CUTFILL)->GetValue(), "130");
    EXPECT_EQ(again.Edit(CCircularSections::IDC_ANGLE)->GetValue(), "90");
    EXPECT_EQ(again.Edit(CCircularSections::IDC_XMIN)->GetValue(), "0.05");
    EXPECT_TRUE(again.PlaneCtrl()->GetValue());
    // The box was ticked in the run above, yet it opens clear: removing sections has to be chosen
    // afresh each time.
    EXPECT_FALSE(again.RemoveCtrl()->GetValue());
}

TEST_F(SectionLayoutDialogsTest, WithoutRemovingTheRingGoesBesideTheFieldAndCancelKeepsIt)
{
    ASSERT_NE(OpenJob(), nullptr);
    const std::vector<std::uint8_t> before = Field().SaveBytes();
    // The count so far, so that the check at the end sees questions asked in this test alone.
    const std::size_t questions = m_prompt->QuestionCount();
    WhenDialogModal([&](wxDialog* d) {
        Type(d, CCircularSections::IDC_PIVOT, "25");
        Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(kit::Run(fieldsui::kCmdPivotSections, Context()));
    EXPECT_EQ(Field().SaveBytes(), before);
    // HasValue tells a value never written from one that happens to equal a default.
    EXPECT_FALSE(m_settings->HasValue("Circular", "PivotPoint")) << "Cancel writes nothing";

    WhenDialogModal([&](wxDialog* d) {
        // The radii are not typed: Cancel stored nothing, so the dialog opens with its first
        // values of 100 and 10. Three sectors of 120 degrees again make a full circle.
        Type(d, CCircularSections::IDC_PIVOT, "25");
        Type(d, CCircularSections::IDC_NUMBER, "3");
        Type(d, CCircularSections::IDC_ANGLE, "120");
        Type(d, CCircularSections::IDC_MARGIN, "2,2,2,2");
        PressOkToClose(d, "", m_prompt);
    });
    ASSERT_TRUE(kit::Run(fieldsui::kCmdPivotSections, Context()));
    CField& f = Field();
    // The square stays as section 0 and three sectors follow it.
    ASSERT_EQ(f.GetSectionCount(), 4);
    // Names follow the position in the field, not in the ring: the first sector has index 1 and is
    // called "sect2".
    EXPECT_EQ(f.m_name[1], "sect2");
    // The square's 4 vertices plus 3 sectors with 4 corners of their own. Without margins the
    // sectors would share corners, as in the ring of four above.
    EXPECT_EQ(f.GetVertexCount(), 4 + 12) << "margins keep the sectors apart";
    EXPECT_GE(Job().m_points.FindPoint(900), 0);
    EXPECT_EQ(m_prompt->QuestionCount(), questions) << "nothing to ask without removing";
    EXPECT_EQ(CircularArchiveCopies(), 0);
}

// ---- bays ----------------------------------------------------------------------------------

TEST_F(SectionLayoutDialogsTest, TheBaysDialogRemembersItsEntriesAndRefusesBadOnes)
{
    ASSERT_NE(OpenJob(), nullptr);
    {
        // Built but not shown, with nothing stored yet, so these are the values of a first
        // opening. The inner block destroys it before the command opens its own dialog.
        CInsertSections d(m_frame);
        EXPECT_EQ(d.GetTitle(), "Insert Sections / Bays");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_ROWS)->GetValue(), "1");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_COLUMNS)->GetValue(), "1");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_LENGTHS)->GetValue(), "0");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_HEIGHTS)->GetValue(), "0");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_COLUMN_DISTANCE)->GetValue(), "0");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_ROW_DISTANCE)->GetValue(), "0");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_GRADES_X)->GetValue(), "");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_GRADES_Y)->GetValue(), "");
        EXPECT_EQ(d.Edit(CInsertSections::IDC_CUTFILL)->GetValue(), "120");
        EXPECT_FALSE(d.DeleteCtrl()->GetValue());
    }
    bool ran = false;
    WhenDialogModal([&](wxDialog* d) {
        ran = true;
        EXPECT_TRUE(uitest::SaveWindowShot(d, "InsertSections", std::chrono::milliseconds(300)));
        using namespace fieldsui;
        // Lists are checked item by item: "10,,20" fails on its empty middle entry and "100,-5" on
        // its negative second one. An empty cut/fill is refused, while empty grades belong to the
        // good entries.
        ExpectRefusals(d,
                       {{CInsertSections::IDC_LENGTHS, "0", kBadSizes},
                        {CInsertSections::IDC_HEIGHTS, "10,,20", kBadSizes},
                        {CInsertSections::IDC_LENGTHS, "100,-5", kBadSizes},
                        {CInsertSections::IDC_ROWS, "two",
                         "The number of sections along Y must be a whole number."},
                        {CInsertSections::IDC_COLUMNS, "0", kCountTooSmall},
                        {CInsertSections::IDC_ROW_DISTANCE, "5 m",
                         "The distance between sections must be a number of 0 or more."},
                        {CInsertSections::IDC_CUTFILL, "", "The cut/fill % must be a number."},
                        {CInsertSections::IDC_GRADES_X, "0.1,flat", kBadGrades}},
                       {{CInsertSections::IDC_ROWS, "3"},
                        {CInsertSections::IDC_COLUMNS, "2"},
                        {CInsertSections::IDC_LENGTHS, "100"},
                        {CInsertSections::IDC_HEIGHTS, "50"},
                        {CInsertSections::IDC_ROW_DISTANCE, "0"},
                        {CInsertSections::IDC_CUTFILL, "120"},
                        {CInsertSections::IDC_GRADES_X, ""}});
        // Checked while the dialog is still open, so it speaks for the refused OKs and not for the
        // Cancel that follows.
        EXPECT_FALSE(m_settings->HasValue("Sections", "NumberRows")) << "nothing remembered";
        Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(kit::Run(gridlpui::kCmdInsertParallelSections, Context()));
    EXPECT_TRUE(ran);
    EXPECT_EQ(Field().GetSectionCount(), 1);

    // A good OK is remembered as the settings keep it.
    WhenDialogModal([&](wxDialog* d) {
        Type(d, CInsertSections::IDC_ROWS, "3");
        Type(d, CInsertSections::IDC_COLUMNS, "2");
        Type(d, CInsertSections::IDC_LENGTHS, "100,50");
        Type(d, CInsertSections::IDC_HEIGHTS, "40");
        // More decimals than the settings keep, to show the rounding on the way back. The row
        // distance is left at its opening 0.
        Type(d, CInsertSections::IDC_COLUMN_DISTANCE, "12.34567");
        Type(d, CInsertSections::IDC_CUTFILL, "150.9");
        Type(d, CInsertSections::IDC_GRADES_Y, "0.2");
        PressOkToClose(d, "", m_prompt);
    });
    ASSERT_TRUE(kit::Run(gridlpui::kCmdInsertParallelSections, Context()));
    // 150.9 is cut off to 150, not rounded to 151.
    EXPECT_EQ(m_settings->GetInt("Sections", "CutFill", 0), 150);
    // Distances are rounded to three decimals, so 12.34567 becomes 12.346 and the untouched 0
    // becomes 0.000. The lengths stay the text that was typed.
    EXPECT_EQ(m_settings->GetString("Sections", "ColDist", ""), "12.346");
    EXPECT_EQ(m_settings->GetString("Sections", "RowDist", ""), "0.000");
    EXPECT_EQ(m_settings->GetString("Sections", "Length", ""), "100,50");
    CInsertSections again(m_frame);
    EXPECT_EQ(again.Edit(CInsertSections::IDC_CUTFILL)->GetValue(), "150");
    EXPECT_EQ(again.Edit(CInsertSections::IDC_COLUMN_DISTANCE)->GetValue(), "12.346");
    EXPECT_EQ(again.Edit(CInsertSections::IDC_ROWS)->GetValue(), "3");
    EXPECT_EQ(again.Edit(CInsertSections::IDC_COLUMNS)->GetValue(), "2");
    EXPECT_EQ(again.Edit(CInsertSections::IDC_LENGTHS)->GetValue(), "100,50");
    EXPECT_EQ(again.Edit(CInsertSections::IDC_GRADES_Y)->GetValue(), "0.2");
    // Like the pivot dialog's remove box, this one opens clear.
    EXPECT_FALSE(again.DeleteCtrl()->GetValue());
}

TEST_F(SectionLayoutDialogsTest, BaysAreLaidAlongTheFirstGridAndCanReplaceTheSections)
{
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->GetGridList().GetCount(), 1);
    gridlp::CGrid& grid = gridlp::GridOf(view->GetGridList().GetAt(0));
    // The origin is moved and the axes turned, still at right angles (150 - 60 = 90). Bays laid
    // along the map's axes or from its origin would miss the corner checked below.
    grid.m_originX = 100;
    grid.m_originY = 200;
    grid.m_xBearing = 60;
    grid.m_yBearing = 150;
    // The members were set directly, so the plan's own grid object is brought into line before the
    // command uses it.
    gridlp::SyncPlanGrid(view->GetGridList().GetAt(0));

    auto run = [&](bool replace) {
        // replace is captured by value because the callback runs later, from within the dialog;
        // the rest is captured by reference and lives until the test ends.
        WhenDialogModal([&, replace](wxDialog* d) {
            Type(d, CInsertSections::IDC_ROWS, "3");
            Type(d, CInsertSections::IDC_COLUMNS, "2");
            Type(d, CInsertSections::IDC_LENGTHS, "100,50");
            Type(d, CInsertSections::IDC_HEIGHTS, "40");
            // Both distances and the empty Y grades are typed even though they equal the first
            // values, since the second run opens with what the first one stored.
            Type(d, CInsertSections::IDC_COLUMN_DISTANCE, "0");
            Type(d, CInsertSections::IDC_ROW_DISTANCE, "0");
            Type(d, CInsertSections::IDC_GRADES_X, "0.5");
            Type(d, CInsertSections::IDC_GRADES_Y, "");
            dynamic_cast<wxCheckBox*>(d->FindWindow(CInsertSections::IDC_DELETE))
                ->SetValue(replace);
            PressOkToClose(d, "", m_prompt);
        });
        ASSERT_TRUE(kit::Run(gridlpui::kCmdInsertParallelSections, Context()));
    };

    // Beside the square: six bays in one lattice, sharing their inner links.
    run(false);
    CField& f = Field();
    // The square plus 2 columns times 3 rows.
    ASSERT_EQ(f.GetSectionCount(), 7);
    // Touching bays share corners: 3 by 4 lattice points make 12, where six separate bays would
    // need 24.
    EXPECT_EQ(f.GetVertexCount(), 4 + 12);
    // 2 links in each of 4 lines across and 3 in each of 3 lines along make 8 + 9 = 17, against 24
    // if none were shared.
    EXPECT_EQ(f.GetLinkCount(), 4 + 17);
    EXPECT_GE(Job().m_points.FindPoint(900), 0);
    // Bay (column 1, row 2) spans u 100..150 and v 80..120 of the grid.
    std::vector<double> X, Y;
    // The bays follow the square column by column: 1 for the square, 3 rows of column 0 to pass
    // over, then row 2, which is section 6, the last one.
    ASSERT_TRUE(f.GetSectionOutline(1 + 1 * 3 + 2, X, Y));
    double x = 0, y = 0;
    // The lengths add up to 100 + 50 = 150 and three rows of 40 reach 120. Point turns these grid
    // distances into plan coordinates.
    grid.Point(150, 120, x, y);
    bool found = false;
    // All corners are searched, so the test does not depend on where the outline starts or which
    // way it runs.
    for (std::size_t i = 0; i < X.size(); ++i)
        found = found || (std::fabs(X[i] - x) < 1e-6 && std::fabs(Y[i] - y) < 1e-6);
    EXPECT_TRUE(found) << "the far corner lies on the grid's axes";
    for (int s = 1; s < 7; ++s) {
        EXPECT_DOUBLE_EQ(f.m_bearing[s], 60);
        EXPECT_EQ(f.m_useMinX[s], 1);
        // One grade was typed for two columns, and it holds for both. The empty Y entry leaves
        // that limit switched off.
        EXPECT_DOUBLE_EQ(f.m_minX[s], 0.5);
        EXPECT_EQ(f.m_useMinY[s], 0);
    }
    EXPECT_TRUE(m_document->IsModified());

    // Replacing: the field holds only the new bays; the square's link point went.
    run(true);
    // f still refers to the job's one field: the command empties and refills it in place.
    EXPECT_EQ(f.GetSectionCount(), 6);
    EXPECT_EQ(f.GetVertexCount(), 12);
    EXPECT_EQ(f.GetLinkCount(), 17);
    EXPECT_LT(Job().m_points.FindPoint(900), 0);
}

TEST_F(SectionLayoutDialogsTest, WithoutAGridTheBaysCommandRefusesBeforeItsDialog)
{
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    // The job itself stays open and valid; the grid alone is missing.
    view->GetGridList().Clear();
    const std::vector<std::uint8_t> before = Field().SaveBytes();
    bool opened = false;
    WhenDialogModal(
        [&](wxDialog* d) {
            opened = true;
            // The callback should not run, but if a dialog did open it would be closed here, so
            // the test fails instead of hanging.
            Press(d, wxID_CANCEL);
        },
        30);
    ASSERT_TRUE(kit::Run(gridlpui::kCmdInsertParallelSections, Context()));
    // Gives a dialog that opens late the chance to show up before the flag is read.
    uitest::Pump(std::chrono::milliseconds(400));
    EXPECT_FALSE(opened);
    EXPECT_EQ(m_prompt->LastText(), gridlpui::kNoGrid);
    EXPECT_EQ(Field().SaveBytes(), before);
}

TEST_F(SectionLayoutDialogsTest, TheBaysDialogRaisesTheKeyboardAndThePivotDialogDoesNot)
{
    uitest::FakeKeyboard keys;
    ASSERT_TRUE(keys.Install());
    CBrantlowDoc job;
    CField field;
    {
        CCircularSections pivot(job, field, nullptr);
        WhenDialogModal([](wxDialog* d) { Press(d, wxID_CANCEL); });
        pivot.ShowModal();
    }
    // A keyboard the pivot dialog had started late would otherwise be counted as the bays
    // dialog's.
    uitest::Pump(std::chrono::milliseconds(300));
    const int afterPivot = keys.Starts();
    {
        CInsertSections bays(nullptr);
        WhenDialogModal([](wxDialog* d) { Press(d, wxID_CANCEL); });
        bays.ShowModal();
    }
    keys.WaitForStarts(afterPivot + 1, 300);
    const int started = keys.Starts();
    const bool another = kit::IsKeyboardRunning();
    keys.Remove();
    // With a keyboard already running none is started, so a count of 0 says nothing about the
    // dialog.
    if (started == 0 && another) GTEST_SKIP() << "another keyboard runs: none is started";
    EXPECT_EQ(afterPivot, 0);
    EXPECT_EQ(started, 1);
}

// ---- stop and outlet tools -----------------------------------------------------------------

TEST_F(SectionLayoutDialogsTest, TheInsertButtonsArmTheirToolsWithEmptyPicks)
{
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    // The tool controller is fetched just after this call, which gets the view's tools ready.
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    // Leftovers of an earlier pick are put in place, so the empty lists below prove that the
    // command cleared them.
    tools->m_toolX = {1, 2};
    tools->m_toolY = {3, 4};
    tools->m_toolWords = {7};
    const std::size_t prompts = m_prompt->MessageCount() + m_prompt->QuestionCount();
    ASSERT_TRUE(kit::Run(hydrology::kCommandInsertStop, Context()));
    // The second press must leave the tool armed, not switch it off again.
    ASSERT_TRUE(kit::Run(hydrology::kCommandInsertStop, Context()));
    EXPECT_TRUE(tools->m_toolInsertStop);
    EXPECT_FALSE(tools->m_toolInsertOutlet);
    EXPECT_TRUE(tools->m_toolX.empty());
    EXPECT_TRUE(tools->m_toolY.empty());
    EXPECT_TRUE(tools->m_toolNaturalZ.empty());
    EXPECT_TRUE(tools->m_toolDesignZ.empty());
    EXPECT_TRUE(tools->m_toolWords.empty());
    // The outlet's Insert leaves the stop tool armed beside it.
    tools->m_toolX = {5};
    // The X list was filled again just before, so the outlet's command has to do its own clearing.
    ASSERT_TRUE(kit::Run(hydrology::kCommandInsertOutlet, Context()));
    EXPECT_TRUE(tools->m_toolInsertStop);
    EXPECT_TRUE(tools->m_toolInsertOutlet);
    EXPECT_TRUE(tools->m_toolX.empty());
    // Nothing is drawn or asked at this point.
    EXPECT_EQ(m_prompt->MessageCount() + m_prompt->QuestionCount(), prompts);
}
