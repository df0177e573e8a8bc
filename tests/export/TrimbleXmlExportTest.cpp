// The field-level XML pipe network export: the file xmllint accepts, its
// origin, bench marks, survey points, section lines and designs, and the
// pipes the field-level reader makes of it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Units.h"
#include "export/TrimbleXmlExport.h"
#include "import/TrimbleXmlImport.h"
#include "tests/support/PipeExchangeJob.h"

namespace trimblexmlexporttest {

using exportfmt::LatLongOptions;

// Reads the bytes unchanged: binary mode keeps CR LF pairs as they are in the file, which the
// line-ending test depends on. A file that does not open gives an empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Asks the shell for the tool and discards the answer's text; only exit status 0 counts as found.
bool HaveXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// Runs the exporter against a job from the base fixture, with the step that opens the finished
// file replaced by one that only records its path.
class TrimbleXmlExportTest : public pipeexchange::PipeExchangeTest {
protected:
    void SetUp() override
    {
        PipeExchangeTest::SetUp();
        // The lambda captures this, so TearDown has to take it out again before the fixture is
        // destroyed.
        exportfmt::SetTrimbleXmlOpenerForTesting([this](const std::string& p) { m_opened = p; });
    }
    void TearDown() override
    {
        exportfmt::SetTrimbleXmlOpenerForTesting(nullptr);
        PipeExchangeTest::TearDown();
    }
    // The master bench, a bench mark, two survey points and the two pipes.
    void MakeJob()
    {
        AddPoint(1, kE, kN, 20.0, "mb");
        AddPoint(2, kE + 10, kN - 5, 20.25, "bm2");
        AddPoint(5, kE + 40, kN + 60, 20.6, "gnd");
        // Point 3 is added after point 5, so storage order and point-number order differ. The
        // ampersand and quotes in its code have to be escaped in the XML.
        AddPoint(3, kE + 20, kN + 20, 20.2, "A&B \"x\"");
        AddTwoPipes();
    }
    // Only fills in the options; nothing is written until a test passes them to WriteTrimbleXml.
    LatLongOptions Utm56South(const std::string& name)
    {
        LatLongOptions o;
        o.path = Path(name);
        o.choice = exportfmt::kLatLongUtm;
        o.utmZone = 56;
        o.hemisphere = 1;
        return o;
    }
    // EXPECT is used because gtest's ASSERT macros need a void function. After a failed read the
    // test goes on with whatever the reader left in file.
    auto ReadBack(const std::string& path) -> import::FieldLevelFile
    {
        import::FieldLevelFile file;
        std::string error;
        EXPECT_TRUE(import::ReadFieldLevel(ReadText(path), file, error)) << error;
        return file;
    }

    // The last path handed to the opener; empty as long as the exporter has opened nothing.
    std::string m_opened;
};

TEST_F(TrimbleXmlExportTest, XmllintAcceptsTheFileAndItIsOpenedOnce)
{
    MakeJob();
    // Angle brackets, an ampersand and apostrophes are markup in XML, so a name written out raw
    // would make xmllint fail.
    Network().pipes[0]->name = "main <1> & 'co'";
    LatLongOptions o = Utm56South("pipes.xml");
    ASSERT_TRUE(exportfmt::WriteTrimbleXml(*m_doc, o));
    EXPECT_TRUE(m_prompt->Saw("file " + o.path + " created"));
    EXPECT_EQ(m_opened, o.path);
    // The skip comes last so that the message and the opened path are checked even on a machine
    // without xmllint.
    if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(std::system(("xmllint --noout '" + o.path + "'").c_str()), 0);
}

TEST_F(TrimbleXmlExportTest, TheFileHasCrLfLinesAndAnEmptyLineAfterFieldLevel)
{
    MakeJob();
    LatLongOptions o = Utm56South("lines.xml");
    ASSERT_TRUE(exportfmt::WriteTrimbleXml(*m_doc, o));
    const std::string text = ReadText(o.path);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<field_level>\r\n\r\n  "
                         "<origin lat='",
                         0),
              0u);
    // 16 is the 14 characters of the closing tag plus CR and LF, so nothing may follow that line
    // end.
    EXPECT_EQ(text.substr(text.size() - 16), "</field_level>\r\n");
    // An empty line made of CR LF has a CR between its two LFs; two adjacent LFs would mean a bare
    // line end had slipped in.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(TrimbleXmlExportTest, PointsAreMetreOffsetsFromTheMasterBenchInPointNumberOrder)
{
    m_doc->SetLengthUnit(core::kUnitFeet);
    MakeJob();
    LatLongOptions o = Utm56South("feet.xml");
    // A feet job at these numbers is another place on the globe; the zone
    // still converts it.
    ASSERT_TRUE(exportfmt::WriteTrimbleXml(*m_doc, o));
    const import::FieldLevelFile f = ReadBack(o.path);
    EXPECT_NEAR(f.altitude, 20.0 * 0.3048, 1e-6);
    EXPECT_NEAR(f.transformZ, 20.0 * 0.3048, 1e-3);
    ASSERT_EQ(f.benchmarks.size(), 2u);
    EXPECT_EQ(f.benchmarks[0].id, "MB");
    EXPECT_EQ(f.benchmarks[1].id, "BM2");
    EXPECT_NEAR(f.benchmarks[1].x, 10 * 0.3048, 1e-6);
    EXPECT_NEAR(f.benchmarks[1].y, -5 * 0.3048, 1e-6);
    // Heights in the file are relative to transformZ: 20.25 ft is 6.1722 m and the bench 6.096 m,
    // so z itself is about 0.076.
    EXPECT_NEAR(f.benchmarks[1].z + f.transformZ, 20.25 * 0.3048, 1e-3);
    ASSERT_EQ(f.survey.size(), 2u);
    EXPECT_EQ(f.survey[0].id, "3") << "point-number order";
    EXPECT_EQ(f.survey[1].id, "5");
    // Depths in metres too.
    ASSERT_EQ(f.designs.size(), 2u);
    EXPECT_NEAR(f.designs[0].maxDepth, 2.5 * 0.3048, 1e-4);
    EXPECT_NEAR(f.designs[0].minSlope, 0.001, 1e-9) << "a percentage becomes a fraction";
}

TEST_F(TrimbleXmlExportTest, ExportThenImportGivesTheSamePipes)
{
    MakeJob();
    pipes::CPipe& main = *Network().pipes[0];
    main.minHeightOn = true;
    main.minHeight = 18.5;  // the outlet 1.5 below the ground at the outlet
    LatLongOptions o = Utm56South("round.xml");
    ASSERT_TRUE(exportfmt::WriteTrimbleXml(*m_doc, o));

    CBrantlowDoc& other = Other();
    import::FieldLevelOptions options;
    // Tells the import to turn the file's section lines into pipes, which the counts below rely
    // on.
    options.lines = import::SectionLineKind::Pipes;
    const import::FieldLevelResult r = import::AddFieldLevelToJob(other, ReadBack(o.path), options);
    EXPECT_EQ(r.pipes, 2);
    EXPECT_EQ(r.designsApplied, 2);
    ASSERT_EQ(Network(other).GetPipeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const pipes::CPipe& a = Network().GetPipe(i);
        const pipes::CPipe& b = Network(other).GetPipe(i);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.kind, a.kind);
        // A fatal check, because the loop below indexes both alignments with the same k.
        ASSERT_EQ(b.alignmentX.size(), a.alignmentX.size());
        for (std::size_t k = 0; k < a.alignmentX.size(); ++k) {
            EXPECT_NEAR(b.alignmentX[k], a.alignmentX[k], 0.01);
            EXPECT_NEAR(b.alignmentY[k], a.alignmentY[k], 0.01);
        }
        // Heights are compared at the original's chainages through interpolation, so the imported
        // profile need not hold the same list of chainages.
        for (double ch : a.naturalChainages)
            EXPECT_NEAR(b.GetNaturalHeightAt(ch), a.GetNaturalHeightAt(ch), 0.001);
        EXPECT_EQ(b.minDepthOn, a.minDepthOn);
        EXPECT_NEAR(b.minDepth, a.minDepth, 1e-4);
        EXPECT_EQ(b.maxDepthOn, a.maxDepthOn);
        // The depth value is compared only while the limit is on; for a limit that is off, only
        // the flag has to survive.
        if (a.maxDepthOn) {
            EXPECT_NEAR(b.maxDepth, a.maxDepth, 1e-4);
        }
        EXPECT_NEAR(b.idealDepth, a.idealDepth, 1e-4);
        EXPECT_TRUE(b.minGradeOn);
        EXPECT_NEAR(b.minGrade, a.minGrade, 1e-6);
    }
    const pipes::CPipe& back = Network(other).GetPipe(0);
    EXPECT_TRUE(back.minHeightOn);
    EXPECT_NEAR(back.minHeight, 18.5, 1e-3);
    // The points: the origin "MB", then the bench marks and survey points,
    // in the same places.
    EXPECT_EQ(other.m_points.GetCount(), 5);
    // Row 0 is the origin, row 1 the master bench and row 2 bm2, which MakeJob puts 10 east of the
    // bench.
    EXPECT_NEAR(other.m_points.GetX(2) - other.m_points.GetX(0), 10, 1e-6);
    EXPECT_NEAR(other.m_points.GetHeight(0), 20.0, 1e-3);
    EXPECT_NEAR(other.m_points.GetHeight(2), 20.25, 1e-3);
}

TEST_F(TrimbleXmlExportTest, WithoutAMasterBenchNothingIsWritten)
{
    struct Case {
        const char* name;
        const char* code;
        double height;
        const char* message;
    } cases[] = {
        {"no bench", "gnd", 20.0, "No Master Bench found - aborting"},
        {"bench without height", "mb", 1e15, "The master bench (point 1) has no height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh job, so the bench of one case cannot serve the next.
        m_doc = Open(Path(std::string(c.name) + ".qrvdat"));
        ASSERT_TRUE(m_doc);
        AddPoint(1, kE, kN, c.height, c.code);
        // With pipes in the job, the missing or heightless bench is the one reason left to refuse.
        AddTwoPipes();
        LatLongOptions o = Utm56South(std::string(c.name) + ".xml");
        EXPECT_FALSE(exportfmt::WriteTrimbleXml(*m_doc, o));
        EXPECT_TRUE(m_prompt->Saw(c.message));
        EXPECT_FALSE(jobtest::Exists(o.path));
    }
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(TrimbleXmlExportTest, AStatePlaneChoiceNeedsAZoneAndDropsTheTrimbleCorrection)
{
    MakeJob();
    LatLongOptions o = Utm56South("sp.xml");
    // Replaces the UTM choice made by the helper; the UTM zone stays set but must not stand in for
    // a state plane zone.
    o.choice = exportfmt::kLatLongStatePlane;
    o.trimble = true;
    EXPECT_FALSE(exportfmt::WriteTrimbleXml(*m_doc, o));
    EXPECT_TRUE(m_prompt->Saw("No State Grid Zone selected in state plane combo box"));
    o.statePlaneZone = "Alabama";
    EXPECT_FALSE(exportfmt::WriteTrimbleXml(*m_doc, o));
    EXPECT_TRUE(m_prompt->Saw("Problem getting zone number"));
    EXPECT_FALSE(jobtest::Exists(o.path));
}

TEST_F(TrimbleXmlExportTest, AJobWithoutPipesHasEmptySectionLinesAndDesigns)
{
    // Upper case here and lower case in MakeJob: the bench code is found in either.
    AddPoint(1, kE, kN, 20.0, "MB");
    LatLongOptions o = Utm56South("nopipes.xml");
    ASSERT_TRUE(exportfmt::WriteTrimbleXml(*m_doc, o));
    const std::string text = ReadText(o.path);
    // Without pipes both elements are still written, as an opening and a closing tag on lines of
    // their own.
    EXPECT_NE(text.find("    <section_lines>\r\n    </section_lines>"), std::string::npos);
    EXPECT_NE(text.find("  <designs>\r\n  </designs>"), std::string::npos);
}

}  // namespace trimblexmlexporttest
