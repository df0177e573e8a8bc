// The waterway tables of drains in the job: rows stay on their stations
// through a save and reopening (empty rows between them included), a drain
// without a table starts from its stations without a message, damage and
// names the job cannot hold are told.
#include <gtest/gtest.h>

#include "drains/Drains.h"
#include "drains/WaterwayTable.h"
#include "platform/Storage.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::TemplateUsageRow;

class WaterwayTableTest : public draintest::DrainJobTest {};

// Every row names the road "drain1", whatever drain the table is saved under; fields not set here
// keep their defaults.
TemplateUsageRow Row(const std::string& distance, const std::string& reach)
{
    TemplateUsageRow r;
    r.roadName = "drain1";
    r.distance = distance;
    r.reach = reach;
    return r;
}

TEST_F(WaterwayTableTest, RowsWithAGapKeepTheirStationsAfterSaveAndReopen)
{
    std::vector<TemplateUsageRow> rows = {
        Row("0.000", "narrow"), Row("10.000", ""), {}, {}, Row("40.000", "wide")};
    rows[3].reach = "wide";  // a reach alone still belongs to its station
    rows.resize(2500);       // the grid's rows past the last used one, and past 2000
    // This row lies past the 2000 a table keeps, so it must be dropped and must not stretch the
    // table that is read back.
    rows[2200] = Row("99", "x");
    ASSERT_TRUE(drains::SaveWaterwayTable(*m_doc, "drain1", rows));
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_TRUE(m_doc->OnSaveDocument(m_job));
    m_doc.reset();
    m_doc = Open(m_job);
    ASSERT_TRUE(m_doc);

    std::vector<TemplateUsageRow> back;
    ASSERT_EQ(drains::LoadWaterwayTable(*m_doc->GetJobStorage(), "drain1", back),
              drains::WaterwayLoad::Loaded);
    // Rows 0 to 4 come back: the empty row 2 is kept because used rows follow it, while the empty
    // rows after row 4 are not.
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].reach, "narrow");
    EXPECT_EQ(back[1].distance, "10.000");
    EXPECT_EQ(back[2].distance, "");
    EXPECT_EQ(back[3].reach, "wide");
    EXPECT_EQ(back[4].distance, "40.000");
    EXPECT_EQ(back[4].reach, "wide");
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(WaterwayTableTest, ADrainWithoutATableIsNoFault)
{
    // Starts with a row in it, to show that loading empties the list even when no table is stored.
    std::vector<TemplateUsageRow> rows{Row("1", "")};
    EXPECT_EQ(drains::LoadWaterwayTable(*m_doc->GetJobStorage(), "drain1", rows),
              drains::WaterwayLoad::NotStored);
    EXPECT_TRUE(rows.empty());
    // Now the job does hold a table, but under another drain's name, which must not be taken for
    // this one.
    ASSERT_TRUE(drains::SaveWaterwayTable(*m_doc, "other", {Row("1", "")}));
    EXPECT_EQ(drains::LoadWaterwayTable(*m_doc->GetJobStorage(), "drain1", rows),
              drains::WaterwayLoad::NotStored);
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(WaterwayTableTest, ADamagedTableKeepsTheRowsBeforeTheDamage)
{
    auto bytes = drains::WriteTemplateUsage({Row("0", "a"), Row("10", "b"), Row("20", "c")});
    // Losing the last 4 bytes breaks only the third row, so the two before it can still be read.
    bytes.resize(bytes.size() - 4);
    // The stream is put in place directly, under the drain's name plus "_tp", because
    // SaveWaterwayTable would only write a whole table.
    auto storage = m_doc->GetJobStorage()->CreateStorage("DrainTemplates");
    jobtest::PutStream(*storage, "drain1_tp", bytes);
    std::vector<TemplateUsageRow> rows;
    EXPECT_EQ(drains::LoadWaterwayTable(*m_doc->GetJobStorage(), "drain1", rows),
              drains::WaterwayLoad::Damaged);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].reach, "b");
    EXPECT_NE(m_prompt->LastText().find("could not be read completely"), std::string::npos);
}

TEST_F(WaterwayTableTest, ADrainNameTooLongForATableIsTold)
{
    const std::string name(29, 'd');  // 29 + "_tp" is past 31
    EXPECT_FALSE(drains::SaveWaterwayTable(*m_doc, name, {Row("0", "")}));
    EXPECT_EQ(m_prompt->LastText(), "Unable to create template usage file");
    // A refused save must not leave the job looking changed.
    EXPECT_FALSE(m_doc->IsModified());
    std::vector<TemplateUsageRow> rows;
    // Loading under the same long name counts as having no table, not as damage.
    EXPECT_EQ(drains::LoadWaterwayTable(*m_doc->GetJobStorage(), name, rows),
              drains::WaterwayLoad::NotStored);
}

TEST_F(WaterwayTableTest, ResetLaysOneRowPerStationFromTheStartChainage)
{
    // The centre line is replaced by three stations in steps of 3 and 4, which are 5 apart. From
    // the start chainage of 100 they lie at 100, 105 and 110, written as text with three decimals.
    auto d = draintest::MakeDrain({0, 30}, {0, 40}, "drain1");
    d->m_CentreX = {0, 3, 6};
    d->m_CentreY = {0, 4, 8};
    d->m_StartChainage = 100;
    const auto rows = drains::ResetWaterwayTable(*d);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].roadName, "drain1");
    EXPECT_EQ(rows[0].distance, "100.000");
    EXPECT_EQ(rows[2].distance, "110.000");
    EXPECT_EQ(rows[2].reach, "");
    // A drain without stations gives no rows at all.
    d->m_CentreX.clear();
    d->m_CentreY.clear();
    EXPECT_TRUE(drains::ResetWaterwayTable(*d).empty());
    // All 2100 stations share one position, yet each would get its row; only the limit of 2000
    // cuts the table short.
    d->m_CentreX.assign(2100, 0);
    d->m_CentreY.assign(2100, 0);
    EXPECT_EQ(drains::ResetWaterwayTable(*d).size(), 2000u);
}

}  // namespace
