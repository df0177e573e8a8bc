// Bank alignments and contour banks: the bank stream (both versions, damage
// told and kept), the list's names and stop lines, the trace on planes and on
// a curved surface against the job's own contour line, the stop-line cut,
// refused seeds that leave the drain of the name alone, and the bank
// calculation of two alignments kept through a save and a reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "document/NamedObjectList.h"
#include "document/ObjectStreams.h"
#include "drains/DrainView.h"
#include "drains/SectionProfile.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/ContourBank.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceServices.h"
#include "tests/support/HydrologyJobTest.h"
#include "tests/support/SurfaceTestJob.h"

namespace banktest {

using hydrology::ContourBankPath;
using hydrology::ContourBankRequest;

// Left and right grades, drain height and width, and the up and down grades all differ, so a
// loader that swapped two of them would save different bytes and fail the round trip.
CBankAlignment MakeBank(const std::string& name)
{
    CBankAlignment b;
    b.Init(name, {0, 50, 100}, {0, 10, 0});
    b.leftGrade = 0.25;
    b.rightGrade = -0.5;
    b.spacingMode = 1;
    b.smoothingDistance = 20;
    b.spacingValues = {101.5, 102.5, 103.5, 104.5};
    b.pointDistance = 8;
    b.maxLength = 600;
    b.drainHeight = 0.3;
    b.drainWidth = 5;
    b.drainGradeUp = 12;
    b.drainGradeDown = 9;
    return b;
}

// A version-1 stream: the version-2 fields without the maximum length.
Bytes Version1(const CBankAlignment& b)
{
    // The maximum length is the last field of the stream and takes eight bytes, so dropping the
    // tail removes exactly that field. Byte 0 holds the version. A field written after the maximum
    // length would break this helper, which would then cut the wrong one.
    Bytes bytes = b.SaveBytes();
    bytes.resize(bytes.size() - 8);
    bytes[0] = 1;
    return bytes;
}

TEST(BankStream, RoundTripsAndReadsVersion1WithItsLength)
{
    const CBankAlignment b = MakeBank("North");
    const Bytes bytes = b.SaveBytes();
    CBankAlignment again;
    ASSERT_TRUE(again.LoadBytes(bytes));
    // Comparing the saved bytes covers every stored field at once, including those not checked by
    // name below.
    EXPECT_EQ(again.SaveBytes(), bytes);
    EXPECT_EQ(again.name, "North");
    ASSERT_EQ(again.GetNodeCount(), 3);
    EXPECT_EQ(again.spacingValues, b.spacingValues);
    EXPECT_DOUBLE_EQ(again.maxLength, 600);

    CBankAlignment old;
    ASSERT_TRUE(old.LoadBytes(Version1(b)));
    // The 600 from MakeBank went with the cut bytes, so the loader has to supply 10000 itself. The
    // down grade still reading 9 shows that the cut took no other field with it.
    EXPECT_DOUBLE_EQ(old.maxLength, 10000.0);
    EXPECT_DOUBLE_EQ(old.drainGradeDown, 9);
    // Saving writes version 2 even for a bank that was read from version 1, so an old stream is
    // upgraded the next time it is saved.
    EXPECT_EQ(old.SaveBytes()[0], 2);

    // A stop line comes back blue although the colour is not stored; an
    // empty name reads as "untitled".
    CBankAlignment stop = MakeBank("");
    stop.MarkAsStop();
    CBankAlignment read;
    ASSERT_TRUE(read.LoadBytes(stop.SaveBytes()));
    EXPECT_TRUE(read.stop);
    EXPECT_EQ(read.colour, CBankAlignment::kStopColour);
    EXPECT_EQ(read.name, "untitled");
}

TEST(BankStream, EveryCutShortStreamIsReportedAndKeepsWhatWasRead)
{
    const Bytes bytes = MakeBank("North").SaveBytes();
    // Tries every third prefix length, from the empty stream up to at most two bytes short of the
    // whole. Each length gets a new bank, so nothing read from a longer or shorter prefix can
    // affect the result.
    for (std::size_t n = 0; n + 1 < bytes.size(); n += 3) {
        CBankAlignment b;
        EXPECT_FALSE(b.LoadBytes(std::span(bytes.data(), n))) << n;
    }
    // Cut after the nodes: the nodes stand.
    CBankAlignment b;
    // Twenty bytes take the eight of the maximum length and twelve before it. A false result
    // therefore means that the stream was damaged, not that the bank is empty: name and nodes are
    // already filled in.
    EXPECT_FALSE(b.LoadBytes(std::span(bytes.data(), bytes.size() - 20)));
    EXPECT_EQ(b.GetNodeCount(), 3);
    EXPECT_EQ(b.name, "North");
}

class BankListTest : public SurfaceTestJob {
protected:
    // Takes the user's place: Saw searches what was told, and Script sets the answer to a coming
    // question. The fixture is built anew for each test, so messages don't carry over.
    platform::ScopedPrompt m_prompt;
};

TEST_F(BankListTest, NewBanksGetUniqueNamesAndOnlyRepeatsAreRenamed)
{
    CBankAlignmentList list;
    // The given name is only a stem: the list appends the first free number, counted separately
    // for each stem, so "bank" twice and "stop" once become bank1, bank2 and stop1. The return
    // value is the index of the new bank.
    EXPECT_EQ(list.AddBank("bank", {0, 10}, {0, 0}), 0);
    list.AddBank("bank", {0, 10}, {5, 5});
    list.AddBank("stop", {0, 10}, {9, 9});
    // Adding a bank also makes it current, so this marks the "stop" line just added and neither of
    // the two banks before it.
    list.MarkCurrentAsStop();
    std::vector<std::string> names;
    list.GetNames(names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"bank1", "bank2", "stop1"}));
    names.clear();
    // With true the stop lines are left out; with false, above, they are listed among the banks.
    list.GetNames(names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"bank1", "bank2"}));

    // Two names differing in case: told once, the repeat alone renamed.
    list.GetBank(1).name = "BANK1";
    // A bank is stored in a stream under its own name, so names must differ by more than case.
    // Save still succeeds: it renames the later of the two in the list itself, not just in the
    // job, which is why the list is checked again afterwards.
    ASSERT_TRUE(list.Save(*m_job));
    EXPECT_TRUE(m_prompt->Saw("Bank alignment names are not unique"));
    EXPECT_EQ(list.GetBank(0).name, "bank1");
    EXPECT_NE(core::LowerAscii(list.GetBank(1).name), "bank1");
    CBankAlignmentList back;
    back.Load(*m_job);
    ASSERT_EQ(back.GetCount(), 3);
    // Load makes the first bank current, so a loaded list is ready for use without a call to
    // SetCurrent.
    EXPECT_EQ(back.GetCurrentIndex(), 0);
    EXPECT_TRUE(back.GetBank(2).stop);
    EXPECT_EQ(back.GetBank(1).name, list.GetBank(1).name);
}

TEST_F(BankListTest, NoCurrentBankGivesTheNeutralValuesAndNoStopCrossing)
{
    CBankAlignmentList list;
    // An empty list has no current bank, yet the settings can still be asked for. The neutral
    // grades are not symmetrical: 0 on the left but 1e15 on the right.
    const BankSettings none = list.GetCurrentSettings();
    EXPECT_DOUBLE_EQ(none.leftGrade, 0);
    EXPECT_DOUBLE_EQ(none.rightGrade, 1e15);
    EXPECT_DOUBLE_EQ(none.drainWidth, 4.0);
    EXPECT_DOUBLE_EQ(none.drainGradeUp, 10.0);
    // The stop line runs along x = 0 from y -10 to 10, so the segment from (-5, 0) to (5, 0) meets
    // it at the origin.
    list.AddBank("stop", {0, 0}, {-10, 10});
    list.MarkCurrentAsStop();
    double x = 0, y = 0;
    EXPECT_TRUE(list.FindStopCrossing(-5, 0, 5, 0, x, y));
    EXPECT_NEAR(x, 0, 1e-6);
    // The stop line is still in the list, but without a current bank no crossing is reported. Code
    // that clears the current bank thereby switches the stop lines off.
    list.SetCurrent(-1);
    EXPECT_FALSE(list.FindStopCrossing(-5, 0, 5, 0, x, y));
    // A name that isn't in the list selects the first bank instead of leaving the index at -1.
    list.SetCurrentByName("nothing");
    EXPECT_EQ(list.GetCurrentIndex(), 0);
}

TEST_F(BankListTest, DamagedAndMissingBanksAreToldAndKeptUnlessReplaced)
{
    const Bytes full = MakeBank("North").SaveBytes();
    // Four bytes short splits the final eight-byte maximum length, so everything before it can
    // still be read.
    const Bytes cut(full.begin(), full.end() - 4);
    ASSERT_TRUE(document::WriteStreamBytes(*m_job, "North", cut));
    ASSERT_TRUE(
        document::WriteStreamBytes(*m_job, "banks", document::WriteNameList(1, {"North", "Gone"})));
    CBankAlignmentList list;
    list.Load(*m_job);
    // The damaged bank is kept with what could be read and counts; the one whose stream is missing
    // is told but gets no entry.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(m_prompt->Saw("could not be read completely"));
    EXPECT_TRUE(m_prompt->Saw("Gone"));
    // With the answer No, Save returns true and still leaves both the damaged stream and the name
    // list as they were. Writing either would lose data: the unread tail of "North", or the only
    // mention of "Gone".
    m_prompt->Script(platform::Answer::No);
    ASSERT_TRUE(list.Save(*m_job));
    Bytes stored;
    ASSERT_TRUE(document::ReadStreamBytes(*m_job, "North", stored));
    EXPECT_EQ(stored, cut);
    // The list that named the missing bank stays as stored too.
    ASSERT_TRUE(document::ReadStreamBytes(*m_job, "banks", stored));
    std::vector<std::string> names;
    ASSERT_TRUE(document::ReadNameList(stored, 1, names));
    EXPECT_EQ(names, (std::vector<std::string>{"North", "Gone"}));
}

// ---- tracing -----------------------------------------------------------------------------

class ContourBankTest : public hydrotest::HydrologyDocTest {
protected:
    // A survey of (n + 1)^2 points at the spacing from (x0, y0), heights h(x, y).
    template <typename H>
    void Survey(double x0, double y0, int n, double step, H h)
    {
        // Point numbers run on over the whole grid so that no two points share one.
        int number = 1;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double x = x0 + i * step, y = y0 + j * step;
                // The last of the three 1e15f is the design height, and 1e15 means no height, so a
                // survey laid here has a natural surface only.
                m_doc->AddPoint("0", number++, x, y, static_cast<float>(h(x, y)), "ns", "", 0,
                                1e15f, 1e15f, 1e15f, 0, 0, false);
            }
        // The points were added one by one, so the indexes are rebuilt before the surfaces are
        // formed from them.
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
        // ASSERT macros return from the function they stand in, so this helper has to stay void.
        ASSERT_NE(surface::GetWorkingModel(*m_doc), nullptr);
    }
    // Looked up through m_doc on each call, so the helper still works once a test has replaced
    // m_doc with a reopened document. A reference kept across that change would dangle.
    drains::CDrains& Drains() { return *drains::GetDrains(*m_doc); }
    CBankAlignmentList& Banks() { return *hydrology::GetBanks(*m_doc); }
    double Height(double x, double y) { return hydrology::ContourBankHeightAt(*m_doc, x, y); }
    // A level bank heading north from the seed, 10 a step, 100 long, unsmoothed.
    static ContourBankRequest LevelNorth(const std::string& name, double x, double y)
    {
        ContourBankRequest request;
        request.name = name;
        request.startX = x;
        request.startY = y;
        // Directions are in degrees clockwise from north: 0 is north and 90 is east.
        request.direction = 0;
        request.step = 10;
        request.grade = 0;
        request.maxLength = 100;
        request.smoothing = 0;
        return request;
    }
};

TEST_F(ContourBankTest, OnAPlaneEveryStepRisesByTheGrade)
{
    // Rising 1 in 10 towards the west.
    Survey(0, 0, 20, 10, [](double x, double) { return 100 - 0.1 * x; });
    ContourBankRequest request;
    request.startX = 100;
    request.startY = 20;
    request.direction = 0;
    request.step = 10;
    // The grade is in percent: 1 over a step of 10 is a rise of 0.1. The ground rises 0.1 for each
    // unit west, so each step must go 1 west and about 9.95 north, although the start direction is
    // due north.
    request.grade = 1;
    request.maxLength = 100;
    request.smoothing = 0;
    const ContourBankPath path = hydrology::TraceContourBank(*m_doc, request);
    ASSERT_GE(path.walkX.size(), 5u) << path.message;
    EXPECT_LE(path.walkX.size(), 10u);
    for (std::size_t k = 1; k < path.walkX.size(); ++k) {
        // The walk's own heights follow the grade almost exactly, while the model is built from
        // heights stored as float, so the comparison with the ground gets the wider tolerance.
        EXPECT_NEAR(path.walkZ[k] - path.walkZ[k - 1], 0.1, 1e-9);
        EXPECT_NEAR(Height(path.walkX[k], path.walkY[k]), path.walkZ[k], 1e-3);
        // Left of north: the ground rises westwards.
        EXPECT_LT(path.walkX[k], path.walkX[k - 1]);
    }
}

TEST_F(ContourBankTest, ALevelBankFollowsTheJobsContourLine)
{
    // A valley whose contours bend: h = 100 + 0.05 y + 0.0005 x^2.
    Survey(-100, 0, 40, 5, [](double x, double y) { return 100 + 0.05 * y + 0.0005 * x * x; });
    CContours* contours = surface::GetContours(*m_doc);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    ASSERT_EQ(contours->OpenContourStream(1, stream, position), 1);
    std::vector<double> cx, cy;
    std::int16_t major = 0, count = 0;
    double level = 0;
    // One level can come as several lines, so the one with the most points at 105 is kept. The
    // vectors are emptied between reads so that each contour starts afresh.
    for (std::vector<double> xs, ys;
         contours->ReadContour(stream, position, major, level, count, xs, ys);
         xs.clear(), ys.clear())
        if (std::fabs(level - 105.0) < 1e-6 && xs.size() > cx.size()) {
            cx = xs;
            cy = ys;
        }
    ASSERT_GT(cx.size(), 10u);
    // Walk the contour from its west end.
    if (cx.front() > cx.back()) {
        // Both arrays are turned together to keep the points paired. The trace runs from west to
        // east; if the contour ran the other way, the distance between its ends would come out
        // negative, and with it the tolerance of the length check.
        std::reverse(cx.begin(), cx.end());
        std::reverse(cy.begin(), cy.end());
    }
    // Distance from the west end to each contour point, with the same indexes as cx: segments of 3
    // and 4 would give 0, 3, 7.
    std::vector<double> chain{0};
    for (std::size_t k = 1; k < cx.size(); ++k)
        chain.push_back(chain.back() + PointDistance(cx[k - 1], cy[k - 1], cx[k], cy[k]));
    // Gives the distance along the contour of the place nearest to (x, y): the foot on the closest
    // segment, added to the chain value at that segment's start.
    auto along = [&](double x, double y) {
        double best = 1e15, at = 0;
        for (std::size_t k = 1; k < cx.size(); ++k) {
            double fx = 0, fy = 0;
            const double d = PointToSegment(cx[k - 1], cy[k - 1], cx[k], cy[k], x, y, &fx, &fy);
            if (d < best) {
                best = d;
                at = chain[k - 1] + PointDistance(cx[k - 1], cy[k - 1], fx, fy);
            }
        }
        return at;
    };

    ContourBankRequest request;
    request.name = "Level";
    request.startX = -90;
    // Solves the height formula for 105 at x = -90: the x term is 0.0005 * 8100 = 4.05, and the
    // remaining 0.95 divided by 0.05 gives y = 19.
    request.startY = (5.0 - 0.0005 * 8100) / 0.05;
    // At x = -90 the ground falls 0.09 per unit east and rises 0.05 per unit north, so the contour
    // goes 1.8 north for each 1 east. As an angle from north that is about 29 degrees.
    request.direction = std::atan2(1.0, 0.09 / 0.05) * 180 / 3.14159265358979;
    request.step = 2;
    request.grade = 0;
    // The contour y = 100 - 0.01 x^2 is about 274 long from the seed to the model's corner at
    // (100, 0), so the bank runs out of ground before it runs out of length.
    request.maxLength = 400;
    request.smoothing = 0;
    ASSERT_NEAR(Height(request.startX, request.startY), 105.0, 1e-3);
    ContourBankPath path = hydrology::TraceContourBank(*m_doc, request);
    ASSERT_GT(path.x.size(), 50u) << path.message;
    double length = 0;
    for (std::size_t k = 0; k < path.x.size(); ++k) {
        EXPECT_NEAR(Height(path.x[k], path.y[k]), 105.0, 1e-3) << k;
        if (k > 0) length += PointDistance(path.x[k - 1], path.y[k - 1], path.x[k], path.y[k]);
    }
    // Past the valley floor and up the other side.
    EXPECT_GT(path.x.back(), 80);
    // The bank cuts the corners of a curve in steps of 2, so its length is compared with the
    // contour's to within one percent, not exactly.
    const double contour = along(path.x.back(), path.y.back()) - along(path.x[0], path.y[0]);
    EXPECT_NEAR(length, contour, 0.01 * contour);

    drains::CDrainView view(m_doc.get());
    ASSERT_GE(hydrology::StoreContourBank(*m_doc, view, request, path), 0);
    ASSERT_EQ(Drains().GetCount(), 1);
    EXPECT_EQ(Drains().GetDrain(0).m_Name, "Level");
    // The request above sets no corridor width; 40 is the default that the stored drain ends up
    // with.
    EXPECT_DOUBLE_EQ(Drains().GetDrain(0).m_CorridorWidth, 40.0);
}

TEST_F(ContourBankTest, ABankEndsWhereItCrossesAStopLine)
{
    Survey(0, 0, 20, 10, [](double x, double) { return 100 - 0.1 * x; });
    // On this plane the level line through the seed runs due north along x = 100. It meets y = 60
    // after four steps of 10, well before the length of 150 would carry it to y = 170.
    Banks().AddBank("stop", {50, 150}, {60, 60});
    Banks().MarkCurrentAsStop();
    ContourBankRequest request;
    request.startX = 100;
    request.startY = 20;
    request.direction = 0;
    request.step = 10;
    request.grade = 0;
    request.maxLength = 150;
    request.smoothing = 0;
    const ContourBankPath path = hydrology::TraceContourBank(*m_doc, request);
    ASSERT_GE(path.x.size(), 2u);
    EXPECT_NEAR(path.y.back(), 60, 1e-6);
    EXPECT_NEAR(path.x.back(), 100, 1e-6);
    EXPECT_NEAR(path.z.back(), path.z.front(), 1e-9);
}

TEST_F(ContourBankTest, TheSectionProfileMarksEveryBankTheLineCrosses)
{
    // The job's banks, through the crossing the bank list installs: one
    // crossed once, one zigzag crossed twice, one beside the line.
    Survey(0, 0, 20, 10, [](double x, double) { return 100 - 0.1 * x; });
    Banks().AddBank("one", {40, 40}, {-10, 100});
    Banks().AddBank("zigzag", {100, 140, 160}, {-10, 100, -10});
    Banks().AddBank("beside", {250, 250}, {-10, 100});
    planview::SectionLine line;
    line.X = {20, 180};
    line.Y = {50, 50};
    line.drainSection = true;
    // The section starts at x = 20, so an offset of -80 puts distance zero at x = 100.
    line.startOffset = -80;
    drains::CDrainView view(m_doc.get());
    view.SelectNaturalSurface();
    const drains::SectionProfile p = drains::BuildSectionProfile(line, view, nullptr);
    ASSERT_EQ(p.bankDistances.size(), 3u);
    ASSERT_EQ(p.bankHeights.size(), 3u);
    // Where y = 50 cuts each bank, in order along the line. The zigzag climbs 110 over 40 in x and
    // is cut 60 up, at about 121.8, then descends 110 over 20 and is cut 50 down, at about 149.1.
    // With the offset, the distances are -60, 21.8 and 49.1.
    const double xs[] = {40, 100 + 40.0 * 60 / 110, 140 + 20.0 * 50 / 110};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Along the line from its first end, less the line's offset from the centre.
        EXPECT_NEAR(p.bankDistances[i], xs[i] - 20 - 80, 1e-6);
        EXPECT_NEAR(p.bankHeights[i], 100 - 0.1 * xs[i], 1e-3);
    }
}

TEST_F(ContourBankTest, RefusedTracesLeaveTheDrainOfTheNameAndAConfirmedNameIsKept)
{
    Survey(0, 0, 20, 10, [](double x, double) { return 100 - 0.1 * x; });
    drains::CDrainView view(m_doc.get());
    ContourBankRequest request = LevelNorth("maindrain", 100, 20);
    ContourBankPath first = hydrology::TraceContourBank(*m_doc, request);
    ASSERT_GE(hydrology::StoreContourBank(*m_doc, view, request, first), 0);
    ASSERT_EQ(Drains().GetCount(), 1);
    // A name holding "drain" is kept as the user confirmed it.
    EXPECT_EQ(Drains().GetDrain(0).m_Name, "maindrain");
    const std::size_t nodes = Drains().GetDrain(0).m_NodeX.size();

    struct Case {
        double x, y;
        const char* told;
    };
    // The survey covers x from 0 to 200. The first seed has no ground under it; the second has,
    // but heading east a step of 10 would end at 205, beyond the edge.
    for (const Case& c :
         {Case{-50, 20, "lies off the surface"}, Case{195, 20, "Problem getting start height"}}) {
        ContourBankRequest off = request;
        off.startX = c.x;
        off.startY = c.y;
        off.direction = 90;
        ContourBankPath refused = hydrology::TraceContourBank(*m_doc, off);
        EXPECT_TRUE(refused.x.empty());
        EXPECT_NE(refused.message.find(c.told), std::string::npos) << refused.message;
        // The refused request still carries the name "maindrain". Storing must therefore check the
        // path before it removes the old drain, or the count and node checks below would fail.
        EXPECT_EQ(hydrology::StoreContourBank(*m_doc, view, off, refused), -1);
        ASSERT_EQ(Drains().GetCount(), 1);
        EXPECT_EQ(Drains().GetDrain(0).m_NodeX.size(), nodes);
    }
    // A seed alone (no ground at the grade ahead) replaces nothing either.
    ContourBankPath lone;
    // Built by hand with one point and no message, so the message expected below can only come
    // from StoreContourBank, which writes it into the path it is given.
    lone.x = {100};
    lone.y = {20};
    lone.z = {90};
    EXPECT_EQ(hydrology::StoreContourBank(*m_doc, view, request, lone), -1);
    EXPECT_FALSE(lone.message.empty());
    EXPECT_EQ(Drains().GetDrain(0).m_NodeX.size(), nodes);
}

// Storing a bank recalculates its drain over the natural and the design
// surface; the surface it was traced on stays current, so the next seed
// beyond the design lies on the surface.
TEST_F(ContourBankTest, TheSurfaceTracedOnStaysCurrentAfterTheBankIsStored)
{
    int number = 1;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const double x = i * 10.0, y = j * 10.0;
            const float h = static_cast<float>(100 - 0.1 * x);
            // A design over the west half only.
            const float design = x <= 100 ? h - 0.5f : 1e15f;
            m_doc->AddPoint("0", number++, x, y, h, "ns", "", 0, 1e15f, 1e15f, design, 0, 0, false);
        }
    m_doc->m_points.RebuildIndexes(nullptr);
    CSurfaceForming(*m_doc).OnAutocreateSurfaces();
    CSurfaceServices services(*m_doc);
    // The design surface is selected first and the natural one last, so both exist and the natural
    // one is current when tracing begins.
    ASSERT_GE(services.SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles), 0);
    const int natural = services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    ASSERT_GE(natural, 0);

    drains::CDrainView view(m_doc.get());
    ContourBankRequest request = LevelNorth("east bank", 150, 20);
    // Both seeds lie at x = 150, where there is no design. If storing the first bank left the
    // design surface current, the second trace would start off the surface.
    for (double seed : {20.0, 60.0}) {
        request.startY = seed;
        ContourBankPath path = hydrology::TraceContourBank(*m_doc, request);
        EXPECT_TRUE(path.message.empty()) << path.message;
        ASSERT_GE(hydrology::StoreContourBank(*m_doc, view, request, path), 0) << path.message;
        // Fetched again on each pass, because storing recalculates over other surfaces and an
        // earlier pointer might not be the current model.
        const FormTri* model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetModelNumber(), natural);
        EXPECT_EQ(model->GetSurfaceKind(), surface::kSurfaceNatural);
    }
}

TEST_F(ContourBankTest, TwoBankAlignmentsKeepBothSetsOfDrainsThroughASave)
{
    Survey(0, 0, 30, 10, [](double x, double y) { return 100 - 0.02 * x + 0.001 * y; });
    for (const char* name : {"bank", "bank"}) {
        (void)name;
        // Both passes ask for the same stem, and the list makes bank1 and bank2 of it. The index
        // then sets them apart: the first is smoothed and lies at y = 100, the second is
        // unsmoothed at y = 180.
        const int i = Banks().AddBank("bank", {50, 250}, {0, 0});
        CBankAlignment& b = Banks().GetBank(i);
        b.spacingMode = 0;
        // Each value gives one drain on either side, so two values make the four drains that
        // StoreBanks must report for each bank.
        b.spacingValues = {20, 100};
        b.pointDistance = 10;
        b.maxLength = 200;
        b.smoothingDistance = i == 0 ? 20 : 0;
        b.leftGrade = 0.1;
        b.rightGrade = 0.1;
        for (auto& node : b.nodes) node.y = 100 + 80 * i;
    }
    drains::CDrainView view(m_doc.get());
    int progressCalls = 0;
    for (int i = 0; i < 2; ++i) {
        // The callback is asked during the trace and continues it by returning true. Tracing only
        // fills the run; drains enter the document in StoreBanks.
        hydrology::BankRun run =
            hydrology::TraceBanks(*m_doc, Banks().GetBank(i), [&](int, const std::string&) {
                ++progressCalls;
                return true;
            });
        ASSERT_FALSE(run.cancelled);
        EXPECT_EQ(hydrology::StoreBanks(*m_doc, view, run), 4)
            << ::testing::PrintToString(run.messages);
    }
    // FindColumn gives -1 for a column that doesn't exist: the run must not leave this one among
    // the document's attributes, which are saved below.
    EXPECT_EQ(m_doc->m_attributes.FindColumn("TempSmooth"), -1);
    EXPECT_GT(progressCalls, 4);
    std::vector<std::string> names;
    Drains().GetNames(names);
    // The number at the end is the index of the spacing value, and for each value the right side
    // comes before the left.
    EXPECT_EQ(names, (std::vector<std::string>{"bank1_right0", "bank1_left0", "bank1_right1",
                                               "bank1_left1", "bank2_right0", "bank2_left0",
                                               "bank2_right1", "bank2_left1"}));
    // Cancelling traces nothing and stores nothing.
    hydrology::BankRun cancelled = hydrology::TraceBanks(
        *m_doc, Banks().GetBank(0), [](int, const std::string&) { return false; });
    // Bank1 already has its four drains here, so the unchanged count of 8 also shows that a
    // cancelled run removes none of them.
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(hydrology::StoreBanks(*m_doc, view, cancelled), 0);
    EXPECT_EQ(Drains().GetCount(), 8);

    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    // The document is released before the job is opened again, so what follows can only come from
    // what was saved.
    m_doc.reset();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);
    ASSERT_EQ(Banks().GetCount(), 2);
    EXPECT_EQ(Banks().GetBank(1).name, "bank2");
    EXPECT_EQ(Banks().GetBank(1).spacingValues, (std::vector<double>{20, 100}));
    std::vector<std::string> back;
    Drains().GetNames(back);
    EXPECT_EQ(back, names);
    // Index 7 is bank2_left1, the last drain stored. At least two nodes show that its line came
    // back and not just its name.
    EXPECT_GE(Drains().GetDrain(7).m_NodeX.size(), 2u);
}

}  // namespace banktest
