// The pipe network: the "pipes" stream of each version, the pipes read and
// written with the job, names that must change on save, and damage that is
// told and kept.
#include <gtest/gtest.h>

#include "core/PointDatabase.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "tests/support/DocTestSupport.h"
#include "tests/pipes/PipeTestSupport.h"

namespace {

using pipes::CPipe;
using pipes::CPipes;
using Bytes = std::vector<std::uint8_t>;

using pipetest::Data;
using pipetest::MakePipe;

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
    // The names the job's pipe list gives.
    std::vector<std::string> Names(const std::string& list)
    {
        CPipes net;
        std::vector<std::string> names;
        net.ReadListBytes(jobtest::StreamBytes(Job(), list), names);
        return names;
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

// Versions 4 to 6: records with colour and vendor; the switches from 5, the
// drainage coefficient from 6 (0.375 before).
TEST(PipesStream, VersionsFourToSixAndTheWrittenVersionByteForByte)
{
    for (const int version : {4, 5, 6}) {
        CPipes net;
        net.displayNames = net.showDiameters = true;  // what a version 4 stream resets
        std::vector<std::string> names;
        const Bytes stored = Data("pipes_v" + std::to_string(version) + ".bin");
        ASSERT_TRUE(net.ReadListBytes(stored, names)) << version;
        EXPECT_EQ(names, (std::vector<std::string>{"main", "sub1", "lat1"}));
        ASSERT_EQ(net.pipeRecords.size(), 2u);
        EXPECT_EQ(net.pipeRecords[0].colour, 0xFFu);
        EXPECT_EQ(net.pipeRecords[1].colour, 0xFF00u);
        EXPECT_EQ(net.pipeRecords[1].vendor, "Acme");
        EXPECT_EQ(net.pipeRecords[1].spareText, "spare");
        EXPECT_EQ(net.pipeRecords[1].spareNumber, 2.0);
        ASSERT_EQ(net.fittingRecords.size(), 1u);
        EXPECT_EQ(net.fittingRecords[0].vendor, "Pipeco");
        EXPECT_EQ(net.fittingRecords[0].price, 7.25);
        EXPECT_EQ(net.displayNames, version >= 5);
        EXPECT_FALSE(net.centreLateralNames);
        EXPECT_EQ(net.showDiameters, version >= 5);
        EXPECT_EQ(net.GetDrainageCoefficient(), version >= 6 ? 10.0 : 0.375);
        if (version == 6) {
            EXPECT_EQ(net.WriteListBytes(names), stored);
        }
    }
}

// Both streams through a save of the job: the stored bytes come back as
// they were written by the script.
TEST_F(PipesTest, AJobsPipeStreamsSaveByteForByte)
{
    const Bytes list = Data("pipes_v6.bin");
    const Bytes lat1 = Data("pipe_v11.bin");
    const Bytes main = MakePipe("main", {0, 100}, {0, 0})->WriteBytes();
    const Bytes sub1 = MakePipe("sub1", {40, 40}, {0, 60})->WriteBytes();
    Reopen({{"pipes", list}, {"main", main}, {"sub1", sub1}, {"lat1", lat1}});
    ASSERT_EQ(Network().GetPipeCount(), 3);
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << ::testing::PrintToString(m_prompt->Texts());
    SaveAndReopen();
    EXPECT_EQ(jobtest::StreamBytes(Job(), "pipes"), list);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "lat1"), lat1);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "main"), main);
    EXPECT_EQ(jobtest::FileStream(m_job, "lat1"), lat1);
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
    // Nor does a pipe's own save go under one of the job's streams.
    const Bytes list = jobtest::StreamBytes(Job(), "pipes");
    EXPECT_FALSE(Network().GetPipe(0).SaveToStorage(Job(), "database"));
    EXPECT_FALSE(Network().GetPipe(0).SaveToStorage(Job(), "Pipes"));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "pipes"), list);
    EXPECT_FALSE(m_prompt->Saw("ipe"))
        /* no word of pipes */ << ::testing::PrintToString(m_prompt->Texts());
}

// Only a name another pipe has already (without case) changes; the pipe
// that has it first keeps it, and so do the pipes that join it.
TEST_F(PipesTest, ADuplicateNameRenamesThatPipeOnly)
{
    Network().pipes.push_back(MakePipe("keep", {0, 1}, {0, 0}));
    Network().pipes.push_back(MakePipe("Main1", {0, 1}, {1, 1}));
    Network().pipes.push_back(MakePipe("main1", {0, 1}, {2, 2}));
    Network().pipes.push_back(
        MakePipe("pipe_2", {0, 1}, {3, 3}));  // the name the rename would take
    Network().pipes.push_back(MakePipe("lat", {0, 1}, {4, 4}));
    Network().pipes.back()->SetJoinsTo("Main1");
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    EXPECT_EQ(Network().GetPipe(4).GetJoinsTo(), "Main1");
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::kNotUnique));
    ASSERT_EQ(Network().GetPipeCount(), 5);
    EXPECT_EQ(Network().GetName(0), "keep");
    EXPECT_EQ(Network().GetName(1), "Main1");
    EXPECT_EQ(Network().GetName(2), "pipe_7");
    EXPECT_EQ(Network().GetName(3), "pipe_2");
    EXPECT_EQ(Network().GetName(4), "lat");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Network().GetPipe(i).alignmentY[0], i);
    // A second save renames nothing.
    m_prompt->Clear();
    SaveAndReopen();
    EXPECT_FALSE(m_prompt->Saw(pipes::kNotUnique));
    EXPECT_EQ(Network().GetName(2), "pipe_7");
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
    Network().pipes.back()->SetJoinsTo("database");
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    // The pipe that joined the renamed one joins it under its new name.
    EXPECT_EQ(Network().GetPipe(4).GetJoinsTo(), "pipe_0");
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
    // The user hears of it.
    EXPECT_TRUE(m_prompt->Saw("names pipes that have no data of their own in the job: b"));
    // A list naming the job's own streams (or a name no stream can have)
    // reads nothing from them.
    m_prompt->Clear();
    jobtest::PutStream(Job(), "pipes", net.WriteListBytes({"a", "database", ""}));
    Network().LoadFromStorage(Job());
    ASSERT_EQ(Network().GetPipeCount(), 1);
    EXPECT_TRUE(m_prompt->Saw("in the job: database, \"\""));
}

// A pipe's stream that holds the record of another pipe is damage: told,
// shown under the name the list gives, and kept unless the user agrees.
TEST_F(PipesTest, ARecordOfAnotherNameIsDamage)
{
    CPipes net;
    const Bytes other = MakePipe("other", {0, 5}, {0, 0})->WriteBytes();
    Reopen({{"pipes", net.WriteListBytes({"mine"})}, {"mine", other}});
    EXPECT_TRUE(m_prompt->Saw("could not be read completely from the job: mine"));
    ASSERT_EQ(Network().GetPipeCount(), 1);
    EXPECT_EQ(Network().GetName(0), "mine");
    EXPECT_EQ(Network().GetPipe(0).alignmentX, (std::vector<double>{0, 5}));
    m_prompt->Clear();
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::kReplaceDamaged));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "mine"), other);
    // The case of a name is no damage.
    m_doc.reset();
    m_prompt->Clear();
    Reopen({{"pipes", net.WriteListBytes({"Lat"})},
            {"Lat", MakePipe("LAT", {0, 5}, {0, 0})->WriteBytes()}});
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << ::testing::PrintToString(m_prompt->Texts());
    EXPECT_EQ(Network().GetName(0), "LAT");
}

// A pipe stream that cannot be written fails the job's save: the user is
// told and the job file keeps what it had.
TEST_F(PipesTest, AStreamThatCannotBeWrittenFailsTheSave)
{
    Network().pipes.push_back(MakePipe("main", {0, 100}, {0, 0}));
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    const Bytes before = jobtest::ReadFileBytes(m_job);
    Network().pipes.push_back(MakePipe("lat", {50, 50}, {0, 80}));
    // The job storage as a read-only file: nothing can be created in it.
    const std::string copy = m_dir + "/copy.qrvdat";
    jobtest::WriteFileBytes(copy, before);
    auto readOnly = platform::Storage::OpenFile(copy, platform::OpenMode::ReadOnly);
    ASSERT_TRUE(readOnly);
    std::shared_ptr<platform::Storage> own = m_doc->m_pJobStorage;
    m_doc->m_pJobStorage = std::move(readOnly.handle);
    EXPECT_FALSE(m_doc->OnSaveDocument(m_job));
    EXPECT_TRUE(m_prompt->Saw("The pipe data pipes could not be written to the job file."));
    EXPECT_TRUE(m_prompt->Saw("The pipe data lat could not be written"));
    EXPECT_TRUE(Network().LastSaveFailed());
    m_doc->m_pJobStorage = own;
    EXPECT_EQ(jobtest::ReadFileBytes(m_job), before);
    // Once it can be written, it is.
    EXPECT_TRUE(m_doc->OnSaveDocument(m_job));
    EXPECT_FALSE(Network().LastSaveFailed());
    m_doc.reset();
    m_doc = Open(m_job);
    EXPECT_EQ(Network().GetPipeCount(), 2);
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
    // The short pipe is shown as far as it reads; the one without a line
    // to show is not.
    EXPECT_TRUE(m_prompt->Saw("These pipes could not be read completely from the job: lat1\n"));
    EXPECT_TRUE(m_prompt->Saw("These pipes could not be read from the job: stub\n"));
    ASSERT_EQ(Network().GetPipeCount(), 2);

    // Kept (the default No): both damaged streams stay as they were, and the
    // one too short to show is still named in the list.
    m_prompt->Clear();
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::kReplaceDamaged));
    EXPECT_EQ(jobtest::StreamBytes(Job(), "lat1"), shortPipe);
    EXPECT_EQ(jobtest::StreamBytes(Job(), "stub"), onePoint);
    EXPECT_TRUE(m_prompt->Saw("completely from the job: lat1\n"));
    EXPECT_TRUE(m_prompt->Saw("could not be read from the job: stub\n"));
    EXPECT_EQ(Names("pipes"), (std::vector<std::string>{"lat1", "stub", "main"}));

    // Replaced: what was read is written, the stub leaves the list.
    m_prompt->Clear();
    m_prompt->Script(platform::Answer::Yes);
    SaveAndReopen();
    EXPECT_TRUE(m_prompt->Saw(pipes::kReplaceDamaged));
    EXPECT_FALSE(m_prompt->Saw("These pipes could not be read"));  // the job now reads whole
    ASSERT_EQ(Network().GetPipeCount(), 2);
    EXPECT_EQ(Network().GetName(0), "lat1");
    EXPECT_NE(jobtest::StreamBytes(Job(), "lat1"), shortPipe);
    EXPECT_EQ(Names("pipes"), (std::vector<std::string>{"lat1", "main"}));
    EXPECT_FALSE(Job().HasElement("stub"));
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

namespace {

TEST(PipesNetwork, TheCurrentPipeAndWhatItGivesWithoutOne)
{
    CPipes net;
    pipes::CPipe::Constraints c;
    std::string name = "x";
    double x = 7, y = 7;
    // An empty network, and an index of -1 or past the list, have no current pipe.
    for (int index : {0, -1, 3}) {
        if (index == -1) net.pipes.push_back(MakePipe("main", {0, 100}, {0, 0}));
        net.currentIndex = index;
        EXPECT_FALSE(net.HasCurrent());
        EXPECT_EQ(net.GetCurrent(), nullptr);
        EXPECT_EQ(net.GetNaturalChainages(), nullptr);
        EXPECT_EQ(net.GetDesignHeights(), nullptr);
        EXPECT_EQ(net.GetCurrentMinDepth(), pipes::kNoValue);
        EXPECT_EQ(net.GetCurrentIdealDepth(), pipes::kNoValue);
        EXPECT_EQ(net.GetCurrentMaxDepth(), pipes::kNoValue);
        EXPECT_EQ(net.GetCurrentParentName(), "");
        EXPECT_EQ(net.GetCurrentKind(), 0);
        EXPECT_EQ(net.GetCurrentStartChainage(), 0.0);
        EXPECT_EQ(net.GetCurrentNaturalHeightAt(3), pipes::kNoValue);
        EXPECT_EQ(net.GetCurrentExtraArea(), 0.0);
        EXPECT_FALSE(net.GetCurrentPointAtChainage(1, x, y));
        EXPECT_FALSE(net.GetCurrentConstraints(c, name));
        net.SetCurrentKind(2);
        net.SetCurrentExtraArea(5);
        net.SetCurrentSolved(true);
    }
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(name, "x");
    EXPECT_EQ(net.GetPipe(0).kind, CPipe::kSubmain);  // nothing reached it
    EXPECT_EQ(net.GetPipe(0).GetExtraArea(), 0.0);

    net.currentIndex = 0;
    CPipe& p = net.GetPipe(0);
    p.SetJoinsTo("trunk");
    p.naturalChainages = {0, 100};
    p.naturalHeights = {10, 11};
    net.SetCurrentKind(CPipe::kMain);
    net.SetCurrentCatchWidth(12);
    net.SetCurrentCatchmentColour(0xFF, 0.5f);
    net.SetCurrentExtraArea(40);
    net.SetCurrentSolved(true);
    EXPECT_EQ(p.kind, CPipe::kMain);
    EXPECT_EQ(p.GetCatchWidth(), 12.0);
    EXPECT_EQ(p.catchmentColour, 0xFFu);
    EXPECT_EQ(net.GetCurrentExtraArea(), 40.0);
    EXPECT_TRUE(p.IsSolved());
    EXPECT_EQ(net.GetCurrentParentName(), "trunk");
    EXPECT_EQ(net.GetNaturalHeights(), &p.naturalHeights);
    EXPECT_EQ(net.GetCurrentNaturalHeightAt(50), 10.5);
    EXPECT_TRUE(net.GetCurrentPointAtChainage(40, x, y));
    EXPECT_EQ(x, 40.0);
    EXPECT_TRUE(net.GetCurrentPointAtChainage(140, x, y));  // off the pipe
    EXPECT_EQ(x, pipes::kNoValue);
    c.minDepth = 0.75;
    c.maxDepthOn = true;
    net.SetCurrentConstraints(c);
    pipes::CPipe::Constraints back;
    ASSERT_TRUE(net.GetCurrentConstraints(back, name));
    EXPECT_EQ(name, "main");
    EXPECT_EQ(back.minDepth, 0.75);
    EXPECT_TRUE(back.maxDepthOn);
    EXPECT_EQ(net.GetCurrentMinDepth(), 0.75);
}

TEST(PipesNetwork, TheImportersServices)
{
    platform::ScopedPrompt prompt;
    CPipes net;
    net.pipes.push_back(MakePipe("pipe", {0, 100}, {0, 0}));
    net.pipes.push_back(MakePipe("pipe", {0, 0}, {0, 80}));
    net.pipes.push_back(MakePipe("pipe", {0, 30}, {50, 50}));
    net.pipes.push_back(MakePipe("sub", {0, 30}, {60, 60}));
    net.GetPipe(0).naturalChainages = {0, 100};
    net.GetPipe(0).naturalHeights = {101.5, 100};
    net.GetPipe(2).SetJoinsTo("pipe");
    net.GetPipe(1).SetJoinsTo("sub");

    EXPECT_TRUE(net.SetPipeId(0, "SL1"));
    EXPECT_TRUE(net.SetPipeId(1, "SL2"));
    // A rename of one of several pipes of one name leaves the joins alone;
    // a pipe's own name moves its joins with it.
    EXPECT_TRUE(net.RenamePipe(0, "M1"));
    EXPECT_EQ(net.GetPipe(2).GetJoinsTo(), "pipe");
    EXPECT_TRUE(net.RenamePipe(3, "S1"));
    EXPECT_EQ(net.GetPipe(1).GetJoinsTo(), "S1");
    EXPECT_FALSE(net.RenamePipe(9, "x"));
    // A locked pipe is refused with the string-table message.
    net.GetPipe(1).SetLocked(true);
    EXPECT_FALSE(net.RenamePipe(1, "L1"));
    EXPECT_FALSE(net.SetPipeId(1, "SL9"));
    EXPECT_TRUE(prompt->Saw("This drain is locked. Unmerge from job and try again."));
    EXPECT_EQ(net.GetName(1), "pipe");
    EXPECT_EQ(net.GetPipe(1).sectionLineId, "SL2");

    for (const auto& [type, kind] : std::vector<std::pair<std::string, int>>{
             {"Main", 0}, {"SubMain", 1}, {"lateral", 2}, {"drain", 2}, {"MAIN", 0}}) {
        net.SetKindById("SL1", type);
        EXPECT_EQ(net.GetPipe(0).kind, kind) << type;
    }
    net.SetKindById("sl1", "main");  // ids compare exactly: nothing happens
    net.SetKindById("nobody", "main");
    net.SetProfileTypeById("SL1", 1);
    EXPECT_EQ(net.GetPipe(0).profileType, 1);

    net.SetConstraintsById("SL1", 0.1, 0.6, 1.5, 0.9, 1.2);
    const auto c = net.GetPipe(0).GetConstraints();
    EXPECT_FALSE(c.locked);
    EXPECT_EQ(c.profileType, 1);
    EXPECT_EQ(c.nodeSpacing, 20.0);
    EXPECT_TRUE(c.minDepthOn && c.maxDepthOn && c.minGradeOn);
    EXPECT_EQ(c.minDepth, 0.6);
    EXPECT_EQ(c.idealDepth, 0.9);
    EXPECT_EQ(c.maxDepth, 1.5);
    EXPECT_EQ(c.minGrade, 0.1);
    EXPECT_FALSE(c.maxGradeOn);
    EXPECT_EQ(c.maxGrade, 5.0);
    EXPECT_TRUE(c.minHeightOn);
    EXPECT_DOUBLE_EQ(c.minHeight, 100.3);
    EXPECT_FALSE(c.maxHeightOn || c.smoothOn || c.offsetOn);
    EXPECT_EQ(c.offset, 0.0);
    // The locked pipe is unlocked by the import; without ground at its
    // outlet it gets no outlet height.
    net.SetConstraintsById("SL2", 0.1, 0.6, 1.5, 0.9, 1.2);
    EXPECT_FALSE(net.GetPipe(1).IsLocked());
    EXPECT_FALSE(net.GetPipe(1).minHeightOn);
    EXPECT_EQ(net.GetPipe(1).minHeight, pipes::kNoValue);
}

}  // namespace
