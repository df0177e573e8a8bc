// Minimum-distance thinning: the keep rules, a brute-force reference on many
// random points, trial runs that change nothing, cancelling and refused
// nested runs.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "platform/Progress.h"
#include "surface/MinDistThinning.h"
#include "tests/support/DocTestSupport.h"

namespace {

// Builds small point sets in a document opened on a job, runs the thinning over them and compares
// the surviving point numbers with what the rules call for. Points go in through Add, then the
// indexes are rebuilt, and only after that is a thinning object prepared and run, because the
// search for neighbours walks the easting index. A run without m_commit only works out the new
// size, while a committed one deletes records. The larger random test checks the record list
// against BruteForce, which applies the same pair rules with a plain scan of all records.
class MinDistThinningTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        // The document is released while the base fixture still stands, the reverse of the order
        // in SetUp.
        m_doc.reset();
        DocTest::TearDown();
    }

    // Looked up anew on each call, since the keep rules test replaces m_doc in its loop and a
    // stored reference would dangle.
    CPointDatabase& Points() { return m_doc->m_points; }

    int Add(int number, double x, double y, float height = 10.0f, const std::string& code = "",
            const std::string& layer = "0")
    {
        return Points().AddPoint(layer, number, x, y, height, code, "", 0, 1e15f, 1e15f, 1e15f, 0,
                                 false);
    }

    // Creates the layer when it is not there yet, so a test can lock a layer before the first
    // point is put on it.
    void LockLayer(const std::string& name) { Points().LockLayer(Points().FindOrAddLayer(name)); }

    // Both sizes start from the record count, which includes deleted records. m_commit is left
    // alone, so a test that wants deletions sets it afterwards.
    void Prepare(CMinDistDataThinning& thinning, double distance)
    {
        thinning.m_existingSize = thinning.m_newSize = Points().GetCount();
        thinning.m_minDistance = distance;
    }

    // A deleted point keeps its record with the number negated, so records with negative numbers
    // are skipped.
    std::set<int> LiveNumbers()
    {
        std::set<int> live;
        for (int r = 0; r < Points().GetCount(); ++r)
            if (Points().GetPointNumber(r) >= 0) live.insert(Points().GetPointNumber(r));
        return live;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(MinDistThinningTest, ThePairTwelveAndSevenKeepsSevenOnlyWhenCommitted)
{
    Add(12, 100.0, 200.0);
    Add(7, 100.3, 200.0);
    Add(30, 150.0, 250.0);
    Points().RebuildIndexes(nullptr);
    CMinDistDataThinning check(*m_doc);
    Prepare(check, 0.5);
    EXPECT_EQ(check.Run(), CMinDistDataThinning::RunResult::Done);
    // The pair lies 0.3 apart, inside the 0.5 limit, so one of three points would go: 3 - 1 = 2.
    // The live numbers below still hold all three, as this run does not commit.
    EXPECT_EQ(check.m_newSize, 2);
    EXPECT_EQ(LiveNumbers(), (std::set<int>{7, 12, 30}));

    CMinDistDataThinning ok(*m_doc);
    Prepare(ok, 0.5);
    ok.m_commit = true;
    EXPECT_EQ(ok.Run(), CMinDistDataThinning::RunResult::Done);
    EXPECT_EQ(ok.m_newSize, 2);
    EXPECT_EQ(LiveNumbers(), (std::set<int>{7, 30}));
    // The indexes were rebuilt: the number index finds 7 and no longer 12.
    EXPECT_GE(Points().FindPoint(7, false), 0);
    EXPECT_EQ(Points().FindPoint(12, false), -1);
}

TEST_F(MinDistThinningTest, KeepRulesForHeightsBenchMarksAndLockedLayers)
{
    // Two points about 0.22 apart, well within the distance of 0.5, so whatever survives is
    // decided by numbers, heights, codes and locks alone.
    struct Case {
        const char* name;
        int firstNumber;
        float firstHeight;
        const char* firstCode;
        bool firstLocked;
        int secondNumber;
        float secondHeight;
        const char* secondCode;
        std::set<int> kept;
    };
    const Case cases[] = {
        {"lower number kept", 3, 5, "", false, 9, 5, "", {3}},
        {"no height goes whatever the numbers", 3, 1e15f, "", false, 9, 5, "", {9}},
        {"no height goes (second)", 3, 5, "", false, 9, 1e15f, "", {3}},
        {"bm3 stays and removes nothing", 3, 5, "bm3", false, 9, 5, "", {3, 9}},
        {"mbx stays", 9, 5, "mbx", false, 3, 5, "", {3, 9}},
        {"topbenchmark stays", 9, 5, "TopBenchMark", false, 3, 1e15f, "", {3, 9}},
        {"XMB is ordinary", 9, 5, "XMB", false, 3, 5, "", {3}},
        {"locked point stays", 9, 5, "", true, 3, 5, "", {3, 9}},
        {"locked point without height stays", 9, 1e15f, "", true, 3, 5, "", {3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty job: the old document is let go first, then its file is
        // removed, and Open starts afresh. Otherwise points of earlier cases would turn up in the
        // live numbers.
        m_doc.reset();
        std::filesystem::remove(m_job);
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        LockLayer("FIXED");
        Add(c.firstNumber, 10, 10, c.firstHeight, c.firstCode, c.firstLocked ? "FIXED" : "0");
        Add(c.secondNumber, 10.2, 10.1, c.secondHeight, c.secondCode);
        Points().RebuildIndexes(nullptr);
        CMinDistDataThinning thinning(*m_doc);
        Prepare(thinning, 0.5);
        thinning.m_commit = true;
        EXPECT_EQ(thinning.Run(), CMinDistDataThinning::RunResult::Done);
        EXPECT_EQ(LiveNumbers(), c.kept);
        EXPECT_EQ(thinning.m_newSize, static_cast<int>(c.kept.size()));
    }
}

TEST_F(MinDistThinningTest, DistanceZeroRemovesOnlySharedPositionsAndCountsDeletedRecords)
{
    Add(1, 5, 5);
    Add(2, 5, 5);
    Add(3, 5.0001, 5);
    Add(4, 8, 8);
    Points().DeletePoint(4, false);
    Points().RebuildIndexes(nullptr);
    CMinDistDataThinning thinning(*m_doc);
    Prepare(thinning, 0);
    EXPECT_EQ(thinning.m_existingSize, 4);
    thinning.m_commit = true;
    thinning.Run();
    EXPECT_EQ(LiveNumbers(), (std::set<int>{1, 3}));
    // Counts records, not live points: four records less the one removed gives 3, although only
    // points 1 and 3 are live, because the record of the deleted point 4 still counts.
    EXPECT_EQ(thinning.m_newSize, 3);
}

// The walk of the thinning with every neighbour found by comparing all pairs.
// Neighbours at equal distances keep the order of the easting index walk (down
// from where the point's easting stands, then up).
std::vector<std::int32_t> BruteForce(const CPointDatabase& db, double radius)
{
    const int n = db.GetCount();
    std::vector<int> position(n);
    // Inverts the easting index: position[r] is the place of record r in easting order.
    for (int p = 0; p < n; ++p) position[db.GetByXIndex(p)] = p;
    std::vector<double> X(n), Y(n), H(n);
    std::vector<int> number(n);
    std::vector<bool> bench(n), locked(n);
    for (int r = 0; r < n; ++r) {
        X[r] = db.GetX(r);
        Y[r] = db.GetY(r);
        H[r] = db.GetHeight(r);
        number[r] = db.GetPointNumber(r);
        bench[r] = CMinDistDataThinning::IsBenchMark(db.GetCode(r));
        locked[r] = db.IsLayerLocked(r) != 0;
    }
    std::vector<char> marks(n, 0);
    for (int i = 0; i < n; ++i) {
        // Deleted points and bench marks start no walk of their own; bench marks are also kept out
        // of the candidates below, so they neither go nor push others out.
        if (number[i] < 0 || bench[i]) continue;
        std::vector<std::tuple<double, int, int>> near;  // distance, walk order, record
        const int start = db.SearchX(X[i]);
        for (int r = 0; r < n; ++r) {
            if (number[r] < 0) continue;
            double d = std::hypot(X[r] - X[i], Y[r] - Y[i]);
            // Places at or below start count 0, 1, 2 going down; those above get n added and so
            // sort after all of them. With n = 10 and start = 5, place 5 gives 0, place 3 gives 2
            // and place 6 gives 16.
            int order = position[r] <= start ? start - position[r] : n + position[r];
            if (d <= radius) near.push_back({d, order, r});
        }
        // The point finds itself at distance zero, so a single entry means it has no neighbour.
        if (near.size() <= 1) continue;
        std::sort(near.begin(), near.end());
        // The point itself leads the list even when others share its position and would sort
        // before it.
        std::vector<int> cand{i};
        for (auto& [d, order, r] : near)
            if (r != i && !bench[r]) cand.push_back(r);
        // Marks from earlier walks count at once, which makes the result depend on record order.
        // The point itself can drop out here too, and the pairs then begin with its nearest
        // unmarked neighbour.
        std::erase_if(cand, [&](int r) { return marks[r] != 0; });
        auto noHeight = [&](int r) { return std::fabs(H[r]) > 1e10; };
        // Compares each candidate with the next one, not all of them with the first. Numbers 3, 5,
        // 9 lose both 5 and 9, but 3, 9, 5 lose only 9: the second pair is 9 and 5, where 9 loses
        // again and the walk ends. Writing k + 1 on the left keeps an empty list from wrapping
        // round.
        for (std::size_t k = 0; k + 1 < cand.size(); ++k) {
            int A = cand[k], B = cand[k + 1];
            if (noHeight(A)) {
                if (!locked[A]) marks[A] = 1;
                break;
            }
            if (noHeight(B)) {
                if (!locked[B]) marks[B] = 1;
                // The next pair starts with this same point without height, so the test above ends
                // the walk there.
                continue;
            }
            if (number[A] > number[B]) {
                // A locked loser stays, but the walk ends all the same.
                if (!locked[A]) marks[A] = 1;
                break;
            }
            if (!locked[B]) marks[B] = 1;
        }
    }
    std::vector<std::int32_t> out;
    for (int r = 0; r < n; ++r)
        if (marks[r]) out.push_back(r);
    return out;
}

TEST_F(MinDistThinningTest, AgreesWithABruteForceReferenceOnFiveThousandRandomPoints)
{
    LockLayer("LOCKED");
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<int> numbers(5000);
    for (int k = 0; k < 5000; ++k) numbers[k] = k + 1;
    // Shuffled so that point numbers do not follow record order, which would hide mistakes between
    // the two.
    std::shuffle(numbers.begin(), numbers.end(), rng);
    double lastX = 0, lastY = 0;
    for (int k = 0; k < 5000; ++k) {
        int roll = pick(rng);
        double x = u(rng), y = u(rng);
        if (roll < 3 && k > 0) {  // a second point where the last one is
            x = lastX;
            y = lastY;
        }
        float h = roll < 15 ? 1e15f : static_cast<float>(u(rng));
        // Rolls 90 to 93 make bench marks, odd ones "BM" and even ones "x bench"; 94 to 99 go on
        // the locked layer and rolls below 15 have no height, so the three groups never overlap.
        std::string code = roll >= 90 && roll < 94 ? (roll % 2 ? "BM" : "x bench") : "GND";
        std::string layer = roll >= 94 ? "LOCKED" : "0";
        Add(numbers[k], x, y, h, code, layer);
        lastX = x;
        lastY = y;
    }
    Points().DeletePoint(numbers[10], false);
    Points().RebuildIndexes(nullptr);

    std::vector<std::int32_t> expected = BruteForce(Points(), 1.0);
    // Guards against an agreement that means little because hardly anything was removed.
    ASSERT_GT(expected.size(), 500u);
    // Starts as true so that the check below proves the call clears it.
    bool cancelled = true;
    std::vector<std::int32_t> found =
        CMinDistDataThinning::FindRemovals(Points(), 1.0, nullptr, nullptr, cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(found, expected);

    // Committed: exactly those go, and never a bench mark or a locked point.
    std::set<int> before = LiveNumbers();
    CMinDistDataThinning thinning(*m_doc);
    Prepare(thinning, 1.0);
    thinning.m_commit = true;
    ASSERT_EQ(thinning.Run(), CMinDistDataThinning::RunResult::Done);
    EXPECT_EQ(thinning.GetMarkedRecords(), expected);
    std::set<int> after = LiveNumbers();
    EXPECT_EQ(before.size() - after.size(), expected.size());
    for (int r = 0; r < Points().GetCount(); ++r) {
        if (Points().GetPointNumber(r) >= 0) continue;
        // The point deleted by hand was not the thinning's choice and may itself be a bench mark
        // or locked.
        if (-Points().GetPointNumber(r) == numbers[10]) continue;
        EXPECT_FALSE(CMinDistDataThinning::IsBenchMark(Points().GetCode(r))) << r;
        EXPECT_EQ(Points().IsLayerLocked(r), 0) << r;
    }
}

TEST_F(MinDistThinningTest, CheckChangesNothingAndGivesTheSameSizeTwice)
{
    // A grid of 8 by 5 with 0.4 between points: direct neighbours fall within 0.5, diagonal ones
    // at about 0.57 do not.
    for (int k = 0; k < 40; ++k) Add(k + 1, (k % 8) * 0.4, (k / 8) * 0.4);
    Points().RebuildIndexes(nullptr);
    // A string with a repeated vertex that a tidy would remove.
    auto folder = std::make_unique<CStringFolder>("lines", "", m_dir + "/", ".str", &Points());
    folder->GetStore()->AddStringEx("s", 0, 0, 1, 1, "L", 1, 0, "");
    for (int v : {1, 2, 2, 3}) folder->GetStore()->AddVertex(v, 0);
    m_doc->m_folders.push_back(std::move(folder));

    // Takes the bytes of whole records, so a change to any stored field shows, not only a
    // deletion.
    auto bytes = [&]() {
        std::vector<std::uint8_t> all;
        for (int r = 0; r < Points().GetCount(); ++r) {
            PointRecord rec = Points().GetRecord(r);
            std::uint8_t b[PointRecord::kSize];
            rec.ToBytes(b);
            all.insert(all.end(), b, b + sizeof b);
        }
        return all;
    };
    const auto before = bytes();
    CMinDistDataThinning thinning(*m_doc);
    Prepare(thinning, 0.5);
    EXPECT_EQ(thinning.Run(), CMinDistDataThinning::RunResult::Done);
    const int first = thinning.m_newSize;
    EXPECT_LT(first, 40);
    // Running the same object again shows that the new size is worked out afresh and not reduced
    // further.
    EXPECT_EQ(thinning.Run(), CMinDistDataThinning::RunResult::Done);
    EXPECT_EQ(thinning.m_newSize, first);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(m_doc->m_folders.back()->GetStore()->GetVertexCount(0), 4);
    EXPECT_EQ(LiveNumbers().size(), 40u);
}

// A progress sink that, like the dialog's, lets the user act mid-run.
class ActingProgress : public platform::NullProgress {
public:
    std::function<void()> onStep;
    void Step() override
    {
        if (onStep) onStep();
    }
};

TEST_F(MinDistThinningTest, CancelledRunDeletesNothingAndNestedRunsAreRefused)
{
    for (int k = 0; k < 2000; ++k) Add(k + 1, (k % 50) * 0.3, (k / 50) * 0.3);
    Points().RebuildIndexes(nullptr);
    CMinDistDataThinning thinning(*m_doc);
    Prepare(thinning, 0.5);
    thinning.m_commit = true;
    ActingProgress progress;
    int steps = 0;
    std::vector<CMinDistDataThinning::RunResult> nested;
    progress.onStep = [&]() {
        ++steps;
        // Calls Run on the object that is already running, from inside its own progress step; it
        // must return Busy and leave the outer run going, which the third step then cancels.
        if (steps == 2) nested.push_back(thinning.Run());
        if (steps == 3) thinning.RequestCancel();
    };
    EXPECT_EQ(thinning.Run(&progress), CMinDistDataThinning::RunResult::Cancelled);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], CMinDistDataThinning::RunResult::Busy);
    EXPECT_FALSE(thinning.IsRunning());
    EXPECT_EQ(LiveNumbers().size(), 2000u);
    // The marks made before the cancel still show in the new size.
    EXPECT_LT(thinning.m_newSize, 2000);
    EXPECT_GT(thinning.m_newSize, 0);
}

TEST_F(MinDistThinningTest, ProgressStepsEvery250AndTellsEvery1000)
{
    // Points 2.0 apart with a distance of 0.5 have no neighbours, so only the progress calls
    // matter.
    for (int k = 0; k < 2100; ++k) Add(k + 1, k * 2.0, 0);
    Points().RebuildIndexes(nullptr);
    platform::RecordingProgress progress;
    bool cancelled = false;
    CMinDistDataThinning::FindRemovals(Points(), 0.5, &progress, nullptr, cancelled);
    EXPECT_EQ(progress.Texts(),
              (std::vector<std::string>{"point 0 of 2100 processed", "point 1000 of 2100 processed",
                                        "point 2000 of 2100 processed"}));
    // Steps come at points 0, 250 and so on up to 2000, which makes nine.
    EXPECT_EQ(progress.Steps(), 9);
}

TEST_F(MinDistThinningTest, BenchMarkCodes)
{
    // Case does not matter: MB or BM counts only at the start of the code, while BENCH counts
    // anywhere in it.
    for (const char* code : {"MB", "mb1", "BM", "bm3", "mbx", "topbenchmark", "Bench", "x BENCH y"})
        EXPECT_TRUE(CMinDistDataThinning::IsBenchMark(code)) << code;
    for (const char* code : {"", "XMB", "XBM", "benc", "M B", "GND"})
        EXPECT_FALSE(CMinDistDataThinning::IsBenchMark(code)) << code;
}

}  // namespace
