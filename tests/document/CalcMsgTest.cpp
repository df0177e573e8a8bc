#include <gtest/gtest.h>

#include <vector>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"

TEST(CalcMsg, ReachesOnlyTheJobsObserversAndRefusesMismatchedRecords)
{
    CBrantlowDoc a, b;
    std::vector<int> seenA, seenB;
    int ida = calcmsg::Subscribe(a, [&](const calcmsg::Message& m) { seenA.push_back(m.code); });
    int idb = calcmsg::Subscribe(b, [&](const calcmsg::Message& m) { seenB.push_back(m.code); });

    EXPECT_EQ(calcmsg::NotifyViewsImported(a), 1);
    EXPECT_EQ(calcmsg::Send(a, {calcmsg::kMarkPoint, calcmsg::PointRecord{1, 2}}), 1);
    // A line record where a point is expected is refused, nobody hears it.
    EXPECT_EQ(calcmsg::Send(a, {calcmsg::kMarkPoint, calcmsg::LineRecord{}}), 0);
    EXPECT_EQ(calcmsg::Send(a, {calcmsg::kRubberBandLine, {}}), 0);
    // Unknown codes are delivered and answered 1; the view ignores them.
    EXPECT_EQ(calcmsg::Send(a, {999, {}}), 1);
    EXPECT_EQ(seenA, (std::vector<int>{25, 21, 999}));
    EXPECT_TRUE(seenB.empty());

    calcmsg::Unsubscribe(ida);
    calcmsg::NotifyViewsImported(a);
    EXPECT_EQ(seenA.size(), 3u);
    calcmsg::Unsubscribe(idb);
}
