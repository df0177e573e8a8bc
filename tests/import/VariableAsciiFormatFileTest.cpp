// The wizard's layout file beside a survey, and Finish before Step 3.
#include "import/VariableAsciiFormatFile.h"
#include "import/VariableAsciiWizard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace variable_ascii_format_file_test {

using namespace import;

// Exercises the saved form of an import layout and the order of the wizard's steps. The layout
// tests go from path to text to settings: FormatFileBeside names the file, LoadFormatFile reads it
// from disk, and ParseFormatText fills a VariableAsciiSettings or returns false with an error
// text. The refused texts run as one parameterised suite against settings that must come out as
// they went in. The step tests need no files, since NextWizardStep, LayoutComplete and
// Step1Preview work on values built in the test.
TEST(VariableAsciiFormatFile, SitsBesideTheSurveyUnderItsName)
{
    EXPECT_EQ(FormatFileBeside("/data/run/field.csv"), "/data/run/field.format");
    EXPECT_EQ(FormatFileBeside("/data/run/field"), "/data/run/field.format");
    // The dot in the folder name v1.2 is no extension. Only a dot after the last slash may be
    // replaced, so field gets .format appended.
    EXPECT_EQ(FormatFileBeside("/data/v1.2/field"), "/data/v1.2/field.format");
    // A name whose only dot is its first character has no extension either, so .hidden stays
    // whole.
    EXPECT_EQ(FormatFileBeside("/data/.hidden"), "/data/.hidden.format");
}

TEST(VariableAsciiFormatFile, TheSamplesOwnLayoutReads)
{
    VariableAsciiSettings s;
    std::string error;
    // The path climbs out of the test data folder to the samples folder, so the sample itself is
    // read and not a copy. Editing that sample can fail the checks below.
    ASSERT_TRUE(
        LoadFormatFile(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.format", s, &error))
        << error;
    EXPECT_EQ(s.dataType, kDelimited);
    EXPECT_EQ(s.delimiter, kComma);
    EXPECT_EQ(s.fieldCount, 5);
    EXPECT_EQ(s.roles, (std::vector<char>{'1', '2', '3', '4', '5'}));
    EXPECT_TRUE(LayoutComplete(s));
}

TEST(VariableAsciiFormatFile, FixedWidthColumnsAndCommentsAndLineEnds)
{
    VariableAsciiSettings s;
    std::string error;
    // The # line, the CRLF ends and the space in "1, 11" must not disturb the values. Columns has
    // four numbers for three fields: the three start columns, then the finish column of the last
    // field.
    ASSERT_TRUE(
        ParseFormatText("# fixed\r\nDataType=1\r\nFields=3\r\nRoles=C23\r\nColumns=1, 11,21,30\r\n"
                        "StartRow=2\r\nLatLong=1\r\n",
                        s, &error))
        << error;
    EXPECT_EQ(s.dataType, kFixedWidth);
    EXPECT_EQ(s.columns, (std::vector<std::int16_t>{1, 11, 21, 30}));
    EXPECT_EQ(s.startRow, 2);
    EXPECT_TRUE(s.latLong);
}

// A layout "file" that is a folder or a named pipe is refused without
// opening it (a pipe would wait for a writer for ever).
TEST(VariableAsciiFormatFile, AFolderOrAPipeIsRefusedWithoutOpeningIt)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/brantlow-format-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string fifo = dir + "/field.format";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both pairs deduce to a std::string and a const char*. A braced list needs one common type,
    // so a further case must keep that form.
    for (const auto& [path, why] :
         {std::pair{fifo,
                    "cannot be read: it is not a regular file (a pipe, a device or a socket)"},
          std::pair{dir, "cannot be read: it is a folder, not a file"}}) {
        VariableAsciiSettings s;
        std::string error;
        EXPECT_FALSE(LoadFormatFile(path, s, &error));
        EXPECT_EQ(error, why);
    }
    std::filesystem::remove_all(dir);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores. The text goes to the parser as it stands.
struct BadLayout {
    const char* name;
    const char* text;
};

class VariableAsciiFormatFileBad : public testing::TestWithParam<BadLayout> {};

TEST_P(VariableAsciiFormatFileBad, IsRefusedAndChangesNothing)
{
    VariableAsciiSettings s;
    // None of the bad texts sets Fields to 7, so a parser that stored values before finding the
    // error would be caught: NoRoles, for example, would leave 5 here.
    s.fieldCount = 7;
    const VariableAsciiSettings before = s;
    std::string error;
    EXPECT_FALSE(ParseFormatText(GetParam().text, s, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(s.fieldCount, 7);
    EXPECT_EQ(s.roles, before.roles);
    EXPECT_EQ(s.columns, before.columns);
}

// NoNorthing lacks role 3, RolesBeyondFields gives two roles to one field, BadColumn has a 0
// although columns count from 1, and TrailingText must not pass as a plain 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariableAsciiFormatFileBad,
    testing::Values(BadLayout{"Empty", ""}, BadLayout{"NoRoles", "Fields=5\n"},
                    BadLayout{"NoNorthing", "Fields=2\nRoles=12\n"},
                    BadLayout{"RolesBeyondFields", "Fields=1\nRoles=23\n"},
                    BadLayout{"UnknownName", "Fields=2\nRoles=23\nColour=red\n"},
                    BadLayout{"NoEquals", "Fields=2\nRoles 23\n"},
                    BadLayout{"FieldsOutOfRange", "Fields=20\nRoles=23\n"},
                    BadLayout{"BadRoleCode", "Fields=2\nRoles=2Z\n"},
                    BadLayout{"BadColumn", "Fields=2\nRoles=23\nColumns=1,0,5\n"},
                    BadLayout{"TrailingText", "Fields=2x\nRoles=23\n"},
                    BadLayout{"LongOther", "Fields=2\nRoles=23\nOther=ab\n"}),
    [](const testing::TestParamInfo<BadLayout>& info) { return std::string(info.param.name); });

TEST(VariableAsciiWizardSteps, FinishBeforeStepThreeEndsOnlyACompleteLayout)
{
    VariableAsciiSettings s;
    s.fieldCount = 5;
    EXPECT_EQ(NextWizardStep(WizardStep::Step1, WizardButton::Finish, s), WizardStep::Step2);
    EXPECT_EQ(NextWizardStep(WizardStep::Step2, WizardButton::Finish, s), WizardStep::Step3);
    // Only the roles change here, so they alone turn the same Finish from "go to the next step"
    // into "end the wizard".
    s.roles = {'1', '2', '3', '4', '5'};
    EXPECT_EQ(NextWizardStep(WizardStep::Step1, WizardButton::Finish, s), WizardStep::Finished);
    EXPECT_EQ(NextWizardStep(WizardStep::Step2, WizardButton::Finish, s), WizardStep::Finished);
    EXPECT_EQ(NextWizardStep(WizardStep::Step1, WizardButton::Next, s), WizardStep::Step2);
    // Fewer fields than the northing's place: incomplete again.
    s.fieldCount = 2;
    // The roles still hold five codes, but the northing is the third, so two fields never reach
    // it.
    EXPECT_FALSE(LayoutComplete(s));
    EXPECT_EQ(NextWizardStep(WizardStep::Step2, WizardButton::Finish, s), WizardStep::Step3);
}

// The colon and the two spaces matter when the data begins with digits: without them row 2 holding
// "22,3" would look like 222,3.
TEST(VariableAsciiWizardSteps, StepOnePreviewKeepsTheRowNumberApart)
{
    EXPECT_EQ(Step1Preview({"1,4012.5", "22,3"}),
              (std::vector<std::string>{"Row 1:  1,4012.5", "Row 2:  22,3"}));
}

}  // namespace variable_ascii_format_file_test
