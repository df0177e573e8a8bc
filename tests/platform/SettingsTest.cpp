/*
 * Tests a settings store that keeps whole numbers, text and binary blocks under a section and a
 * name. Most tests write to a MemorySettings of their own and read it back, where a missing or
 * unreadable value gives the caller's default, or an empty optional for binary. Two tests also
 * swap the process-wide current store and put the earlier one back, since it outlives them. The
 * revision counter and the Base64 functions are free functions, not tied to one store.
 */
#include "platform/Settings.h"
#include "platform/SettingsRevision.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

using platform::MemorySettings;

TEST(Settings, MissingValuesGiveDefaults)
{
    MemorySettings s;
    EXPECT_EQ(s.GetInt("Options", "Display", 7), 7);
    EXPECT_EQ(s.GetString("Options", "Name", "fallback"), "fallback");
    EXPECT_EQ(s.GetString("Options", "Name"), "");
    EXPECT_FALSE(s.GetBinary("Options", "Blob").has_value());
    EXPECT_FALSE(s.HasValue("Options", "Display"));
}

TEST(Settings, IntRoundTrips)
{
    MemorySettings s;
    // Both ends of the int range are here, and the default 99 used below is not, so a lost value
    // cannot pass for a stored one.
    for (int value : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        s.SetInt("Options", "Display", value);
        EXPECT_EQ(s.GetInt("Options", "Display", 99), value) << value;
    }
    EXPECT_TRUE(s.HasValue("Options", "Display"));
}

TEST(Settings, TextRoundTripsWithUtf8)
{
    MemorySettings s;
    // The empty text counts as a value: it has to come back as "" and not as the default "x".
    const std::string texts[] = {"", "plain", "Grüße 45°30′ – ½", "line1\r\nline2", "tab\there"};
    for (const auto& text : texts) {
        s.SetString("Comms1", "Port", text);
        EXPECT_EQ(s.GetString("Comms1", "Port", "x"), text);
    }
}

TEST(Settings, BinaryRoundTrips)
{
    MemorySettings s;
    std::vector<uint8_t> bytes;
    // Each byte value from 0 to 255 once; a store that stopped at a zero byte would lose data
    // here.
    for (int i = 0; i < 256; ++i) bytes.push_back(uint8_t(i));
    s.SetBinary("Layout", "State", bytes);
    ASSERT_TRUE(s.GetBinary("Layout", "State").has_value());
    EXPECT_EQ(*s.GetBinary("Layout", "State"), bytes);

    // Storing no bytes differs from storing nothing: the optional is filled and the block inside
    // it is empty.
    s.SetBinary("Layout", "Empty", {});
    ASSERT_TRUE(s.GetBinary("Layout", "Empty").has_value());
    EXPECT_TRUE(s.GetBinary("Layout", "Empty")->empty());
}

TEST(Settings, SectionsAndNamesAreSeparate)
{
    MemorySettings s;
    s.SetInt("Comms1", "Baud", 4);
    s.SetInt("Comms2", "Baud", 6);
    s.SetInt("Comms1", "Size", 1);
    EXPECT_EQ(s.GetInt("Comms1", "Baud", 0), 4);
    EXPECT_EQ(s.GetInt("Comms2", "Baud", 0), 6);
    EXPECT_EQ(s.GetInt("Comms2", "Size", -5), -5);
    // The lists are compared in order. Alphabetical order and order of insertion agree here, so
    // the test does not tell them apart.
    EXPECT_EQ(s.Sections(), (std::vector<std::string>{"Comms1", "Comms2"}));
    EXPECT_EQ(s.ValueNames("Comms1"), (std::vector<std::string>{"Baud", "Size"}));
}

TEST(Settings, IntReadsNumericTextAndRejectsOtherText)
{
    // The default is -1, so an expected -1 means the text was refused. Blanks around a number and
    // a plus sign are accepted; trailing letters, empty text and a number too large for a 32-bit
    // int are not.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12", 12},  {"-3", -3},    {" 8 ", 8}, {"+5", 5},
                 {"abc", -1}, {"12abc", -1}, {"", -1},   {"99999999999", -1}};
    MemorySettings s;
    for (const auto& c : cases) {
        s.SetString("MODES", "DISTANCE", c.text);
        EXPECT_EQ(s.GetInt("MODES", "DISTANCE", -1), c.expected) << '"' << c.text << '"';
    }
}

TEST(Settings, IntIsReadableAsTextButNotAsBinary)
{
    MemorySettings s;
    s.SetInt("QAT", "qatLength", 12);
    EXPECT_EQ(s.GetString("QAT", "qatLength"), "12");
    EXPECT_FALSE(s.GetBinary("QAT", "qatLength").has_value());
    // A binary block converts to neither number nor text, so both getters fall back to their
    // defaults.
    s.SetBinary("QAT", "blob", {1, 2});
    EXPECT_EQ(s.GetInt("QAT", "blob", 3), 3);
    EXPECT_EQ(s.GetString("QAT", "blob", "d"), "d");
}

TEST(Settings, SettingAnotherKindReplacesTheValue)
{
    MemorySettings s;
    s.SetString("GPS", "Port", "ttyS0");
    s.SetInt("GPS", "Port", 2);
    EXPECT_EQ(s.GetInt("GPS", "Port", 0), 2);
    EXPECT_EQ(s.GetString("GPS", "Port"), "2");
}

TEST(Settings, DeleteValueAndSection)
{
    MemorySettings s;
    s.SetInt("Recent File List", "File1", 1);
    s.SetInt("Recent File List", "File2", 2);
    s.SetInt("Options", "Keyboard", 1);

    // The result tells whether something was removed, which is why the same call gives false the
    // second time.
    EXPECT_TRUE(s.DeleteValue("Recent File List", "File1"));
    EXPECT_FALSE(s.DeleteValue("Recent File List", "File1"));
    EXPECT_FALSE(s.DeleteValue("Nowhere", "File1"));
    EXPECT_FALSE(s.HasValue("Recent File List", "File1"));
    EXPECT_TRUE(s.HasValue("Recent File List", "File2"));

    EXPECT_TRUE(s.DeleteSection("Recent File List"));
    EXPECT_FALSE(s.DeleteSection("Recent File List"));
    EXPECT_FALSE(s.HasValue("Recent File List", "File2"));
    EXPECT_EQ(s.GetInt("Options", "Keyboard", 0), 1);
}

TEST(Settings, CurrentSettingsCanBeReplacedAndRestored)
{
    // Shared ownership lets the test look at the store directly while it also serves as the
    // current one.
    auto mine = std::make_shared<MemorySettings>();
    auto before = platform::CurrentSettingsPtr();
    ASSERT_NE(before, nullptr);

    platform::SetCurrentSettings(mine);
    platform::CurrentSettings().SetInt("Options", "Display", 2);
    EXPECT_EQ(mine->GetInt("Options", "Display", 0), 2);

    platform::SetCurrentSettings(nullptr);  // a fresh, empty store
    EXPECT_NE(platform::CurrentSettingsPtr(), mine);
    EXPECT_EQ(platform::CurrentSettings().GetInt("Options", "Display", 0), 0);

    // No ASSERT stands between the swap and this line, so a failed check cannot skip the restore
    // and leave later tests with the wrong store.
    platform::SetCurrentSettings(before);
}

// Readers that keep what they worked out from a setting rely on the revision
// moving with every change, and only with a change.
TEST(Settings, TheRevisionMovesWithEveryChangeAndNoRead)
{
    MemorySettings s;
    std::uint64_t last = platform::SettingsRevision();
    // Each call compares with the revision seen by the call before and then takes the new one as
    // its base, so it answers for the steps in between only.
    auto moved = [&last]() {
        const std::uint64_t now = platform::SettingsRevision();
        const bool changed = now != last;
        last = now;
        return changed;
    };
    s.SetInt("Options", "Display", 2);
    EXPECT_TRUE(moved());
    s.SetString("Options", "Name", "north");
    EXPECT_TRUE(moved());
    s.SetBinary("Options", "Blob", {1, 2});
    EXPECT_TRUE(moved());
    EXPECT_EQ(s.GetString("Options", "Name"), "north");
    EXPECT_EQ(s.GetInt("Options", "Display", 0), 2);
    EXPECT_TRUE(s.GetBinary("Options", "Blob").has_value());
    EXPECT_TRUE(s.HasValue("Options", "Name"));
    // One check covers the four reads above. Deleting a missing value, next, must not count as a
    // change either.
    EXPECT_FALSE(moved());
    EXPECT_FALSE(s.DeleteValue("Options", "Missing"));
    EXPECT_FALSE(moved());
    EXPECT_TRUE(s.DeleteValue("Options", "Name"));
    EXPECT_TRUE(moved());
    EXPECT_TRUE(s.DeleteSection("Options"));
    EXPECT_TRUE(moved());
    auto before = platform::CurrentSettingsPtr();
    // Swapping the current store changes what readers see, so it has to move the revision although
    // no value was written.
    platform::SetCurrentSettings(std::make_shared<MemorySettings>());
    EXPECT_TRUE(moved());
    platform::SetCurrentSettings(before);
    EXPECT_TRUE(moved());
}

TEST(Settings, ConcurrentWritersDoNotLoseValues)
{
    MemorySettings s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, t] {
            // Each thread fills a section of its own, but all four insert into the same store at
            // once.
            for (int i = 0; i < 500; ++i) s.SetInt("T" + std::to_string(t), std::to_string(i), i);
        });
    // The threads hold a reference to s, so they must end before it is read or destroyed.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(s.ValueNames("T" + std::to_string(t)).size(), 500u);
}

TEST(Settings, Base64RoundTripsEveryLength)
{
    // Starts empty and grows by one byte a pass, so n is also the length: 0 to 69 bytes, with each
    // remainder by three and thus each padding.
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 70; ++n) {
        auto text = platform::EncodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = platform::DecodeBase64(text);
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes) << n;
        // The cast wraps at 256: n = 7 gives 270, stored as 14.
        bytes.push_back(uint8_t(n * 37 + 11));
    }
}

TEST(Settings, Base64KnownVectors)
{
    // For "f", 0x66 is 01100110: the first six bits are 25, "Z"; the other two, filled up with
    // zeros, are 32, "g"; two "=" complete the group of four.
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        std::string plain = c.plain;
        EXPECT_EQ(platform::EncodeBase64({plain.begin(), plain.end()}), c.encoded);
    }
}

TEST(Settings, Base64RejectsDamagedText)
{
    // In order: a length that is no multiple of four, a lone character with only six bits, a
    // foreign character, padding in front, data after padding, and a blank.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zm9v", "Zm 9"}) {
        EXPECT_FALSE(platform::DecodeBase64(bad).has_value()) << bad;
    }
}
