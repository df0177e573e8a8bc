#include "platform/ui/WxSettings.h"

#include <wx/fileconf.h>
#include <wx/string.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/SettingsRevision.h"
#include "platform/Shell.h"

namespace platform {

namespace {

wxString Wx(const std::string& utf8)
{
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

wxString GroupPath(const std::string& section)
{
    return "/" + Wx(section);
}

wxString EntryPath(const std::string& section, const std::string& name)
{
    return GroupPath(section) + "/" + Wx(name);
}

}  // namespace

std::string WxSettings::DefaultPath()
{
    return UserConfigFolder() + "settings.ini";
}

WxSettings::WxSettings(const std::string& path) : m_path(path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    m_config = std::make_unique<wxFileConfig>("brantlow", "Quillmar", Wx(path), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    m_config->SetUmask(0077);
    // Values are stored as given: "$HOME" in a text stays "$HOME".
    m_config->SetExpandEnvVars(false);
}

WxSettings::~WxSettings()
{
    std::lock_guard lock(m_mutex);
    m_config->Flush();
}

std::optional<std::string> WxSettings::Read(const std::string& section,
                                            const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    wxString value;
    if (!m_config->Read(EntryPath(section, name), &value)) return std::nullopt;
    return Utf8(value);
}

void WxSettings::Write(const std::string& section, const std::string& name, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_config->Write(EntryPath(section, name), Wx(text));
    m_config->Flush();
    NoteSettingsChanged();
}

int WxSettings::GetInt(const std::string& section, const std::string& name, int def) const
{
    auto text = Read(section, name);
    if (!text) return def;
    long value = 0;
    wxString trimmed = Wx(*text).Trim(true).Trim(false);
    if (trimmed.StartsWith("+")) trimmed.Remove(0, 1);
    if (trimmed.empty() || !trimmed.ToLong(&value, 10) || value < INT_MIN || value > INT_MAX)
        return def;
    return int(value);
}

void WxSettings::SetInt(const std::string& section, const std::string& name, int value)
{
    Write(section, name, std::to_string(value));
}

std::string WxSettings::GetString(const std::string& section, const std::string& name,
                                  const std::string& def) const
{
    auto text = Read(section, name);
    return text ? *text : def;
}

void WxSettings::SetString(const std::string& section, const std::string& name,
                           const std::string& value)
{
    Write(section, name, value);
}

std::optional<std::vector<uint8_t>> WxSettings::GetBinary(const std::string& section,
                                                          const std::string& name) const
{
    auto text = Read(section, name);
    if (!text) return std::nullopt;
    return DecodeBase64(*text);
}

void WxSettings::SetBinary(const std::string& section, const std::string& name,
                           const std::vector<uint8_t>& value)
{
    Write(section, name, EncodeBase64(value));
}

bool WxSettings::HasValue(const std::string& section, const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return m_config->HasEntry(EntryPath(section, name));
}

bool WxSettings::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!m_config->HasEntry(EntryPath(section, name))) return false;
    bool removed = m_config->DeleteEntry(EntryPath(section, name), true);
    m_config->Flush();
    NoteSettingsChanged();
    return removed;
}

bool WxSettings::DeleteSection(const std::string& section)
{
    std::lock_guard lock(m_mutex);
    if (section.empty() || !m_config->HasGroup(GroupPath(section))) return false;
    bool removed = m_config->DeleteGroup(GroupPath(section));
    m_config->Flush();
    NoteSettingsChanged();
    return removed;
}

void WxSettings::Flush()
{
    std::lock_guard lock(m_mutex);
    m_config->Flush();
}

void UseWxSettings()
{
    SetCurrentSettings(std::make_shared<WxSettings>());
}

}  // namespace platform
