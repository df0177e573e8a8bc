// The first look the variable-ASCII import takes at a file before its
// wizard opens: delimiter, field count, a header line and the roles its
// names say.
#include "import/VariableAsciiWizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using import::GuessLayout;
using import::VariableAsciiSettings;
namespace role = import::role;

// Runs GuessLayout on lines held in memory and checks the settings it fills in. One header is
// followed all the way, from the guessed roles through LayoutComplete to the preview that
// FieldTable builds from the same lines and settings. A table of cases then varies the delimiter,
// the header names and the place of the header. The last test covers input that gives no clue,
// where the settings must keep their defaults.
TEST(VariableAsciiGuess, AHeaderIsSkippedAndItsNamesGiveTheRoles)
{
    const std::vector<std::string> file = {
        "PtID,Easting,Northing,Elevation,Code",
        "1,401238.000,6123391.000,112.271,BM1",
        "2,402061.000,6123908.000,110.928,BM2",
        "3,401251.356,6123403.953,111.844,GND",
    };
    VariableAsciiSettings s;
    GuessLayout(file, s);
    EXPECT_EQ(s.dataType, import::kDelimited);
    EXPECT_EQ(s.delimiter, import::kComma);
    EXPECT_EQ(s.fieldCount, 5) << "the file's five columns, not ten";
    EXPECT_EQ(s.startRow, 2) << "the header line is not imported";
    EXPECT_EQ(s.headerNames,
              (std::vector<std::string>{"PtID", "Easting", "Northing", "Elevation", "Code"}));
    EXPECT_EQ(s.roles, (std::vector<char>{role::kSkip, role::kEasting, role::kNorthing,
                                          role::kHeight, role::kCode}));
    EXPECT_TRUE(import::LayoutComplete(s));

    const import::PreviewTable table = import::FieldTable(file, s, true);
    // Field numbers count from 1 while headings are indexed from 0, so headings[1] is field 2. The
    // brackets hold the file's own name and the text after the colon is the role, which is why
    // Elevation is followed by Height.
    EXPECT_EQ(table.headings[1], "Field 2 (Easting): Easting");
    EXPECT_EQ(table.headings[3], "Field 4 (Elevation): Height");
    // Four lines with a start row of 2 leave three rows, so the header does not show up as data.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][4], "BM1");
}

TEST(VariableAsciiGuess, DelimitersHeadersAndNames)
{
    // The start row counts lines of the file from 1: it is 1 without a header and 2 with a header
    // on the first line. latLong comes last with a default, so a case names it only when it
    // expects true.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int delimiter, fields, startRow;
        std::vector<char> roles;  // empty: no header, the roles are left alone
        bool latLong = false;
    };
    const Case cases[] = {
        {"tabs and quoted names",
         {"\"Point\"\t\"X\"\t\"Y\"\t\"Z\"", "7\t10.5\t20.5\t3.25", "8\t11.5\t21.5\t3.5"},
         import::kTab,
         4,
         2,
         {role::kNumber, role::kEasting, role::kNorthing, role::kHeight}},
        {"semicolons without a header",
         {"1;100,5;200,5;3", "2;101,5;201,5;3"},
         import::kSemicolon,
         4,
         1,
         {}},
        {"spaces, a blank line above the header",
         {"", "no  east  north  rl  desc", "1  10.0  20.0  3.0  fence", "2  11.0  21.0  3.1  gate"},
         import::kSpace,
         5,
         3,
         {role::kNumber, role::kEasting, role::kNorthing, role::kHeight, role::kDescription}},
        {"latitudes and longitudes",
         {"name,lat,lon,height", "a,-27.5,151.9,410", "b,-27.6,151.8,412"},
         import::kComma,
         4,
         2,
         {role::kSkip, role::kNorthing, role::kEasting, role::kHeight},
         true},
        {"an unknown name is skipped",
         {"E,N,Soil,H", "10,20,clay,3", "11,21,loam,4"},
         import::kComma,
         4,
         2,
         {role::kEasting, role::kNorthing, role::kSkip, role::kHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VariableAsciiSettings s;
        // Without a header the roles must equal these defaults, whatever they are, so they are
        // copied before the guess.
        const std::vector<char> before = s.roles;
        GuessLayout(c.lines, s);
        EXPECT_EQ(s.delimiter, c.delimiter);
        EXPECT_EQ(s.fieldCount, c.fields);
        EXPECT_EQ(s.startRow, c.startRow);
        EXPECT_EQ(s.roles, c.roles.empty() ? before : c.roles);
        EXPECT_EQ(s.latLong, c.latLong);
    }
}

TEST(VariableAsciiGuess, LinesThatShareNoDelimiterChangeNothing)
{
    VariableAsciiSettings s;
    const VariableAsciiSettings fresh;
    // Each line is digits and one dot, with no separator to split on, so there is nothing to base
    // a field count on.
    GuessLayout({"401238.000612339100011227", "401240.000612339200011230"}, s);
    EXPECT_EQ(s.fieldCount, fresh.fieldCount);
    EXPECT_EQ(s.startRow, fresh.startRow);
    EXPECT_TRUE(s.headerNames.empty());
    // An empty list of lines must be accepted too. The same settings are used again, so they still
    // have to match the defaults after both calls.
    GuessLayout({}, s);
    EXPECT_EQ(s.fieldCount, fresh.fieldCount);
}
