#include <gtest/gtest.h>

#include <vector>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"

TEST(CalcMsg, ReachesOnlyTheJobsObserversAndRefusesMismatchedRecords)
{
    CBrantlowDoc a, b;
    std::vector<int> seenA, seenB;
    int ida = document::Subscribe(a, [&](const document::Message& m) { seenA.push_back(m.code); });
    int idb = document::Subscribe(b, [&](const document::Message& m) { seenB.push_back(m.code); });

    EXPECT_EQ(document::NotifyViewsImported(a), 1);
    EXPECT_EQ(document::Send(a, {document::kMarkPoint, document::PointRecord{1, 2}}), 1);
    // A line record where a point is expected is refused, nobody hears it.
    EXPECT_EQ(document::Send(a, {document::kMarkPoint, document::LineRecord{}}), 0);
    EXPECT_EQ(document::Send(a, {document::kRubberBandLine, {}}), 0);
    // Unknown codes are delivered and answered 1; the view ignores them.
    EXPECT_EQ(document::Send(a, {999, {}}), 1);
    EXPECT_EQ(seenA, (std::vector<int>{25, 21, 999}));
    EXPECT_TRUE(seenB.empty());

    document::Unsubscribe(ida);
    document::NotifyViewsImported(a);
    EXPECT_EQ(seenA.size(), 3u);
    document::Unsubscribe(idb);
}

TEST(CalcMsg, TheProfileCursorIsSentOnlyWhereThereIsAPosition)
{
    CBrantlowDoc job;
    std::vector<document::PointRecord> marked;
    const int id = document::Subscribe(job, [&](const document::Message& m) {
        if (m.code == document::kProfileCursor)
            marked.push_back(std::get<document::PointRecord>(m.record));
    });
    struct Case {
        double x, y;
        int sent;
    };
    // A cursor off the drain has no plan point (1e15): nothing is marked.
    const Case cases[] = {{500, 600, 1}, {1e15, 600, 0}, {500, -1e15, 0}, {-1e10, 1e10, 1}};
    for (const Case& c : cases) EXPECT_EQ(document::TrackProfileCursor(job, c.x, c.y), c.sent);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].x, 500);
    EXPECT_EQ(marked[0].y, 600);
    EXPECT_EQ(marked[1].x, -1e10);
    // A mismatched record for the code is refused.
    EXPECT_EQ(document::Send(job, {document::kProfileCursor, document::LineRecord{}}), 0);
    document::Unsubscribe(id);
}
