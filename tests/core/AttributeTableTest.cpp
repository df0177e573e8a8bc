/*
 * Checks CAttributeTable, a table of typed columns, through its byte stream, its cell access and
 * its stream in a storage file. Expected bytes are built by hand with ByteBuilder, so a change of
 * layout shows even when saving and loading still agree with each other. ThreeColumnStream and
 * FillThreeColumns describe one table, as bytes and as calls, and have to change together. A
 * ScopedPrompt must be in place before the load whose messages a test counts. The storage tests
 * share a fixture that gives each test a new file in its own temporary directory.
 */
#include "core/AttributeTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace attribute_table_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, so the caller has to compare the content
// before relying on it.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian byte builder for expected streams.
struct ByteBuilder {
    Bytes b;
    // The cast to unsigned comes before the shift, so negative values give their two's complement
    // bytes: -3 becomes FD FF FF FF.
    ByteBuilder& I32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    ByteBuilder& U16(std::uint16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    // Copies the bit pattern rather than converting the number, then writes the lowest byte first:
    // 12.5 is 0x4029000000000000 and ends in the bytes 29 40.
    ByteBuilder& F64(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Writes a single length byte and then the characters. The length must stay below 255, because
    // a first byte of 0xFF starts the wide form used in WideTextIsAccepted.
    ByteBuilder& Str(const std::string& s)  // short texts only
    {
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// Columns "Depth" (double), "N" (integer), "Note\nA,B" (text); two rows.
Bytes ThreeColumnStream()
{
    // The order is version, name count and names, type count and type codes, row count, then the
    // cells row by row. That makes 62 bytes: 35 up to the row count, 14 for the first row and 13
    // for the second.
    ByteBuilder s;
    s.I32(1);
    s.U16(3).Str("Depth").Str("N").Str("Note\nA,B");
    // The first 3 is the number of types; the codes 1, 0, 2 that follow are double, integer and
    // text.
    s.U16(3).U16(1).U16(0).U16(2);
    s.I32(2);
    s.F64(12.5).I32(-3).Str("A");
    // An empty row is still written in full, with 1e15 for the double, -9999 for the integer and a
    // zero length for the text.
    s.F64(1e15).I32(-9999).Str("");
    return s.b;
}

// The setters create row 0 by writing to it, and AddRows then appends an empty second row. This
// must give exactly the table that ThreeColumnStream spells out.
void FillThreeColumns(CAttributeTable& t)
{
    t.AddColumn("Depth", CAttributeTable::kDouble);
    t.AddColumn("N", CAttributeTable::kInteger);
    t.AddColumn("Note\nA,B", CAttributeTable::kText);
    t.SetDouble(0, 0, 12.5);
    t.SetInt(0, 1, -3);
    t.SetCellText(0, 2, "A");
    t.AddRows(1);
}

TEST(AttributeTableStream, EmptyTableBytes)
{
    CAttributeTable t;
    // Version 1 in four bytes, two zero counts of two bytes each and a four-byte row count of
    // zero: an empty table still saves 12 bytes.
    const Bytes expected = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(t.SaveBytes(), expected);
}

TEST(AttributeTableStream, VersionOneLayoutByteExact)
{
    CAttributeTable t;
    FillThreeColumns(t);
    EXPECT_EQ(t.SaveBytes(), ThreeColumnStream());
}

TEST(AttributeTableStream, FixtureFileReadsAndWritesBack)
{
    const Bytes file =
        ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/attributes/three_columns_v1.bin");
    // Stops here if the fixture is missing or differs, so the checks below never run on other
    // data.
    ASSERT_EQ(file, ThreeColumnStream());
    platform::ScopedPrompt prompt;
    CAttributeTable t;
    t.LoadBytes(file);
    EXPECT_FALSE(t.IsDamaged());
    EXPECT_EQ(prompt->Count(), 0u);
    ASSERT_EQ(t.GetColumnCount(), 3);
    ASSERT_EQ(t.GetRowCount(), 2);
    // The display name ends at the line break, while the stored name keeps the whole text. Saving
    // needs the stored one, or the last check would lose the part after the break.
    EXPECT_EQ(t.GetColumnName(2), "Note");
    EXPECT_EQ(t.GetStoredName(2), "Note\nA,B");
    EXPECT_DOUBLE_EQ(t.GetDouble(0, 0), 12.5);
    EXPECT_EQ(t.GetInt(0, 1), -3);
    EXPECT_EQ(t.FormatCell(0, 2), "A");
    // Empty cells show their type by case: "Null" for a double, "NULL" for an integer.
    EXPECT_EQ(t.FormatCell(1, 0), "Null");
    EXPECT_EQ(t.FormatCell(1, 1), "NULL");
    EXPECT_EQ(t.SaveBytes(), file);
}

TEST(AttributeTableStream, WideTextIsAccepted)
{
    ByteBuilder s;
    s.I32(1).U16(1);
    // After the three marker bytes comes the length in characters, not bytes: 2 means that four
    // bytes follow, low byte first.
    s.b.insert(s.b.end(), {0xFF, 0xFE, 0xFF, 0x02, 'H', 0, 'i', 0});
    s.U16(1).U16(2).I32(0);
    CAttributeTable t;
    t.LoadBytes(s.b);
    EXPECT_FALSE(t.IsDamaged());
    EXPECT_EQ(t.GetColumnName(0), "Hi");
}

TEST(AttributeTableStream, UnknownVersionLeavesTableEmptyAndKeepsStream)
{
    platform::ScopedPrompt prompt;
    ByteBuilder s;
    // Apart from the version number this is a valid empty table, so only the version can be the
    // reason for the refusal.
    s.I32(2).U16(0).U16(0).I32(0);
    CAttributeTable t;
    t.LoadBytes(s.b);
    EXPECT_EQ(t.GetColumnCount(), 0);
    EXPECT_EQ(t.GetRowCount(), 0);
    EXPECT_TRUE(t.IsDamaged());
    EXPECT_EQ(prompt->MessageCount(), 1u);
}

// Zero bytes count as a table without content, not as a truncated one, and give no message.
TEST(AttributeTableStream, EmptyStreamIsAnEmptyTable)
{
    platform::ScopedPrompt prompt;
    CAttributeTable t;
    t.LoadBytes({});
    EXPECT_FALSE(t.IsDamaged());
    EXPECT_EQ(prompt->Count(), 0u);
}

// Cuts the 62-byte stream at each length from 1 to 61. Length 0 is left out because an empty
// stream is valid.
TEST(AttributeTableStream, TruncatedAtEveryCutGivesMessageAndKeepsCompleteRows)
{
    const Bytes full = ThreeColumnStream();
    // The first row ends after version, names, types, row count and one row.
    const std::size_t firstRowEnd = full.size() - (8 + 4 + 1);
    for (std::size_t cut = 1; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Made anew for each cut, so that the message count below belongs to one load only.
        platform::ScopedPrompt prompt;
        CAttributeTable t;
        t.LoadBytes(std::span<const std::uint8_t>(full.data(), cut));
        EXPECT_TRUE(t.IsDamaged());
        ASSERT_EQ(prompt->MessageCount(), 1u);
        EXPECT_EQ(prompt->LastText(), "Problem reading attribute data");
        // The second row is incomplete at each cut, so it must never be counted, whatever the
        // stored row count says.
        EXPECT_LE(t.GetRowCount(), 1);
        if (cut >= firstRowEnd) {
            ASSERT_EQ(t.GetRowCount(), 1);
            EXPECT_DOUBLE_EQ(t.GetDouble(0, 0), 12.5);
        }
        // Columns are taken over all together or not at all: a cut among the names or types must
        // not leave one or two of them.
        EXPECT_EQ(t.GetColumnCount() == 0 || t.GetColumnCount() == 3, true);
    }
}

// Without columns a row takes no bytes, so the reader would never run out of data and cannot find
// the wrong count that way. It has to refuse rows without columns outright.
TEST(AttributeTableStream, HugeRowCountWithoutColumnsIsDamage)
{
    platform::ScopedPrompt prompt;
    ByteBuilder s;
    s.I32(1).U16(0).U16(0).I32(0x7FFFFFFF);
    CAttributeTable t;
    t.LoadBytes(s.b);
    EXPECT_TRUE(t.IsDamaged());
    EXPECT_EQ(t.GetRowCount(), 0);
}

// A column type this version does not write is damage: the stream is kept
// as it is, and a row count of millions is not read as rows without bytes.
TEST(AttributeTableStream, AnUnknownColumnTypeIsDamage)
{
    // 3 is the first code after the known 0, 1 and 2; the other value lies far outside. The row
    // count of 1 << 22 is 4194304.
    for (const std::uint16_t type : {std::uint16_t{3}, std::uint16_t{0x5554}}) {
        SCOPED_TRACE(type);
        platform::ScopedPrompt prompt;
        ByteBuilder s;
        s.I32(1).U16(1).Str("Owner").U16(1).U16(type).I32(1 << 22);
        CAttributeTable t;
        t.LoadBytes(s.b);
        EXPECT_TRUE(t.IsDamaged());
        EXPECT_EQ(t.GetRowCount(), 0);
        // The column goes as well, although its name was read correctly before the bad type.
        EXPECT_EQ(t.GetColumnCount(), 0);
        EXPECT_EQ(prompt->LastText(), "Problem reading attribute data");
    }
}

TEST(AttributeTableStream, NameAndTypeCountsThatDifferAreDamage)
{
    platform::ScopedPrompt prompt;
    ByteBuilder s;
    // One name but two types. Both type codes are valid, so only the differing counts can cause
    // the damage.
    s.I32(1).U16(1).Str("A").U16(2).U16(0).U16(1).I32(0);
    CAttributeTable t;
    t.LoadBytes(s.b);
    EXPECT_TRUE(t.IsDamaged());
    EXPECT_EQ(t.GetColumnCount(), 0);
}

// ---- getters, setters, columns --------------------------------------------

TEST(AttributeTableCells, EmptyResultsOutOfRange)
{
    CAttributeTable t;
    FillThreeColumns(t);
    struct Case {
        int row, column;
    } cases[] = {{2, 0}, {99, 1}, {0, 3}, {0, -1}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(t.GetDouble(c.row, c.column), 1e15);
        EXPECT_EQ(t.GetInt(c.row, c.column), 0);
        // Outside the table the text is "NULL" whatever the column, even for {2, 0}, where an
        // existing empty double cell would show "Null".
        EXPECT_EQ(t.FormatCell(c.row, c.column), "NULL");
    }
    // Wrong types give the empty results too.
    EXPECT_EQ(t.GetDouble(0, 1), 1e15);
    EXPECT_EQ(t.GetDouble(0, 2), 1e15);
    EXPECT_EQ(t.GetInt(0, 0), 0);
    EXPECT_EQ(t.GetInt(0, 2), 0);
    EXPECT_EQ(t.GetInt(1, 1), 0);  // -9999 reads as 0
    EXPECT_EQ(t.GetDoubleByName("Missing", 0), 1e15);
    // Lookup by name ignores case. The getter takes the name before the row, while the setters by
    // name take the row first.
    EXPECT_EQ(t.GetDoubleByName("depth", 0), 12.5);
}

// A setter first makes the row exist and only then looks at the column. Writing to row 10 of a
// three-row table gives 11 rows even though no column matches, and the new cells are empty.
TEST(AttributeTableCells, SetterForMissingColumnStillGrowsRows)
{
    CAttributeTable t;
    t.AddColumn("A", CAttributeTable::kDouble);
    t.AddRows(3);
    t.SetDoubleByName(10, "Nothing", 5.0);
    EXPECT_EQ(t.GetRowCount(), 11);
    for (int r = 3; r <= 10; ++r) EXPECT_EQ(t.FormatCell(r, 0), "Null");
    t.SetInt(12, 0, 4);  // wrong type: only the growth
    EXPECT_EQ(t.GetRowCount(), 13);
    EXPECT_EQ(t.GetDouble(12, 0), 1e15);
}

// Existing rows must get a cell for the new column, filled with the empty value of its type;
// otherwise rows and columns would no longer fit together.
TEST(AttributeTableCells, NewColumnOnExistingRowsIsEmpty)
{
    struct Case {
        std::uint16_t type;
        const char* shown;
    } cases[] = {{CAttributeTable::kInteger, "NULL"},
                 {CAttributeTable::kDouble, "Null"},
                 {CAttributeTable::kText, ""}};
    for (const Case& c : cases) {
        CAttributeTable t;
        t.AddRows(5);
        // The result is the index of the column, here 0 because it is the first.
        EXPECT_EQ(t.AddColumn("X", c.type), 0);
        for (int r = 0; r < 5; ++r) EXPECT_EQ(t.FormatCell(r, 0), c.shown);
    }
}

// A refused column is reported by the index of the one already there, not by an error value. The
// type asked for is ignored in that case: "Depth" stays a double although an integer was
// requested.
TEST(AttributeTableCells, AddColumnRefusesEqualStoredOrDisplayName)
{
    CAttributeTable t;
    t.AddColumn("Depth", CAttributeTable::kDouble);
    t.AddColumn("Code\nA,B,C", CAttributeTable::kText);
    EXPECT_EQ(t.AddColumn("DEPTH", CAttributeTable::kInteger), 0);
    // Matches only the display name of the second column; the next call matches its whole stored
    // name.
    EXPECT_EQ(t.AddColumn("code", CAttributeTable::kInteger), 1);
    EXPECT_EQ(t.AddColumn("CODE\na,b,c", CAttributeTable::kInteger), 1);
    EXPECT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.GetColumnName(0), "Depth");
    EXPECT_EQ(t.GetColumnType(0), CAttributeTable::kDouble);
}

TEST(AttributeTableCells, WholeNameAndDisplayNameLookups)
{
    CAttributeTable t;
    t.AddColumn("Code\nA,B,C", CAttributeTable::kText);
    // FindColumn compares the whole stored name, so the display name alone finds nothing. The
    // setter by name below does accept the display name.
    EXPECT_EQ(t.FindColumn("Code"), -1);
    EXPECT_EQ(t.FindColumn("code\na,b,c"), 0);
    t.SetTextByName(2, "CODE", "B");
    EXPECT_EQ(t.GetRowCount(), 3);
    EXPECT_EQ(t.FormatCell(2, 0), "B");
}

TEST(AttributeTableCells, FormatAndConversions)
{
    CAttributeTable t;
    t.AddColumn("D", CAttributeTable::kDouble);
    t.AddColumn("I", CAttributeTable::kInteger);
    t.AddColumn("T", CAttributeTable::kText);
    t.SetDouble(0, 0, 12.5);
    t.SetInt(0, 1, -3);
    EXPECT_EQ(t.FormatCell(0, 0), "12.500");
    EXPECT_EQ(t.FormatCell(0, 1), "-3");
    struct Case {
        int column;
        const char* text;
        const char* shown;
    } cases[] = {{1, "3.7", "3"},
                 {1, "abc", "0"},
                 {1, "-12", "-12"},
                 {0, "2.25", "2.250"},
                 {0, "-1234.5678", "-1234.568"},
                 {0, "2e11", "Null"},
                 {2, " x ", " x "}};
    // The cases write to the same cells of row 1 one after another, so each must replace what the
    // one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Text is converted to the type of the column. An integer column drops decimals, so "3.7"
        // gives 3, and text without a number gives 0; a double as large as 2e11 counts as no
        // value.
        t.SetCellText(1, c.column, c.text);
        EXPECT_EQ(t.FormatCell(1, c.column), c.shown);
    }
    t.SetIntByName(2, "i", 7);
    t.SetDoubleByName(2, "d", -2.0);
    EXPECT_EQ(t.GetInt(2, 1), 7);
    EXPECT_EQ(t.GetDouble(2, 0), -2.0);
    t.SetTextByName(3, "I", "42");
    EXPECT_EQ(t.GetInt(3, 1), 42);
}

TEST(AttributeTableCells, ColumnMinMax)
{
    CAttributeTable t;
    t.AddColumn("H", CAttributeTable::kDouble);
    t.AddColumn("H\nsecond", CAttributeTable::kDouble);  // refused: same display name
    // Becomes column 1, since the second "H" was not added.
    t.AddColumn("N", CAttributeTable::kInteger);
    t.AddRows(4);
    // Four rows exist but none holds a value, so there is no smallest or largest and both calls
    // return 1e15.
    EXPECT_EQ(t.GetColumnMax("H"), 1e15);
    EXPECT_EQ(t.GetColumnMin("H"), 1e15);
    t.SetDouble(0, 0, 4.0);
    t.SetDouble(1, 0, -2.5);
    t.SetDouble(2, 0, 2e10);  // no value: left out
    // Row 3 is still empty and row 2 counts as no value, which leaves 4.0 and -2.5. Without
    // leaving them out, the maximum would be 1e15.
    EXPECT_EQ(t.GetColumnMin("h"), -2.5);
    EXPECT_EQ(t.GetColumnMax("h"), 4.0);
    // Only double columns are searched; an integer column gives the same result as an absent one.
    EXPECT_EQ(t.GetColumnMin("N"), 1e15);
    EXPECT_EQ(t.GetColumnMax("N"), 1e15);
    EXPECT_EQ(t.GetColumnMax("absent"), 1e15);
}

TEST(AttributeTableCells, DeleteColumnAndRow)
{
    CAttributeTable t;
    FillThreeColumns(t);
    // An index outside the table changes nothing; the same holds for DeleteRow(7) below.
    t.DeleteColumn(5);
    t.DeleteColumn(1);
    EXPECT_EQ(t.GetColumnCount(), 2);
    // Later columns move down by one, and their cells must move with them: "Note" goes from index
    // 2 to 1 and still shows "A".
    EXPECT_EQ(t.GetColumnName(1), "Note");
    EXPECT_EQ(t.FormatCell(0, 1), "A");
    t.DeleteRow(7);
    t.DeleteRow(0);
    EXPECT_EQ(t.GetRowCount(), 1);
    // The remaining row is the empty one that FillThreeColumns added last.
    EXPECT_EQ(t.FormatCell(0, 0), "Null");
    t.RemoveAll();
    EXPECT_EQ(t.GetColumnCount(), 0);
    EXPECT_EQ(t.GetRowCount(), 0);
}

// ---- deleted rows ----------------------------------------------------------

TEST(AttributeTableRows, RemoveDeletedRowsKeepsRowsWithTheirRecords)
{
    // A row stays only if a record with its index exists and is not deleted. With flags {true,
    // false, false, true} and two rows, row 0 goes, row 1 stays, and the last two flags have no
    // row to act on.
    struct Case {
        const char* name;
        std::vector<bool> deleted;  // one per record
        int rows;                   // rows before; row i holds the value i
        std::vector<int> remaining;
    } cases[] = {
        {"records 1 and 3 deleted", {false, true, false, true, false}, 5, {0, 2, 4}},
        {"rows beyond the records", {false, false}, 5, {0, 1}},
        {"fewer rows than records", {true, false, false, true}, 2, {1}},
        {"nothing deleted", {false, false, false}, 3, {0, 1, 2}},
        {"no records", {}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAttributeTable t;
        t.AddColumn("I", CAttributeTable::kInteger);
        // Each row holds its own old index, so the values left afterwards tell which rows survived
        // and in what order.
        for (int r = 0; r < c.rows; ++r) t.SetInt(r, 0, r);
        t.RemoveDeletedRows(c.deleted);
        ASSERT_EQ(t.GetRowCount(), static_cast<int>(c.remaining.size()));
        for (std::size_t i = 0; i < c.remaining.size(); ++i)
            EXPECT_EQ(t.GetInt(static_cast<int>(i), 0), c.remaining[i]);
    }
}

TEST(AttributeTableRows, SavedAfterRemovalHoldsThreeRows)
{
    CAttributeTable t;
    t.AddColumn("I", CAttributeTable::kInteger);
    for (int r = 0; r < 5; ++r) t.SetInt(r, 0, 10 + r);
    t.RemoveDeletedRows(std::vector<bool>{false, true, false, true, false});
    const Bytes bytes = t.SaveBytes();
    ByteBuilder s;
    // Rows 1 and 3 are gone, so the row count is 3 and the values are 10, 12 and 14 without gaps.
    s.I32(1).U16(1).Str("I").U16(1).U16(0).I32(3).I32(10).I32(12).I32(14);
    EXPECT_EQ(bytes, s.b);
}

// ---- through the job storage -----------------------------------------------

class AttributeTableStorage : public testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/brantlow-attributes-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        auto created = platform::Storage::CreateFile(dir + "/job.qrvdat");
        ASSERT_TRUE(created);
        root = created.handle;
    }
    void TearDown() override
    {
        // The storage is released before its file is deleted.
        root.reset();
        std::filesystem::remove_all(dir);
    }
    // Replaces a stream that is already there; the damage test relies on this when its second case
    // follows a save.
    void PutStream(const Bytes& bytes)
    {
        auto s = root->CreateStream("attributes");
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Write(bytes.data(), bytes.size()), platform::StorageError::None);
    }
    // An absent stream gives an empty vector. The helper returns a value, so it cannot use the
    // ASSERT macros, which need a void function.
    Bytes GetStream()
    {
        auto s = root->OpenStream("attributes");
        if (!s) return {};
        Bytes b(s->Size());
        s->Read(b.data(), b.size());
        return b;
    }

    std::string dir;
    std::shared_ptr<platform::Storage> root;
};

TEST_F(AttributeTableStorage, MissingStreamLeavesTableEmpty)
{
    CAttributeTable t;
    // Filled first, so that an empty table afterwards proves that Load discards the earlier
    // content.
    FillThreeColumns(t);
    t.Load(root.get());
    EXPECT_EQ(t.GetColumnCount(), 0);
    EXPECT_FALSE(t.IsDamaged());
}

TEST_F(AttributeTableStorage, SaveAndLoadRoundTrip)
{
    CAttributeTable t;
    FillThreeColumns(t);
    EXPECT_TRUE(t.Save(root.get()));
    EXPECT_EQ(GetStream(), ThreeColumnStream());
    CAttributeTable u;
    u.Load(root.get());
    EXPECT_EQ(u.SaveBytes(), ThreeColumnStream());
}

// Save refuses as long as the table is marked damaged, even after an edit, and the stored bytes
// stay as they were. Only SetOverwriteDamaged(true) lets it write, and a successful save then
// clears the mark.
TEST_F(AttributeTableStorage, DamagedStreamIsKeptUnlessOverwriteAgreed)
{
    const Bytes full = ThreeColumnStream();
    // Removes the last text length and two bytes of the integer before it, so the second row is
    // incomplete.
    const Bytes cut(full.begin(), full.end() - 3);
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {{"truncated", cut}, {"version 2", ByteBuilder().I32(2).U16(0).U16(0).I32(0).b}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutStream(c.stream);
        platform::ScopedPrompt prompt;
        CAttributeTable t;
        t.Load(root.get());
        EXPECT_TRUE(t.IsDamaged());
        EXPECT_EQ(prompt->MessageCount(), 1u);
        t.AddColumn("New", CAttributeTable::kDouble);
        EXPECT_FALSE(t.Save(root.get()));
        EXPECT_EQ(GetStream(), c.stream);
        t.SetOverwriteDamaged(true);
        EXPECT_TRUE(t.Save(root.get()));
        EXPECT_FALSE(t.IsDamaged());
        EXPECT_EQ(GetStream(), t.SaveBytes());
    }
}

}  // namespace

}  // namespace attribute_table_test
