// The job's drains: the "drains" stream with each drain's own stream, read
// and written with the job; names that must change on save; damage told and
// kept.
#include <gtest/gtest.h>

#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "platform/Storage.h"
#include "tests/support/DocTestSupport.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::CDrains;
using draintest::Data;
using draintest::MakeDrain;
using Bytes = std::vector<std::uint8_t>;

// Each test works on a real job file and mostly checks it by closing and opening it again, so that
// what is compared has passed through the file and not just through memory.
class DrainsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The drains' part has to be registered before the job is opened, since opening is what
        // reads the drains through it.
        drains::RegisterDrainJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    // The drains belong to the open document, so a reference taken from here must not be kept
    // across a reopening; the tests call this again each time.
    CDrains& Drains() { return *drains::GetDrains(*m_doc); }
    // The texts shown about drains (the job's own messages aside).
    std::vector<std::string> DrainTexts() const
    {
        std::vector<std::string> texts;
        // Leaving off the first letter matches both "Drain" and "drain".
        for (const std::string& t : m_prompt->Texts())
            if (t.find("rain") != std::string::npos) texts.push_back(t);
        return texts;
    }
    platform::Storage& Job() { return *m_doc->GetJobStorage(); }
    // Puts streams straight into the job file, past the document's own saving, which lets a test
    // set up damaged or incomplete jobs. The document is closed first, and the inner block closes
    // the file before the document opens it again.
    void Reopen(const std::vector<std::pair<std::string, Bytes>>& streams)
    {
        m_doc.reset();
        {
            auto job = platform::Storage::OpenFile(m_job);
            ASSERT_TRUE(job);
            for (const auto& [name, bytes] : streams) jobtest::PutStream(*job, name, bytes);
            ASSERT_EQ(job->Commit(), platform::StorageError::None);
        }
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    // The document is let go before the file is opened again, so the new one can take its drains
    // only from what was saved.
    void SaveAndReopen()
    {
        ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
        m_doc.reset();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(DrainsTest, ListStreamRoundTripsByteForByte)
{
    const Bytes fixture = Data("drains_v1.bin");
    std::vector<std::string> names;
    ASSERT_TRUE(CDrains::ReadListBytes(fixture, names));
    EXPECT_EQ(names, (std::vector<std::string>{"Main Drain", "d2"}));
    EXPECT_EQ(CDrains::WriteListBytes(names), fixture);
    // One byte less damages the last name alone. The read fails but keeps the names before the
    // damage, and it replaces the two names already in the list instead of adding to them.
    Bytes cut(fixture.begin(), fixture.end() - 1);
    EXPECT_FALSE(CDrains::ReadListBytes(cut, names));
    EXPECT_EQ(names, (std::vector<std::string>{"Main Drain"}));
}

TEST_F(DrainsTest, JobReadsItsDrainsAndWritesThemBack)
{
    CDrain second;
    second.m_Name = "d2";
    second.m_NodeX = {0, 50};
    second.m_NodeY = {0, 0};
    Reopen({{"drains", Data("drains_v1.bin")},
            {"Main Drain", Data("drain_v11.bin")},
            {"d2", second.WriteBytes()}});
    ASSERT_EQ(Drains().GetCount(), 2);
    EXPECT_EQ(Drains().m_Current, 0);
    EXPECT_EQ(Drains().GetDrain(0).m_Name, "Main Drain");
    EXPECT_TRUE(DrainTexts().empty());
    // Only the second drain is changed, so after the save the list and the first drain's stream
    // must still match their fixtures byte for byte.
    Drains().GetDrain(1).m_CorridorWidth = 17;
    SaveAndReopen();
    ASSERT_EQ(Drains().GetCount(), 2);
    EXPECT_EQ(Drains().GetDrain(1).m_CorridorWidth, 17);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "drains"), Data("drains_v1.bin"));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "Main Drain"), Data("drain_v11.bin"));
}

TEST_F(DrainsTest, DrainWithoutDataIsToldNotDroppedSilently)
{
    // The list names two drains but only one has a stream; the current drain must still be a valid
    // index into the one that remains.
    Reopen({{"drains", Data("drains_v1.bin")}, {"Main Drain", Data("drain_v11.bin")}});
    ASSERT_EQ(Drains().GetCount(), 1);
    EXPECT_EQ(Drains().m_Current, 0);
    EXPECT_TRUE(m_prompt->Saw("no data of their own in the job: d2"));
}

TEST_F(DrainsTest, DamagedDrainIsToldAndItsBytesKeptUnlessTheUserAgrees)
{
    const Bytes shortBytes = Data("drain_short.bin");
    CDrain second;
    second.m_Name = "d2";
    Reopen({{"drains", Data("drains_v1.bin")},
            {"Main Drain", shortBytes},
            {"d2", second.WriteBytes()}});
    // A drain read only in part stays in the list, unlike one with no stream at all.
    ASSERT_EQ(Drains().GetCount(), 2);
    EXPECT_TRUE(m_prompt->Saw("could not be read completely from the job: Main Drain"));
    // Both drains are changed so that the save has something to write for each. After the answer
    // No, the damaged one must keep its old bytes despite the change.
    Drains().GetDrain(0).m_CorridorWidth = 3;
    Drains().GetDrain(1).m_CorridorWidth = 4;
    m_prompt->Script(platform::Answer::No);
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "Main Drain"), shortBytes);
    // The question is asked once; agreeing at the next save replaces it.
    m_prompt->Clear();
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    EXPECT_EQ(m_prompt->QuestionCount(), 0u);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "Main Drain"), shortBytes);
    m_doc.reset();
    // The refusal holds while the document is open. Opening the job again brings the question
    // back, and this time Yes lets the short stream be replaced by a complete one.
    m_doc = Open(m_job);
    m_prompt->Script(platform::Answer::Yes);
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    m_doc.reset();
    m_prompt->Clear();
    m_doc = Open(m_job);
    EXPECT_TRUE(DrainTexts().empty());
    // The 4 was set before the job was reopened, so it can only have come from the earlier saves:
    // refusing for one drain does not hold back the others.
    EXPECT_EQ(Drains().GetDrain(1).m_CorridorWidth, 4);
}

TEST_F(DrainsTest, OnlyDuplicatesAreRenamedAndTheirTemplateUsageFollows)
{
    auto templates = Job().CreateStorage("DrainTemplates");
    ASSERT_TRUE(templates);
    std::vector<drains::TemplateUsageRow> rows(2);
    rows[1].reach = "wide";
    // A drain's template usage is stored under its name plus "_tp", so a rename that ignored this
    // stream would cut the drain off from its templates.
    jobtest::PutStream(*templates, "Ditch_tp", drains::WriteTemplateUsage(rows));
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "Ditch"));
    Drains().Add(MakeDrain({0, 10}, {5, 5}, "keep"));
    // Names that differ only in case count as duplicates. The later drain gives way and takes its
    // index as its new name, here "drain_2".
    Drains().Add(MakeDrain({0, 10}, {9, 9}, "DITCH"));
    SaveAndReopen();
    EXPECT_EQ(DrainTexts(), (std::vector<std::string>{"drain names not unique - doing a rename"}));
    ASSERT_EQ(Drains().GetCount(), 3);
    EXPECT_EQ(Drains().GetDrain(0).m_Name, "Ditch");
    EXPECT_EQ(Drains().GetDrain(1).m_Name, "keep");
    EXPECT_EQ(Drains().GetDrain(2).m_Name, "drain_2");
    // The node at 9 shows that it is the third drain that was renamed, with its own geometry.
    EXPECT_EQ(Drains().GetDrain(2).m_NodeY[0], 9);
    auto storage = Job().OpenStorage("DrainTemplates");
    ASSERT_TRUE(storage);
    // The usage is copied and not moved, because the first drain keeps the name "Ditch" and still
    // needs its stream.
    EXPECT_EQ(jobtest::StreamBytes(*storage, "drain_2_tp"), drains::WriteTemplateUsage(rows));
    EXPECT_TRUE(storage->HasElement("Ditch_tp"));
}

TEST_F(DrainsTest, NamesOfTheJobsOwnDataAreNeverWritten)
{
    // The bytes are taken before the save, to prove afterwards that no drain was written over
    // them.
    const Bytes points = jobtest::StreamBytes(Job(), "database");
    jobtest::PutStream(Job(), "lat1", {9, 9, 9});
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "database"));
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "lat1"));
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "DrainTemplates"));
    SaveAndReopen();
    EXPECT_EQ(jobtest::StreamBytes(Job(), "database"), points);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "lat1"), (Bytes{9, 9, 9}));
    ASSERT_EQ(Drains().GetCount(), 3);
    // None of the three names is a duplicate; each is replaced because the job uses it for other
    // data, and the new name again carries the drain's index.
    EXPECT_EQ(Drains().GetDrain(0).m_Name, "drain_0");
    EXPECT_EQ(Drains().GetDrain(1).m_Name, "drain_1");
    EXPECT_EQ(Drains().GetDrain(2).m_Name, "drain_2");
    EXPECT_TRUE(m_prompt->Saw("The drain name database cannot name the drain's data"));
}

TEST_F(DrainsTest, DeletingTheCurrentDrainRemovesItsStream)
{
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "a"));
    Drains().Add(MakeDrain({0, 10}, {0, 0}, "b"));
    SaveAndReopen();
    // The last drain is the current one, so its index would point past the end after the deletion;
    // it has to fall back to 0.
    Drains().m_Current = 1;
    ASSERT_TRUE(Drains().DeleteCurrent(Job(), false));
    EXPECT_EQ(Drains().m_Current, 0);
    EXPECT_FALSE(Job().HasElement("b"));
    EXPECT_TRUE(Job().HasElement("a"));
    // An index outside the list is refused and changes nothing.
    EXPECT_FALSE(Drains().DeleteDrain(Job(), 5, false));
    SaveAndReopen();
    ASSERT_EQ(Drains().GetCount(), 1);
    // Had the saved list still named "b", opening the job would have told of a drain without data.
    EXPECT_TRUE(DrainTexts().empty());
}

}  // namespace
