// Settings kept in an ini-style file under the user's configuration folder.
#pragma once

#include <memory>
#include <mutex>

#include "platform/Settings.h"

class wxFileConfig;

namespace platform {

// Sections are groups of the file, values its entries. Integers and texts
// are written as text (UTF-8), binary values as base64. Every change is
// written to the file at once. The file is shared: when another program (or
// the user with an editor) changed it since it was last read, it is read
// again before a value is read or written, so that a change made meanwhile is
// seen and no write drops it.
class WxSettings : public Settings {
public:
    // The program's settings file: UserConfigFolder() + "settings.ini".
    static std::string DefaultPath();

    // Opens (or, on the first write, creates) the file at `path`; its folder
    // is created when missing.
    explicit WxSettings(const std::string& path = DefaultPath());
    ~WxSettings() override;
    WxSettings(const WxSettings&) = delete;
    WxSettings& operator=(const WxSettings&) = delete;

    const std::string& Path() const { return m_path; }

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
    void Flush() override;

private:
    std::optional<std::string> Read(const std::string& section, const std::string& name) const;
    void Write(const std::string& section, const std::string& name, const std::string& text);
    // Reads the file again when it changed on disk since it was read or
    // written here (called with the lock held).
    void ReloadIfChanged() const;
    void Load() const;
    void FlushAndStamp() const;

    struct Stamp {
        bool exists = false;
        long long modified = 0;
        unsigned long long size = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp FileStamp() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<wxFileConfig> m_config;
    mutable Stamp m_stamp;
};

// Installs a WxSettings on the program's settings file as CurrentSettings().
void UseWxSettings();

}  // namespace platform
