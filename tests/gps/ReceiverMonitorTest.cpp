// The receiver monitor's list: sentences as they come, filtered by type for
// every talker, the last 51 kept, a sentence split between steps kept whole.
#include "gps/ReceiverMonitor.h"

#include <gtest/gtest.h>

#include "tests/support/NmeaWriter.h"

using gps::CMonitorList;
using gps::MonitorFilters;

TEST(ReceiverMonitor, FiltersByTypeForEveryTalker)
{
    CMonitorList list;
    MonitorFilters f;
    f.gsv = false;
    f.gga = false;
    const std::string bytes = nmeatest::Gga({}) + nmeatest::Gsv("GP", 1, 1, 1, {{3, 40}}) +
                              nmeatest::Gsv("GN", 1, 1, 1, {{3, 40}}) + nmeatest::Rmc("GN") +
                              "$pgrme,1*00\r\n" + nmeatest::WithChecksum("GNGGA,1");
    EXPECT_EQ(list.Add(bytes, f), 2u);
    ASSERT_EQ(list.Lines().size(), 2u);
    EXPECT_EQ(list.Lines()[0].substr(0, 6), "$GNRMC");
    // Other types always pass, upper-cased.
    EXPECT_EQ(list.Lines()[1], "$PGRME,1*00");
}

TEST(ReceiverMonitor, KeepsTheLast51AndSentencesSplitBetweenSteps)
{
    CMonitorList list;
    for (int i = 0; i < 60; ++i)
        list.Add(nmeatest::WithChecksum("GPZDA," + std::to_string(i)), MonitorFilters{});
    ASSERT_EQ(list.Lines().size(), CMonitorList::kMaxLines);
    EXPECT_EQ(list.Lines().front().substr(0, 9), "$GPZDA,9*");
    EXPECT_EQ(list.Lines().back().substr(0, 10), "$GPZDA,59*");

    list.Clear();
    const std::string s = nmeatest::Rmc("GP");
    EXPECT_EQ(list.Add("junk" + s.substr(0, 20), MonitorFilters{}), 0u);
    EXPECT_EQ(list.Add(s.substr(20, s.find('*') + 2 - 20), MonitorFilters{}), 0u);
    EXPECT_EQ(list.Add(s.substr(s.find('*') + 2), MonitorFilters{}), 1u);
    EXPECT_EQ(list.Lines().back(), s.substr(0, s.find('*') + 3));
    // A sentence cut short by the next one is not listed; the next one is.
    EXPECT_EQ(list.Add("$GPGSA,1,2$GPVTG,3*00", MonitorFilters{}), 1u);
    EXPECT_EQ(list.Lines().back(), "$GPVTG,3*00");
    // A run that never ends is not kept forever.
    list.Add("$" + std::string(1000, 'x'), MonitorFilters{});
    EXPECT_EQ(list.Add("*00", MonitorFilters{}), 0u);
}
