/*
 * Keeps a table of named, typed columns in memory and moves it to and from a binary stream. Names,
 * types and the cells of each row run in parallel, so code that adds, removes or loads columns
 * must change them together, and a cell is read only as the type its column declares. Loading
 * clears the table, parses the bytes and marks the table damaged when they do not parse
 * completely; saving then refuses to replace the stream until the caller permits it. Row positions
 * carry meaning, because they match point records.
 */
#include "core/AttributeTable.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/PointDatabase.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace {

constexpr int kStringProblemWriting = 2174;  // "Problem writing attribute data"
constexpr int kStringProblemReading = 2175;  // "Problem reading attribute data"

// Rows that carry no bytes at all (a table without columns of a known type)
// are accepted up to this many; a larger count is damage.
constexpr std::int64_t kMaxEmptyRows = 1 << 22;

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: a plain char above 127 may be negative, and std::tolower is undefined
        // for negative values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A stored name may go on after a newline; that part stays in the table and in the stream but
// takes no part in matches by display name.
std::string DisplayName(const std::string& stored)
{
    const auto nl = stored.find('\n');
    return nl == std::string::npos ? stored : stored.substr(0, nl);
}

std::string TrimLeft(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Takes the leading whole number and clamps it, so 3000000000 becomes 2147483647. Text without a
// leading number gives 0, an ordinary value and not the marker kEmptyInt.
std::int32_t TextToInt(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

double TextToDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

CAttributeTable::~CAttributeTable()
{
    RemoveAll();
}

void CAttributeTable::RemoveAll()
{
    m_rows.clear();
    m_names.clear();
    m_types.clear();
}

// A known type gets a cell of that type holding its empty value, so the std::get_if calls
// elsewhere find the alternative they expect. Another type gets the monostate, which FormatCell
// shows as NULL.
CAttributeTable::Cell CAttributeTable::EmptyCell(std::uint16_t type)
{
    switch (type) {
    case kInteger:
        return Cell(std::in_place_type<std::int32_t>, kEmptyInt);
    case kDouble:
        return Cell(std::in_place_type<double>, kEmptyDouble);
    case kText:
        return Cell(std::in_place_type<std::string>);
    default:
        return Cell();
    }
}

std::uint16_t CAttributeTable::GetColumnType(int column) const
{
    if (column < 0 || column >= GetColumnCount()) return 0xFFFF;
    return m_types[column];
}

std::string CAttributeTable::GetStoredName(int column) const
{
    if (column < 0 || column >= GetColumnCount()) return {};
    return m_names[column];
}

std::string CAttributeTable::GetColumnName(int column) const
{
    if (column < 0 || column >= GetColumnCount()) return {};
    return DisplayName(m_names[column]);
}

int CAttributeTable::FindColumn(const std::string& name) const
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (EqualNoCase(m_names[c], name)) return c;
    }
    return -1;
}

// A match is returned whatever its type, so the caller must check the type before writing cells.
// The given name is not cut at a newline, so two columns whose names differ only after the newline
// can both exist and share a display name.
int CAttributeTable::AddColumn(const std::string& name, std::uint16_t type)
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (EqualNoCase(m_names[c], name) || EqualNoCase(DisplayName(m_names[c]), name)) return c;
    }
    m_names.push_back(name);
    m_types.push_back(type);
    // Existing rows get their empty cell at once. This keeps rows as wide as the column list,
    // which the setters by name rely on when they index cells directly.
    for (Row& row : m_rows) row.push_back(EmptyCell(type));
    return GetColumnCount() - 1;
}

void CAttributeTable::DeleteColumn(int column)
{
    if (column < 0 || column >= GetColumnCount()) return;
    m_names.erase(m_names.begin() + column);
    m_types.erase(m_types.begin() + column);
    for (Row& row : m_rows) {
        if (column < static_cast<int>(row.size())) row.erase(row.begin() + column);
    }
}

void CAttributeTable::AddRows(int count)
{
    if (count <= 0) return;
    Row empty;
    empty.reserve(m_types.size());
    for (std::uint16_t type : m_types) empty.push_back(EmptyCell(type));
    m_rows.insert(m_rows.end(), static_cast<std::size_t>(count), empty);
}

// Later rows move up one place, so row i still belongs to point record i only if that record
// leaves the database too.
void CAttributeTable::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount()) return;
    m_rows.erase(m_rows.begin() + row);
}

void CAttributeTable::RemoveDeletedRows(const std::vector<bool>& deletedRecords)
{
    const std::size_t records = deletedRecords.size();
    if (m_rows.size() > records) m_rows.resize(records);
    // Working downwards, an erase shifts only rows already examined. With four rows and records 1
    // and 3 deleted, row 3 goes first and then row 1, which leaves the old rows 0 and 2. The size
    // test covers a table with fewer rows than records.
    for (std::size_t i = records; i-- > 0;) {
        if (deletedRecords[i] && i < m_rows.size())
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CAttributeTable::RemoveDeletedRows(CPointDatabase* points)
{
    if (points == nullptr) return;
    const int count = std::max(0, static_cast<int>(points->GetCount()));
    std::vector<bool> deleted(static_cast<std::size_t>(count));
    // The negative numbers are the only mark of deletion, so this must run before the database
    // compacts its records.
    for (int i = 0; i < count; ++i) deleted[i] = points->GetPointNumber(i) < 0;
    RemoveDeletedRows(deleted);
}

bool CAttributeTable::ValidCell(int row, int column) const
{
    return row >= 0 && row < GetRowCount() && column >= 0 && column < GetColumnCount() &&
           column < static_cast<int>(m_rows[row].size());
}

std::int32_t CAttributeTable::GetInt(int row, int column) const
{
    if (!ValidCell(row, column) || m_types[column] != kInteger) return 0;
    const auto* v = std::get_if<std::int32_t>(&m_rows[row][column]);
    // An empty cell reads as 0 and looks like a stored 0 to the caller; FormatCell keeps the two
    // apart.
    if (v == nullptr || *v == kEmptyInt) return 0;
    return *v;
}

double CAttributeTable::GetDouble(int row, int column) const
{
    if (!ValidCell(row, column) || m_types[column] != kDouble) return kEmptyDouble;
    const auto* v = std::get_if<double>(&m_rows[row][column]);
    return v == nullptr ? kEmptyDouble : *v;
}

double CAttributeTable::GetDoubleByName(const std::string& name, int row) const
{
    const int column = FindColumn(name);
    if (column < 0) return kEmptyDouble;
    return GetDouble(row, column);
}

std::string CAttributeTable::FormatCell(int row, int column) const
{
    if (!ValidCell(row, column)) return "NULL";
    const Cell& cell = m_rows[row][column];
    char buf[64];
    switch (m_types[column]) {
    case kInteger: {
        const auto* v = std::get_if<std::int32_t>(&cell);
        if (v == nullptr || *v == kEmptyInt) return "NULL";
        std::snprintf(buf, sizeof buf, "%d", *v);
        return TrimLeft(buf);
    }
    case kDouble: {
        const auto* v = std::get_if<double>(&cell);
        if (v == nullptr) return "NULL";
        // Written as a negated test so that NaN is caught too. The limit takes in the empty marker
        // 1e15 and keeps the printed number well within the 64 bytes of buf.
        if (!(std::fabs(*v) <= 1e10)) return "Null";
        std::snprintf(buf, sizeof buf, "%8.3f", *v);
        return TrimLeft(buf);
    }
    case kText: {
        const auto* v = std::get_if<std::string>(&cell);
        return v == nullptr ? std::string("NULL") : *v;
    }
    default:
        return "NULL";
    }
}

double CAttributeTable::GetColumnMin(const std::string& name) const
{
    // Starting from the empty marker means that a search without any usable value returns the
    // marker by itself. Several columns may share the display name, and the minimum runs over all
    // of them.
    double least = kEmptyDouble;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (!EqualNoCase(DisplayName(m_names[c]), name)) continue;
        if (m_types[c] != kDouble) return kEmptyDouble;
        for (const Row& row : m_rows) {
            if (c >= static_cast<int>(row.size())) continue;
            const auto* v = std::get_if<double>(&row[c]);
            if (v != nullptr && *v <= 1e10 && *v < least) least = *v;
        }
    }
    return least;
}

double CAttributeTable::GetColumnMax(const std::string& name) const
{
    // The start value lies below the limit tested at the end, so when no cell qualifies the result
    // turns into kEmptyDouble, the same sign of missing data that GetColumnMin gives.
    double greatest = -kEmptyDouble;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (!EqualNoCase(DisplayName(m_names[c]), name)) continue;
        if (m_types[c] != kDouble) return kEmptyDouble;
        for (const Row& row : m_rows) {
            if (c >= static_cast<int>(row.size())) continue;
            const auto* v = std::get_if<double>(&row[c]);
            if (v != nullptr && *v <= 1e10 && *v > greatest) greatest = *v;
        }
    }
    return greatest < -1e10 ? kEmptyDouble : greatest;
}

void CAttributeTable::GrowRows(int row)
{
    // The index itself must exist afterwards, hence the + 1: with 3 rows and row 5, three rows are
    // added and 5 becomes the last index.
    if (row >= GetRowCount()) AddRows(row - GetRowCount() + 1);
}

void CAttributeTable::SetInt(int row, int column, std::int32_t value)
{
    if (row < 0) return;
    GrowRows(row);
    // The rows have grown by now even if the column is out of range or of another type; only the
    // value is dropped.
    if (ValidCell(row, column) && m_types[column] == kInteger) m_rows[row][column] = value;
}

void CAttributeTable::SetDouble(int row, int column, double value)
{
    if (row < 0) return;
    GrowRows(row);
    if (ValidCell(row, column) && m_types[column] == kDouble) m_rows[row][column] = value;
}

void CAttributeTable::SetConverted(int row, int column, const std::string& text)
{
    if (!ValidCell(row, column)) return;
    switch (m_types[column]) {
    case kInteger:
        m_rows[row][column] = TextToInt(text);
        break;
    case kDouble:
        m_rows[row][column] = TextToDouble(text);
        break;
    case kText:
        m_rows[row][column] = text;
        break;
    default:
        break;
    }
}

void CAttributeTable::SetCellText(int row, int column, const std::string& text)
{
    if (row < 0) return;
    GrowRows(row);
    SetConverted(row, column, text);
}

void CAttributeTable::SetIntByName(int row, const std::string& name, std::int32_t value)
{
    if (row < 0) return;
    GrowRows(row);
    // Writes to each integer column with this display name, since more than one may carry it.
    // Direct indexing works because GrowRows has created the row at full width.
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (m_types[c] == kInteger && EqualNoCase(DisplayName(m_names[c]), name))
            m_rows[row][c] = value;
    }
}

void CAttributeTable::SetDoubleByName(int row, const std::string& name, double value)
{
    if (row < 0) return;
    GrowRows(row);
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (m_types[c] == kDouble && EqualNoCase(DisplayName(m_names[c]), name))
            m_rows[row][c] = value;
    }
}

void CAttributeTable::SetTextByName(int row, const std::string& name, const std::string& text)
{
    if (row < 0) return;
    GrowRows(row);
    for (int c = 0; c < GetColumnCount(); ++c) {
        // The column type is not a condition here: SetConverted parses or copies the text to suit
        // each matching column.
        if (EqualNoCase(DisplayName(m_names[c]), name)) SetConverted(row, c, text);
    }
}

// ---------------------------------------------------------------------------
// The stream "attributes"

void CAttributeTable::Serialize(platform::ArchiveWriter& ar) const
{
    // The order is version, names, types, row count, then the cells row by row in column order,
    // with a count before the names and the types. Cells carry no type mark, so the reader needs
    // the type list to know what comes next.
    ar.WriteInt32(kVersion);
    ar.WriteCount(m_names.size());
    for (const std::string& name : m_names) ar.WriteString(name);
    ar.WriteCount(m_types.size());
    for (std::uint16_t type : m_types) ar.WriteUInt16(type);
    ar.WriteInt32(GetRowCount());
    for (const Row& row : m_rows) {
        const std::size_t cells = std::min(m_types.size(), row.size());
        for (std::size_t c = 0; c < cells; ++c) {
            const Cell& cell = row[c];
            switch (m_types[c]) {
            case kInteger: {
                const auto* v = std::get_if<std::int32_t>(&cell);
                // A cell without the expected alternative is still written, as the empty value,
                // because leaving it out would shift everything after it.
                ar.WriteInt32(v ? *v : kEmptyInt);
                break;
            }
            case kDouble: {
                const auto* v = std::get_if<double>(&cell);
                ar.WriteDouble(v ? *v : kEmptyDouble);
                break;
            }
            case kText: {
                const auto* v = std::get_if<std::string>(&cell);
                ar.WriteString(v ? *v : std::string());
                break;
            }
            default:
                break;
            }
        }
    }
}

bool CAttributeTable::Serialize(platform::ArchiveReader& ar)
{
    const std::size_t start = ar.Position();
    const std::int32_t version = ar.ReadInt32();
    if (version != kVersion) return false;

    // Names and types are collected in locals, so an error in the column lists leaves the table's
    // members as they were.
    std::vector<std::string> names;
    const std::uint32_t nameCount = ar.ReadCount(1);
    for (std::uint32_t i = 0; i < nameCount; ++i) names.push_back(ar.ReadString());
    std::vector<std::uint16_t> types;
    const std::uint32_t typeCount = ar.ReadCount(2);
    for (std::uint32_t i = 0; i < typeCount; ++i) {
        const std::size_t typeAt = ar.Position();
        types.push_back(ar.ReadUInt16());
        // This version writes no other type: one more is damage, not a
        // column whose rows carry no bytes (a few damaged bytes would
        // otherwise claim millions of empty rows).
        if (types.back() > kText)
            throw platform::ArchiveError("unknown attribute column type", typeAt);
    }
    if (names.size() != types.size())
        throw platform::ArchiveError("attribute column names and types do not match", start);

    m_names = std::move(names);
    m_types = std::move(types);
    m_rows.clear();

    const std::size_t rowCountAt = ar.Position();
    const std::int32_t rowCount = ar.ReadInt32();
    // The fewest bytes a row can take: an integer, a double and a text column give 4 + 8 + 1 = 13.
    // With columns present, a count that is too high runs into the end of the input. Without
    // columns rows use up no input, so kMaxEmptyRows has to bound the loop.
    std::size_t minRowBytes = 0;
    for (std::uint16_t type : m_types)
        minRowBytes += type == kInteger ? 4 : type == kDouble ? 8 : type == kText ? 1 : 0;
    if (rowCount < 0 || (minRowBytes == 0 && rowCount > kMaxEmptyRows))
        throw platform::ArchiveError("bad attribute row count", rowCountAt);

    for (std::int32_t r = 0; r < rowCount; ++r) {
        Row row;
        row.reserve(m_types.size());
        for (std::uint16_t type : m_types) {
            switch (type) {
            case kInteger:
                row.emplace_back(std::in_place_type<std::int32_t>, ar.ReadInt32());
                break;
            case kDouble:
                row.emplace_back(std::in_place_type<double>, ar.ReadDouble());
                break;
            case kText:
                row.emplace_back(std::in_place_type<std::string>, ar.ReadString());
                break;
            default:
                row.emplace_back();
                break;
            }
        }
        // A row is added only after its last cell was read, so an error cannot leave a partly
        // filled row behind.
        m_rows.push_back(std::move(row));
    }
    return true;
}

void CAttributeTable::LoadBytes(std::span<const std::uint8_t> bytes)
{
    RemoveAll();
    m_damaged = false;
    m_overwriteDamaged = false;
    if (bytes.empty()) return;  // an empty stream holds an empty table
    auto ar = platform::ArchiveReader::View(bytes);
    try {
        if (!Serialize(ar)) {
            m_damaged = true;
            platform::CurrentPrompt().Message(
                "The attribute data of this job is of a version this program cannot read. "
                "It is kept unchanged when the job is saved.");
        } else if (!ar.AtEnd()) {
            // More than the table: what the rows say is not to be trusted.
            m_damaged = true;
            platform::CurrentPrompt().Message(kStringProblemReading);
        }
    } catch (const platform::ArchiveError&) {
        m_damaged = true;
        platform::CurrentPrompt().Message(kStringProblemReading);
    } catch (const std::bad_alloc&) {
        m_damaged = true;
        platform::CurrentPrompt().Message(kStringProblemReading);
    }
}

std::vector<std::uint8_t> CAttributeTable::SaveBytes() const
{
    platform::ArchiveWriter ar;
    Serialize(ar);
    return ar.TakeData();
}

void CAttributeTable::Load(platform::Storage* root)
{
    // LoadBytes resets the same state, but the early returns below do not reach it.
    RemoveAll();
    m_damaged = false;
    m_overwriteDamaged = false;
    if (root == nullptr) return;
    auto stream = root->OpenStream("attributes");
    if (!stream) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->Seek(0);
    // Shrinks the buffer to what was really read, so that a short read is parsed as short input
    // and not with zero bytes at its end.
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    LoadBytes(bytes);
}

bool CAttributeTable::Save(platform::Storage* root)
{
    if (root == nullptr) return false;
    // This has to come before CreateStream, so that the stored stream is not touched. The caller
    // can tell this case from a failed write by IsDamaged.
    if (m_damaged && !m_overwriteDamaged) return false;  // keep the stream we could not read
    auto stream = root->CreateStream("attributes");
    if (!stream) return false;
    const std::vector<std::uint8_t> bytes = SaveBytes();
    if (stream->Write(bytes.data(), bytes.size()) != platform::StorageError::None) {
        platform::CurrentPrompt().Message(kStringProblemWriting);
        return false;
    }
    // The stream now matches the table, so later saves need no permission.
    m_damaged = false;
    return true;
}
