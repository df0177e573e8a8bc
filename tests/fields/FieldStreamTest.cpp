// The field stream: fixtures of every kind written from the item table by
// tests/data/fields/make_fixtures.py, the link validation, and the field as
// a part of the job document.

#include <gtest/gtest.h>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldTestSupport.h"

using fieldtest::AddRectangle;
using fieldtest::Bytes;
using fieldtest::FieldTest;
using fieldtest::Fixture;

namespace {

// Loads fields from byte streams, writes them back and compares both the members and the bytes.
// Fixtures of several versions go through LoadBytes and SaveBytes first; fields built by hand then
// show how ValidateLinks, which deals with broken and doubled links, and saving change the field
// itself. The last group puts streams into a job file and works through the document's open and
// save, including the question asked about a damaged stream. E0 and N0 are the east and north
// offsets that the fixtures' coordinates are built on.
constexpr double E0 = 500000.0, N0 = 6200000.0;

class FieldStreamTest : public FieldTest {};

// What every fixture holds, whatever its version.
void ExpectGeometry(const CField& field)
{
    // The ASSERT checks guard the index reads after them. They leave this helper alone when they
    // fail; the calling test goes on.
    ASSERT_EQ(field.GetVertexCount(), 6);
    EXPECT_EQ(field.GetVertexX(4), E0 + 200);
    EXPECT_EQ(field.GetVertexY(2), N0 + 50);
    ASSERT_EQ(field.GetLinkCount(), 7);
    EXPECT_EQ(field.GetLinkStart(4), 1);
    EXPECT_EQ(field.GetLinkEnd(6), 2);
    ASSERT_EQ(field.GetSectionCount(), 2);
    // The section closes through link 1: link 4 starts at vertex 1, link 6 ends at vertex 2, and
    // the last entry joins the two.
    EXPECT_EQ(field.GetSectionLinks(1), (std::vector<std::uint16_t>{4, 5, 6, 1}));
    EXPECT_TRUE(field.IsSectionClosed(0));
    EXPECT_TRUE(field.IsSectionClosed(1));
    // The second text has a letter outside ASCII, so it also checks that such text survives
    // loading from each kind of stream.
    EXPECT_EQ(field.m_description, (std::vector<std::string>{"north paddock", "S\u00fcd"}));
    EXPECT_EQ(field.m_name, (std::vector<std::string>{"Block A", "Block B"}));
    EXPECT_EQ(field.m_cutFill, (std::vector<double>{150, 120}));
    EXPECT_EQ(field.m_borrow, (std::vector<double>{0, 250.5}));
}

// The members are checked one by one before the bytes are compared, because an error made alike in
// reading and writing would cancel out in a round trip.
TEST_F(FieldStreamTest, NewestVersionRoundTripsByteForByte)
{
    const Bytes bytes = Fixture("smooth_v14.bin");
    // Tells a missing or empty fixture apart from a stream that fails to load.
    ASSERT_FALSE(bytes.empty());
    CField field;
    ASSERT_EQ(field.LoadBytes(bytes, CField::StreamKind::Smooth), CField::ReadResult::Complete);
    ExpectGeometry(field);
    // The fixture numbers its links 3 + 2 * i, so index 6 has 15; identifiers rebuilt from the
    // index would give 7.
    EXPECT_EQ(field.GetLinkId(6), 15);
    EXPECT_EQ(field.GetLinkFlags(1), CField::kHingeLink);
    EXPECT_EQ(field.GetLinkFlags(5), CField::kFenceLink);
    EXPECT_EQ(field.m_bearing, (std::vector<double>{90, 45.5}));
    EXPECT_EQ(field.m_type, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(field.m_useMaxRL, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(field.m_maxRL, (std::vector<double>{20, 21}));
    EXPECT_EQ(field.m_heightShift, (std::vector<double>{0.05, -0.05}));
    EXPECT_EQ(field.m_maxCut, (std::vector<double>{0.75, 1.0}));
    // Alignments are a list of points for each section: the first section has three, the second
    // none.
    ASSERT_EQ(field.m_alignEast.size(), 2u);
    EXPECT_EQ(field.m_alignEast[0].size(), 3u);
    EXPECT_TRUE(field.m_alignNorth[1].empty());
    EXPECT_EQ(field.m_smooth, (std::vector<double>{30, 40}));
    EXPECT_EQ(field.m_reportHeader, "Design for Quillmar \u2013 trial");
    EXPECT_EQ(field.m_ratioAchieved, (std::vector<double>{148.5, 119.25}));
    EXPECT_EQ(field.m_lsqGraded, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(field.m_designGradeY, (std::vector<double>{0.05, 0.3}));
    EXPECT_EQ(field.m_smoothBetween, 1);
    EXPECT_EQ(field.m_smoothBetweenDist, 35);
    EXPECT_EQ(Prompt().Count(), 0u);

    // Saving also tidies vertices and links, so equal bytes show that it found nothing to change
    // in this field.
    EXPECT_EQ(field.SaveBytes(), bytes);
}

// The two kinds of stream count their versions separately, so the expectations need the kind as
// well as the number.
struct VersionCase {
    const char* file;
    CField::StreamKind kind;
    int version;
};

// FieldTest already brings the googletest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class FieldVersionTest : public FieldTest, public ::testing::WithParamInterface<VersionCase> {};

// Older versions load with the fills of the missing items, and write back
// as version 14 that reads the same again.
TEST_P(FieldVersionTest, LoadsWithTheFillsOfMissingItems)
{
    const VersionCase& c = GetParam();
    CField field;
    ASSERT_EQ(field.LoadBytes(Fixture(c.file), c.kind), CField::ReadResult::Complete);
    ExpectGeometry(field);
    const int v = c.version;
    const bool older = c.kind == CField::StreamKind::Older;

    // Link flags from version 2 (older stream: 5), identifiers from 11.
    const bool flags = older ? v >= 5 : v >= 2;
    EXPECT_EQ(field.GetLinkFlags(1), flags ? CField::kHingeLink : 0u);
    // Versions with stored identifiers give 3, 5, 7 up to 15. The others are numbered from the
    // index, 1 to 7.
    for (int i = 0; i < field.GetLinkCount(); ++i)
        EXPECT_EQ(field.GetLinkId(i), !older && v >= 11 ? 3 + 2 * i : i + 1);

    // The older stream yields the same bearing, type and limits for both sections, whatever its
    // version, while the newer one carries a value for each section.
    if (older) {
        EXPECT_EQ(field.m_bearing, (std::vector<double>{90, 90}));
        EXPECT_EQ(field.m_type, (std::vector<std::uint16_t>{1, 1}));
        EXPECT_EQ(field.m_useMinX, (std::vector<std::uint16_t>{0, 0}));
        EXPECT_EQ(field.m_maxY, (std::vector<double>{0, 0}));
        // The discarded items are stepped over: the sections still read.
        EXPECT_EQ(field.m_haul, (std::vector<double>{60.25, 61.5}));
        // An item the older stream lacks may leave its list empty; the first versions of the newer
        // stream fill the same list with zeros instead.
        EXPECT_TRUE(field.m_useMinRL.empty());
    } else {
        EXPECT_EQ(field.m_bearing, (std::vector<double>{90, 45.5}));
        EXPECT_EQ(field.m_useMinX, (std::vector<std::uint16_t>{1, 0}));
        if (v < 3) {
            EXPECT_EQ(field.m_useMinRL, (std::vector<std::uint16_t>{0, 0}));
            EXPECT_EQ(field.m_minRL, (std::vector<double>{0, 0}));
            EXPECT_EQ(field.m_useMaxRL, (std::vector<std::uint16_t>{0, 0}));
            EXPECT_EQ(field.m_maxRL, (std::vector<double>{0, 0}));
        } else {
            EXPECT_EQ(field.m_minRL, (std::vector<double>{10, 11}));
        }
    }
    // An empty list marks an item that the version does not have. The height shift came with
    // version 6 of the older stream but with version 5 of the newer one, while the next three
    // items share their thresholds.
    EXPECT_EQ(field.m_heightShift.empty(), older ? v < 6 : v < 5);
    EXPECT_EQ(field.m_alignEast.empty(), v < 8);
    EXPECT_EQ(field.m_smooth.empty(), v < 9);
    EXPECT_EQ(field.m_reportHeader.empty(), v < 10);
    // The older stream has no ratios even in its version 10, hence the test on the kind and not
    // just on the number.
    EXPECT_EQ(field.m_ratioUsed.empty(), older || v < 12);
    // The stored distance of 35 appears from version 14 of the newer stream; before that the field
    // keeps 40.
    EXPECT_EQ(field.m_smoothBetweenDist, !older && v >= 14 ? 35.0 : 40.0);

    const Bytes written = field.SaveBytes();
    CField again;
    ASSERT_EQ(again.LoadBytes(written, CField::StreamKind::Smooth), CField::ReadResult::Complete);
    // Compared with the first save and not with the fixture, whose bytes differ when it has an
    // earlier version.
    EXPECT_EQ(again.SaveBytes(), written);
    EXPECT_EQ(Prompt().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FieldVersionTest,
    ::testing::Values(VersionCase{"smooth_v1.bin", CField::StreamKind::Smooth, 1},
                      VersionCase{"smooth_v2.bin", CField::StreamKind::Smooth, 2},
                      VersionCase{"smooth_v5.bin", CField::StreamKind::Smooth, 5},
                      VersionCase{"smooth_v8.bin", CField::StreamKind::Smooth, 8},
                      VersionCase{"smooth_v12.bin", CField::StreamKind::Smooth, 12},
                      VersionCase{"smooth_v14.bin", CField::StreamKind::Smooth, 14},
                      VersionCase{"older_v3.bin", CField::StreamKind::Older, 3},
                      VersionCase{"older_v10.bin", CField::StreamKind::Older, 10}),
    [](const auto& info) {
        // Cuts smooth_v1.bin to smooth_v1, since a dot is not allowed in a test name.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST_F(FieldStreamTest, DamagedStreamsLeaveOnlyTheWholeJobSection)
{
    Bytes whole = Fixture("smooth_v14.bin");
    Bytes unknownVersion = whole;
    // One above the newest version the field knows, in the lowest byte of the version number.
    unknownVersion[0] = 15;
    Bytes hugeCount = whole;
    // The first count starts at byte 4. Setting two bytes to 0xFF marks a wider count, so the
    // bytes after it, which were data, are taken as a number larger than the stream can hold.
    hugeCount[4] = 0xFF;
    hugeCount[5] = 0xFF;  // 32-bit count follows
    const std::pair<const char*, Bytes> cases[] = {
        {"short", Fixture("smooth_v14_short.bin")},
        {"version 15", unknownVersion},
        {"count beyond the bytes", hugeCount},
        {"three bytes", Bytes{14, 0, 0}},
    };
    for (const auto& [what, bytes] : cases) {
        CField field;
        EXPECT_EQ(field.LoadBytes(bytes, CField::StreamKind::Smooth), CField::ReadResult::Damaged)
            << what;
        // Nothing that was read before the damage may stay: the field falls back to one section
        // without links, named for the whole job.
        ASSERT_EQ(field.GetSectionCount(), 1) << what;
        EXPECT_TRUE(field.GetSectionLinks(0).empty());
        EXPECT_EQ(field.GetVertexCount(), 0);
        EXPECT_EQ(field.m_name, (std::vector<std::string>{"whole job"}));
    }
}

TEST_F(FieldStreamTest, MissingDescriptionsAreWrittenAsEmpty)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    AddRectangle(field, 20, 0, 30, 10);
    // Both lists are now shorter than the section list. The description that is left is blank and
    // is written as it is, the missing one is written as the word empty, and the missing cut and
    // fill ratio as 150.
    field.m_description.resize(1);
    field.m_cutFill.resize(1);
    CField again;
    again.LoadBytes(field.SaveBytes(), CField::StreamKind::Smooth);
    EXPECT_EQ(again.m_description, (std::vector<std::string>{"", "empty"}));
    EXPECT_EQ(again.m_name, (std::vector<std::string>{"", "empty"}));
    EXPECT_EQ(again.m_cutFill, (std::vector<double>{150, 150}));
}

TEST_F(FieldStreamTest, SavingMergesCloseVerticesAndDropsUnusedOnes)
{
    CField field;
    field.AddVertex(0, 0);      // 0
    field.AddVertex(10, 0);     // 1
    field.AddVertex(99, 99);    // 2, used by no link
    field.AddVertex(10, 10);    // 3
    field.AddVertex(0.005, 0);  // 4, merges into 0
    field.AddLink(0, 1);
    field.AddLink(1, 3);
    field.AddLink(3, 4);
    // By index the loop is still open here, because link 2 ends at vertex 4 and link 0 starts at
    // vertex 0. Merging the two closes it.
    field.AddSection({0, 1, 2});
    field.SetSectionDefaults();
    // The returned bytes are not needed: saving changes the field in place, and that is what the
    // checks look at.
    field.SaveBytes();
    // Vertices 0, 1 and 3 remain. The old vertex 3 moves down to index 2, and the links must
    // follow it: link 1 becomes 1 to 2, and link 2 becomes 2 to 0.
    ASSERT_EQ(field.GetVertexCount(), 3);
    EXPECT_EQ(field.GetVertexX(2), 10);
    EXPECT_EQ(field.GetVertexY(2), 10);
    EXPECT_EQ(field.GetLinkStart(1), 1);
    EXPECT_EQ(field.GetLinkEnd(1), 2);
    EXPECT_EQ(field.GetLinkEnd(2), 0);
    EXPECT_TRUE(field.IsSectionClosed(0));
}

TEST_F(FieldStreamTest, OppositeDuplicateLinksBecomeOne)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);  // links 0-3, shared edge link 1
    // The second rectangle borrows vertices 1 and 2 of the first, so both sections meet along link
    // 1.
    const int a = field.AddVertex(20, 0), b = field.AddVertex(20, 10);
    const int l4 = field.AddLink(1, a), l5 = field.AddLink(a, b), l6 = field.AddLink(b, 2);
    const int twin = field.AddLink(2, 1);  // link 1 again, reversed
    field.AddSection({static_cast<std::uint16_t>(l4), static_cast<std::uint16_t>(l5),
                      static_cast<std::uint16_t>(l6), static_cast<std::uint16_t>(twin)});
    field.SetSectionDefaults();
    field.ValidateLinks("test");
    EXPECT_EQ(field.GetLinkCount(), 7);
    // The twin had index 7. It is gone, and the section now names link 1 in its place; the loop
    // stays closed because links may be followed in either direction.
    EXPECT_EQ(field.GetSectionLinks(1), (std::vector<std::uint16_t>{4, 5, 6, 1}));
    EXPECT_TRUE(field.IsSectionClosed(1));
    EXPECT_EQ(Prompt().Count(), 0u);
}

TEST_F(FieldStreamTest, LinksWithoutAStartAreDeletedEverywhere)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    AddRectangle(field, 20, 0, 30, 10);
    // Three broken links before and inside the second section.
    field.SetLinkStart(4, CField::kUnset);
    field.SetLinkStart(5, 77);  // beyond the vertices: unset as well
    field.ValidateLinks("checking links");
    // Eight links lose two. The second section held 4, 5, 6 and 7; the first two disappear, and
    // the old 6 and 7 are renumbered to 4 and 5.
    EXPECT_EQ(field.GetLinkCount(), 6);
    EXPECT_EQ(field.GetSectionLinks(1), (std::vector<std::uint16_t>{4, 5}));
    // The vertex only the deleted links used is gone.
    EXPECT_EQ(field.GetVertexCount(), 7);
    // Reported once, before and after, not once per deleted link.
    const auto texts = Prompt().Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The word before is put in front of the text given to ValidateLinks. The section is still
    // open after the deletions, but the message is not repeated for a field that has not closed in
    // between.
    EXPECT_EQ(texts[0].rfind("before checking links\r\nSection 2 is not closed", 0), 0u)
        << texts[0];
}

TEST_F(FieldStreamTest, IdenticalSectionsAreToldOnceHoweverManyLinksGo)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    field.AddSection({3, 2, 1, 0});
    field.SetSectionDefaults();
    // Five links without a start, used by no section. All of them are removed, which leaves the
    // four of the rectangle.
    for (int k = 0; k < 5; ++k) field.AddLinkWithId(CField::kUnset, 0, 0, -1);
    field.ValidateLinks("writing to archive");
    EXPECT_EQ(field.GetLinkCount(), 4);
    const auto texts = Prompt().Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Field sections 1 and 2 are identical\nPlease remove one of the sections.");
}

// Removing link 2 shortens the section that held it and lowers every higher index in all sections
// by one, so 3 becomes 2 in the first and 4 to 7 become 3 to 6 in the second.
TEST_F(FieldStreamTest, DeleteLinkEverywhereRenumbersTheSections)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    AddRectangle(field, 20, 0, 30, 10);
    field.DeleteLinkEverywhere(2);
    EXPECT_EQ(field.GetLinkCount(), 7);
    EXPECT_EQ(field.GetSectionLinks(0), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(field.GetSectionLinks(1), (std::vector<std::uint16_t>{3, 4, 5, 6}));
}

// ---- the field in the job document -----------------------------------------------------

class FieldJobTest : public jobtest::DocTest {
protected:
    // The field part has to be registered before a document is opened, or GetField would have
    // nothing to hand out. This runs for each test, so the registration is repeated within one
    // process.
    void SetUp() override
    {
        DocTest::SetUp();
        fields::RegisterFieldJobPart();
    }

    // Writes a stream straight into the job file, past the document, creating the file if it
    // cannot be opened. It must run before the test opens the job, and its ASSERT checks end this
    // helper but not the test.
    void PutField(const char* stream, const Bytes& bytes)
    {
        auto job = platform::Storage::OpenFile(m_job);
        if (!job) job = platform::Storage::CreateFile(m_job);
        ASSERT_TRUE(job);
        jobtest::PutStream(*job, stream, bytes);
        // The change has to be committed to the file, because the document reads it through an
        // opening of its own.
        ASSERT_EQ(job->Commit(), platform::StorageError::None);
    }
};

TEST_F(FieldJobTest, TheDocumentReadsAndWritesTheField)
{
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        CField* field = fields::GetField(*doc);
        ASSERT_NE(field, nullptr);
        // A job without a field stream has the whole-job section.
        ASSERT_EQ(field->GetSectionCount(), 1);
        EXPECT_EQ(field->m_description[0], "job");
        EXPECT_EQ(field->m_cutFill[0], 150);
        // Removes the whole-job section, so that the rectangle becomes section 0 and the only one
        // saved.
        field->Clear();
        AddRectangle(*field, 0, 0, 95, 35);
        field->m_name[0] = "Top";
        ASSERT_TRUE(doc->OnFileSave());
    }
    // The first document went out of scope with the block above, so this one takes its field from
    // the file and not from memory.
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    CField* field = fields::GetField(*doc);
    ASSERT_EQ(field->GetSectionCount(), 1);
    EXPECT_EQ(field->m_name[0], "Top");
    EXPECT_TRUE(field->IsSectionClosed(0));
}

TEST_F(FieldJobTest, TheNewestStreamTravelsThroughOpenAndSaveUnchanged)
{
    const Bytes bytes = Fixture("smooth_v14.bin");
    PutField("gradingfieldssmooth", bytes);
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->OnFileSave());
    }
    // Set by FileStream when the stream could be read, so that a missing stream is not mistaken
    // for one with other content.
    bool ok = false;
    EXPECT_EQ(jobtest::FileStream(m_job, "gradingfieldssmooth", &ok), bytes);
    EXPECT_TRUE(ok);
    // An independent reader of compound files finds the same bytes.
    if (!jobtest::HaveGsf()) GTEST_SKIP() << "gsf is not installed";
    const Bytes listed = [&] {
        const std::string out = jobtest::RunCommand("gsf cat '" + m_job + "' gradingfieldssmooth");
        return Bytes(out.begin(), out.end());
    }();
    EXPECT_EQ(listed, bytes);
}

TEST_F(FieldJobTest, TheOlderStreamIsReadWhenTheNewerIsMissing)
{
    // The stream name decides how the bytes are read: this one goes through the older layout,
    // which gives both sections the type kVariable.
    PutField("gradingfields", Fixture("older_v10.bin"));
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    CField* field = fields::GetField(*doc);
    ASSERT_EQ(field->GetSectionCount(), 2);
    EXPECT_EQ(field->m_type[1], CField::kVariable);
}

// Opening tells the user about the damage, and the first save asks whether to replace the stream.
// After No the save still succeeds but leaves the stored bytes alone, and the same document does
// not ask again. A newly opened document asks afresh, and Yes replaces the stream.
TEST_F(FieldJobTest, ADamagedStreamIsReportedAndKeptUnlessTheUserAgrees)
{
    const Bytes damaged = Fixture("smooth_v14_short.bin");
    PutField("gradingfieldssmooth", damaged);
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(m_prompt->Saw("grading field of this job could not be read completely"));
        EXPECT_TRUE(fields::GetField(*doc)->WasStreamDamaged());
        // The answer must be queued before the save, which puts the question while it runs.
        m_prompt->Script(platform::Answer::No);
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_TRUE(m_prompt->Saw("Replace it with the field the job has now?"));
        // Asked once: the next save keeps the bytes without asking.
        const std::size_t questions = m_prompt->QuestionCount();
        ASSERT_TRUE(doc->OnFileSave());
        EXPECT_EQ(m_prompt->QuestionCount(), questions);
    }
    EXPECT_EQ(jobtest::FileStream(m_job, "gradingfieldssmooth"), damaged);

    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        // The block opened a second document because the first one remembers the refusal.
        m_prompt->Script(platform::Answer::Yes);
        ASSERT_TRUE(doc->OnFileSave());
    }
    const Bytes now = jobtest::FileStream(m_job, "gradingfieldssmooth");
    EXPECT_NE(now, damaged);
    CField field;
    EXPECT_EQ(field.LoadBytes(now, CField::StreamKind::Smooth), CField::ReadResult::Complete);
    // The new stream is complete but holds the fallback section and not the damaged design, since
    // that is the field the document had after the failed load.
    EXPECT_EQ(field.m_name, (std::vector<std::string>{"whole job"}));
}

}  // namespace
