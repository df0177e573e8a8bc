// The field-level XML reader: the points on the job's grid through the
// origin, the boundary string, section lines as pipes or drains, the designs
// by section-line id, units, encodings and the georeference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coords/GeoidSettings.h"
#include "core/Units.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "import/TrimbleXmlImport.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "tests/support/PipeExchangeJob.h"
#include "tests/support/ProjRunner.h"
#include "tests/support/TestNames.h"

using import::FieldLevelFile;
using import::FieldLevelOptions;
using import::FieldLevelResult;
using import::SectionLineKind;

namespace trimblexmlimporttest {

// A file like the program's own pipe network export writes: the origin at
// 27.5 S 151 E, its transform z 10 (the bench height), two benchmarks, a
// boundary of three points, one survey point, two section lines and their
// designs.
const char* const kFile = R"(<?xml version="1.0" encoding="UTF-8" ?>
<field_level>

  <origin lat='-27.50000000' lon='151.00000000' alt='10.00000000'>
    <gps_offset><x>0.000</x><y>0.000</y><z>0.000</z></gps_offset>
    <transform>
      <x>0.000</x>
      <y>0.000</y>
      <z>10.000</z>
    </transform>
  </origin>
  <survey>
    <benchmarks>
      <pt id="MB"><x>0</x><y>0</y><z>10</z></pt>
      <pt id="BM2"><x>12.5</x><y>-4</y><z>11.25</z></pt>
    </benchmarks>
    <boundary>
      <pt><x>0</x><y>0</y><z>10</z></pt>
      <pt><x>100</x><y>0</y><z>10</z></pt>
      <pt><x>100</x><y>100</y><z>10</z></pt>
    </boundary>
    <survey_points>
      <pt id="7"><x>50</x><y>60</y><z>9.5</z></pt>
    </survey_points>
    <section_lines>
     <section_line id='main &amp; co' name='main &amp; co'>
       <pt><x>0</x><y>0</y><z>10</z></pt>
       <pt><x>0</x><y>200</y><z>12</z></pt>
      </section_line>
     <section_line id='lat1' name='lat1'>
       <pt><x>0</x><y>100</y><z>11</z></pt>
       <pt><x>80</x><y>100</y><z>11.5</z></pt>
       <pt><x>160</x><y>100</y><z>12</z></pt>
      </section_line>
     <section_line id='short' name='short'>
       <pt><x>5</x><y>5</y><z>10</z></pt>
      </section_line>
    </section_lines>
  </survey>
  <designs>
    <autoslope_design section_line='main &amp; co'>
      <min_slope>0.0010</min_slope>
      <min_depth>0.6000</min_depth>
      <max_depth>2.5000</max_depth>
      <optimal_depth>1.2000</optimal_depth>
      <pipe_type>main</pipe_type>
    </autoslope_design>
    <autoslope_design section_line='lat1'>
      <optimal_depth>0.9000</optimal_depth>
      <pipe_type>lateral</pipe_type>
    </autoslope_design>
    <autoslope_design section_line='nobody'>
      <optimal_depth>1.0</optimal_depth>
    </autoslope_design>
  </designs>
</field_level>
)";

// Splits the import into its two steps, Read for the text and Add for the job, so a test can check
// or reuse the parsed file between them.
class TrimbleXmlImportTest : public pipeexchange::PipeExchangeTest {
protected:
    // Dereferences m_doc on each call, so it follows when a test opens another job. A reference
    // kept from before that would refer to the old one.
    CBrantlowDoc& Job() { return *m_doc; }
    // Expects the text to be readable. On a failure the test goes on with whatever the reader left
    // in the file object, because EXPECT does not stop it.
    FieldLevelFile Read(const std::string& bytes)
    {
        FieldLevelFile file;
        std::string error;
        EXPECT_TRUE(import::ReadFieldLevel(bytes, file, error)) << error;
        return file;
    }
    FieldLevelResult Add(const FieldLevelFile& file, SectionLineKind kind, int xmlUnits = 0)
    {
        FieldLevelOptions options;
        options.xmlUnits = xmlUnits;
        options.lines = kind;
        // Stands in for the surface question that comes before the designs are applied. It only
        // counts its calls, so a test can check how often the question would be asked.
        options.beforeDesigns = [this] { ++m_surfaceQuestions; };
        return import::AddFieldLevelToJob(Job(), file, options);
    }
    // Dereferences the pointer unchecked, so the job must have its drains part.
    drains::CDrains& Drains() { return *drains::GetDrains(Job()); }
    // The UTM position PROJ gives the origin.
    std::pair<double, double> OriginByProj()
    {
        // An independent reference for the projection. Longitude 151 lies in UTM zone 56, as (151
        // + 180) / 6 = 55.2 falls in the 56th zone, and the negative latitude needs +south. The
        // input order is longitude, then latitude.
        const auto proj = projtest::RunCs2cs(
            "+proj=longlat +ellps=GRS80 +to +proj=utm +zone=56 +south +ellps=GRS80",
            {{151.0, -27.5}});
        EXPECT_EQ(proj.size(), 1u);
        // A failed run has been reported by the line above; the zeros only keep proj[0] from being
        // read in an empty vector.
        return proj.empty() ? std::pair<double, double>{0, 0} : proj[0];
    }

    // Starts at 0 for each test, since GoogleTest builds a new fixture object every time.
    int m_surfaceQuestions = 0;
};

TEST_F(TrimbleXmlImportTest, PointsLandAtTheOriginPlusTheirOffsetsFromTheTransform)
{
    // The expected position comes from the cs2cs program, so without it the test is skipped and
    // not failed.
    if (!projtest::HaveCs2cs()) GTEST_SKIP() << "cs2cs is not installed";
    const auto [E, N] = OriginByProj();
    const FieldLevelResult r = Add(Read(kFile), SectionLineKind::Pipes);
    EXPECT_EQ(r.status, import::ReadStatus::Imported);
    // One for the origin, two benchmarks, three boundary points and one survey point. The vertices
    // of the section lines do not become points of the job.
    EXPECT_EQ(r.points, 7);
    const CPointDatabase& points = Job().m_points;
    // Fatal, because the loop below reads seven records by index.
    ASSERT_EQ(points.GetCount(), 7);
    // Offsets are taken from the transform, whose x and y are 0. A height is the altitude plus the
    // point's z less the transform's z: for BM2, 10 + (11.25 - 10) = 11.25.
    struct Expected {
        const char* code;
        double dx, dy, h;
    } expected[] = {
        // The origin at its altitude, then each point at the origin's
        // altitude plus its height above the origin.
        {"MB", 0, 0, 10},  {"MB", 0, 0, 10},    {"BM2", 12.5, -4, 11.25}, {"B", 0, 0, 10},
        {"B", 100, 0, 10}, {"B", 100, 100, 10}, {"survey", 50, 60, 9.5},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points.GetCode(i), expected[i].code);
        // Numbers follow the order of the file from 1, which other tests rely on when they name
        // points.
        EXPECT_EQ(points.GetPointNumber(i), i + 1);
        EXPECT_NEAR(points.GetX(i), E + expected[i].dx, 0.001);
        EXPECT_NEAR(points.GetY(i), N + expected[i].dy, 0.001);
        EXPECT_NEAR(points.GetHeight(i), expected[i].h, 1e-4);
    }
}

TEST_F(TrimbleXmlImportTest, TheBoundaryBecomesAClosedStringO1InTheFolderBound)
{
    Add(Read(kFile), SectionLineKind::Drains);
    CStringStore* bound = Job().FindStringFolder("bound");
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->GetStringCount(), 1);
    EXPECT_EQ(bound->GetStringName(0), "o1");
    // Three points give four vertices, because the string is closed by repeating its first point.
    ASSERT_EQ(bound->GetVertexCount(0), 4);
    // The origin is point 1 and the benchmarks are 2 and 3, so the boundary starts at 4.
    const int numbers[] = {4, 5, 6, 4};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(bound->GetVertexPoint(0, j), numbers[j]);
}

TEST_F(TrimbleXmlImportTest, SectionLinesBecomePipesWithTheirNamesIdsAndDesigns)
{
    const FieldLevelResult r = Add(Read(kFile), SectionLineKind::Pipes);
    EXPECT_EQ(r.pipes, 2);
    // The line 'short' has a single point, and that makes no pipe.
    EXPECT_EQ(r.linesSkipped, 1);
    EXPECT_EQ(r.designsApplied, 2);
    // The design for 'nobody' names no section line of the file. It is counted and does not stop
    // the others.
    EXPECT_EQ(r.designsUnmatched, 1);
    // Asked once for the whole file, not once for each design.
    EXPECT_EQ(m_surfaceQuestions, 1);
    ASSERT_EQ(Network().GetPipeCount(), 2);
    const pipes::CPipe& main = Network().GetPipe(0);
    EXPECT_EQ(main.name, "main & co");
    // The entity is decoded in the line's id and in the design's section_line alike. If only one
    // were decoded, the design would not find its pipe.
    EXPECT_EQ(main.sectionLineId, "main & co");
    EXPECT_EQ(main.kind, pipes::CPipe::kMain);
    ASSERT_EQ(main.alignmentX.size(), 2u);
    EXPECT_NEAR(main.alignmentY[1] - main.alignmentY[0], 200, 1e-6);
    EXPECT_NEAR(main.GetNaturalHeightAt(0), 10, 1e-6);
    // The pipe is 200 long, so these two distances are its start and its end, with the z of the
    // line's two points.
    EXPECT_NEAR(main.GetNaturalHeightAt(200), 12, 1e-6);
    EXPECT_TRUE(main.minGradeOn);
    // The file gives the slope as a ratio and the pipe keeps it in percent: 0.0010 * 100 = 0.1.
    EXPECT_NEAR(main.minGrade, 0.1, 1e-9);
    EXPECT_TRUE(main.minDepthOn);
    EXPECT_NEAR(main.minDepth, 0.6, 1e-9);
    EXPECT_TRUE(main.maxDepthOn);
    EXPECT_NEAR(main.maxDepth, 2.5, 1e-9);
    EXPECT_NEAR(main.idealDepth, 1.2, 1e-9);
    EXPECT_EQ(main.profileType, 0);
    EXPECT_FALSE(main.minHeightOn) << "no outlet depth given";

    // A design that leaves depths and the slope out leaves their constraints off.
    const pipes::CPipe& lateral = Network().GetPipe(1);
    EXPECT_EQ(lateral.name, "lat1");
    EXPECT_EQ(lateral.kind, pipes::CPipe::kLateral);
    EXPECT_EQ(lateral.alignmentX.size(), 3u);
    EXPECT_FALSE(lateral.minDepthOn);
    EXPECT_FALSE(lateral.maxDepthOn);
    EXPECT_FALSE(lateral.minGradeOn);
    EXPECT_NEAR(lateral.idealDepth, 0.9, 1e-9);
}

// The corridor is a round figure for each unit and not a conversion: 10 metres would be 32.8 feet,
// but the job in feet gets 30.
TEST_F(TrimbleXmlImportTest, SectionLinesBecomeDrainsWithTheCorridorOfTheJobsUnit)
{
    struct Case {
        int unit;
        double corridor;
    } cases[] = {{core::kUnitMetres, 10.0}, {core::kUnitFeet, 30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Each round opens a job under its own file name, so the drains of the first round are not
        // counted in the second.
        m_doc = Open(Path("unit" + std::to_string(c.unit) + ".qrvdat"));
        ASSERT_TRUE(m_doc);
        // Must come before Add, which picks the corridor width by the job's unit.
        Job().SetLengthUnit(c.unit);
        const FieldLevelResult r = Add(Read(kFile), SectionLineKind::Drains);
        EXPECT_EQ(r.drains, 2);
        EXPECT_EQ(r.pipes, 0);
        ASSERT_EQ(Drains().GetCount(), 2);
        const drains::CDrain& d = Drains().GetDrain(0);
        EXPECT_EQ(d.m_Name, "main & co");
        EXPECT_EQ(d.m_SectionLineId, "main & co");
        EXPECT_DOUBLE_EQ(d.m_CorridorWidth, c.corridor);
        // The first drain's design gives a max_depth and the second's does not, so only the first
        // has the constraint on.
        EXPECT_TRUE(d.GetConstraints().useMaxDepth);
        EXPECT_FALSE(Drains().GetDrain(1).GetConstraints().useMaxDepth);
    }
}

// Blanks around the answer and its case do not matter, but the word must be complete: "pipe" gives
// drains, as does an empty answer.
TEST_F(TrimbleXmlImportTest, TheAnswerPipesInAnyCaseMakesPipesAndAnythingElseDrains)
{
    struct Case {
        const char* answer;
        SectionLineKind kind;
    } cases[] = {{"pipes", SectionLineKind::Pipes},   {"PIPES", SectionLineKind::Pipes},
                 {" Pipes ", SectionLineKind::Pipes}, {"drains", SectionLineKind::Drains},
                 {"", SectionLineKind::Drains},       {"pipe", SectionLineKind::Drains}};
    for (const Case& c : cases)
        EXPECT_EQ(import::SectionLineKindOfAnswer(c.answer), c.kind) << '"' << c.answer << '"';
}

TEST_F(TrimbleXmlImportTest, OffsetsAndDepthsAreConvertedFromTheFilesUnitToTheJobs)
{
    // The file in feet, the job in metres; the origin's altitude is metres.
    const FieldLevelFile file = Read(kFile);
    Add(file, SectionLineKind::Pipes, core::kUnitFeet);
    const CPointDatabase& points = Job().m_points;
    ASSERT_EQ(points.GetCount(), 7);
    // Record 0 is the origin and record 2 is BM2, so the difference is its x offset alone: 12.5
    // feet are 3.81 metres.
    EXPECT_NEAR(points.GetX(2) - points.GetX(0), 12.5 * 0.3048, 1e-6);
    // Only the height above the origin is converted: 1.25 feet are 0.381 metres, which gives
    // 10.381. Converting the altitude too would put the point near 3.4.
    EXPECT_NEAR(points.GetHeight(2), 10 + 1.25 * 0.3048, 1e-4);
    EXPECT_NEAR(points.GetHeight(0), 10, 1e-4);
    // Depths of the designs are converted like the offsets: 2.5 feet become 0.762 metres.
    EXPECT_NEAR(Network().GetPipe(0).maxDepth, 2.5 * 0.3048, 1e-9);
    EXPECT_NEAR(Network().GetPipe(0).minGrade, 0.1, 1e-9) << "a slope has no unit";
}

TEST_F(TrimbleXmlImportTest, TheGeoreferenceIsTrimbleFl2AtTheOrigin)
{
    Add(Read(kFile), SectionLineKind::Pipes);
    coords::GeoidSettings g;
    // Reads the settings back from the job's storage, so this checks what was stored and not only
    // what the import returned.
    ASSERT_EQ(coords::ReadGeoid(Job().GetJobStorage(), g), coords::GeoidStatus::Ok);
    EXPECT_EQ(g.type, coords::kGeoidTrimbleFl2);
    EXPECT_EQ(g.utmZone, 56);
    EXPECT_EQ(g.trimbleZone, 56);
    // 0 stands for the southern hemisphere here, as the origin's latitude is negative.
    EXPECT_EQ(g.utmNorthern, 0);
    EXPECT_DOUBLE_EQ(g.benchLatitude, -27.5);
    EXPECT_DOUBLE_EQ(g.benchLongitude, 151.0);
}

TEST_F(TrimbleXmlImportTest, AFileWithoutAnOriginLeavesTheGeoreferenceAsItWas)
{
    const FieldLevelFile file = Read(
        "<field_level><survey><survey_points><pt><x>1</x><y>2</y><z>3</z></pt>"
        "</survey_points></survey></field_level>");
    EXPECT_FALSE(file.hasOrigin);
    coords::GeoidSettings before, after;
    // The status is kept along with the settings, because a job without a georeference need not
    // report Ok. Both must be the same after the import.
    const coords::GeoidStatus status = coords::ReadGeoid(Job().GetJobStorage(), before);
    const FieldLevelResult r = Add(file, SectionLineKind::Pipes);
    EXPECT_EQ(r.points, 1);
    EXPECT_FALSE(r.georeferenced);
    EXPECT_EQ(coords::ReadGeoid(Job().GetJobStorage(), after), status);
    EXPECT_EQ(after, before);
    // With no origin to add, the offset itself is the position. The origin's own point is missing
    // too, so the survey point is record 0.
    EXPECT_NEAR(Job().m_points.GetX(0), 1, 1e-9);
}

TEST_F(TrimbleXmlImportTest, AUtf16FileWithAByteOrderMarkReadsLikeItsUtf8Text)
{
    std::string utf8 = kFile;
    // The declaration has to agree with the bytes built below, or the text would name an encoding
    // it is not in.
    utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
    // FF FE is the byte order mark of little-endian UTF-16, so the low byte of each character
    // comes first.
    std::string utf16 = "\xFF\xFE";
    for (char c : utf8) {
        // Adding a zero byte after each character is a full conversion only while kFile holds
        // nothing but ASCII.
        utf16 += c;
        utf16 += '\0';
    }
    const FieldLevelFile a = Read(kFile), b = Read(utf16);
    EXPECT_EQ(b.survey.size(), a.survey.size());
    EXPECT_EQ(b.lines.size(), a.lines.size());
    EXPECT_EQ(b.designs.size(), a.designs.size());
    EXPECT_DOUBLE_EQ(b.latitude, -27.5);
}

TEST_F(TrimbleXmlImportTest, BadFilesAreRefusedWithAMessageAndTheJobKeepsWhatItHad)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool noFieldLevel;
    } cases[] = {
        {"truncated", std::string(kFile).substr(0, 600), false},
        {"not xml", "x,y,z\n1,2,3\n", false},
        {"another root", "<LandXML><CgPoints/></LandXML>", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldLevelFile file;
        std::string error;
        bool noFieldLevel = false;
        EXPECT_FALSE(import::ReadFieldLevel(c.bytes, file, error, &noFieldLevel));
        EXPECT_EQ(noFieldLevel, c.noFieldLevel);
        // The two kinds of refusal are told apart here: well-formed XML with another root sets the
        // flag and leaves the message empty, while unreadable text gives a message and leaves the
        // flag off.
        EXPECT_EQ(error.empty(), c.noFieldLevel) << error;
    }
}

TEST_F(TrimbleXmlImportTest, TheJobUnitIsTakenOnlyWhileTheJobHoldsNoPoints)
{
    // Returns the unit the job has after the call, which need not be the one asked for. The job is
    // still empty, so feet are taken.
    EXPECT_EQ(import::ApplyFieldLevelJobUnit(Job(), core::kUnitFeet, *m_prompt), core::kUnitFeet);
    EXPECT_EQ(Job().m_nLengthUnit, core::kUnitFeet);
    EXPECT_FALSE(m_prompt->Saw("The job already holds points"));
    Add(Read(kFile), SectionLineKind::Drains);
    // The job now holds points, and changing the unit would give their stored coordinates another
    // meaning. Metres are refused, the answer is still feet and the user is told.
    EXPECT_EQ(import::ApplyFieldLevelJobUnit(Job(), core::kUnitMetres, *m_prompt), core::kUnitFeet);
    EXPECT_EQ(Job().m_nLengthUnit, core::kUnitFeet);
    EXPECT_TRUE(m_prompt->Saw("The job already holds points measured in feet"));
    EXPECT_EQ(import::FieldLevelUnitOfText("survey feet"), core::kUnitUsSurveyFeet);
    // An unknown unit text gives -1, so the result must be checked before it is used as a unit.
    EXPECT_EQ(import::FieldLevelUnitOfText("yards"), -1);
}

TEST_F(TrimbleXmlImportTest, PositionsTheJobCannotKeepAreLeftOutByLine)
{
    const FieldLevelResult r = Add(Read("<field_level>\n"
                                        "<survey><survey_points>\n"
                                        "<pt id=\"1\"><x>1</x><y>2</y><z>3</z></pt>\n"
                                        "<pt id=\"2\"><x>1</x><y>2</y><z>nan</z></pt>\n"
                                        "<pt id=\"3\"><x>1e40</x><y>2</y><z>3</z></pt>\n"
                                        "<pt id=\"4\"><x>1</x><y>2</y><z>1e</z></pt>\n"
                                        "<pt id=\"5\"><x>4</x><y>5</y><z>6</z></pt>\n"
                                        "</survey_points></survey></field_level>\n"),
                                   SectionLineKind::Pipes);
    EXPECT_EQ(r.points, 2);
    EXPECT_EQ(Job().m_points.GetCount(), 2);
    EXPECT_EQ(r.refused.malformedLines, 3);
    const std::string text = import::FieldLevelResultText(r);
    EXPECT_NE(text.find("3 lines could not be read as points and were skipped (the first is line "
                        "4).\nLine 4: the height is not a number.\nLine 5: the easting 1e+40 is "
                        "out of range (the job keeps positions below 1e9 in size).\nLine 6: the "
                        "height is not a number."),
              std::string::npos)
        << text;
}

// Reading skips leading blanks and stops at the first character that does not fit, so "7m" gives
// 7. An unfinished exponent such as "1e" gives 0 and not 1. The result cannot tell a bad text from
// a true 0, whereas the points above are refused for such a height.
TEST_F(TrimbleXmlImportTest, NumbersReadAsPlainDecimalsAndMissingOnesAsZero)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"  -3e2", -300}, {"7m", 7},   {"", 0},   {"abc", 0},
                 {"nan", 0},     {"1e", 0},        {"\n 5", 5}, {"inf", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(import::FieldLevelNumber(c.text), c.value) << c.text;
}

}  // namespace trimblexmlimporttest
