/*
 * Keeps named int, text and binary values in memory, holds the process-wide current store, and
 * converts bytes to and from Base64. Each access to a memory store takes that store's mutex, while
 * a separate mutex guards the slot holding the current store. Setters, successful removals and a
 * change of current store all move one atomic counter shared by the whole process. A reader that
 * caches something derived from a setting compares that counter to learn that its copy may be out
 * of date. The counter doesn't tell which store or value changed.
 */
#include "platform/Settings.h"
#include "platform/SettingsRevision.h"

#include <atomic>
#include <charconv>

namespace platform {

namespace {

// Accepts a decimal integer only if it fills the text between surrounding spaces and tabs. " +42 "
// gives 42, while "42x", blank text and a number too large for int return false and leave `out`
// untouched.
bool ParseInt(const std::string& text, int& out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
    if (first == last) return false;
    // std::from_chars takes a minus sign but not a plus, so the plus is stepped over here.
    if (*first == '+') ++first;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return false;
    out = value;
    return true;
}

}  // namespace

// A text value is converted on each read, so "12" stored by SetString reads as 12. Binary values
// and text that ParseInt refuses give `def`.
int MemorySettings::GetInt(const std::string& section, const std::string& name, int def) const
{
    std::lock_guard lock(m_mutex);
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return def;
    auto v = s->second.find(name);
    if (v == s->second.end()) return def;
    if (auto* i = std::get_if<int>(&v->second)) return *i;
    if (auto* t = std::get_if<std::string>(&v->second)) {
        int parsed = 0;
        if (ParseInt(*t, parsed)) return parsed;
    }
    return def;
}

void MemorySettings::SetInt(const std::string& section, const std::string& name, int value)
{
    {
        // The inner block releases the mutex before the revision moves. The value is stored first,
        // so a reader that sees the new revision finds the new value.
        std::lock_guard lock(m_mutex);
        // Creates the section and name if missing, and replaces an old value even if it was of
        // another type.
        m_sections[section][name] = value;
    }
    NoteSettingsChanged();
}

std::string MemorySettings::GetString(const std::string& section, const std::string& name,
                                      const std::string& def) const
{
    std::lock_guard lock(m_mutex);
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return def;
    auto v = s->second.find(name);
    if (v == s->second.end()) return def;
    if (auto* t = std::get_if<std::string>(&v->second)) return *t;
    // The reverse of GetInt's conversion: a stored int reads as its decimal text. Binary values
    // fall through to `def`.
    if (auto* i = std::get_if<int>(&v->second)) return std::to_string(*i);
    return def;
}

void MemorySettings::SetString(const std::string& section, const std::string& name,
                               const std::string& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_sections[section][name] = value;
    }
    NoteSettingsChanged();
}

std::optional<std::vector<uint8_t>> MemorySettings::GetBinary(const std::string& section,
                                                              const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return std::nullopt;
    auto v = s->second.find(name);
    if (v == s->second.end()) return std::nullopt;
    // Only a value stored as bytes counts; text is not decoded as Base64 here.
    if (auto* b = std::get_if<std::vector<uint8_t>>(&v->second)) return *b;
    return std::nullopt;
}

void MemorySettings::SetBinary(const std::string& section, const std::string& name,
                               const std::vector<uint8_t>& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_sections[section][name] = value;
    }
    NoteSettingsChanged();
}

bool MemorySettings::HasValue(const std::string& section, const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto s = m_sections.find(section);
    return s != m_sections.end() && s->second.count(name) != 0;
}

bool MemorySettings::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return false;
    bool removed = s->second.erase(name) != 0;
    // An emptied section is erased, so Sections() doesn't list it. `s` must not be used after
    // this.
    if (s->second.empty()) m_sections.erase(s);
    // Removing nothing leaves the revision alone. Calling this under m_mutex can't deadlock, since
    // it only touches the atomic counter.
    if (removed) NoteSettingsChanged();
    return removed;
}

bool MemorySettings::DeleteSection(const std::string& section)
{
    std::lock_guard lock(m_mutex);
    const bool removed = m_sections.erase(section) != 0;
    if (removed) NoteSettingsChanged();
    return removed;
}

std::vector<std::string> MemorySettings::Sections() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [name, values] : m_sections) out.push_back(name);
    return out;
}

std::vector<std::string> MemorySettings::ValueNames(const std::string& section) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    auto s = m_sections.find(section);
    if (s != m_sections.end())
        for (const auto& [name, value] : s->second) out.push_back(name);
    return out;
}

namespace {

std::mutex g_currentMutex;
std::atomic<std::uint64_t> g_revision{0};

// Returns the slot itself, so callers must hold g_currentMutex for as long as they use the
// reference.
std::shared_ptr<Settings>& CurrentSlot()
{
    // Never destroyed: a document closed at the program's end (after the
    // statics made since it) still reaches it.
    static auto* current = new std::shared_ptr<Settings>(std::make_shared<MemorySettings>());
    return *current;
}

}  // namespace

Settings& CurrentSettings()
{
    // The temporary pointer is gone on return, so the reference lasts only while the slot or
    // another owner keeps the store. Hold CurrentSettingsPtr() where the store may be replaced
    // meanwhile.
    return *CurrentSettingsPtr();
}

std::shared_ptr<Settings> CurrentSettingsPtr()
{
    std::lock_guard lock(g_currentMutex);
    return CurrentSlot();
}

void SetCurrentSettings(std::shared_ptr<Settings> settings)
{
    if (!settings) settings = std::make_shared<MemorySettings>();
    std::shared_ptr<Settings> old;
    {
        std::lock_guard lock(g_currentMutex);
        // Moving the old pointer out keeps a store's destructor from running under g_currentMutex,
        // where a call to CurrentSettings() would deadlock.
        old = std::move(CurrentSlot());
        CurrentSlot() = std::move(settings);
    }
    NoteSettingsChanged();
    // `old` is released outside the lock.
}

std::uint64_t SettingsRevision()
{
    // Take the revision before reading the settings it covers; a change made in between then shows
    // as a mismatch later.
    return g_revision.load(std::memory_order_acquire);
}

void NoteSettingsChanged()
{
    g_revision.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Rounds up to whole groups of three: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kBase64Chars[(n >> 18) & 63];
        out += kBase64Chars[(n >> 12) & 63];
        out += kBase64Chars[(n >> 6) & 63];
        out += kBase64Chars[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The lone byte fills the first character and two bits of the second. 0x4D gives indexes
        // 19 and 16, hence "TQ==".
        uint32_t n = uint32_t(bytes[i]) << 16;
        out += kBase64Chars[(n >> 18) & 63];
        out += kBase64Chars[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out += kBase64Chars[(n >> 18) & 63];
        out += kBase64Chars[(n >> 12) & 63];
        out += kBase64Chars[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict: whitespace, a length that is no multiple of four, or "=" anywhere but the end gives
// nullopt. Empty text gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding is recognised only in the last group. Elsewhere "=" reaches Base64Value, which
        // returns -1 and fails the decode.
        if (last && text[i + 3] == '=') pad = (text[i + 2] == '=') ? 2 : 1;
        int v[4];
        for (int k = 0; k < 4; ++k) {
            if (k >= 4 - pad) {
                v[k] = 0;
                continue;
            }
            v[k] = Base64Value(text[i + k]);
            if (v[k] < 0) return std::nullopt;
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) |
                     uint32_t(v[3]);
        out.push_back(uint8_t(n >> 16));
        // Each padding character drops one byte: "TQ==" has pad 2 and yields only 0x4D.
        if (pad < 2) out.push_back(uint8_t(n >> 8));
        if (pad < 1) out.push_back(uint8_t(n));
    }
    return out;
}

}  // namespace platform
