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
