/*
 * Runs the kit's number-box helpers against a real text control in a shown frame. Each test puts
 * text in the box, calls a reader and then looks at the returned flag, the caller's variable and
 * the message caught by the prompt. A refused read has to return false, leave the variable as it
 * was and say why; an accepted one stores the value silently. Because the variable carries over
 * from one read to the next, the order of steps inside a test matters.
 */
#include "tests/ui/UiTestSupport.h"

#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

class NumberBoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "number boxes");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_other = new wxTextCtrl(m_frame, wxID_ANY, "other");
        m_box = new wxTextCtrl(m_frame, wxID_ANY);
        sizer->Add(m_other);
        sizer->Add(m_box);
        m_frame->SetSizerAndFit(sizer);
        m_frame->Show();
        // The focus starts in the other box, so finding it in m_box later proves that the refusal
        // moved it.
        m_other->SetFocus();
        uitest::Pump();
    }
    void TearDown() override
    {
        // Destroy queues a top-level window for deletion instead of deleting it at once; pumping
        // afterwards lets that happen before the next test builds its frame.
        m_frame->Destroy();
        uitest::Pump();
    }
    // GoogleTest builds a new fixture for each test, so messages counted here never come from an
    // earlier one.
    platform::ScopedPrompt m_prompt;
    wxFrame* m_frame = nullptr;
    wxTextCtrl* m_other = nullptr;
    wxTextCtrl* m_box = nullptr;
};

TEST_F(NumberBoxesTest, ARefusedBoxTellsWhyTakesTheFocusAndKeepsTheValue)
{
    m_box->ChangeValue("-0.5");
    double interval = 0.25;
    EXPECT_FALSE(kit::ReadNumber(m_box, "minor contour interval", interval, kit::Positive(10000)));
    EXPECT_DOUBLE_EQ(interval, 0.25);
    EXPECT_EQ(m_prompt->LastText(),
              "The minor contour interval must be a number greater than 0 and at most 10000.");
    uitest::Pump();
    EXPECT_EQ(wxWindow::FindFocus(), m_box);
    long from = 0, to = 0;
    m_box->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // "-0.5" has four characters, so a selection from 0 to 4 covers the whole text.
    EXPECT_EQ(to, 4) << "the refused text is selected, ready to be typed over";

    m_box->ChangeValue(" 0.5 ");
    EXPECT_TRUE(kit::ReadNumber(m_box, "minor contour interval", interval, kit::Positive(10000)));
    EXPECT_DOUBLE_EQ(interval, 0.5);
    // The count is still 1 from the refusal above: the accepted read added no message.
    EXPECT_EQ(m_prompt->MessageCount(), 1u);
}

TEST_F(NumberBoxesTest, NullIsNoValueOnlyWhereAFieldTakesIt)
{
    double height = 12.0;
    m_box->ChangeValue("NULL");
    EXPECT_TRUE(kit::ReadNumberOrNull(m_box, "height", height));
    EXPECT_EQ(height, kit::kNoValue);
    // The same text that ReadNumberOrNull just took is refused here, so the null word depends on
    // the reader and not on the box.
    EXPECT_FALSE(kit::ReadNumber(m_box, "height", height));
    m_box->ChangeValue("");
    // Moves height off kNoValue, so that the check after the EmptyBox::NoValue read can pass
    // through that read alone.
    height = 3;
    EXPECT_FALSE(kit::ReadNumberOrNull(m_box, "height", height));
    EXPECT_EQ(m_prompt->LastText(), "The height must be a number. \"null\" is no value.");
    EXPECT_TRUE(
        kit::ReadNumberOrNull(m_box, "height", height, kit::kAnyNumber, kit::EmptyBox::NoValue));
    EXPECT_EQ(height, kit::kNoValue);

    kit::ShowNumber(m_box, kit::kNoValue);
    EXPECT_EQ(m_box->GetValue(), "null");
    kit::ShowNumber(m_box, 12.5);
    EXPECT_EQ(m_box->GetValue(), "12.500");
    // Three decimals, as ShowNumber gave 12.5, would turn 0.00005 into 0.000; the plain form keeps
    // the digits.
    kit::ShowPlainNumber(m_box, 0.00005);
    EXPECT_EQ(m_box->GetValue(), "0.00005");
}

TEST_F(NumberBoxesTest, WholeNumbersPointNumbersDegreesAndLengths)
{
    int zone = 56;
    m_box->ChangeValue("0");
    EXPECT_FALSE(kit::ReadInteger(m_box, "UTM zone", zone, 1, 60));
    EXPECT_EQ(zone, 56);
    EXPECT_EQ(m_prompt->LastText(), "The UTM zone must be a whole number from 1 to 60.");

    int point = 7;
    // Whole in value, yet refused: the decimal point in the text is enough.
    m_box->ChangeValue("12.0");
    EXPECT_FALSE(kit::ReadPointNumber(m_box, point));
    EXPECT_EQ(m_prompt->LastText(), "The point number must be a whole number from 1 to 99999999.");
    m_box->ChangeValue("120");
    EXPECT_TRUE(kit::ReadPointNumber(m_box, point));
    EXPECT_EQ(point, 120);

    double latitude = 0;
    m_box->ChangeValue("33 30 0 S");
    EXPECT_TRUE(kit::ReadLatLong(m_box, "latitude", 90, latitude));
    // 33 + 30/60 + 0/3600 is 33.5, and the S makes it negative.
    EXPECT_DOUBLE_EQ(latitude, -33.5);
    m_box->ChangeValue("95");
    EXPECT_FALSE(kit::ReadLatLong(m_box, "latitude", 90, latitude));
    EXPECT_DOUBLE_EQ(latitude, -33.5);
    // rfind with position 0 can match just at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(
        m_prompt->LastText().rfind("The latitude must be a number of degrees from -90 to 90", 0),
        0u);

    // Feet and inches, an empty box that keeps the value, and a range.
    constexpr int kFeet = 1;
    double length = 2;
    m_box->ChangeValue("5'6");
    EXPECT_TRUE(kit::ReadDistance(m_box, "width", length, kFeet, kit::Positive()));
    // Five feet and six inches: 5 + 6/12 = 5.5.
    EXPECT_DOUBLE_EQ(length, 5.5);
    m_box->ChangeValue("");
    EXPECT_TRUE(kit::ReadDistance(m_box, "width", length, kFeet, kit::Positive()));
    EXPECT_DOUBLE_EQ(length, 5.5);
    m_box->ChangeValue("-1");
    EXPECT_FALSE(kit::ReadDistance(m_box, "width", length, kFeet, kit::Positive()));
    EXPECT_EQ(m_prompt->LastText(), "The width must be a number greater than 0.");
    m_box->ChangeValue("1m");
    EXPECT_FALSE(kit::ReadDistance(m_box, "width", length, kFeet, kit::Positive()));
    EXPECT_DOUBLE_EQ(length, 5.5);
}

TEST_F(NumberBoxesTest, ABoxOfNoNamedFieldTakesAnyNumberAndRefusesTheRestPlainly)
{
    struct Case {
        const char* text;
        bool number;   // ReadAnyNumber takes it
        bool integer;  // ReadAnyInteger takes it
        double value;
    };
    // The rows separate the two readers: "1e3" is whole but not written as an integer, and
    // 3000000000 is a fine double but exceeds a 32-bit int. "1e999" overflows a double, and "nan"
    // and "inf" are refused although strtod would parse them.
    const Case cases[] = {
        {" 12 ", true, true, 12}, {"-0.25", true, false, -0.25}, {"1e3", true, false, 1000},
        {"", false, false, 0},    {"12a", false, false, 0},      {"nan", false, false, 0},
        {"inf", false, false, 0}, {"1e999", false, false, 0},    {"3000000000", true, false, 3e9},
        {"- 4", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_box->ChangeValue(c.text);
        // No row has the value 7, so a refused read that wrote to the variable would show.
        double number = 7;
        const std::size_t before = m_prompt->MessageCount();
        EXPECT_EQ(kit::ReadAnyNumber(m_box, number), c.number);
        EXPECT_DOUBLE_EQ(number, c.number ? c.value : 7);
        if (!c.number) EXPECT_EQ(m_prompt->LastText(), kit::kEnterNumber);
        int integer = 7;
        EXPECT_EQ(kit::ReadAnyInteger(m_box, integer), c.integer);
        // The cast runs just for rows an integer reader takes, which keeps 3e9 from being
        // converted to an int it does not fit.
        EXPECT_EQ(integer, c.integer ? static_cast<int>(c.value) : 7);
        if (!c.integer) EXPECT_EQ(m_prompt->LastText(), kit::kEnterInteger);
        // One message per refusal: " 12 " adds none, "-0.25" adds one from the integer reader,
        // "12a" adds two.
        EXPECT_EQ(m_prompt->MessageCount(), before + (c.number ? 0 : 1) + (c.integer ? 0 : 1));
    }
}

}  // namespace
