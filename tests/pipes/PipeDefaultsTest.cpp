// The "PIPES" defaults: every key's name and default, what the getters read,
// what saving writes, and the pipe record taking its kind's defaults.
#include <gtest/gtest.h>

#include <memory>

#include "pipes/Pipe.h"
#include "pipes/PipeDefaults.h"
#include "platform/Settings.h"

namespace {

using pipes::CPipe;
using pipes::kNoValue;
using pipes::PipeFlag;
using pipes::PipeValue;

class PipeDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
    }
    void TearDown() override { platform::SetCurrentSettings(nullptr); }
    void Put(const std::string& key, const std::string& text)
    {
        m_settings->SetString("PIPES", key, text);
    }
    void Put(const std::string& key, int value) { m_settings->SetInt("PIPES", key, value); }

    std::shared_ptr<platform::MemorySettings> m_settings;
};

TEST_F(PipeDefaultsTest, EveryKeyOfTheThreeKindsWithItsDefault)
{
    struct Row {
        PipeValue value;
        PipeFlag flag;
        double main, submain, lateral;
        int mainFlag, submainFlag, lateralFlag;
    };
    const Row rows[] = {
        {PipeValue::MinDepth, PipeFlag::MinDepth, 0.1, 0.1, 0.1, 0, 0, 0},
        {PipeValue::IdealDepth, PipeFlag::IdealDepth, 0.2, 0.2, 0.3, 0, 0, 0},
        // The lateral's maximum depth lies above its ideal depth, off.
        {PipeValue::MaxDepth, PipeFlag::MaxDepth, 0.3, 0.3, 0.1, 0, 0, 0},
        // Every minimum grade is on, so that no pipe rises to its outlet.
        {PipeValue::MinGrade, PipeFlag::MinGrade, 0.03, 0.03, 0.03, 1, 1, 1},
        {PipeValue::MaxGrade, PipeFlag::MaxGrade, 3.0, 3.0, 3.0, 0, 0, 0},
        {PipeValue::Smooth, PipeFlag::Smooth, 10.0, 10.0, 10.0, 0, 0, 0},
        {PipeValue::Offset, PipeFlag::Offset, 0.0, 0.0, 0.0, 0, 0, 0},
        {PipeValue::Width, PipeFlag::Width, 10.0, 10.0, 10.0, 10, 10, 0},
    };
    int keys = 0;
    for (const Row& r : rows) {
        const double values[] = {r.main, r.submain, r.lateral};
        const int flags[] = {r.mainFlag, r.submainFlag, r.lateralFlag};
        for (int kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(pipes::GetPipeValue(kind, r.value), values[kind])
                << pipes::PipeValueSetting(kind, r.value);
            EXPECT_EQ(pipes::GetPipeFlag(kind, r.flag), flags[kind])
                << pipes::PipeFlagSetting(kind, r.flag);
            keys += pipes::PipeKindHasKey(kind, r.value) + pipes::PipeKindHasKey(kind, r.flag);
        }
    }
    EXPECT_EQ(keys, 46);
    EXPECT_EQ(pipes::PipeValueSetting(2, PipeValue::IdealDepth), "LATERAL_IDEALDEPTH");
    EXPECT_EQ(pipes::PipeFlagSetting(1, PipeFlag::Offset), "SUBMAIN_CHECKOFFSET");
    EXPECT_EQ(pipes::PipeValueSetting(0, PipeValue::Width), "MAIN_DRAINWIDTH");
    EXPECT_EQ(pipes::PipeFlagSetting(7, PipeFlag::Width), "LATERAL_CHECKWIDTH");
    // A main's and a submain's defaults keep min <= ideal <= max, ticked or
    // not; the lateral's maximum, once ticked, is told as out of order.
    pipes::PipeDefaultsTable all = pipes::ReadPipeDefaults();
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(all, 2), "");
    for (auto& row : all.flags) row.fill(1);
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(all, 0), "");
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(all, 1), "");
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(all, 2), "Lateral");
}

TEST_F(PipeDefaultsTest, StoredTextsAndFlagsAreRead)
{
    Put("SUBMAIN_MINDEPTH", "0.650");
    Put("SUBMAIN_CHECKMINDEPTH", 1);
    Put("LATERAL_MAXGRADE", "1000000000000000.000");
    Put("MAIN_SMOOTH", "not a number");
    Put("MAIN_OFFSET", "7");  // a main has no offset key: never read
    EXPECT_EQ(pipes::GetPipeValue(1, PipeValue::MinDepth), 0.65);
    EXPECT_EQ(pipes::GetPipeFlag(1, PipeFlag::MinDepth), 1);
    EXPECT_EQ(pipes::GetPipeFlag(0, PipeFlag::MinDepth), 0);
    EXPECT_EQ(pipes::GetPipeValue(2, PipeValue::MaxGrade), 1e15);
    EXPECT_EQ(pipes::GetPipeValue(0, PipeValue::Smooth), 10.0);
    EXPECT_EQ(pipes::GetPipeValue(0, PipeValue::Offset), 0.0);
}

TEST_F(PipeDefaultsTest, WritingStoresTextsWithThreeDecimalsAndTheFlags)
{
    pipes::PipeDefaultsTable t = pipes::ReadPipeDefaults();
    t.Value(0, PipeValue::MinDepth) = 0.12345;
    t.Value(2, PipeValue::Offset) = kNoValue;
    t.Flag(1, PipeFlag::Smooth) = 1;
    t.Value(0, PipeValue::Offset) = 9;  // no such key for a main
    pipes::WritePipeDefaults(t);
    EXPECT_EQ(m_settings->GetString("PIPES", "MAIN_MINDEPTH"), "0.123");
    EXPECT_EQ(m_settings->GetString("PIPES", "LATERAL_OFFSET"), "1000000000000000.000");
    EXPECT_EQ(m_settings->GetString("PIPES", "LATERAL_IDEALDEPTH"), "0.300");
    EXPECT_EQ(m_settings->GetInt("PIPES", "SUBMAIN_CHECKSMOOTH", -1), 1);
    EXPECT_EQ(m_settings->GetInt("PIPES", "MAIN_CHECKWIDTH", -1), 10);
    EXPECT_FALSE(m_settings->HasValue("PIPES", "MAIN_OFFSET"));
    EXPECT_FALSE(m_settings->HasValue("PIPES", "MAIN_CHECKOFFSET"));
    EXPECT_EQ(m_settings->ValueNames("PIPES").size(), 46u);
}

TEST_F(PipeDefaultsTest, DepthsOutOfOrderAmongTheTickedLimits)
{
    pipes::PipeDefaultsTable t = pipes::ReadPipeDefaults();
    t.Value(2, PipeValue::MaxDepth) = 0.1;             // below the lateral's ideal 0.3
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(t, 2), "");  // the maximum is not ticked
    t.Flag(2, PipeFlag::MaxDepth) = 1;
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(t, 2), "Lateral");
    t.Value(2, PipeValue::MaxDepth) = kNoValue;  // no maximum at all
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(t, 2), "");
    t.Flag(0, PipeFlag::MinDepth) = 1;
    t.Value(0, PipeValue::MinDepth) = 0.25;  // above the main's ideal 0.2
    EXPECT_EQ(pipes::PipeDepthsOutOfOrder(t, 0), "Main");
}

CPipe PipeOfKind(int kind)
{
    CPipe p;
    p.kind = kind;
    p.minHeightOn = p.maxHeightOn = true;
    p.minHeight = 97;
    p.maxHeight = 99;
    p.minGrade = 0.5;
    p.minGradeOn = false;
    p.offset = 0.4;
    p.offsetOn = true;
    p.catchWidth = 3;
    return p;
}

TEST_F(PipeDefaultsTest, APipeTakesTheDefaultsOfItsKind)
{
    Put("SUBMAIN_MINGRADE", "0.080");
    Put("SUBMAIN_CHECKMINGRADE", 1);
    Put("MAIN_MINGRADE", "0.070");
    Put("MAIN_CHECKMINGRADE", 1);
    Put("LATERAL_OFFSET", "0.250");
    Put("LATERAL_CHECKOFFSET", 0);
    Put("LATERAL_DRAINWIDTH", "15.000");
    Put("LATERAL_IDEALDEPTH", "0.450");

    // One group on a submain: that group, and both height limits off.
    CPipe sub = PipeOfKind(CPipe::kSubmain);
    sub.ApplyMinGradeDefault();
    EXPECT_TRUE(sub.minGradeOn);
    EXPECT_EQ(sub.minGrade, 0.08);
    EXPECT_FALSE(sub.minHeightOn);
    EXPECT_FALSE(sub.maxHeightOn);
    EXPECT_EQ(sub.minHeight, kNoValue);
    EXPECT_EQ(sub.maxHeight, kNoValue);
    EXPECT_TRUE(sub.offsetOn);
    EXPECT_EQ(sub.catchWidth, 3.0);

    // On a main: that group only.
    CPipe main = PipeOfKind(CPipe::kMain);
    main.ApplyMinGradeDefault();
    EXPECT_EQ(main.minGrade, 0.07);
    EXPECT_TRUE(main.minHeightOn && main.maxHeightOn);
    EXPECT_EQ(main.minHeight, 97.0);
    // A main never receives an offset default.
    main.ApplyAllDefaults();
    EXPECT_TRUE(main.offsetOn);
    EXPECT_EQ(main.offset, 0.4);
    EXPECT_EQ(main.maxDepth, 0.3);
    EXPECT_EQ(main.minHeight, 97.0);

    // Every group on a lateral; a kind above 2 is a lateral.
    CPipe lat = PipeOfKind(7);
    lat.ApplyAllDefaults();
    EXPECT_FALSE(lat.offsetOn);
    EXPECT_EQ(lat.offset, 0.25);
    EXPECT_EQ(lat.catchWidth, 15.0);
    EXPECT_EQ(lat.idealDepth, 0.45);
    EXPECT_FALSE(lat.minDepthOn);
    EXPECT_EQ(lat.minDepth, 0.1);
    EXPECT_EQ(lat.smooth, 10.0);

    // A locked pipe takes nothing.
    CPipe locked = PipeOfKind(CPipe::kLateral);
    locked.SetLocked(true);
    const auto before = locked.GetConstraints();
    locked.ApplyAllDefaults();
    locked.ApplyDefaults(true, true, true, true, true, true, true, true);
    const auto after = locked.GetConstraints();
    EXPECT_EQ(after.minGrade, before.minGrade);
    EXPECT_EQ(after.minHeight, before.minHeight);
    EXPECT_TRUE(after.maxHeightOn);
    EXPECT_EQ(locked.catchWidth, 3.0);
}

}  // namespace
