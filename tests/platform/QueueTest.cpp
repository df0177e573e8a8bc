// The serial port's ring buffer: its result codes at the edges, wrapping, and
// one thread pushing while another pops.
#include "platform/Queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::Queue;

TEST(Queue, CodesAtTheEdgesAndWrapping)
{
    Queue<unsigned short> q;
    unsigned short e = 0;
    // Without storage every operation says so.
    EXPECT_EQ(q.Push(1), Queue<unsigned short>::kNoStorage);
    EXPECT_EQ(q.Pop(e), Queue<unsigned short>::kNoStorage);
    EXPECT_EQ(q.Front(e), 1);
    EXPECT_EQ(q.PeekAt(e, 0), 1);

    ASSERT_EQ(q.Resize(4), 4u);
    EXPECT_EQ(q.Pop(e), Queue<unsigned short>::kFullOrEmpty);
    EXPECT_EQ(q.Front(e), 1);
    for (unsigned short i = 1; i <= 4; ++i) EXPECT_EQ(q.Push(i), 0);
    // Full: nothing stored, the contents unchanged.
    EXPECT_EQ(q.Push(99), Queue<unsigned short>::kFullOrEmpty);
    EXPECT_EQ(q.Count(), 4u);
    ASSERT_EQ(q.Front(e), 0);
    EXPECT_EQ(e, 1);

    // Wrap the write index: the newest element is at count - 1.
    ASSERT_EQ(q.Pop(e), 0);
    ASSERT_EQ(q.Pop(e), 0);
    EXPECT_EQ(e, 2);
    EXPECT_EQ(q.Push(5), 0);
    EXPECT_EQ(q.Push(6), 0);
    ASSERT_EQ(q.PeekAt(e, q.Count() - 1), 0);
    EXPECT_EQ(e, 6);
    ASSERT_EQ(q.PeekAt(e, 0), 0);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(q.PeekAt(e, q.Count()), 1);  // past the count
    EXPECT_EQ(q.PopAll(), (std::vector<unsigned short>{3, 4, 5, 6}));

    // Pushing many stores what fits; Resize and Clear empty it.
    const unsigned short many[] = {7, 8, 9, 10, 11};
    EXPECT_EQ(q.PushSome(many, 5), 4u);
    q.Clear();
    EXPECT_EQ(q.Count(), 0u);
    q.Push(1);
    EXPECT_EQ(q.Resize(0), 0u);
    EXPECT_EQ(q.Push(1), Queue<unsigned short>::kNoStorage);
}

TEST(QueueThread, OnePushesWhileAnotherPopsEveryElementOnceInOrder)
{
    Queue<unsigned short> q;
    q.Resize(64);
    constexpr int kCount = 200000;
    std::thread producer([&] {
        for (int i = 0; i < kCount;) {
            const unsigned short value = static_cast<unsigned short>(i);
            if (q.Push(value) == 0)
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int next = 0;
    bool inOrder = true;
    while (next < kCount) {
        unsigned short e = 0;
        if (q.Pop(e) != 0) {
            std::this_thread::yield();
            continue;
        }
        inOrder = inOrder && e == static_cast<unsigned short>(next);
        ++next;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(q.Count(), 0u);
}
