// The variable-ASCII wizard driven through its real steps: Back, Next and
// Finish, and the previews each step shows.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>

#include "import/VariableAsciiWizard.h"
#include "import/ui/VariableAsciiDialogs.h"
#include "platform/Settings.h"
#include "tests/ui/ImportTestRobot.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/TempJobFolder.h"

namespace import_wizard_test {

using importuitest::Robot;
using namespace importui;

namespace {

// Three lines of five comma-separated fields. The tests count on these exact texts: the first line
// is 25 characters long, so a cut at column 10 or 20 falls at a known place, and GATE appears only
// in the last line.
const std::vector<std::string> kPreview = {"1,100.5,200.25,10.3,FENCE", "2,101.5,201.25,10.4,FENCE",
                                           "3,102.5,202.25,10.5,GATE"};

// SetValue changes a wx radio button without raising an event, so the click event is built and
// sent by hand. ProcessEvent runs the handlers before it returns, and the caller can check the
// result on the next line.
void ClickRadio(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, radio->GetId());
    click.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(click);
}

// As with the radios, setting the value in code does not notify the dialog. The value goes into
// the control and into the event, so a handler may read it from either one.
void SetSpin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxSpinEvent change(wxEVT_SPINCTRL, spin->GetId());
    change.SetEventObject(spin);
    change.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(change);
}

// Gives each test a settings object of its own and removes it afterwards. Without this, a layout
// stored by one test could be offered by Retrieve in the next, and the checks on a disabled
// Retrieve box would depend on the order of the tests.
class ImportWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
};

}  // namespace

// The actions are queued first and run only later, inside wizard.Run, one for each step shown. The
// order of the OnStep calls is therefore the path through the wizard: 1, 2b, 1, 2c, 1, 2a, 3, 2a,
// 3. An action added or removed must match a page change, or the ones after it meet the wrong
// page.
TEST_F(ImportWizardTest, BackNextAndFinishShowTheStepsPreviews)
{
    import::VariableAsciiSettings settings;
    Robot robot;
    std::vector<std::string> seen;

    // Step 1: rows numbered from 1, Back disabled, nothing stored to retrieve.
    robot.OnStep([&](CVariableAsciiStep& step) {
        EXPECT_EQ(step.GetTitle(), "Variable Ascii - Step 1 of 3");
        EXPECT_EQ(step.PreviewLines(), import::Step1Preview(kPreview));
        EXPECT_EQ(step.PreviewLines()[0], "Row 1:  1,100.5,200.25,10.3,FENCE");
        EXPECT_FALSE(step.BackButton()->IsEnabled());
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        EXPECT_FALSE(one.RetrieveCtrl()->IsEnabled());
        EXPECT_FALSE(one.RetrieveCtrl()->GetValue());
        // No event is sent here, unlike in ClickRadio: the choice still has to decide which page
        // Next opens.
        one.TypeCtrl(import::kFixedWidth)->SetValue(true);
        Robot::Press(step.NextButton());
    });
    // Step 2, fixed width: the column breaks and the rulers; 12 columns keep the finish column.
    robot.OnStep([&](CVariableAsciiStep& step) {
        // A cast to a reference throws when the page is of another class, so this line also checks
        // that Next led to the fixed-width page.
        auto& fixed = dynamic_cast<CVariableAsciiDialog2b&>(step);
        auto breaks = fixed.BreakLines();
        // Ten fields give ten start columns and one finish column, hence 11 lines. ASSERT is used
        // because the indexing below would read past the end of a shorter list.
        ASSERT_EQ(breaks.size(), 11u);
        EXPECT_EQ(breaks[0], "Field  1 starts in column\t1");
        EXPECT_EQ(breaks[10], "Field 10 finishes in column\t80");
        auto lines = step.PreviewLines();
        // Two ruler lines, one line of column marks, then the three data lines: 2 + 1 + 3 = 6.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[1].substr(0, 12), "123456789012");
        EXPECT_EQ(lines[2][0], '^');
        // Columns count from 1 and string positions from 0, so the mark of finish column 80 stands
        // at index 79.
        EXPECT_EQ(lines[2][79], '^');
        EXPECT_EQ(lines[3], kPreview[0]);
        // Going from 10 to 12 fields adds two start lines, each at column 1, before the finish
        // line, which moves from index 10 to 12 and keeps its 80.
        SetSpin(fixed.ColumnsCtrl(), 12);
        breaks = fixed.BreakLines();
        ASSERT_EQ(breaks.size(), 13u);
        EXPECT_EQ(breaks[11], "Field 12 starts in column\t1");
        EXPECT_EQ(breaks[12], "Field 12 finishes in column\t80");
        // The column spin edits the selected break, so the selection has to come first. Index 1 is
        // field 2; its new column 6 puts a mark at index 5 of the marks line.
        fixed.SelectBreak(1);
        SetSpin(fixed.ColumnCtrl(), 6);
        EXPECT_EQ(fixed.BreakLines()[1], "Field  2 starts in column\t6");
        EXPECT_EQ(step.PreviewLines()[2][5], '^');
        Robot::Press(step.BackButton());
    });
    // Back in Step 1: one per line this time, from row 2.
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        EXPECT_TRUE(one.TypeCtrl(import::kFixedWidth)->GetValue()) << "the choice is kept";
        one.TypeCtrl(import::kOnePerLine)->SetValue(true);
        // Starting at row 2 leaves only the second and third lines for the next page to show.
        one.StartRowCtrl()->SetValue(2);
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& rows = dynamic_cast<CVariableAsciiDialog2c&>(step);
        // A record of three rows is asked for while two lines remain, so the preview ends inside
        // the record, at "Field 2 of 3".
        SetSpin(rows.RowsCtrl(), 3);
        EXPECT_EQ(step.PreviewLines(), (std::vector<std::string>{"Field 1 of 3) " + kPreview[1],
                                                                 "Field 2 of 3) " + kPreview[2]}));
        Robot::Press(step.BackButton());
    });
    // Delimited from row 1 with five fields.
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        one.TypeCtrl(import::kDelimited)->SetValue(true);
        one.StartRowCtrl()->SetValue(1);
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& delimited = dynamic_cast<CVariableAsciiDialog2a&>(step);
        // The comma is already chosen, though no action has touched the delimiter.
        EXPECT_TRUE(delimited.DelimiterCtrl(import::kComma)->GetValue());
        // The preview in columns, as the comma splits the lines.
        EXPECT_TRUE(step.IsTableShown());
        SetSpin(delimited.FieldsCtrl(), 5);
        const import::PreviewTable shown = step.ShownTable();
        EXPECT_EQ(shown.headings, (std::vector<std::string>{"Field 1", "Field 2", "Field 3",
                                                            "Field 4", "Field 5"}));
        ASSERT_EQ(shown.rows.size(), 3u);
        EXPECT_EQ(shown.rows[0],
                  (std::vector<std::string>{"1", "100.5", "200.25", "10.3", "FENCE"}));
        Robot::Press(step.NextButton());
    });
    // Step 3: roles given by clicking the radios in order; the selection wraps.
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& roles = dynamic_cast<CVariableAsciiDialog3&>(step);
        // Step 3 is the last step, so there is nowhere for Next to go.
        EXPECT_FALSE(step.NextButton()->IsEnabled());
        EXPECT_EQ(roles.FieldLines().size(), 5u);
        EXPECT_EQ(roles.FieldLines()[0], "Field  1\tSkip");
        // Each click gives its role to the selected field and moves the selection on by one. Radio
        // 0 goes to field 1 and radio 4 to field 5, after which the selection is back at index 0.
        for (int radio = 0; radio < 5; ++radio) ClickRadio(roles.RoleCtrl(radio));
        EXPECT_EQ(roles.m_nSelected, 0);
        EXPECT_EQ(roles.FieldLines()[4], "Field  5\tCode");
        // The columns are headed by their roles.
        const import::PreviewTable roled = step.ShownTable();
        EXPECT_EQ(roled.headings[0], "Field 1: Point Number");
        EXPECT_EQ(roled.headings[4], "Field 5: Code");
        EXPECT_EQ(roled.rows[2][4], "GATE");
        roles.LatLongCtrl()->SetValue(true);
        // Called directly because ticking the box in code raises no event. The second radio then
        // changes from Easting to Longitude.
        roles.SetLatLong(true);
        EXPECT_EQ(roles.RoleCtrl(1)->GetLabel(), "Longitude");
        roles.Refresh();
        EXPECT_EQ(roles.FieldLines()[1], "Field  2\tLongitude");
        // Switched back before leaving, since the later steps expect Easting and Northing and the
        // end of the test expects latLong to be false.
        roles.SetLatLong(false);
        Robot::Press(step.BackButton());
    });
    // Fewer fields drop the roles beyond them.
    robot.OnStep([&](CVariableAsciiStep& step) {
        // Going from five fields to three loses Height and Code, and the three roles left must
        // survive the way back to Step 3.
        SetSpin(dynamic_cast<CVariableAsciiDialog2a&>(step).FieldsCtrl(), 3);
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& roles = dynamic_cast<CVariableAsciiDialog3&>(step);
        EXPECT_EQ(roles.FieldLines(),
                  (std::vector<std::string>{"Field  1\tPoint Number", "Field  2\tEasting",
                                            "Field  3\tNorthing"}));
        EXPECT_EQ(step.ShownTable().headings,
                  (std::vector<std::string>{"Field 1: Point Number", "Field 2: Easting",
                                            "Field 3: Northing"}));
        EXPECT_TRUE(roles.RoleCtrl(0)->GetValue()) << "the radio shows the selected field's role";
        Robot::Press(step.FinishButton());
    });
    // The timer has to be started before Run, which does not return until the wizard ends. Its
    // ticks are delivered by the event loop that runs inside Run, so the actions take place there.
    robot.Go();
    CVariableAsciiWizard wizard(nullptr);
    const bool finished = wizard.Run("/data/survey.csv", kPreview, settings);
    robot.Stop();
    // Run may return while actions are still waiting, and their checks would then be missed
    // without a failure. Performed() is also the index of the first action not done.
    EXPECT_TRUE(robot.Done()) << "stopped after action " << robot.Performed();
    EXPECT_TRUE(finished);
    EXPECT_EQ(settings.dataType, import::kDelimited);
    // Roles are kept as characters, one per field in field order: '1' is Point Number, '2' Easting
    // and '3' Northing.
    EXPECT_EQ(settings.roles, (std::vector<char>{'1', '2', '3'}));
    EXPECT_FALSE(settings.latLong);
}

TEST_F(ImportWizardTest, AFileWithAHeaderOpensOnItsOwnLayout)
{
    // What the import does before the wizard: a first look at the file.
    const std::vector<std::string> file = {"Pt,East,North,Z,Code", "1,100.5,200.25,10.3,FENCE",
                                           "2,101.5,201.25,10.4,FENCE", "3,102.5,202.25,10.5,GATE"};
    import::VariableAsciiSettings settings;
    import::GuessLayout(file, settings);
    Robot robot;
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        // Rows count from 1, so the first data line, at index 1 of the vector, is row 2.
        EXPECT_EQ(one.StartRowCtrl()->GetValue(), 2) << "the header line is skipped";
        EXPECT_TRUE(one.TypeCtrl(import::kDelimited)->GetValue());
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& delimited = dynamic_cast<CVariableAsciiDialog2a&>(step);
        EXPECT_EQ(delimited.FieldsCtrl()->GetValue(), 5) << "the file's five columns";
        EXPECT_TRUE(delimited.DelimiterCtrl(import::kComma)->GetValue());
        const import::PreviewTable shown = step.ShownTable();
        // The skipped header line still serves: its names appear in brackets after the field
        // numbers.
        EXPECT_EQ(shown.headings,
                  (std::vector<std::string>{"Field 1 (Pt)", "Field 2 (East)", "Field 3 (North)",
                                            "Field 4 (Z)", "Field 5 (Code)"}));
        ASSERT_EQ(shown.rows.size(), 3u) << "no header among the data";
        EXPECT_EQ(shown.rows[0][0], "1");
        // Taken before Next is pressed, while this page is still the one on show.
        uitest::SaveWindowShot(&step, "ImportWizardStep2Columns", std::chrono::milliseconds(200));
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& roles = dynamic_cast<CVariableAsciiDialog3&>(step);
        // The header's names gave the roles.
        EXPECT_EQ(
            roles.FieldLines(),
            (std::vector<std::string>{"Field  1\tPoint Number", "Field  2\tEasting",
                                      "Field  3\tNorthing", "Field  4\tHeight", "Field  5\tCode"}));
        // With a role given, the heading has three parts: the field number, the header's name and
        // the role.
        EXPECT_EQ(step.ShownTable().headings[3], "Field 4 (Z): Height");
        // Finish is ready: the layout is complete.
        EXPECT_TRUE(step.FinishButton()->IsEnabled());
        uitest::SaveWindowShot(&step, "ImportWizardStep3Columns", std::chrono::milliseconds(200));
        Robot::Press(step.FinishButton());
    });
    robot.Go();
    CVariableAsciiWizard wizard(nullptr);
    EXPECT_TRUE(wizard.Run("/data/survey.csv", file, settings));
    robot.Stop();
    EXPECT_TRUE(robot.Done()) << "stopped after action " << robot.Performed();
    // The guessed start row comes through the wizard unchanged, as no action edited it.
    EXPECT_EQ(settings.startRow, 2);
    EXPECT_EQ(settings.roles, (std::vector<char>{'1', '2', '3', '4', '5'}));
}

TEST_F(ImportWizardTest, CancelInAnyStepEndsTheWizard)
{
    // Pass 0 cancels at once, pass 1 presses Next and then Cancel, pass 2 presses Next twice and
    // then Cancel.
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        import::VariableAsciiSettings settings;
        // A new robot for each pass, because its position in the list of actions is not reset by
        // Go or Stop.
        Robot robot;
        for (int k = 0; k <= cancelAt; ++k)
            robot.OnStep([k, cancelAt](CVariableAsciiStep& step) {
                // k and cancelAt are captured by value: the inner loop is over, and its k gone, by
                // the time the action runs.
                Robot::Press(k == cancelAt ? step.CancelButton() : step.NextButton());
            });
        robot.Go();
        CVariableAsciiWizard wizard(nullptr);
        EXPECT_FALSE(wizard.Run("/data/survey.csv", kPreview, settings));
        robot.Stop();
        EXPECT_TRUE(robot.Done());
    }
}

TEST_F(ImportWizardTest, RetrieveLoadsTheStoredLayout)
{
    import::VariableAsciiSettings stored;
    stored.dataType = import::kFixedWidth;
    stored.fieldCount = 2;
    stored.roles = {'2', '3'};
    // One entry more than there are fields: the starts 1 and 11, then the finish column 20.
    stored.columns = {1, 11, 20};
    import::StoreLayout(stored);

    import::VariableAsciiSettings settings;
    Robot robot;
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        ASSERT_TRUE(one.RetrieveCtrl()->IsEnabled());
        one.RetrieveCtrl()->SetValue(true);
        // The box is ticked in code without an event, so one is sent by hand, with 1 as its
        // checked state. Handling it loads the stored layout, which selects fixed width and locks
        // the choice of type.
        wxCommandEvent tick(wxEVT_CHECKBOX, one.RetrieveCtrl()->GetId());
        tick.SetEventObject(one.RetrieveCtrl());
        tick.SetInt(1);
        one.RetrieveCtrl()->GetEventHandler()->ProcessEvent(tick);
        EXPECT_TRUE(one.TypeCtrl(import::kFixedWidth)->GetValue());
        EXPECT_FALSE(one.TypeCtrl(import::kDelimited)->IsEnabled());
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& fixed = dynamic_cast<CVariableAsciiDialog2b&>(step);
        EXPECT_EQ(fixed.BreakLines(),
                  (std::vector<std::string>{"Field  1 starts in column\t1",
                                            "Field  2 starts in column\t11",
                                            "Field  2 finishes in column\t20"}));
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        // Fixed width too: the fields cut at their columns, under their roles.
        EXPECT_EQ(step.ShownTable().headings,
                  (std::vector<std::string>{"Field 1: Easting", "Field 2: Northing"}));
        // Both ends of a field are included: columns 1 to 10 give "1,100.5,20" and 11 to 20 give
        // "0.25,10.3,". The text after column 20 is left out.
        EXPECT_EQ(step.ShownTable().rows[0],
                  (std::vector<std::string>{"1,100.5,20", "0.25,10.3,"}));
        Robot::Press(step.BackButton());
    });
    // The retrieved layout is complete: Finish ends the wizard from Step 2 (and Step 1).
    robot.OnStep([&](CVariableAsciiStep& step) {
        EXPECT_TRUE(step.FinishButton()->IsEnabled());
        Robot::Press(step.FinishButton());
    });
    robot.Go();
    CVariableAsciiWizard wizard(nullptr);
    EXPECT_TRUE(wizard.Run("/data/fixed.txt", kPreview, settings));
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    // These settings started with their defaults, so the columns can only have come from the
    // stored layout.
    EXPECT_EQ(settings.columns, (std::vector<std::int16_t>{1, 11, 20}));
}

TEST_F(ImportWizardTest, FinishBeforeStepThreeWaitsForACompleteLayout)
{
    // Nothing kept, nothing beside the file: Finish on Steps 1 and 2 is off;
    // once Step 3 has given the roles, Back to Step 1 and Finish ends there.
    import::VariableAsciiSettings settings;
    Robot robot;
    robot.OnStep([&](CVariableAsciiStep& step) {
        EXPECT_FALSE(step.FinishButton()->IsEnabled());
        // Press sends the event straight to the button's handler, even when the button is
        // disabled, so this tests that the wizard itself refuses. No new step is shown, and the
        // same action can go on to press Next.
        Robot::Press(step.FinishButton());  // refused: still Step 1
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        EXPECT_EQ(step.GetTitle(), "Variable Ascii - Step 2 of 3");
        EXPECT_FALSE(step.FinishButton()->IsEnabled());
        SetSpin(dynamic_cast<CVariableAsciiDialog2a&>(step).FieldsCtrl(), 5);
        Robot::Press(step.NextButton());
    });
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& roles = dynamic_cast<CVariableAsciiDialog3&>(step);
        for (int radio = 0; radio < 5; ++radio) ClickRadio(roles.RoleCtrl(radio));
        Robot::Press(step.BackButton());
    });
    // Nothing to check on the way back, but Step 2 is shown again and needs an action of its own.
    robot.OnStep([&](CVariableAsciiStep& step) { Robot::Press(step.BackButton()); });
    robot.OnStep([&](CVariableAsciiStep& step) {
        EXPECT_EQ(step.GetTitle(), "Variable Ascii - Step 1 of 3");
        EXPECT_TRUE(step.FinishButton()->IsEnabled());
        Robot::Press(step.FinishButton());
    });
    robot.Go();
    CVariableAsciiWizard wizard(nullptr);
    EXPECT_TRUE(wizard.Run("/data/survey.csv", kPreview, settings));
    robot.Stop();
    EXPECT_TRUE(robot.Done()) << "stopped after action " << robot.Performed();
    // The roles given in Step 3 are kept although the wizard was finished from Step 1.
    EXPECT_EQ(settings.roles, (std::vector<char>{'1', '2', '3', '4', '5'}));
}

TEST_F(ImportWizardTest, LayoutFileBesideTheSurveyIsChosenAndFinishes)
{
    uitest::TempJobFolder tempFolder;
    ASSERT_TRUE(tempFolder.Make("wizard"));
    const std::string dir = tempFolder.Dir();
    const std::string csv = dir + "/field.csv";
    // The unnamed streams are closed at the end of their statements, so both files are complete on
    // disk before the wizard looks for them.
    std::ofstream(csv) << kPreview[0] << "\n";
    // The layout file shares the survey's folder and base name and differs in its extension. Its
    // values are checked at the end: Delimiter=2 is read as the comma, and Roles=12345 as five
    // separate roles.
    std::ofstream(dir + "/field.format") << "DataType=0\nDelimiter=2\nFields=5\nRoles=12345\n";

    import::VariableAsciiSettings settings;
    Robot robot;
    robot.OnStep([&](CVariableAsciiStep& step) {
        auto& one = dynamic_cast<CVariableAsciiDialog1&>(step);
        EXPECT_TRUE(one.RetrieveCtrl()->IsEnabled());
        // The box is already ticked here without any action, and the layout is complete enough to
        // finish from Step 1.
        EXPECT_TRUE(one.RetrieveCtrl()->GetValue());
        EXPECT_TRUE(step.FinishButton()->IsEnabled());
        Robot::Press(step.FinishButton());
    });
    robot.Go();
    CVariableAsciiWizard wizard(nullptr);
    // The path matters in this test, because the layout file is found from it; the preview lines
    // are still passed separately.
    EXPECT_TRUE(wizard.Run(csv, kPreview, settings));
    robot.Stop();
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(settings.fieldCount, 5);
    EXPECT_EQ(settings.delimiter, import::kComma);
    EXPECT_EQ(settings.roles, (std::vector<char>{'1', '2', '3', '4', '5'}));
}

}  // namespace import_wizard_test
