// The pipe network: the "pipes" stream of each version, the pipes read and
// written with the job, names that must change on save, and damage that is
// told and kept.
#include <gtest/gtest.h>

#include "core/PointDatabase.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "tests/document/DocTestSupport.h"

namespace {

using pipes::CPipe;
using pipes::CPipes;
using Bytes = std::vector<std::uint8_t>;

Bytes Data(const std::string& name)
{
    return jobtest::ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/pipes/" + name);
}

std::unique_ptr<CPipe> MakePipe(const std::string& name, std::vector<double> X,
                                std::vector<double> Y)
{
    auto p = std::make_unique<CPipe>();
    p->name = name;
    p->alignmentX = std::move(X);
    p->alignmentY = std::move(Y);
    return p;
}

class PipesTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        pipes::RegisterPipeJobParts();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    CPipes& Network() { return *pipes::GetPipes(*m_doc); }
    platform::Storage& Job() { return *m_doc->GetJobStorage(); }
    // Closes the job, puts the streams into its file and opens it again.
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
    // Saves the job, closes and opens it again.
    void SaveAndReopen()
    {
        ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
        m_doc.reset();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST(PipesStream, VersionOneHoldsOnlyNames)
{
    CPipes net;
    net.displayNames = true;
    net.drainageCoefficient = 2;
    std::vector<std::string> names;
    ASSERT_TRUE(net.ReadListBytes(Data("pipes_v1.bin"), names));
    EXPECT_EQ(names, (std::vector<std::string>{"main", "lat1"}));
    EXPECT_TRUE(net.pipeRecords.empty());
    EXPECT_TRUE(net.fittingRecords.empty());
    EXPECT_FALSE(net.displayNames);
    EXPECT_EQ(net.GetDrainageCoefficient(), 0.375);
}

TEST(PipesStream, VersionThreeRecordsHaveNoVendorAndWriteBackAsSix)
{
    CPipes net;
    std::vector<std::string> names;
    ASSERT_TRUE(net.ReadListBytes(Data("pipes_v3.bin"), names));
    ASSERT_EQ(net.pipeRecords.size(), 1u);
    EXPECT_EQ(net.pipeRecords[0].used, 120.0);
    EXPECT_EQ(net.pipeRecords[0].colour, 0u);
    EXPECT_TRUE(net.pipeRecords[0].vendor.empty());
    EXPECT_EQ(net.pipeRecords[0].description, "100mm slotted");
    EXPECT_EQ(net.pipeRecords[0].price, 42.5);
    ASSERT_EQ(net.fittingRecords.size(), 1u);
    EXPECT_EQ(net.fittingRecords[0].partCode, "T100");
    EXPECT_EQ(net.fittingRecords[0].spareText, "x");
    EXPECT_EQ(net.fittingRecords[0].spareNumber, 1.5);

    net.pipeRecords[0].vendor = "Acme";
    net.pipeRecords[0].colour = 0xFF;
    net.showDiameters = true;
    net.SetDrainageCoefficient(12.5);
    const Bytes written = net.WriteListBytes(names);
    EXPECT_EQ(written[0], 6);
    CPipes again;
    std::vector<std::string> back;
    ASSERT_TRUE(again.ReadListBytes(written, back));
    EXPECT_EQ(back, names);
    EXPECT_EQ(again.pipeRecords[0].vendor, "Acme");
    EXPECT_EQ(again.pipeRecords[0].colour, 0xFFu);
    EXPECT_TRUE(again.showDiameters);
    EXPECT_EQ(again.GetDrainageCoefficient(), 12.5);
    EXPECT_EQ(again.WriteListBytes(back), written);

    // Cut short: the names stay, the record in progress is not added.
    CPipes cut;
    const Bytes part(written.begin(), written.begin() + 40);
    EXPECT_FALSE(cut.ReadListBytes(part, back));
    EXPECT_EQ(back, names);
    EXPECT_TRUE(cut.pipeRecords.empty());
}

TEST_F(PipesTest, PipesTravelWithTheJob)
{
    Network().pipes.push_back(MakePipe("main", {0, 100}, {0, 0}));
    Network().pipes.push_back(MakePipe("lat1", {50, 50, 60}, {0, 80, 120}));
    Network().pipes.back()->kind = CPipe::kLateral;
    Network().pipes.push_back(MakePipe("empty", {}, {}));
    Network().pipeRecords.push_back({1, 100, 0xFF, "v", "d", "c", 6, 40, "", 0});
    SaveAndReopen();
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetName(0), "main");
    EXPECT_EQ(Network().GetPipe(1).alignmentY, (std::vector<double>{0, 80, 120}));
    EXPECT_EQ(Network().GetPipe(1).kind, CPipe::kLateral);
    EXPECT_EQ(Network().pipeRecords.size(), 1u);
    ASSERT_TRUE(Network().HasCurrent());
    EXPECT_EQ(Network().GetCurrent()->name, "main");
    // The pipe without vertices never reached the job.
    EXPECT_FALSE(Job().HasElement("empty"));
    EXPECT_FALSE(m_prompt->Saw("ipe"))
        /* no word of pipes */ << ::testing::PrintToString(m_prompt->Texts());
}

TEST_F(PipesTest, NamesEqualWithoutCaseRenameEveryPipe)
{
    Network().pipes.push_back(MakePipe("keep", {0, 1}, {0, 0}));
    Network().pipes.push_back(MakePipe("Main1", {0, 1}, {1, 1}));
    Network().pipes.push_back(MakePipe("main1", {0, 1}, {2, 2}));
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::text::kNotUnique));
    ASSERT_EQ(Network().GetPipeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Network().GetName(i), "pipe_" + std::to_string(i));
        EXPECT_EQ(Network().GetPipe(i).alignmentY[0], i);
    }
}

// A pipe named after other job data, or with a name the job file cannot
// hold, is renamed rather than overwrite that data or be lost.
TEST_F(PipesTest, ANameThatIsNotFreeForItsStreamIsRenamed)
{
    m_doc->AddPoint("0", 7, 1, 2, 3.0f, "grd", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    Network().pipes.push_back(MakePipe("database", {0, 1}, {0, 0}));
    Network().pipes.push_back(MakePipe("pipes", {0, 1}, {1, 1}));
    Network().pipes.push_back(MakePipe("a/b", {0, 1}, {2, 2}));
    Network().pipes.push_back(MakePipe(std::string(40, 'x'), {0, 1}, {3, 3}));
    Network().pipes.push_back(MakePipe("lat1", {0, 1}, {4, 4}));
    SaveAndReopen();
    EXPECT_EQ(m_doc->m_points.FindPoint(7), 0);
    ASSERT_EQ(Network().GetPipeCount(), 5);
    EXPECT_EQ(Network().GetName(0), "pipe_0");
    EXPECT_EQ(Network().GetName(1), "pipe_1");
    EXPECT_EQ(Network().GetName(2), "pipe_2");
    EXPECT_EQ(Network().GetName(3), "pipe_3");
    EXPECT_EQ(Network().GetName(4), "lat1");
    EXPECT_TRUE(m_prompt->Saw("The pipe name database cannot name"));
    // Saving again changes nothing: the pipes' own streams are theirs.
    m_prompt->Clear();
    SaveAndReopen();
    EXPECT_EQ(Network().GetName(4), "lat1");
    EXPECT_FALSE(m_prompt->Saw("ipe"))
        /* no word of pipes */ << ::testing::PrintToString(m_prompt->Texts());
}

TEST_F(PipesTest, AMissingPipeStreamDropsThatPipe)
{
    CPipes net;
    jobtest::PutStream(Job(), "pipes", net.WriteListBytes({"a", "b", "c"}));
    jobtest::PutStream(Job(), "a", MakePipe("a", {0, 1}, {0, 0})->WriteBytes());
    jobtest::PutStream(Job(), "c", MakePipe("c", {0, 1}, {1, 1})->WriteBytes());
    Network().LoadFromStorage(Job());
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetName(1), "c");
    EXPECT_EQ(Network().currentIndex, 0);
}

// A damaged pipe is shown as far as it reads and said so; saving asks, and
// keeps the stored bytes unless the user takes what was read.
TEST_F(PipesTest, DamagedPipesAreToldAndKeptUnlessReplaced)
{
    CPipes net;
    const Bytes shortPipe = Data("pipe_short.bin");
    const Bytes onePoint = Bytes(shortPipe.begin(), shortPipe.begin() + 20);
    Reopen({{"pipes", net.WriteListBytes({"lat1", "stub", "main"})},
            {"lat1", shortPipe},
            {"stub", onePoint},
            {"main", MakePipe("main", {0, 1}, {0, 0})->WriteBytes()}});
    EXPECT_TRUE(m_prompt->Saw("These pipes could not be read completely from the job: lat1, stub"));
    ASSERT_EQ(Network().GetPipeCount(), 2);

    // Kept (the default No): both damaged streams stay as they were, and the
    // one too short to show is still named in the list.
    m_prompt->Clear();
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::text::kReplaceDamaged));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "lat1"), shortPipe);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "stub"), onePoint);
    EXPECT_TRUE(m_prompt->Saw("lat1, stub"));

    // Replaced: what was read is written, the stub leaves the list.
    m_prompt->Clear();
    m_prompt->Script(platform::Answer::Yes);
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::text::kReplaceDamaged));
    EXPECT_FALSE(m_prompt->Saw("These pipes could not be read"));  // the job now reads whole
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetName(0), "lat1");
    EXPECT_NE(jobtest::StreamBytes(Job(), "lat1"), shortPipe);
}

TEST_F(PipesTest, ADamagedListIsToldAndLeftAsItIs)
{
    CPipes net;
    net.pipeRecords.push_back({1, 100, 0xFF, "v", "d", "c", 6, 40, "", 0});
    Bytes list = net.WriteListBytes({"main"});
    list.resize(list.size() - 30);
    Reopen({{"pipes", list}, {"main", MakePipe("main", {0, 1}, {0, 0})->WriteBytes()}});
    EXPECT_TRUE(m_prompt->Saw("pipe list could not be read completely"));
    ASSERT_EQ(Network().GetPipeCount(), 1);
    SaveAndReopen();
    EXPECT_EQ(jobtest::StreamBytes(Job(), "pipes"), list);
}

}  // namespace
