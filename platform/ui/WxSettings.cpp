/*
 * Keeps settings as text entries in a wxFileConfig file and stays in step with changes made to
 * that file by others. The typed getters and setters convert to and from text and go through Read
 * and Write, which take m_mutex, reload the file if its stamp has changed, and then act. Changes
 * are flushed, the new stamp is kept and NoteSettingsChanged is called. The mutex is not
 * recursive, so Load, ReloadIfChanged and FlushAndStamp expect it to be held already, and Read and
 * Write must not be called while holding it.
 */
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
    // The leading slash makes the path absolute, so it does not depend on the config object's
    // current group.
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

// A path without a folder, such as "settings.ini", skips the folder step. A failure to create the
// folder is not reported and does not throw.
WxSettings::WxSettings(const std::string& path) : m_path(path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    std::lock_guard lock(m_mutex);
    Load();
}

WxSettings::~WxSettings()
{
    std::lock_guard lock(m_mutex);
    FlushAndStamp();
}

// Identifies a state of the file by its time and size. A file that is missing or cannot be queried
// gives the default stamp, so a file that stays missing compares equal and causes no reload, while
// one that appears or vanishes does. The time is a raw tick count, fit only for comparing.
WxSettings::Stamp WxSettings::FileStamp() const
{
    std::error_code ec;
    const std::filesystem::path file(m_path);
    Stamp stamp;
    const auto modified = std::filesystem::last_write_time(file, ec);
    if (ec) return stamp;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return stamp;
    stamp.exists = true;
    stamp.modified = static_cast<long long>(modified.time_since_epoch().count());
    stamp.size = size;
    return stamp;
}

void WxSettings::Load() const
{
    // Stamped before reading: if the file changes during the read, the kept stamp is the older one
    // and the next access reloads. Stamping afterwards could hide that change.
    m_stamp = FileStamp();
    m_config = std::make_unique<wxFileConfig>("brantlow", "Quillmar", Wx(m_path), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    // Masks out all group and other permissions on the file written.
    m_config->SetUmask(0077);
    // Values are stored as given: "$HOME" in a text stays "$HOME".
    m_config->SetExpandEnvVars(false);
}

void WxSettings::ReloadIfChanged() const
{
    if (FileStamp() == m_stamp) return;
    // Nothing of ours is unwritten (every change is flushed at once), so the
    // file's content is the whole truth. What readers worked out from the
    // values before may no longer hold.
    Load();
    NoteSettingsChanged();
}

void WxSettings::FlushAndStamp() const
{
    m_config->Flush();
    // Taken after the flush so that our own write is not mistaken for a change from outside.
    m_stamp = FileStamp();
}

std::optional<std::string> WxSettings::Read(const std::string& section,
                                            const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    ReloadIfChanged();
    wxString value;
    // A missing entry gives nullopt, which callers can tell from an entry holding an empty text.
    if (!m_config->Read(EntryPath(section, name), &value)) return std::nullopt;
    return Utf8(value);
}

void WxSettings::Write(const std::string& section, const std::string& name, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    ReloadIfChanged();
    m_config->Write(EntryPath(section, name), Wx(text));
    FlushAndStamp();
    // Runs with m_mutex still held, so nothing it calls may come back into this object.
    NoteSettingsChanged();
}

// Accepts a decimal number with blanks around it and a leading plus: " +42 " gives 42. A missing
// entry, an empty text, trailing characters as in "12abc", or a value outside int such as
// "3000000000" gives def.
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
    ReloadIfChanged();
    return m_config->HasEntry(EntryPath(section, name));
}

bool WxSettings::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    ReloadIfChanged();
    if (!m_config->HasEntry(EntryPath(section, name))) return false;
    // The true also removes the group once its last entry is gone.
    bool removed = m_config->DeleteEntry(EntryPath(section, name), true);
    FlushAndStamp();
    NoteSettingsChanged();
    return removed;
}

bool WxSettings::DeleteSection(const std::string& section)
{
    std::lock_guard lock(m_mutex);
    ReloadIfChanged();
    // An empty section would give the path "/", the root of the whole file, so it is refused.
    if (section.empty() || !m_config->HasGroup(GroupPath(section))) return false;
    bool removed = m_config->DeleteGroup(GroupPath(section));
    FlushAndStamp();
    NoteSettingsChanged();
    return removed;
}

void WxSettings::Flush()
{
    std::lock_guard lock(m_mutex);
    FlushAndStamp();
}

void UseWxSettings()
{
    SetCurrentSettings(std::make_shared<WxSettings>());
}

}  // namespace platform
