// Per-user settings: sections of named int, text and binary values.
//
// Engine code reads and writes its options through CurrentSettings(). The
// program binds a file-backed store at start-up (platform/ui/WxSettings);
// tests keep the default in-memory store or install their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Settings {
public:
    virtual ~Settings() = default;

    // Integer value; `def` when the value is missing or is not a number.
    virtual int GetInt(const std::string& section, const std::string& name, int def) const = 0;
    virtual void SetInt(const std::string& section, const std::string& name, int value) = 0;

    // UTF-8 text value; `def` when the value is missing.
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& def = std::string()) const = 0;
    virtual void SetString(const std::string& section, const std::string& name,
                           const std::string& value) = 0;

    // Raw bytes; nullopt when the value is missing or cannot be decoded.
    virtual std::optional<std::vector<uint8_t>> GetBinary(const std::string& section,
                                                          const std::string& name) const = 0;
    virtual void SetBinary(const std::string& section, const std::string& name,
                           const std::vector<uint8_t>& value) = 0;

    virtual bool HasValue(const std::string& section, const std::string& name) const = 0;
    // Both return whether something was removed.
    virtual bool DeleteValue(const std::string& section, const std::string& name) = 0;
    virtual bool DeleteSection(const std::string& section) = 0;

    // Writes pending changes to their backing store, if there is one.
    virtual void Flush() {}
};

// Settings kept in memory only. Thread-safe.
class MemorySettings : public Settings {
public:
    int GetInt(const std::string& section, const std::string& name, int def) const override;
    void SetInt(const std::string& section, const std::string& name, int value) override;
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& def = std::string()) const override;
    void SetString(const std::string& section, const std::string& name,
                   const std::string& value) override;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section,
                                                  const std::string& name) const override;
    void SetBinary(const std::string& section, const std::string& name,
                   const std::vector<uint8_t>& value) override;
    bool HasValue(const std::string& section, const std::string& name) const override;
    bool DeleteValue(const std::string& section, const std::string& name) override;
    bool DeleteSection(const std::string& section) override;

    // Names of the sections and of the values in one section, sorted.
    std::vector<std::string> Sections() const;
    std::vector<std::string> ValueNames(const std::string& section) const;

private:
    using Value = std::variant<int, std::string, std::vector<uint8_t>>;
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, Value>> m_sections;
};

// The process-wide settings. Never null: a MemorySettings until the program
// installs its own. Passing nullptr restores a fresh MemorySettings.
Settings& CurrentSettings();
std::shared_ptr<Settings> CurrentSettingsPtr();
void SetCurrentSettings(std::shared_ptr<Settings> settings);

// Helpers shared by the file-backed bindings: text encodings of binary values.
std::string EncodeBase64(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text);

}  // namespace platform
