// Breakline enforcement: on random surfaces with random breaklines every kept
// link becomes an edge while the triangles still tile the same area without
// overlaps; crossing links and points on links are left out with the
// warning; the model is written back only when there are links.
#include <algorithm>
#include <map>
#include <set>

#include "core/StringStore.h"
#include "platform/Progress.h"
#include "tests/support/SurfaceTestJob.h"

namespace breakline_enforce_test {

using core::StringFolderList;

namespace {

// Takes the place of the view that CollectBreaklines and EnforceBreaklines warn through. Each
// message stays a separate entry, so a test can demand exactly one warning, and entries pile up
// over calls until the test clears them.
class RecordingView : public FormTriView {
public:
    void AddMessage(const std::string& text) override { messages.push_back(text); }
    void ShowMessagePane() override { ++shown; }
    // Joins the messages without a separator, so a search finds a phrase whichever message holds
    // it.
    std::string All() const
    {
        std::string all;
        for (const auto& m : messages) all += m;
        return all;
    }
    std::vector<std::string> messages;
    int shown = 0;
};

// Compared byte for byte by find, so the two leading spaces and the line ending count as much as
// the words.
constexpr const char* kCrossLine = "  There are 1 or more cross breaklines.\r\n";
constexpr const char* kPointsLine =
    "  There are 1 or more triangle points lying along a breakline,\r\n";

// The order of work in the tests is to add points, call Index, add the strings, bind or form the
// model, and then collect or enforce the links.
class BreaklineTest : public SurfaceTestJob {
public:
    struct Pt {
        int number;
        double x, y;
    };

    // A folder with a store of that name, at the end of the job's folders.
    CStringStore& AddFolder(const std::string& name)
    {
        // The list holds the folders by pointer, so a store reference taken earlier survives
        // further AddFolder calls. It must not be used after m_folders.clear().
        m_folders.push_back(std::make_unique<CStringFolder>(name, "", m_folder, ".str", &m_points));
        return *m_folders.back()->GetStore();
    }

    // Neighbouring vertices make the links, so {1, 2, 3} gives 1-2 and 2-3. Public and static
    // because AddRandomBreaklines, a free function, calls it too.
    static void AddString(CStringStore& store, const std::string& name,
                          const std::vector<int>& vertices, const std::string& surfaces = "")
    {
        store.AddStringEx(name, 0, 0, 1, 1, "BL", 1, 0, surfaces);
        for (int v : vertices) store.AddVertex(v, 0);
    }

protected:
    // Numbers run from 1 without gaps, so point n is pts[n - 1]; AddRandomBreaklines relies on
    // this. A test that adds more points afterwards must call Index again.
    std::vector<Pt> AddRandom(int n, unsigned seed, double size = 100.0)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, size);
        std::vector<Pt> pts;
        for (int i = 0; i < n; ++i) {
            // Values in braces are evaluated from left to right, so x is drawn before y and a seed
            // gives the same points on each run with the same library.
            Pt p{i + 1, u(rng), u(rng)};
            Add(p.number, p.x, p.y, static_cast<float>(10 + p.x / 10));
            pts.push_back(p);
        }
        Index();
        return pts;
    }

    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a void
    // return type.
    void Form(FormTri& model, FormSurfaceParams& s)
    {
        Bind(model);
        ASSERT_EQ(model.FormModel(nullptr, s), 1);
    }

    // A copy of what the model held when examined, independent of later changes, so states before
    // and after enforcement can be compared.
    struct Mesh {
        double area = 0;
        int live = 0;
        bool manifold = true;  // every side used once or twice, never twice the same way
        std::set<std::pair<int, int>> edges;  // undirected, smaller number first
        bool HasEdge(int a, int b) const
        {
            return edges.count({std::min(a, b), std::max(a, b)}) != 0;
        }
    };

    // Turns each live triangle counterclockwise and then records its sides with their direction.
    // In a proper surface two neighbours run along their shared side in opposite directions, which
    // is what the manifold flag rests on.
    Mesh Examine(Basetri& model)
    {
        Mesh mesh;
        std::map<std::pair<int, int>, int> directed;
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            if (model.IsDeleted(s)) continue;
            ++mesh.live;
            std::int32_t p[3];
            model.GetTrianglePoints(s, p);
            double x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                // Triangles hold point numbers, while coordinates are read by record. The result
                // of the search is used unchecked, so every corner must still be in m_points.
                std::int32_t r = m_points.FindPoint(p[k], false);
                x[k] = m_points.GetX(r);
                y[k] = m_points.GetY(r);
            }
            // Signed area, positive for counterclockwise corners: (0,0), (10,0), (0,10) gives (10
            // * 10 - 0 * 0) / 2 = 50, and the same corners in the other order give -50.
            double a = ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])) / 2;
            // Without this, two sound neighbours stored with opposite windings would seem to use
            // their shared side the same way. Only the numbers are swapped, as the coordinates are
            // not needed again.
            if (a < 0) std::swap(p[1], p[2]);
            if (a == 0) mesh.manifold = false;
            mesh.area += std::fabs(a);
            for (int k = 0; k < 3; ++k) {
                int u = p[k], v = p[(k + 1) % 3];
                // Counterclockwise triangles on either side of 3-7 give 3 to 7 once and 7 to 3
                // once. A third triangle on that side must repeat one of the two directions, so it
                // is caught as well.
                if (++directed[{u, v}] > 1) mesh.manifold = false;
                mesh.edges.insert({std::min(u, v), std::max(u, v)});
            }
        }
        return mesh;
    }

    // How many live triangles hold each of many sample positions strictly
    // inside (overlapping triangles show as a count above one).
    int MostCover(Basetri& model, unsigned seed, int samples = 3000)
    {
        std::mt19937 rng(seed);
        // Fixed to the default size of AddRandom. On a larger surface the part beyond 100 would go
        // unsampled.
        std::uniform_real_distribution<double> u(0.0, 100.0);
        int most = 0;
        for (int i = 0; i < samples; ++i) {
            double px = u(rng), py = u(rng);
            int cover = 0;
            for (int s = 0; s < model.GetTriangleCount(); ++s) {
                if (model.IsDeleted(s)) continue;
                double x0, y0, x1, y1, x2, y2;
                model.GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
                // Each product tells on which side of one triangle side the sample lies. Three
                // equal signs mean it is inside.
                double d1 = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
                double d2 = (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
                double d3 = (x0 - x2) * (py - y2) - (y0 - y2) * (px - x2);
                // Both signs are accepted because the stored winding may be either way. The margin
                // leaves out samples on a side, which rounding could otherwise count for both
                // neighbours.
                if ((d1 > 1e-9 && d2 > 1e-9 && d3 > 1e-9) ||
                    (d1 < -1e-9 && d2 < -1e-9 && d3 < -1e-9))
                    ++cover;
            }
            most = std::max(most, cover);
        }
        return most;
    }

    StringFolderList m_folders;
    RecordingView m_view;
};

// Random walks over nearby points make strings whose links mostly survive the
// checks; a few long links cross many triangles.
void AddRandomBreaklines(CStringStore& discon, CStringStore& listed,
                         const std::vector<BreaklineTest::Pt>& pts, unsigned seed)
{
    std::mt19937 rng(seed);
    // Both bounds of this distribution are inclusive, hence the size less one. An empty pts would
    // wrap round, so there must be points.
    std::uniform_int_distribution<std::size_t> any(0, pts.size() - 1);
    for (int string = 0; string < 8; ++string) {
        std::vector<int> walk{pts[any(rng)].number};
        for (int step = 0; step < 4; ++step) {
            // Finds the point by its number, which holds only for points numbered from 1 in the
            // order of pts.
            const auto& at = pts[static_cast<std::size_t>(walk.back() - 1)];
            std::vector<std::pair<double, int>> byDistance;
            for (const auto& p : pts)
                byDistance.push_back({std::hypot(p.x - at.x, p.y - at.y), p.number});
            std::sort(byDistance.begin(), byDistance.end());
            // Rank 0 is the point itself at distance 0, so starting at 3 skips it and its two
            // nearest neighbours. Even strings reach rank 12 and odd ones rank 40, so pts needs at
            // least 41 points.
            std::uniform_int_distribution<std::size_t> near(3, string % 2 ? 40 : 12);
            walk.push_back(byDistance[near(rng)].second);
        }
        BreaklineTest::AddString(string % 2 ? listed : discon, "walk" + std::to_string(string),
                                 walk, "1");
    }
}

TEST_F(BreaklineTest, RandomSurfacesKeepEveryLinkAsAnEdgeWithTheSameAreaAndNoOverlaps)
{
    for (unsigned seed : {3u, 17u, 206u, 210u}) {
        SCOPED_TRACE(seed);
        // All seeds share one fixture, so the points and folders of the previous round have to go
        // before the numbers are used again.
        m_points.Clear();
        m_folders.clear();
        auto pts = AddRandom(400, seed);
        CStringStore& discon = AddFolder("discon1");
        CStringStore& listed = AddFolder("roads");
        AddRandomBreaklines(discon, listed, pts, seed * 7);
        // A store for another surface gives nothing here.
        AddString(AddFolder("discon2"), "other", {pts[0].number, pts[399].number});

        FormTri model;
        FormSurfaceParams s = Everything();
        Form(model, s);
        Mesh before = Examine(model);
        // The checks after enforcement compare with this state, so they would mean nothing if the
        // formed surface were already faulty.
        ASSERT_TRUE(before.manifold);

        std::vector<std::int32_t> first, second;
        // Collected separately to learn which links pass the checks. Only these are demanded as
        // edges later, since crossing links among the random walks are dropped.
        model.CollectBreaklines(nullptr, s, m_folders, first, second);
        ASSERT_GE(first.size(), 10u);
        // At least one link must not be an edge yet, or the run could pass without merging
        // anything.
        int missingBefore = 0;
        for (std::size_t k = 0; k < first.size(); ++k)
            if (!before.HasEdge(first[k], second[k])) ++missingBefore;
        EXPECT_GT(missingBefore, 0);

        // Empties the report so that the check further down sees only what enforcement adds.
        model.ClearReport();
        platform::RecordingProgress progress;
        EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders, &progress), 1);
        EXPECT_EQ(progress.LastText(), "Reformed the triangles");
        const auto texts = progress.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.rfind("merging link ", 0) == 0;
        }));
        Mesh after = Examine(model);
        EXPECT_TRUE(after.manifold);
        // The tolerance is relative: a surface of about 10000 may differ by about 0.01 from
        // rounding in the sums.
        EXPECT_NEAR(after.area, before.area, 1e-6 * before.area);
        for (std::size_t k = 0; k < first.size(); ++k)
            EXPECT_TRUE(after.HasEdge(first[k], second[k])) << first[k] << "-" << second[k];
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty report.
        EXPECT_TRUE(model.GetReport().empty()) << model.GetReport().front();
        // Exactly one is wanted: two would be an overlap, and zero would mean that no sample hit a
        // triangle.
        EXPECT_EQ(MostCover(model, seed), 1);
        // The string in discon2 joins these two points. Such an edge is accepted only if forming
        // had already made it, so a link taken from the other surface's store shows here.
        EXPECT_FALSE(after.HasEdge(pts[0].number, pts[399].number) &&
                     !before.HasEdge(pts[0].number, pts[399].number));

        // What was written is what the model holds.
        Basetri stored;
        Bind(stored);
        stored.SetModelNumber(1);
        // A fresh model reads the stored triangles, so the comparison does not lean on anything
        // the enforced model keeps in memory.
        stored.ReadModel(false);
        Mesh reread = Examine(stored);
        EXPECT_EQ(reread.live, after.live);
        EXPECT_EQ(reread.edges, after.edges);
    }
}

TEST_F(BreaklineTest, CrossingLinksDropTheLaterOneWithTheWarning)
{
    // A square of four points with a middle cluster; two diagonals cross.
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 10, 10);
    Add(4, 0, 10);
    // This point and the next two lie off both diagonals, so the warning can only be about the
    // crossing at (5,5) and not about points on a link.
    Add(5, 2, 4);
    Add(6, 8, 6);
    Add(7, 5, 9);
    Index();
    CStringStore& store = AddFolder("discon1");
    AddString(store, "a", {1, 3});
    AddString(store, "b", {2, 4});
    FormTri model;
    FormSurfaceParams s = Everything();
    Form(model, s);
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(&m_view, s, m_folders, first, second);
    ASSERT_EQ(first.size(), 1u);
    // Sorted by the smaller x of each link: 1-3 starts at x 0 before 4-2 (x 0,
    // the later vertex), so the link from 4 comes later only when it is second.
    EXPECT_TRUE((first[0] == 1 && second[0] == 3) || (first[0] == 4 && second[0] == 2));
    ASSERT_EQ(m_view.messages.size(), 1u);
    const std::string& m = m_view.messages[0];
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the text.
    EXPECT_EQ(m.rfind("Warning there are problems with some of the breaklines.\r\n"
                      "The offending breaklines have been ignored.\r\n"
                      "For a more detailed report please run from the options menu,\r\n"
                      "QA - check breaklines report\r\n",
                      0),
              0u);
    EXPECT_NE(m.find(kCrossLine), std::string::npos);
    EXPECT_EQ(m.find(kPointsLine), std::string::npos);
    EXPECT_EQ(m_view.shown, 1);

    m_view.messages.clear();
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders), 1);
    Mesh mesh = Examine(model);
    EXPECT_TRUE(mesh.HasEdge(first[0], second[0]));
    EXPECT_TRUE(mesh.manifold);
}

TEST_F(BreaklineTest, LinksMeetingAtAVertexOrAsTheSameLinkAreNoCrossing)
{
    // These take numbers 1 to 200, well clear of the 1001 to 1003 added next.
    auto pts = AddRandom(200, 5);
    (void)pts;
    Add(1001, 20, 20, 1);
    Add(1002, 50, 52, 1);
    Add(1003, 80, 21, 1);
    Index();
    CStringStore& store = AddFolder("discon1");
    AddString(store, "v", {1001, 1002, 1003});
    // Repeats the first link of the other string with its ends exchanged, in a store that lists
    // its surfaces. The overlap of a link with itself must not count as a crossing.
    AddString(AddFolder("roads"), "again", {1002, 1001}, "1,3~5");
    FormTri model;
    FormSurfaceParams s = Everything();
    Form(model, s);
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(&m_view, s, m_folders, first, second);
    // Random points may lie on the long links; only crossings matter here.
    EXPECT_EQ(m_view.All().find(kCrossLine), std::string::npos);
    EXPECT_GE(first.size(), 2u);
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders), 1);
    Mesh mesh = Examine(model);
    EXPECT_TRUE(mesh.manifold);
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_TRUE(mesh.HasEdge(first[k], second[k]));
}

TEST_F(BreaklineTest, PointsOnLinksDropTheLinkAndTheFirstElevenAreListed)
{
    // A row of 17 points on y = 5 with a string from the first to the last:
    // 15 points lie on the one link; a second string skips one point each.
    for (int i = 0; i < 17; ++i) Add(i + 1, i * 2.0, 5.0);
    Add(100, 0, 0);
    Add(101, 32, 0);
    Add(102, 0, 10);
    Add(103, 32, 10);
    Add(104, 10, 8);
    Add(105, 20, 2);
    Index();
    CStringStore& store = AddFolder("discon1");
    AddString(store, "row", {1, 17});
    // Runs from (0,10) to (10,8), clear of the row at y = 5 and of the other points, so it must
    // survive while the long link is dropped.
    AddString(store, "short", {102, 104});
    FormTri model;
    FormSurfaceParams s = Everything();
    Form(model, s);
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(&m_view, s, m_folders, first, second);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], 102);
    EXPECT_EQ(second[0], 104);
    ASSERT_EQ(m_view.messages.size(), 1u);
    const std::string& m = m_view.messages[0];
    EXPECT_NE(m.find(kPointsLine), std::string::npos);
    EXPECT_NE(m.find("  but not part of the breakline\r\n"), std::string::npos);
    EXPECT_EQ(m.find(kCrossLine), std::string::npos);
    // Counts the listed points by their common beginning. Stepping on by one after each hit keeps
    // the search from finding the same place again.
    int lines = 0;
    for (std::size_t at = 0;
         (at = m.find("breakline segment 1 to 17 point ", at)) != std::string::npos; ++at)
        ++lines;
    // Points 2 to 16 lie on the link. The middle is at x = 16, where point 9 is, so the eleven
    // nearest are points 4 to 14.
    EXPECT_EQ(lines, 11);
    // Nearest the link's middle first: point 9 is listed, the far point 2 is not.
    EXPECT_NE(m.find("breakline segment 1 to 17 point 9 lies on it\r\n"), std::string::npos);
    EXPECT_EQ(m.find("breakline segment 1 to 17 point 2 lies on it\r\n"), std::string::npos);
}

TEST_F(BreaklineTest, PointsOnLinksThatTheSurfaceLeavesOutDoNotCount)
{
    // One way for the point in the middle of the link to take part in the surface or be left out
    // of it. Only a point that takes part may cost the link.
    struct Case {
        const char* name;
        std::uint8_t flags;
        float height;
        bool selectedOut;
        bool warned;
    };
    const Case cases[] = {
        {"ordinary", 0, 5, false, true},
        {"kept out of every check", 0x10, 5, false, false},
        {"kept out of natural checks", 0x02, 5, false, false},
        {"no height", 0, 1e15f, false, false},
        {"below the surface's range", 0, -50, false, false},
        {"not selected", 0, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_points.Clear();
        m_folders.clear();
        m_view.messages.clear();
        Add(1, 0, 0);
        Add(2, 10, 0);
        Add(3, 0, 10);
        Add(4, 10, 10);
        // Lies exactly on the middle of link 1-4, so whether the surface counts it decides alone
        // whether the link stays.
        Add(5, 5, 5, c.height, 1e15f, "", c.flags);
        Index();
        AddString(AddFolder("discon1"), "diag", {1, 4});
        FormTri model;
        FormSurfaceParams s = Everything();
        s.minHeight = -10;
        s.maxHeight = 100;
        // A range from 5 to 5 takes out this one point and leaves both ends of the link in.
        if (c.selectedOut) s.pointRanges.push_back({5, 5, 0});
        // No triangles are formed here. Collecting works from the points and strings once the
        // model is bound and has its kind and number.
        Bind(model);
        model.SetSurfaceKind(0);
        model.SetModelNumber(1);
        std::vector<std::int32_t> first, second;
        model.CollectBreaklines(&m_view, s, m_folders, first, second);
        // A warning and a dropped link go together: either no link and one message, or the link
        // and no message.
        EXPECT_EQ(first.size(), c.warned ? 0u : 1u);
        EXPECT_EQ(m_view.messages.size(), c.warned ? 1u : 0u);
    }
}

TEST_F(BreaklineTest, APointHalfAThousandthFromAnEndIsThatEnd)
{
    Add(1, 0, 0);
    Add(2, 10, 10);
    // Lies on the diagonal about 0.0007 from point 1. It would count as a point on the link if it
    // were not taken for the end itself.
    Add(3, 0.0005, 0.0005);
    Add(4, 10, 0);
    Add(5, 0, 10);
    Index();
    AddString(AddFolder("discon1"), "diag", {1, 2});
    FormTri model;
    FormSurfaceParams s = Everything();
    Bind(model);
    model.SetModelNumber(1);
    model.SetSurfaceKind(0);
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(&m_view, s, m_folders, first, second);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(m_view.messages.empty());
}

TEST_F(BreaklineTest, ALinkShorterThanAThousandthIsDroppedSilently)
{
    Add(1, 0, 0);
    // The distance from point 1 is 0.0005, from legs of 0.0004 and 0.0003, which is below the
    // thousandth a link needs.
    Add(2, 0.0004, 0.0003);
    Add(3, 10, 0);
    Index();
    AddString(AddFolder("discon1"), "tiny", {1, 2, 3});
    FormTri model;
    FormSurfaceParams s = Everything();
    Bind(model);
    model.SetModelNumber(1);
    model.SetSurfaceKind(0);
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(&m_view, s, m_folders, first, second);
    ASSERT_EQ(first.size(), 1u);
    // The second end being 3 shows that 2-3 is the survivor, so dropping the short link does not
    // end the rest of the string.
    EXPECT_EQ(second[0], 3);
    EXPECT_TRUE(m_view.messages.empty());
}

TEST_F(BreaklineTest, SurfaceKindsChooseTheLinksByHeightsAndNonContourableBits)
{
    // Point 1 keeps both heights throughout and only point 2 varies, so one unsuitable end is
    // enough to lose the link.
    struct Case {
        int kind;
        float height2, design2;
        int bits2;  // NonContourable of point 2
        std::size_t links;
    };
    // Kind 0 takes a link when point 2 has either height. Kinds 1, 2 and 4 want the design height;
    // bit 2 rules the point out for kind 1 and bit 4 for kind 4, but not the other way round.
    // Kinds 3 and 5 take no links. The value 1e15f means no height.
    const Case cases[] = {
        {0, 5, 1e15f, 0, 1},     {0, 1e15f, 1e15f, 0, 0}, {0, 1e15f, 7, 0, 1}, {1, 5, 1e15f, 0, 0},
        {1, 5, 7, 0, 1},         {1, 5, 7, 2, 0},         {1, 5, 7, 4, 1},     {2, 1e15f, 7, 0, 1},
        {2, 1e15f, 1e15f, 0, 0}, {4, 5, 7, 0, 1},         {4, 5, 1e15f, 0, 0}, {4, 5, 7, 4, 0},
        {4, 5, 7, 2, 1},         {3, 5, 7, 0, 0},         {5, 5, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " h " << c.height2 << " dh "
                                          << c.design2 << " bits " << c.bits2);
        m_points.Clear();
        m_folders.clear();
        // Clearing the points does not remove the column, so it is deleted here and made again
        // below. Otherwise bits of an earlier case could linger.
        if (int column = m_attributes.FindColumn("NonContourable"); column >= 0)
            m_attributes.DeleteColumn(column);
        Add(1, 0, 0, 5, 7);
        Add(2, 10, 3, c.height2, c.design2);
        Index();
        m_attributes.AddColumn("NonContourable", 0);
        // The first argument is a record, counted from 0, so 1 is the second point added, number
        // 2.
        m_attributes.SetIntByName(1, "NonContourable", c.bits2);
        AddString(AddFolder("discon1"), "l", {1, 2});
        FormTri model;
        FormSurfaceParams s = Everything(c.kind);
        Bind(model);
        model.SetModelNumber(1);
        model.SetSurfaceKind(c.kind);
        std::vector<std::int32_t> first, second;
        model.CollectBreaklines(&m_view, s, m_folders, first, second);
        EXPECT_EQ(first.size(), c.links);
    }
}

TEST_F(BreaklineTest, TheModelIsWrittenBackOnlyWhenThereAreLinks)
{
    auto pts = AddRandom(60, 11);
    (void)pts;
    FormTri model;
    FormSurfaceParams s = Everything();
    Form(model, s);
    const int formed = Examine(model).live;
    // Take one triangle away in memory only.
    int gone = 0;
    while (model.IsDeleted(gone)) ++gone;
    // Memory now holds one triangle fewer than the stored model. That difference tells later
    // whether the model was written.
    model.DeleteTriangle(gone);

    auto storedCount = [&]() {
        Basetri stored;
        Bind(stored);
        stored.SetModelNumber(1);
        stored.ReadModel(false);
        return Examine(stored).live;
    };
    // There are no folders yet, so no links. The call still returns 1, but the stored model keeps
    // the triangle deleted in memory.
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders), 1);
    EXPECT_EQ(storedCount(), formed);

    // Links that are edges already: the model is written, triangles unchanged.
    std::int32_t p[3];
    int s0 = gone + 1;
    while (model.IsDeleted(s0)) ++s0;
    model.GetTrianglePoints(s0, p);
    // A side of a live triangle is an edge already, so this link gives no reason to change a
    // triangle, yet it counts as a link and the model is written.
    AddString(AddFolder("discon1"), "edge", {p[0], p[1]});
    Mesh before = Examine(model);
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders), 1);
    EXPECT_EQ(Examine(model).edges, before.edges);
    // One fewer than was formed: the deletion made in memory has reached the store.
    EXPECT_EQ(storedCount(), formed - 1);
}

TEST_F(BreaklineTest, LinksWhoseEndsTheSurfaceLeavesOutAreNotMerged)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 10, 10);
    Add(4, 0, 10);
    Add(5, 2, 6);
    Add(6, 8, 4);
    Add(7, 5, 0.5);
    Add(8, 5, 9.5);
    Index();
    FormTri model;
    FormSurfaceParams s = Everything();
    Form(model, s);
    Mesh before = Examine(model);
    // The diagonal must be missing at first, or finding it at the end would prove nothing.
    ASSERT_FALSE(before.edges.count({1, 3}));
    AddString(AddFolder("discon1"), "diag", {1, 3});
    FormSurfaceParams without = s;
    // Leaves out point 3, one end of the link, while the triangles formed with it stay in the
    // model. The call succeeds without merging, and the same model takes the link once the
    // unchanged settings are used.
    without.pointRanges.push_back({3, 3, 0});
    EXPECT_EQ(model.EnforceBreaklines(&m_view, without, m_folders), 1);
    EXPECT_FALSE(Examine(model).edges.count({1, 3}));
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, m_folders), 1);
    EXPECT_TRUE(Examine(model).edges.count({1, 3}));
}

TEST_F(BreaklineTest, EdgeIndexKnowsLinksInEitherOrder)
{
    FormTri model;
    // The index needs neither points nor triangles, so the model is left unbound. AddLink returns
    // true only when the link is new, whichever end comes first.
    EXPECT_FALSE(model.HasLink(3, 9));
    EXPECT_TRUE(model.AddLink(9, 3));
    EXPECT_FALSE(model.AddLink(3, 9));
    EXPECT_TRUE(model.HasLink(3, 9));
    EXPECT_TRUE(model.HasLink(9, 3));
    // Sharing one end with a known link is not enough.
    EXPECT_FALSE(model.HasLink(3, 8));
    EXPECT_TRUE(model.AddLink(3, 8));
    EXPECT_TRUE(model.HasLink(8, 3));
}

TEST_F(BreaklineTest, AnOutlineThatDoesNotCloseIsReportedWithItsString)
{
    // Two triangles that share only a corner do not make one outline.
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 5, 5);
    Add(4, 0, 10);
    Add(5, 10, 10);
    Index();
    AddString(AddFolder("discon1"), "cut", {1, 5});
    FormTri model;
    Bind(model);
    model.SetModelNumber(1);
    // Built by hand, as forming would not leave two triangles that touch only at point 3. No side
    // is shared, so their six sides make two loops instead of one.
    model.AddTriangle(1, 2, 3);
    model.AddTriangle(3, 4, 5);
    FormSurfaceParams s = Everything();
    StringFolderList& folders = m_folders;
    std::vector<std::int32_t> first, second;
    model.CollectBreaklines(nullptr, s, folders, first, second);
    model.ClearReport();
    std::vector<std::int32_t> outline;
    // The run sets the folders the report looks in; call it through a run.
    EXPECT_EQ(model.EnforceBreaklines(&m_view, s, folders), 1);
    // 1-5 passes through 3, which lies on it: the point check drops it first.
    EXPECT_NE(m_view.All().find("breakline segment 1 to 5 point 3 lies on it"), std::string::npos);
    // The lines are checked by position below, so whatever the run reported has to go first.
    model.ClearReport();
    // Called directly with triangles 0 and 1 and the link 1-5, because the run drops that link
    // before any outline is traced. The result -1 means that no single outline was found.
    EXPECT_EQ(model.TraceMergeOutline(outline, {0, 1}, 1, 5), -1);
    ASSERT_GE(model.GetReport().size(), 2u);
    EXPECT_EQ(model.GetReport()[0],
              "***** folder   id  link 1 to 5  problem merging breakline - link ignored");
    EXPECT_EQ(model.GetReport()[1], "    The following points may be in error");
    // Searched for anywhere in the report, since only the first two lines have a fixed place.
    EXPECT_NE(std::find(model.GetReport().begin(), model.GetReport().end(),
                        "    3   lies along breakline. Make non-contourable or add to breakline"),
              model.GetReport().end());
}

}  // namespace

}  // namespace breakline_enforce_test
