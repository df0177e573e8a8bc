// The document's import commands: the boundary offer, the tails, the
// pending-import runner and the import dialog's flag run.
#include "import/ImportCommands.h"

#include <gtest/gtest.h>

#include "document/CalcMsg.h"
#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/PendingImport.h"
#include "tests/import/ImportTestSupport.h"

using import::ImportKind;
using import::ImportKindExtension;
using importtest::ImportTest;
using platform::Answer;

namespace {
// Follows an import from its command to what happens after the points are in. A pending file or a
// set flag picks the reader, the reader fills the job, and a tail then notifies the views and may
// offer a boundary string or surfaces. Callbacks in the services structs and a scripted prompt
// stand in for the windows, so the tests can count calls and compare the texts shown. Readers
// registered by a test go into a table shared by the process and are taken out again before it
// ends.
class ImportCommandsTest : public ImportTest {};
}  // namespace

TEST_F(ImportCommandsTest, BoundaryCodesDropBlankAndBenchMarkCodes)
{
    // Leading spaces do not hide a bench mark, so " bm2" and " Bmx" go, while "ABM" stays because
    // BM is not at its start. The codes kept are not trimmed: "edge " still has its space.
    std::vector<std::string> codes = {"BM1", "", " bm2", "  ", "FENCE", "ABM", " Bmx", "edge "};
    import::FilterBoundaryCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"FENCE", "ABM", "edge "}));
    std::vector<std::string> none = {"BM1", ""};
    import::FilterBoundaryCodes(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ImportCommandsTest, BoundaryStringJoinsTheLivePointsOfTheFirstCode)
{
    CBrantlowDoc& doc = Job();
    auto add = [&](int n, const char* code) {
        doc.m_points.AddPoint("0", n, n, n * 2, 0, code, "", 0, 0, 0, 1e15f, 0, true);
    };
    add(1, "B");
    add(2, "GND");
    add(3, "B");
    add(4, "B");
    add(5, "b");
    // Number 3 also has code B, so a string that ignored deletion would run 1, 3, 4, 1.
    doc.m_points.DeletePoint(3, true);
    // BM1 comes first in the list but is a bench mark, so the question is about B, the first code
    // left.
    std::vector<std::string> codes = {"BM1", "B", "GND"};
    m_prompt->Script(Answer::Yes);
    ASSERT_TRUE(import::OfferBoundaryString(doc, codes, *m_prompt));
    EXPECT_TRUE(m_prompt->Saw("Do you want a boundary string created using code: B"));
    CStringStore* bound = doc.FindStringFolder("bound");
    ASSERT_NE(bound, nullptr);
    ASSERT_EQ(bound->GetStringCount(), 1);
    EXPECT_EQ(bound->GetStringName(0), "o1");
    // Points 1 and 4 are left, and the first is repeated to close the string, which makes three
    // vertices. Point 5 has a small b and does not match.
    ASSERT_EQ(bound->GetVertexCount(0), 3);
    EXPECT_EQ(bound->GetVertexPoint(0, 0), 1);
    EXPECT_EQ(bound->GetVertexPoint(0, 1), 4);
    EXPECT_EQ(bound->GetVertexPoint(0, 2), 1) << "closed on its first point";

    // Ten codes, or a No: nothing is added.
    std::vector<std::string> ten;
    // Ten codes are too many to ask about, so the user sees no question at all; with the single
    // code below the question is asked and answered No.
    for (int i = 0; i < 10; ++i) ten.push_back("C" + std::to_string(i));
    m_prompt->Clear();
    EXPECT_FALSE(import::OfferBoundaryString(doc, ten, *m_prompt));
    EXPECT_EQ(m_prompt->Count(), 0u);
    std::vector<std::string> one = {"GND"};
    m_prompt->Script(Answer::No);
    EXPECT_FALSE(import::OfferBoundaryString(doc, one, *m_prompt));
}

TEST_F(ImportCommandsTest, TailsNotifyTheViewsAndOfferSurfaces)
{
    CBrantlowDoc& doc = Job();
    int zooms = 0;
    const int id = document::Subscribe(doc, [&](const document::Message& m) {
        if (m.code == document::kZoomExtents) ++zooms;
    });
    int surfaces = 0, ranges = 0;
    import::TailServices services;
    services.autoSurfaces = [&] {
        ++surfaces;
        return true;
    };
    services.initSurfaceRanges = [&] { ++ranges; };
    // With no codes there is no boundary to offer, so the one scripted Yes goes to the surfaces
    // question.
    std::vector<std::string> codes;
    m_prompt->Script({Answer::Yes});
    import::RunTail(import::Tail::A, doc, codes, *m_prompt, services);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(surfaces, 1);
    EXPECT_TRUE(m_prompt->Saw("Do you want surfaces and contours created automatically"));
    import::RunTail(import::Tail::C, doc, codes, *m_prompt, services);
    import::RunTail(import::Tail::D, doc, codes, *m_prompt, services);
    // Tails C and D zoom once each, on top of the one from tail A. Between them they set the
    // surface ranges once, and neither asks anything, so the question count stays at one.
    EXPECT_EQ(zooms, 3);
    EXPECT_EQ(ranges, 1);
    EXPECT_EQ(m_prompt->QuestionCount(), 1u);
    // The handler holds a reference to the local zooms, so it has to be gone before the test
    // returns.
    document::Unsubscribe(id);

    // The general import: Yes without a plan view says so.
    m_prompt->Clear();
    // False from the callback stands for having no plan view; the user said Yes, so the tail has
    // to explain why nothing happens.
    services.autoSurfaces = [] { return false; };
    m_prompt->Script(Answer::Yes);
    import::RunGeneralImportTail(doc, codes, *m_prompt, services);
    EXPECT_EQ(m_prompt->LastText(), "no view available");
}

TEST_F(ImportCommandsTest, PendingRunnerHandlesTheFirstKindWithItsNotice)
{
    struct Case {
        ImportKind kind;
        bool started;
        bool readerOk;
        const char* notice;  // nullptr: none
        int readerFlag;
        int result;
        bool pathCleared;
    };
    // Two patterns to keep: the path is cleared exactly when the reader succeeds, and the result
    // follows the reader too, except for Path, which returns 1 even after a failure. The GPS
    // notice appears only when the program had not started yet, while TXT and NEZ show theirs
    // although it had.
    const Case cases[] = {
        {ImportKind::Csv, false, true, nullptr, 0, 1, true},
        {ImportKind::Csv, false, false, nullptr, 0, 0, false},
        {ImportKind::Path, false, false, nullptr, 5, 1, false},
        {ImportKind::Gps, false, true, "Importing Trimble GPS File.", 1, 1, true},
        {ImportKind::Gps, true, true, nullptr, 1, 1, true},
        {ImportKind::Ags, true, true, nullptr, 3, 1, true},
        {ImportKind::Agd, false, true, "Importing Optisurface AGD File.", 2, 1, true},
        {ImportKind::Txt, true, true, "Importing Multiplane TXT File.", 4, 1, true},
        {ImportKind::Nez, true, true, "Importing AMW NEZ File.", 6, 1, true},
        {ImportKind::Sbg, false, false, "Importing AMW SBG File.", 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ImportKindExtension(c.kind));
        m_prompt->Clear();
        CPendingImport pending;
        pending.Raise(c.kind, "/data/file");
        // Starts at -1 because 0 is a real flag, that of the CSV kind; a runner that called
        // nothing would otherwise pass for it.
        int ranFlag = -1;
        std::string ranPath;
        import::PendingServices services;
        services.hasReader = [](int) { return true; };
        services.runFlagged = [&](int flag, const std::string& path) {
            ranFlag = flag;
            ranPath = path;
            return c.readerOk;
        };
        EXPECT_EQ(import::ImportPendingFile(pending, c.started, *m_prompt, services), c.result);
        EXPECT_EQ(ranFlag, c.readerFlag);
        EXPECT_EQ(ranPath, "/data/file");
        EXPECT_FALSE(pending.Any()) << "the handled flag is cleared";
        EXPECT_EQ(pending.path.empty(), c.pathCleared);
        if (c.notice)
            EXPECT_EQ(m_prompt->Texts(), std::vector<std::string>{c.notice});
        else
            EXPECT_EQ(m_prompt->Count(), 0u);
    }
    // Nothing pending: 0. A kind without a reader says so and runs nothing.
    CPendingImport none;
    // The services are left empty, so the runner has to return before it needs any of them.
    EXPECT_EQ(import::ImportPendingFile(none, false, *m_prompt, {}), 0);
    CPendingImport shape;
    shape.Raise(ImportKind::Shp, "/data/a.shp");
    import::PendingServices without;
    // With no reader to run, runFlagged stays unset; the message has to come before any attempt to
    // call it.
    without.hasReader = [](int) { return false; };
    m_prompt->Clear();
    EXPECT_EQ(import::ImportPendingFile(shape, false, *m_prompt, without), 0);
    EXPECT_TRUE(m_prompt->Saw("(.shp) cannot be imported"));
}

TEST_F(ImportCommandsTest, PendingCsvRunsTheReaderThroughTheFlagRun)
{
    importtest::ScriptedVariableAsciiUi ui;
    // Five roles, one for each comma-separated field of the lines below.
    ui.settings = importtest::Delimited("12345");
    const std::string csv = File("survey.csv", "1,100,200,10,GND\n2,110,210,11,GND\n");
    CPendingImport pending;
    pending.Raise(ImportKind::Csv, csv);
    import::PendingServices services;
    services.hasReader = [](int flag) {
        return import::HasReader(static_cast<import::ReaderFlag>(flag));
    };
    // Connects the pending runner to the real flag run, with the scripted wizard answering;
    // Succeeded becomes the reader's result, which lets the runner return 1 and clear the path.
    services.runFlagged = [&](int flag, const std::string& path) {
        CImportWork work(&Job());
        work.SetFlag(flag);
        work.m_strFileName = path;
        return work.RunFlagged(*m_prompt, m_progress, &ui).Succeeded();
    };
    EXPECT_EQ(import::ImportPendingFile(pending, true, *m_prompt, services), 1);
    EXPECT_EQ(Job().m_points.GetCount(), 2);
    EXPECT_TRUE(pending.path.empty());
}

TEST_F(ImportCommandsTest, FlagRunFollowsTheTableOrder)
{
    std::vector<int> order;
    import::RegisterReader(import::ReaderFlag::DRW, [&](import::ImportContext&) {
        // Each reader notes its flag number, so the vector shows the order in which they ran.
        order.push_back(19);
    import::ImportSummary s;
    s.status = import::ReadStatus::Imported;
    return s;
});
    import::RegisterReader(import::ReaderFlag::AGD, [&](import::ImportContext& c) {
        order.push_back(2);
    EXPECT_TRUE(c.flagged);
    EXPECT_EQ(c.path, "/x");
    // An untouched summary from this reader does not spoil the run: DRW reports Imported, and the
    // whole still counts as succeeded.
    return import::ImportSummary{};
    });
    CImportWork work(&Job());
    work.m_strFileName = "/x";
    EXPECT_FALSE(work.AnyFlag());
    // With no flag set there is nothing to run, which is reported as Cancelled.
    EXPECT_EQ(work.RunFlagged(*m_prompt, m_progress, nullptr).status,
              import::ReadStatus::Cancelled);
    // The higher flag is set first, and its reader was registered first too, yet 2 runs before 19:
    // the table decides the order, not the calls.
    work.SetFlag(19);
    work.SetFlag(2);
    EXPECT_TRUE(work.RunFlagged(*m_prompt, m_progress, nullptr).Succeeded());
    EXPECT_EQ(order, (std::vector<int>{2, 19}));
    import::UnregisterReader(import::ReaderFlag::DRW);
    import::UnregisterReader(import::ReaderFlag::AGD);
    EXPECT_FALSE(import::HasReader(import::ReaderFlag::AGD));

    // The .sbg routine reads nothing.
    CImportWork sbg(&Job());
    sbg.SetFlag(7);
    EXPECT_EQ(sbg.RunFlagged(*m_prompt, m_progress, nullptr).pointsAdded, 0);

    // Twelve calls give eleven different codes, C0 to C10, and then C0 again. Even without the
    // repeat that is one more than the ten the list holds.
    for (int i = 0; i < 12; ++i) work.AddCode("C" + std::to_string(i % 11));
    EXPECT_EQ(work.m_Codes.size(), 10u);
    }

    TEST_F(ImportCommandsTest, CommandTableAndFilters)
    {
        const auto* csv = import::FindImportCommand(33374);
        ASSERT_NE(csv, nullptr);
        EXPECT_STREQ(csv->filter, "ascii files (*.csv) | *.csv||");
        // The spaces around the bar and the closing double bar are dropped for wxWidgets, which
        // wants plain text|pattern pairs.
        EXPECT_EQ(import::WxFilter(csv->filter), "ascii files (*.csv)|*.csv");
        EXPECT_EQ(import::FindImportCommand(33476)->tail, import::Tail::D);
        EXPECT_EQ(import::FindImportCommand(33443)->tail, import::Tail::C);
        EXPECT_EQ(import::FindImportCommand(33373)->tail, import::Tail::B);
        EXPECT_EQ(import::FindImportCommand(99999), nullptr);
        // Every reader's command in the flag table matches the command table.
        for (const auto& info : import::ReaderTable()) {
            // These two are left out of the comparison; for the others the command must lead back
            // to the same flag.
            if (info.flag == import::ReaderFlag::PLN || info.flag == import::ReaderFlag::DRW)
                continue;
            const auto* cmd = import::FindImportCommand(info.command);
            ASSERT_NE(cmd, nullptr) << info.memberName;
            EXPECT_EQ(cmd->readerFlag, static_cast<int>(info.flag)) << info.memberName;
        }
    }
