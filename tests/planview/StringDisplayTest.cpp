// The string display: the tree texts of strings, the folder images, the
// clicks and buttons, visibility written only when applied, and deleting
// empty folders and single strings.
#include <gtest/gtest.h>

#include "core/StringStore.h"
#include "planview/StringDisplay.h"
#include "tests/support/DocTestSupport.h"

namespace string_display_test {

using namespace planview;

namespace {

class StringDisplayTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        for (int n : {101, 102, 104})
            m_doc->AddPoint("0", n, n, 0, 1.0f, "gs", "", 0, 0, 0, 1e15f, 0, 0, true);
        // "edges": bound (101, +102, gone 103), lone (104), arc (a101, -104).
        auto* edges = new CStringStore();
        edges->SetName("edges");
        edges->AddStringEx("bound", 0, 0, 0, 1, "BND", 1, 0, "");
        edges->AddVertex(101, 0);
        edges->AddVertex(102, 1);
        edges->AddVertex(103, 0);
        edges->AddStringEx("lone", 0, 0, 0, 1, "L", 0, 0, "");
        edges->AddVertex(104, 0);
        edges->AddStringEx("arc", 0, 0, 0, 1, "D", 0, 0, "");
        edges->AddVertex(101, 99);
        edges->AddVertex(104, -1);
        m_doc->AddStringsToFolder(edges, 0, 0);
        auto* empty = new CStringStore();
        empty->SetName("spare");
        m_doc->AddStringsToFolder(empty, 0, 0);
        m_model.Fill(*m_doc);
        ASSERT_EQ(m_model.Folders().size(), 2u);
        m_store = m_model.Folders()[0].store;
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
    CStringDisplayModel m_model;
    CStringStore* m_store = nullptr;
};

TEST_F(StringDisplayTest, ItemTextsShowCodeVertexTypesMissingPointsAndWarnings)
{
    const auto& texts = m_model.Folders()[0].texts;
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Warning bound {BND }   101,+102,*103");
    EXPECT_EQ(texts[1], "Warning lone {L }   104");
    EXPECT_EQ(texts[2], "arc {D }   a101,-104");
    EXPECT_EQ(StringNameOfItemText(texts[0]), "bound");
    EXPECT_EQ(StringNameOfItemText(texts[2]), "arc");
    EXPECT_EQ(StringNameOfItemText("no brace"), "");
}

TEST_F(StringDisplayTest, AFolderWithSomeStringsDrawnShowsGreyAndAClickDrawsThemAllWhenApplied)
{
    EXPECT_EQ(m_model.Folders()[0].image, 1);  // one of three visible
    EXPECT_EQ(m_model.Folders()[1].image, 0);  // empty
    m_model.ClickFolder(0);
    EXPECT_EQ(m_model.Folders()[0].image, 2);
    EXPECT_EQ(m_model.Folders()[0].images, (std::vector<int>{2, 2, 2}));
    // Nothing is written before the choices are applied (Cancel keeps the stores).
    EXPECT_FALSE(m_store->IsStringVisible(1));
    m_model.Apply();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m_store->IsStringVisible(i)) << i;
    // One string switched: the folder's image stays.
    m_model.ClickString(0, 1);
    EXPECT_EQ(m_model.Folders()[0].images[1], 0);
    EXPECT_EQ(m_model.Folders()[0].image, 2);
    m_model.SetAll(0);
    m_model.Apply();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_store->IsStringVisible(i)) << i;
}

TEST_F(StringDisplayTest, OnlyEmptyFoldersAndSingleStringsAreDeleted)
{
    EXPECT_FALSE(m_model.DeleteFolder(*m_doc, 0));
    EXPECT_EQ(m_prompt->LastText(), "The folder contains strings - delete the strings first");
    EXPECT_NE(m_doc->FindStringFolder("edges"), nullptr);
    EXPECT_TRUE(m_model.DeleteFolder(*m_doc, 1));
    EXPECT_EQ(m_doc->FindStringFolder("spare"), nullptr);
    ASSERT_EQ(m_model.Folders().size(), 1u);
    // A "Warning" text deletes the string of its name.
    EXPECT_TRUE(m_model.DeleteString(*m_doc, 0, 0));
    EXPECT_EQ(m_store->GetStringCount(), 2);
    EXPECT_EQ(m_store->GetStringName(0), "lone");
    EXPECT_EQ(m_model.Folders()[0].texts.size(), 2u);
}

}  // namespace

}  // namespace string_display_test
