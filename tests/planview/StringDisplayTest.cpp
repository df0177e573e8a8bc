// The string display: the tree texts of strings, the folder images, the
// clicks and buttons, visibility written only when applied, and deleting
// empty folders and single strings.
#include <gtest/gtest.h>

#include "core/StringStore.h"
#include "planview/StringDisplay.h"
#include "tests/document/DocTestSupport.h"

using namespace planview;

namespace {

class StringDisplayTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        doc_ = Open(job_);
        ASSERT_TRUE(doc_);
        for (int n : {101, 102, 104})
            doc_->AddPoint("0", n, n, 0, 1.0f, "gs", "", 0, 0, 0, 1e15f, 0, 0, true);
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
        doc_->AddStringsToFolder(edges, 0, 0);
        auto* empty = new CStringStore();
        empty->SetName("spare");
        doc_->AddStringsToFolder(empty, 0, 0);
        model_.Fill(*doc_);
        ASSERT_EQ(model_.Folders().size(), 2u);
        store_ = model_.Folders()[0].store;
    }
    void TearDown() override
    {
        doc_.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> doc_;
    CStringDisplayModel model_;
    CStringStore* store_ = nullptr;
};

TEST_F(StringDisplayTest, ItemTextsShowCodeVertexTypesMissingPointsAndWarnings)
{
    const auto& texts = model_.Folders()[0].texts;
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
    EXPECT_EQ(model_.Folders()[0].image, 1);  // one of three visible
    EXPECT_EQ(model_.Folders()[1].image, 0);  // empty
    model_.ClickFolder(0);
    EXPECT_EQ(model_.Folders()[0].image, 2);
    EXPECT_EQ(model_.Folders()[0].images, (std::vector<int>{2, 2, 2}));
    // Nothing is written before the choices are applied (Cancel keeps the stores).
    EXPECT_FALSE(store_->IsStringVisible(1));
    model_.Apply();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(store_->IsStringVisible(i)) << i;
    // One string switched: the folder's image stays.
    model_.ClickString(0, 1);
    EXPECT_EQ(model_.Folders()[0].images[1], 0);
    EXPECT_EQ(model_.Folders()[0].image, 2);
    model_.SetAll(0);
    model_.Apply();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(store_->IsStringVisible(i)) << i;
}

TEST_F(StringDisplayTest, OnlyEmptyFoldersAndSingleStringsAreDeleted)
{
    EXPECT_FALSE(model_.DeleteFolder(*doc_, 0));
    EXPECT_EQ(prompt_->LastText(), "The folder contains strings - delete the strings first");
    EXPECT_NE(doc_->FindStringFolder("edges"), nullptr);
    EXPECT_TRUE(model_.DeleteFolder(*doc_, 1));
    EXPECT_EQ(doc_->FindStringFolder("spare"), nullptr);
    ASSERT_EQ(model_.Folders().size(), 1u);
    // A "Warning" text deletes the string of its name.
    EXPECT_TRUE(model_.DeleteString(*doc_, 0, 0));
    EXPECT_EQ(store_->GetStringCount(), 2);
    EXPECT_EQ(store_->GetStringName(0), "lone");
    EXPECT_EQ(model_.Folders()[0].texts.size(), 2u);
}

}  // namespace
