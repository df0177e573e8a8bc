// Point attributes: named, typed columns whose row i belongs to point record i
// of the job's point database. Kept in the stream "attributes" of the job's
// root storage.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class ArchiveReader;
class ArchiveWriter;
class Storage;
}  // namespace platform

class CPointDatabase;

class CAttributeTable {
public:
    // Column types.
    static constexpr std::uint16_t kInteger = 0;
    static constexpr std::uint16_t kDouble = 1;
    static constexpr std::uint16_t kText = 2;

    // Values of empty cells.
    static constexpr std::int32_t kEmptyInt = -9999;
    static constexpr double kEmptyDouble = 1e15;

    // Version of the stream "attributes" this table reads and writes.
    static constexpr std::int32_t kVersion = 1;

    CAttributeTable() = default;
    ~CAttributeTable();
    CAttributeTable(const CAttributeTable&) = delete;
    CAttributeTable& operator=(const CAttributeTable&) = delete;

    // Frees every cell and row; empties rows, names and types.
    void RemoveAll();

    int GetColumnCount() const { return static_cast<int>(m_names.size()); }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    std::uint16_t GetColumnType(int column) const;
    // The whole stored name (including anything after a newline); empty when
    // the column is out of range.
    std::string GetStoredName(int column) const;

    // Display name: the stored name up to the first newline; empty when the
    // column is out of range.
    std::string GetColumnName(int column) const;
    // First column whose whole stored name equals `name`, ignoring case; -1.
    int FindColumn(const std::string& name) const;
    // Appends a column unless some column's stored or display name equals
    // `name` (ignoring case). Returns the new column, or the first column so
    // matched when nothing was added.
    int AddColumn(const std::string& name, std::uint16_t type);
    void DeleteColumn(int column);
    void AddRows(int count);
    void DeleteRow(int row);

    // Drops the rows of deleted point records, from the last record down, so
    // that after the point database compacts its records row i still belongs
    // to record i. deletedRecords[i] is true when record i is deleted (its
    // point number is negative); its size is the database's record count, and
    // rows beyond it are dropped first.
    void RemoveDeletedRows(const std::vector<bool>& deletedRecords);
    // The same, taking count and numbers from the point database.
    void RemoveDeletedRows(CPointDatabase* points);

    std::int32_t GetInt(int row, int column) const;
    double GetDouble(int row, int column) const;
    double GetDoubleByName(const std::string& name, int row) const;
    std::string FormatCell(int row, int column) const;
    double GetColumnMin(const std::string& name) const;
    double GetColumnMax(const std::string& name) const;

    // Setters grow the rows to include `row` first (a negative row is a caller
    // error and does nothing).
    void SetInt(int row, int column, std::int32_t value);
    void SetDouble(int row, int column, double value);
    void SetCellText(int row, int column, const std::string& text);
    void SetIntByName(int row, const std::string& name, std::int32_t value);
    void SetDoubleByName(int row, const std::string& name, double value);
    void SetTextByName(int row, const std::string& name, const std::string& text);

    // Replaces the table with the stream "attributes" of the job's root
    // storage. A missing stream leaves the table empty. A stream that cannot
    // be read completely (short or damaged, or of a version this program does
    // not know) is reported to the user and marked damaged; the rows read so
    // far stay.
    void Load(platform::Storage* root);
    // Writes the stream "attributes". When the loaded stream was damaged, its
    // bytes are kept and nothing is written unless SetOverwriteDamaged(true)
    // was called (the user agreed to replace it). Returns whether the stream
    // was written.
    bool Save(platform::Storage* root);

    // Load and Save over the stream's bytes. LoadBytes reports and marks
    // damage as Load does. SaveBytes gives the bytes Save writes.
    void LoadBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveBytes() const;

    // Reads the table in the stream's layout; throws platform::ArchiveError
    // on short or damaged input, keeping the rows read completely. Returns
    // false (reading nothing more) for a version other than 1.
    bool Serialize(platform::ArchiveReader& ar);
    void Serialize(platform::ArchiveWriter& ar) const;

    // Whether the stream read by the last Load could not be read completely
    // (Load clears this and the overwrite permission first).
    bool IsDamaged() const { return m_damaged; }
    void SetOverwriteDamaged(bool overwrite) { m_overwriteDamaged = overwrite; }
    bool GetOverwriteDamaged() const { return m_overwriteDamaged; }

private:
    using Cell = std::variant<std::monostate, std::int32_t, double, std::string>;
    using Row = std::vector<Cell>;

    static Cell EmptyCell(std::uint16_t type);
    void GrowRows(int row);
    bool ValidCell(int row, int column) const;
    void SetConverted(int row, int column, const std::string& text);

    std::vector<std::string> m_names;
    std::vector<std::uint16_t> m_types;
    std::vector<Row> m_rows;

    bool m_damaged = false;
    bool m_overwriteDamaged = false;
};
