// Surface parameters and the surface list with its stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceTestJob.h"

using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::kSurfacePonding;

namespace {

// Returns the whole content of a stored stream from the test data folder, named by the stream
// version it was written in.
Bytes Fixture(const std::string& name)
{
    return ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/surface/params/" + name);
}

// Gives every test its own settings held in memory. Contour defaults come from the current
// settings, so a test sees the values it has set and otherwise the built-in ones.
class SurfaceParamsTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
    }
    void TearDown() override
    {
        // The current settings are shared by the whole process, so they are taken away here and do
        // not reach the next test.
        platform::SetCurrentSettings(nullptr);
        SurfaceTestJob::TearDown();
    }

    // Points 10..14 with heights 100.123456789 .. 90 and design heights.
    void AddPoints()
    {
        // The codes run B, A, C, B, D, neither sorted nor unique, so the first and last code
        // cannot be taken from the first and last point.
        Add(10, 0, 0, 100.123456789f, 101.0f, "B");
        Add(11, 50, 0, 95.0f, 96.0f, "A");
        Add(12, 50, 40, 90.0f, 89.5f, "C");
        Add(13, 0, 40, 92.0f, 93.0f, "B");
        Add(14, 25, 20, 0.0005f, 1e15f, "D");  // no counted height
        Index();
    }

    std::shared_ptr<platform::MemorySettings> m_settings;
};

}  // namespace

TEST_F(SurfaceParamsTest, FreshSurfaceIsUnsetAndModified)
{
    CSurfaceParams s;
    // 1e15 stands for a range not yet set. InitDefaults fills in a surface in this state and
    // leaves one with a real range alone, as a later test shows.
    EXPECT_EQ(s.GetMinHeight(), 1e15);
    EXPECT_TRUE(s.IsModified());
    EXPECT_EQ(s.GetNumber(), 0);
    EXPECT_EQ(s.GetKind(), 0);
    EXPECT_EQ(s.GetContourSetCount(), 0);
    s.ClearModified();
    EXPECT_FALSE(s.IsModified());
}

TEST_F(SurfaceParamsTest, SetterClampsAndGetterRepairs)
{
    CSurfaceParams s;
    // Modes from 0 to 6 are kept. A value outside falls back to 0 and is not moved to the nearest
    // end, so 7 gives 0 and not 6.
    struct {
        std::int16_t in;
        std::int16_t stored;
    } modes[] = {{7, 0}, {-1, 0}, {6, 6}, {3, 3}};
    for (auto m : modes) {
        s.SetShadingMode(m.in);
        EXPECT_EQ(s.GetShadingMode(), m.stored) << m.in;
    }
    // Too small, too large and NaN all come back as the default 5. NaN needs care in such a check,
    // since it compares false with both limits.
    struct {
        double in;
        double out;
    } spacing[] = {{0.0005, 5}, {2000, 5}, {NAN, 5}, {2.5, 2.5}};
    for (auto c : spacing) {
        s.SetLegendSpacing(c.in);
        EXPECT_EQ(s.GetLegendSpacing(), c.out);
        EXPECT_EQ(s.GetLegendSpacing(), c.out);  // kept
    }
    // Unlike the spacing, the bump scale moves to the nearer end of 0 to 1000: 5000 becomes 1000
    // and -3 becomes 0.
    struct {
        double in;
        double out;
    } bump[] = {{-3, 0}, {5000, 1000}, {20, 20}};
    for (auto c : bump) {
        s.SetBumpScale(c.in);
        EXPECT_EQ(s.GetBumpScale(), c.out);
    }
    s.SetLegendEasting(NAN);
    EXPECT_EQ(s.GetLegendEasting(), 0.0);
    // Only the low byte counts: 0x1201 is kept as 1, and 0x100 below is off although the number is
    // not zero.
    s.SetBumpMap(0x1201);
    EXPECT_EQ(s.GetBumpMapByte(), 1);
    s.SetBumpMap(0x100);
    EXPECT_FALSE(s.GetBumpMap());
    // The check is on for 1 alone. Another nonzero value such as 2 reads as off.
    s.SetTriangleSideCheck(2);
    EXPECT_FALSE(s.GetTriangleSideCheck());
    s.SetTriangleSideCheck(1);
    EXPECT_TRUE(s.GetTriangleSideCheck());
    s.SetShowColours(0x10000);  // only the low 16 bits count
    EXPECT_FALSE(s.GetShowColours());
}

TEST_F(SurfaceParamsTest, KindNames)
{
    // The place in the array is the kind's number. Kind 3 has no name although it lies between
    // named kinds, and 6 is past the last one.
    const char* names[] = {"Natural",    "Design",  "Combined", "Unknown",
                           "Difference", "Ponding", "Unknown"};
    CSurfaceParams s;
    for (std::uint16_t k = 0; k < 7; ++k) {
        s.SetKind(k);
        EXPECT_EQ(s.GetKindName(), names[k]);
    }
}

TEST_F(SurfaceParamsTest, MarkingSettersAndLists)
{
    CSurfaceParams s;
    // A new surface starts out modified, so the flag is cleared first to see which calls set it.
    s.ClearModified();
    s.SetRemoveSkinny(1);
    s.SetSkinnyFactor(0.1);
    s.SetLocked(1);
    s.SetMinorWidth(2);
    s.SetPosMajorColor(5);
    s.AddColourBand(1, 2);
    // With true as the last argument a range is added without marking the surface. The same call
    // with false, below, marks it.
    s.AddPointRange(1, 2, 1, true);
    s.SetName("plain");
    EXPECT_FALSE(s.IsModified());
    s.AddPointRange(3, 4, 1, false);
    EXPECT_TRUE(s.IsModified());

    s.AddContourSet(0.5, "minor", 1, 2, true);
    s.AddContourSet(1.0, "major", 1, 2, true);
    s.ClearModified();
    // Only sets 0 and 1 exist. Writing to set 2 is ignored without marking the surface, and
    // reading it gives 0.
    s.SetContourInterval(2, 9.0);  // no such set
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(s.GetContourInterval(2), 0.0);
    s.SetContourInterval(1, 2.0);
    EXPECT_TRUE(s.IsModified());
    EXPECT_EQ(s.GetContourInterval(1), 2.0);

    // The lists treat a bad index differently: point and code ranges throw, while a missing
    // polyline reports 0 vertices.
    EXPECT_THROW(s.GetPointRangeFrom(5), std::invalid_argument);
    EXPECT_THROW(s.GetCodeRangeFrom(0), std::invalid_argument);
    EXPECT_EQ(s.GetPolylineVertexCount(3), 0);

    std::string longCode(40, 'x');
    s.AddCodeRange(longCode, "b", 1, true);
    // Texts that are too long are cut and not refused: codes at 32 characters, and names set
    // through SetNameText at 30.
    EXPECT_EQ(s.GetCodeRangeFrom(0).size(), 32u);
    s.SetNameText(std::string(40, 'n'));
    EXPECT_EQ(s.GetName().size(), 30u);
}

TEST_F(SurfaceParamsTest, SetupFillsANewSurface)
{
    AddPoints();
    CSurfaceParams s;
    // One call has to fill everything checked below: name, extent, heights, contour sets, the
    // ranges of points and codes, and the defaults.
    s.Setup(kSurfaceNatural, 3, m_points, true);
    EXPECT_EQ(s.GetName(), "Surface3");
    EXPECT_EQ(s.GetNumber(), 3);
    EXPECT_EQ(s.GetMinEast(), 0);
    EXPECT_EQ(s.GetMaxEast(), 50);
    EXPECT_EQ(s.GetMaxNorth(), 40);
    // Single precision in the range, the full value in the levels; the
    // 0.0005 height does not count in the scan.
    EXPECT_EQ(s.GetMinHeight(), static_cast<double>(90.0f));
    EXPECT_EQ(s.GetMaxHeight(), static_cast<double>(static_cast<float>(m_points.GetMaxHeight(0))));
    EXPECT_EQ(s.GetMaxContourLevel(0), m_points.GetMaxHeight(0));
    ASSERT_EQ(s.GetContourSetCount(), 2);
    EXPECT_EQ(s.GetContourSetName(0), "minor");
    // The heights run from 90 to about 100.12, a range of about 10.12, so the wide intervals 1 and
    // 5 are used.
    EXPECT_EQ(s.GetContourInterval(0), 1.0);  // range above 5
    EXPECT_EQ(s.GetContourInterval(1), 5.0);
    ASSERT_EQ(s.GetPointRangeCount(), 1);
    EXPECT_EQ(s.GetPointRangeFrom(0), 10);
    // The point range goes by number, so point 14 is within it although its height was left out of
    // the scan.
    EXPECT_EQ(s.GetPointRangeTo(0), 14);
    ASSERT_EQ(s.GetCodeRangeCount(), 1);
    EXPECT_EQ(s.GetCodeRangeFrom(0), m_points.GetFirstCode());
    EXPECT_EQ(s.GetCodeRangeTo(0), m_points.GetLastCode());
    EXPECT_FLOAT_EQ(s.GetMinPointDistance(), 0.001f);
    EXPECT_TRUE(s.GetTriangleSideCheck());
    EXPECT_EQ(s.GetRemoveSkinny(), 1);
    EXPECT_EQ(s.GetSkinnyFactor(), 0.05);
    // These are the values for a new surface. A surface read from an old stream without these
    // fields gets other ones: bump map off and scale 10.
    EXPECT_TRUE(s.GetBumpMap());
    EXPECT_EQ(s.GetBumpScale(), 20);
    EXPECT_EQ(s.GetStoredFactor(), 50);
    EXPECT_EQ(s.GetStoredValue(), 20);
    EXPECT_EQ(s.GetMajorWidth(), 1.0);  // "Contours" defaults
}

TEST_F(SurfaceParamsTest, HeightsKeepFullPrecisionInLevels)
{
    Add(1, 0, 0, 100.123456789f);
    Add(2, 1, 0, 90.0f);
    Index();
    CSurfaceParams s;
    s.Setup(kSurfaceNatural, 1, m_points, false);
    // The expected top is read back from the points, because the f suffix has already rounded the
    // literal to single precision.
    double top = m_points.GetMaxHeight(0);
    EXPECT_EQ(s.GetMaxHeight(), static_cast<double>(static_cast<float>(top)));
    EXPECT_EQ(s.GetMaxContourLevel(1), top);
    EXPECT_EQ(s.GetMinHeight(), 90.0);
}

TEST_F(SurfaceParamsTest, IntervalsByRange)
{
    // The lower point is at 10, so the tops give ranges of 5 and about 5.01. A range of exactly 5
    // still gets the fine intervals. There Setup takes 0.5 as the major interval but ResetRange
    // takes 1.0; above 5 the two agree.
    struct Case {
        float top;
        double setupMinor, setupMajor, resetMinor, resetMajor;
    };
    const Case cases[] = {{15.0f, 0.1, 0.5, 0.1, 1.0}, {15.01f, 1, 5, 1, 5}};
    for (const Case& c : cases) {
        // The points of the case before must go first, or their heights would widen the range.
        m_points.Clear();
        Add(1, 0, 0, 10.0f);
        Add(2, 1, 1, c.top);
        Index();
        CSurfaceParams s;
        s.Setup(kSurfaceNatural, 1, m_points, false);
        EXPECT_EQ(s.GetContourInterval(0), c.setupMinor) << c.top;
        EXPECT_EQ(s.GetContourInterval(1), c.setupMajor) << c.top;
        s.ResetRange(&m_attributes, m_points);
        EXPECT_EQ(s.GetContourInterval(0), c.resetMinor) << c.top;
        EXPECT_EQ(s.GetContourInterval(1), c.resetMajor) << c.top;
        CSurfaceParams w;
        // Setting up with the attribute table gives the major interval of ResetRange, not that of
        // the plain Setup.
        w.SetupWithAttributes(&m_attributes, kSurfaceNatural, 1, m_points, false);
        EXPECT_EQ(w.GetContourInterval(1), c.resetMajor) << c.top;
    }
}

TEST_F(SurfaceParamsTest, InitDefaultsOnASetRangeChangesNothing)
{
    AddPoints();
    CSurfaceParams s;
    s.Setup(kSurfaceNatural, 1, m_points, true);
    // Neither value is a default, so each would change if the two calls below filled the surface
    // again.
    s.SetMinorWidth(3);
    s.SetStoredFactor(7);
    s.InitDefaults(m_points);
    s.InitRange(m_points);
    EXPECT_EQ(s.GetMinorWidth(), 3);
    EXPECT_EQ(s.GetStoredFactor(), 7);
    EXPECT_EQ(s.GetPointRangeCount(), 1);

    CSurfaceParams fresh;
    fresh.AddContourSet(1, "minor", 0, 0, true);
    fresh.AddPointRange(1, 2, 1, true);
    // The minimum height is still 1e15 here, so the defaults are filled in. The contour set
    // already present gets the level range of the points, while the point range added above is
    // dropped.
    fresh.InitDefaults(m_points);
    EXPECT_EQ(fresh.GetMinorWidth(), 1);
    // InitDefaults gives the major contours a width of 2, where Setup ends with the 1.0 of the
    // contour defaults.
    EXPECT_EQ(fresh.GetMajorWidth(), 2);
    EXPECT_EQ(fresh.GetMinHeight(), 90.0);
    EXPECT_EQ(fresh.GetMaxContourLevel(0), m_points.GetMaxHeight(0));
    EXPECT_EQ(fresh.GetPointRangeCount(), 0);
}

TEST_F(SurfaceParamsTest, PondingHeightsComeFromPondDepth)
{
    AddPoints();
    int column = m_attributes.AddColumn("PondDepth", CAttributeTable::kDouble);
    // Rows 2 to 4 get no depth. The minimum below is still 0.25, so an unset row does not count as
    // a depth of 0.
    m_attributes.SetDouble(0, column, 0.25);
    m_attributes.SetDouble(1, column, 0.75);
    CSurfaceParams a;
    // Setup is given no attribute table, so its ponding heights come from the points.
    // SetupWithAttributes reads the PondDepth column instead.
    a.Setup(kSurfacePonding, 2, m_points, false);
    EXPECT_EQ(a.GetMinHeight(), static_cast<double>(static_cast<float>(m_points.GetMinHeight(5))));
    CSurfaceParams b;
    b.SetupWithAttributes(&m_attributes, kSurfacePonding, 2, m_points, false);
    EXPECT_EQ(b.GetMinHeight(), 0.25);
    EXPECT_EQ(b.GetMaxHeight(), 0.75);
    EXPECT_EQ(b.GetMinContourLevel(0), 0.25);
}

TEST_F(SurfaceParamsTest, DeletedPointsTakeNoPartInTheScan)
{
    AddPoints();
    // Point 12 is the lowest at 90. Once it is deleted, point 13 at 92 is the lowest that counts.
    ASSERT_GE(m_points.DeletePoint(12, true), 0);
    CSurfaceParams s;
    s.Setup(kSurfaceNatural, 1, m_points, false);
    EXPECT_EQ(s.GetMinHeight(), 92.0);
}

TEST_F(SurfaceParamsTest, ContourDefaultsFromSettings)
{
    m_settings->SetInt("Contours", "PosMajorColor", 0x0000FF);
    m_settings->SetInt("Contours", "NegMinorColor", 0x00FF00);
    // Difference and ponding surfaces have keys of their own, ending in Diff and Ponding. Natural
    // surfaces use the plain keys.
    m_settings->SetInt("Contours", "PosMajorColorDiff", 0x111111);
    m_settings->SetInt("Contours", "NegMajorColorPonding", 0x222222);
    m_settings->SetString("Contours", "MajorWidth", "2.5");
    m_settings->SetString("Contours", "MinorInterval", "0.250");
    // Text that is no number leaves the interval the surface already has, so the major set keeps
    // its 1.0.
    m_settings->SetString("Contours", "MajorInterval", "notdefined");

    CSurfaceParams natural;
    // The stored intervals go into existing contour sets, so both sets must be there before the
    // defaults are loaded.
    natural.AddContourSet(0.1, "minor", 0, 1, true);
    natural.AddContourSet(1.0, "major", 0, 1, true);
    natural.LoadContourDefaults();
    EXPECT_EQ(natural.GetPosMajorColor(), 0x0000FFu);
    EXPECT_EQ(natural.GetNegMinorColor(), 0x00FF00u);
    EXPECT_EQ(natural.GetMajorWidth(), 2.5);
    EXPECT_EQ(natural.GetMinorWidth(), 1.0);
    EXPECT_EQ(natural.GetContourInterval(0), 0.25);
    EXPECT_EQ(natural.GetContourInterval(1), 1.0);

    CSurfaceParams diff;
    diff.SetKind(kSurfaceDifference);
    diff.LoadContourDefaults();
    EXPECT_EQ(diff.GetPosMajorColor(), 0x111111u);

    CSurfaceParams pond;
    pond.SetKind(kSurfacePonding);
    // Where no ponding key is stored, the surface's present colour stays. The plain PosMajorColor
    // set above must not be used here, so 7 remains, while the negative major colour is replaced
    // from its key.
    pond.SetPosMajorColor(7);
    pond.SetNegMinorColor(9);
    pond.LoadContourDefaults();
    EXPECT_EQ(pond.GetPosMajorColor(), 7u);
    EXPECT_EQ(pond.GetNegMajorColor(), 0x222222u);
    EXPECT_EQ(pond.GetNegMinorColor(), 9u);  // its own colour is the default
}

TEST_F(SurfaceParamsTest, SavedContourDefaultsAreWhatNewSurfacesOfTheKindLoad)
{
    CSurfaceParams::ContourDefaults values;
    values.posMajor = 0x0000FF;
    values.posMinor = 0x00FF00;
    values.negMajor = 0xFF0000;
    values.negMinor = 0x123456;
    // Widths are saved with one decimal and intervals with three, so 2.04 comes back as 2.0 and
    // 0.2504 as 0.25.
    values.majorWidth = 2.04;
    values.minorWidth = 0.5;
    values.minorInterval = 0.2504;
    values.majorInterval = 1.5;
    CSurfaceParams::SaveContourDefaults(kSurfaceNatural, values);
    EXPECT_EQ(m_settings->GetString("Contours", "MajorWidth", ""), "2.0");
    EXPECT_EQ(m_settings->GetString("Contours", "MinorInterval", ""), "0.250");
    // Natural and design surfaces store no negative colours.
    EXPECT_FALSE(m_settings->HasValue("Contours", "NegMajorColor"));

    CSurfaceParams natural;
    natural.AddContourSet(0.1, "minor", 0, 1, true);
    natural.AddContourSet(1.0, "major", 0, 1, true);
    natural.LoadContourDefaults();
    EXPECT_EQ(natural.GetPosMajorColor(), 0x0000FFu);
    EXPECT_EQ(natural.GetPosMinorColor(), 0x00FF00u);
    EXPECT_EQ(natural.GetMajorWidth(), 2.0);
    EXPECT_EQ(natural.GetMinorWidth(), 0.5);
    EXPECT_EQ(natural.GetContourInterval(0), 0.25);
    EXPECT_EQ(natural.GetContourInterval(1), 1.5);

    // The same values are saved again for another kind. This time the negative colours are stored
    // too, and they come back on loading.
    CSurfaceParams::SaveContourDefaults(kSurfaceDifference, values);
    CSurfaceParams diff;
    // The kind must be set before loading, since it decides which keys are read.
    diff.SetKind(kSurfaceDifference);
    diff.LoadContourDefaults();
    EXPECT_EQ(diff.GetNegMinorColor(), 0x123456u);

    CSurfaceParams::SaveContourDefaults(kSurfacePonding, values);
    CSurfaceParams pond;
    pond.SetKind(kSurfacePonding);
    pond.LoadContourDefaults();
    EXPECT_EQ(pond.GetNegMajorColor(), 0xFF0000u);
}

// ---- the list ----------------------------------------------------------------------------

TEST_F(SurfaceParamsTest, MissingStreamGivesOneNaturalSurface)
{
    AddPoints();
    // The job has no surface stream yet, so the constructor makes one natural surface from the
    // points and gives it number 1.
    CSurfaceParamsList list(m_job.get(), "", m_folder, "job", "", &m_points, 1);
    ASSERT_EQ(list.GetCount(), 1);
    CSurfaceParams* s = list.GetAt(0);
    EXPECT_EQ(s->GetName(), "Surface1");
    EXPECT_EQ(s->GetNumber(), 1);
    EXPECT_EQ(s->GetKind(), kSurfaceNatural);
    ASSERT_EQ(s->GetPointRangeCount(), 1);
    EXPECT_EQ(s->GetPointRangeFrom(0), 10);
    EXPECT_EQ(s->GetPointRangeTo(0), 14);
    EXPECT_EQ(s->GetCodeRangeCount(), 1);
    // The surface made here exists in memory alone, so the list counts as modified until Write
    // puts it in the job.
    EXPECT_TRUE(list.IsModified());
    EXPECT_TRUE(list.GetChanged());
    EXPECT_TRUE(list.Write());
    EXPECT_TRUE(m_job->HasElement("SurfaceParametersList"));
}

TEST_F(SurfaceParamsTest, Version14RoundTripsByteExact)
{
    Bytes original = Fixture("v14.bin");
    ASSERT_FALSE(original.empty());
    CSurfaceParamsList list;
    ASSERT_TRUE(list.Deserialize(original));
    ASSERT_EQ(list.GetCount(), 2);
    // Comparing all bytes also covers fields that none of the getter checks below look at.
    EXPECT_EQ(list.Serialize(), original);

    CSurfaceParams* s = list.GetAt(0);
    // The name fills all 30 characters, so a reader that kept the last place for a terminator
    // would lose one.
    EXPECT_EQ(s->GetName(), "A name of thirty characters!!!");
    EXPECT_EQ(s->GetMinEast(), 1000.5);
    EXPECT_EQ(s->GetMaxNorth(), 4000.0);
    EXPECT_EQ(s->GetMaxHeight(), 48.75);
    EXPECT_EQ(s->GetPosMajorColor(), 0x0000FFu);
    EXPECT_EQ(s->GetNegMinorColor(), 0x808080u);
    EXPECT_EQ(s->GetMajorWidth(), 2.0);
    EXPECT_EQ(s->GetCodeRangeFrom(1), "TREE");
    EXPECT_EQ(s->GetCodeRangeStatus(1), 0);
    EXPECT_EQ(s->GetLayerName(1), "Fence");
    ASSERT_EQ(s->GetPolylineCount(), 2);
    EXPECT_EQ(s->GetPolylineVertexCount(0), 4);
    EXPECT_EQ(s->GetPolylineAt(0).GetX(1), 100.0);
    EXPECT_EQ(s->GetContourInterval(1), 2.5);
    EXPECT_EQ(s->GetColourBandCount(), 3);
    EXPECT_EQ(s->GetShadingMode(), 5);
    EXPECT_EQ(s->GetLegendSpacing(), 7.5);
    EXPECT_TRUE(s->GetShowArea());
    EXPECT_TRUE(s->GetLocked());
    EXPECT_EQ(s->GetStoredFlag(), 0);
    CSurfaceParams* p = list.GetAt(1);
    EXPECT_EQ(p->GetKind(), kSurfacePonding);
    // The first surface has 0 here and the second 1, so a mix-up of values between the two
    // surfaces would show.
    EXPECT_EQ(p->GetStoredFlag(), 1);
    EXPECT_TRUE(p->GetStoredSwitch());
    EXPECT_EQ(p->GetStoredFactor(), 12.0);
    EXPECT_EQ(p->GetStoredValue(), 34.0);
    EXPECT_EQ(p->GetBumpScale(), 10.0);

    // Through the job storage as well.
    auto stream = m_job->CreateStream("SurfaceParametersList");
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Write(original.data(), original.size()), platform::StorageError::None);
    // The handle is let go before the list opens the same stream.
    stream.handle.reset();
    CSurfaceParamsList read(m_job.get(), "", m_folder, "job", "", &m_points, 1);
    EXPECT_FALSE(read.IsModified());
    // A list read without damage is not modified, so the mark is set by hand before writing it
    // back.
    read.SetModified();
    ASSERT_TRUE(read.Write());
    auto again = m_job->OpenStream("SurfaceParametersList");
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadStreamBytes(*again), original);
}

TEST_F(SurfaceParamsTest, WrittenSurfaceReadsBackWhole)
{
    AddPoints();
    CSurfaceParamsList list;
    auto s = std::make_unique<CSurfaceParams>();
    s->Setup(kSurfaceDesign, 5, m_points, true);
    // Exactly the longest name allowed, so the round trip shows whether its last character
    // survives.
    s->SetNameText(std::string("123456789012345678901234567890"));
    s->AddLayer("Ground", 1, true);
    auto line = std::make_unique<CPolyline>(2);
    line->SetVertex(0, 1.5, 2.5);
    line->SetVertex(1, 3.5, 4.5);
    s->AddPolyline(std::move(line));
    s->AddColourBand(95, 0x00FF00);
    s->SetShowLegend(1);
    s->SetLegendEasting(12);
    s->SetStoredFlag(1);
    ASSERT_TRUE(list.Add(std::move(s)));
    Bytes bytes = list.Serialize();
    CSurfaceParamsList back;
    ASSERT_TRUE(back.Deserialize(bytes));
    ASSERT_EQ(back.GetCount(), 1);
    CSurfaceParams* r = back.GetAt(0);
    EXPECT_EQ(r->GetName(), "123456789012345678901234567890");  // all 30 characters
    EXPECT_EQ(r->GetNumber(), 5);
    EXPECT_EQ(r->GetKind(), kSurfaceDesign);
    EXPECT_EQ(r->GetLayerName(0), "Ground");
    EXPECT_EQ(r->GetPolylineAt(0).GetY(1), 4.5);
    EXPECT_EQ(r->GetLegendEasting(), 12);
    EXPECT_EQ(r->GetStoredFlag(), 1);
    // Writing the list once more compares everything it stores, including fields not read back one
    // by one above.
    EXPECT_EQ(back.Serialize(), bytes);
}

TEST_F(SurfaceParamsTest, Version6ReadsOldCodeRangesAndDefaults)
{
    // Both settings must be in place before Deserialize, because an old record takes its colours
    // and widths from them while it is being read.
    m_settings->SetInt("Contours", "PosMajorColor", 0x0000AA);
    m_settings->SetString("Contours", "MinorWidth", "0.5");
    CSurfaceParamsList list;
    ASSERT_TRUE(list.Deserialize(Fixture("v6.bin")));
    ASSERT_EQ(list.GetCount(), 1);
    CSurfaceParams* s = list.GetAt(0);
    EXPECT_EQ(s->GetName(), "Old6");
    EXPECT_EQ(s->GetNumber(), 2);
    EXPECT_EQ(s->GetKind(), kSurfaceDesign);
    ASSERT_EQ(s->GetCodeRangeCount(), 1);
    EXPECT_EQ(s->GetCodeRangeFrom(0), "ABCDEFGH");
    EXPECT_EQ(s->GetCodeRangeTo(0), "ZZ");
    EXPECT_EQ(s->GetCodeRangeStatus(0), 1);
    EXPECT_EQ(s->GetLayerStatus(0), 0);
    EXPECT_EQ(s->GetPolylineVertexCount(0), 3);
    EXPECT_EQ(s->GetContourInterval(0), 0.5);
    EXPECT_EQ(s->GetColourBandCount(), 2);
    EXPECT_EQ(s->GetShadingMode(), 3);
    EXPECT_EQ(s->GetLegendNorthing(), 350.0);
    EXPECT_EQ(s->GetLegendSpacing(), 2.5);
    // Older than 11: skinny defaults; older than 14: colours from the settings.
    EXPECT_EQ(s->GetRemoveSkinny(), 1);
    EXPECT_EQ(s->GetSkinnyFactor(), 0.05);
    EXPECT_EQ(s->GetPosMajorColor(), 0x0000AAu);
    // With no setting for this colour, the result is 0. In the same way the major width below
    // falls back to 1.0.
    EXPECT_EQ(s->GetNegMajorColor(), 0u);
    EXPECT_EQ(s->GetMinorWidth(), 0.5);
    EXPECT_EQ(s->GetMajorWidth(), 1.0);
    EXPECT_FALSE(s->GetLocked());
    EXPECT_EQ(s->GetStoredFlag(), 0);
    EXPECT_FALSE(s->GetStoredSwitch());
    // The same factor and value that Setup gives a new surface, although the bump settings below
    // differ from it.
    EXPECT_EQ(s->GetStoredFactor(), 50);
    EXPECT_EQ(s->GetStoredValue(), 20);
    EXPECT_FALSE(s->GetBumpMap());
    EXPECT_EQ(s->GetBumpScale(), 10);
}

TEST_F(SurfaceParamsTest, Versions8To13ReadTheirTrailingBlocks)
{
    CSurfaceParamsList v8;
    // Each version adds to what a record holds. Here the lock comes from the stream, where the
    // version 6 record above read as unlocked.
    ASSERT_TRUE(v8.Deserialize(Fixture("v8.bin")));
    EXPECT_TRUE(v8.GetAt(0)->GetLocked());

    CSurfaceParamsList v10;
    ASSERT_TRUE(v10.Deserialize(Fixture("v10.bin")));
    ASSERT_EQ(v10.GetCount(), 2);
    // One surface is locked and the other is not, so the locks must be matched to their own
    // surfaces.
    EXPECT_TRUE(v10.GetAt(0)->GetLocked());
    EXPECT_FALSE(v10.GetAt(1)->GetLocked());
    EXPECT_EQ(v10.GetAt(0)->GetStoredFlag(), 1);
    for (int i = 0; i < 2; ++i) {
        CSurfaceParams* s = v10.GetAt(i);
        // From here on the loop checks values that a version 10 stream does not supply, so both
        // surfaces must get the defaults.
        EXPECT_FALSE(s->GetStoredSwitch());
        EXPECT_EQ(s->GetStoredFactor(), 50);
        EXPECT_EQ(s->GetStoredValue(), 20);
        EXPECT_FALSE(s->GetStoredOption());
        EXPECT_FALSE(s->GetBumpMap());
        EXPECT_EQ(s->GetBumpScale(), 10);
        EXPECT_EQ(s->GetRemoveSkinny(), 1);
        EXPECT_EQ(s->GetLegendSpacing(), 5);  // 0.0005 in the stream
        EXPECT_EQ(s->GetPointRangeCount(), 2);
    }
    EXPECT_EQ(v10.GetAt(1)->GetKind(), kSurfaceDifference);

    m_settings->SetInt("Contours", "NegMinorColor", 0x00CC00);
    CSurfaceParamsList v13;
    ASSERT_TRUE(v13.Deserialize(Fixture("v13.bin")));
    CSurfaceParams* s = v13.GetAt(0);
    // Version 13 holds the skinny settings itself, so 0 and 0.125 replace the defaults of 1 and
    // 0.05 seen for older streams.
    EXPECT_EQ(s->GetRemoveSkinny(), 0);
    EXPECT_EQ(s->GetSkinnyFactor(), 0.125);
    EXPECT_EQ(s->GetNegMinorColor(), 0x00CC00u);  // the record's colours are not used
    EXPECT_EQ(s->GetPosMajorColor(), 0u);
    EXPECT_EQ(s->GetMajorWidth(), 1.0);
    EXPECT_TRUE(s->GetStoredSwitch());
    EXPECT_EQ(s->GetStoredFactor(), 33);
    EXPECT_TRUE(s->GetStoredOption());
    EXPECT_TRUE(s->GetBumpMap());
    // The highest bump scale the setter allows, so it comes through unchanged.
    EXPECT_EQ(s->GetBumpScale(), 1000);
    EXPECT_EQ(s->GetCodeRangeTo(0), "CODE9");
}

TEST_F(SurfaceParamsTest, DamagedStreamsKeepTheWholeSurfaces)
{
    Bytes good = Fixture("v14.bin");
    struct Case {
        const char* what;
        Bytes bytes;
        int surfaces;
    };
    std::vector<Case> cases;
    // The first surface is complete before the cut and is kept. The second is dropped whole and
    // not left half filled.
    cases.push_back({"cut in the second surface", Bytes(good.begin(), good.begin() + 1300), 1});
    cases.push_back({"cut in the header", Bytes(good.begin(), good.begin() + 100), 0});
    Bytes hostile = good;
    // The count is stored low byte first, so FF and then 7F make 0x7FFF, or 32767 ranges, far more
    // than the stream has bytes for.
    hostile[256 + 256] = 0xFF;  // point range count 0x7FFF
    hostile[256 + 257] = 0x7F;
    cases.push_back({"hostile point range count", hostile, 0});
    Bytes polyline = good;
    // First polyline's 32-bit vertex count: after 2 point ranges, 2 code
    // ranges and 2 layers and the polyline count.
    std::size_t at = 256 + 256 + 2 + 24 + 2 + 140 + 2 + 74 + 2;
    // The offset comes to 758. Byte 3 is the highest of the count, which is 4 in the good stream,
    // so it becomes 0x7F000004, over two thousand million vertices. The reader has to turn it down
    // as damage.
    polyline[at + 3] = 0x7F;
    cases.push_back({"hostile vertex count", polyline, 0});
    for (const Case& c : cases) {
        CSurfaceParamsList list;
        // False means that the stream was not read to its end. Surfaces completed before the
        // damage are still in the list.
        EXPECT_FALSE(list.Deserialize(c.bytes)) << c.what;
        EXPECT_TRUE(list.WasStreamDamaged()) << c.what;
        EXPECT_EQ(list.GetCount(), c.surfaces) << c.what;
    }

    // Read from the job: the user hears of it, the list is not marked for writing.
    auto stream = m_job->CreateStream("SurfaceParametersList");
    ASSERT_TRUE(stream);
    stream->Write(cases[0].bytes.data(), cases[0].bytes.size());
    // The damaged stream is closed first, and then the list opens it as it would in a job.
    stream.handle.reset();
    CSurfaceParamsList read(m_job.get(), "", m_folder, "job", "", &m_points, 1);
    EXPECT_EQ(read.GetCount(), 1);
    EXPECT_TRUE(m_prompt->Saw("damaged"));
    EXPECT_FALSE(read.IsModified());
}

TEST_F(SurfaceParamsTest, LookupsAndCurrentNumber)
{
    CSurfaceParamsList list;
    EXPECT_EQ(list.FindByNumber(1), nullptr);
    // An empty list starts its numbers at 1.
    EXPECT_EQ(list.NextNumber(), 1);
    // The numbers are added out of order, so the last surface in the list is not the one with the
    // highest number.
    for (int n : {1, 5, 3}) {
        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(static_cast<std::uint16_t>(n));
        s->SetNameText("Surf" + std::to_string(n));
        ASSERT_TRUE(list.Add(std::move(s), true));
    }
    // One more than the highest number in use, which is 5. Counting the surfaces would give 4, and
    // going by the last one would give 4 too.
    EXPECT_EQ(list.NextNumber(), 6);
    EXPECT_EQ(list.FindByNumber(5)->GetNumber(), 5);
    // Looking up a surface also makes it the current one, so the order of the calls in this test
    // matters.
    EXPECT_EQ(list.GetCurrentNumber(), 5);
    // An unknown number gives the last surface in the list and not null, and that surface becomes
    // current. Null comes back from an empty list, as above.
    EXPECT_EQ(list.FindByNumber(42)->GetNumber(), 3);  // the last one
    EXPECT_EQ(list.GetCurrentNumber(), 3);
    // Names are compared without regard to case: the stored name is "Surf5".
    EXPECT_EQ(list.FindByName("SURF5")->GetNumber(), 5);
    EXPECT_EQ(list.GetAt(0)->GetNumber(), 1);
    // Access by index moves the current number as well.
    EXPECT_EQ(list.GetCurrentNumber(), 1);
    EXPECT_THROW(list.GetAt(3), std::invalid_argument);

    list.ClearModified();
    // The result is a surface that is still in the list, not the removed one: 5 goes and 1 comes
    // back.
    CSurfaceParams* first = list.Remove(list.FindByNumber(5));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_EQ(list.GetCount(), 2);
    // Removing a surface does not mark the list, so a caller that wants the change written has to
    // mark it.
    EXPECT_FALSE(list.IsModified());
    // The list now holds 1 and 3, so index 1 is surface 3. After this a single surface is left,
    // and the next call must refuse to remove it.
    list.Remove(list.GetAt(1));
    EXPECT_EQ(list.Remove(list.GetAt(0)), nullptr);  // never the last surface
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(SurfaceParamsTest, TheHundredthSurfaceIsRefused)
{
    m_settings->SetString("Options", "MakerName", "Example Maker");
    CSurfaceParamsList list;
    auto s = std::make_unique<CSurfaceParams>();
    // One surface with number 99 is enough to reach the limit, since it goes by the number and not
    // by how many surfaces there are.
    s->SetNumber(99);
    ASSERT_TRUE(list.Add(std::move(s)));
    // 0 means that no number is free. The user is told as well, with the maker's name taken from
    // the settings.
    EXPECT_EQ(list.NextNumber(), 0);
    EXPECT_EQ(m_prompt->LastText(), "can only have 99 surfaces\n contact Example Maker");
    auto extra = std::make_unique<CSurfaceParams>();
    extra->SetNumber(100);
    // Add checks the limit itself, so a surface numbered past 99 is refused even if the caller
    // never asked NextNumber.
    EXPECT_FALSE(list.Add(std::move(extra)));
    EXPECT_EQ(list.GetCount(), 1);

    // Empty settings take the place of those holding the maker's name, so the list made next has
    // to fall back to the built-in name.
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    CSurfaceParamsList plain;
    EXPECT_EQ(plain.GetMaker(), "Quillmar Pty Ltd");
}
