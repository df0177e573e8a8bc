/*
 * Maps a pipe kind and a key to a setting name, reads that setting with a fallback to built-in
 * tables, and writes a whole table back. The lookups in the built-in tables go through
 * PipeKindRow, so an unknown kind is handled as a lateral. PipeKindHasKey keeps the main's offset
 * out of both reading and writing. Nothing is cached: the getters ask the current settings again,
 * and a written table is flushed once at the end. The depth check works on a table in memory and
 * touches no settings.
 */
#include "pipes/PipeDefaults.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Settings.h"

namespace pipes {

namespace {

constexpr const char* kPrefixes[kPipeKindCount] = {"MAIN_", "SUBMAIN_", "LATERAL_"};
constexpr const char* kLabels[kPipeKindCount] = {"Main", "Sub-Main", "Lateral"};
// Indexed by the enum's integer value, so an entry has to move together with its enumerator. The
// spellings are the stored names: after a change, values saved under the old name are no longer
// found and the defaults come back.
constexpr const char* kValueKeys[kPipeKeyCount] = {
    "MINDEPTH", "IDEALDEPTH", "MAXDEPTH", "MINGRADE", "MAXGRADE", "SMOOTH", "OFFSET", "DRAINWIDTH"};
constexpr const char* kFlagKeys[kPipeKeyCount] = {
    "CHECKMINDEPTH", "CHECKIDEALDEPTH", "CHECKMAXDEPTH", "CHECKMINGRADE",
    "CHECKMAXGRADE", "CHECKSMOOTH",     "CHECKOFFSET",   "CHECKWIDTH"};

// By kind row, in the order of PipeValue.
constexpr double kDefaultValues[kPipeKindCount][kPipeKeyCount] = {
    {0.1, 0.2, 0.3, 0.03, 3.0, 10.0, 0.0, 10.0},
    {0.1, 0.2, 0.3, 0.03, 3.0, 10.0, 0.0, 10.0},
    // A lateral's ideal depth is deeper than the other kinds' and its
    // maximum shallower; the maximum is off by default, and the dialog tells
    // the user when it is ticked below the ideal.
    {0.1, 0.3, 0.1, 0.03, 3.0, 10.0, 0.0, 10.0},
};
// The drainage-width tick of a main and a submain is 10, which the dialog
// shows unticked. Every kind's minimum grade is on: with nothing else ticked
// a design follows the ground at the ideal depth, and a pipe that rises
// towards its outlet where the ground does holds water instead of draining.
constexpr int kDefaultFlags[kPipeKindCount][kPipeKeyCount] = {
    {0, 0, 0, 1, 0, 0, 0, 10},
    {0, 0, 0, 1, 0, 0, 0, 10},
    {0, 0, 0, 1, 0, 0, 0, 0},
};

constexpr double kNoValueLimit = 1e10;

bool Present(double v)
{
    // A NaN fails the comparison and so counts as absent; exactly 1e10 still counts as a value.
    return std::fabs(v) <= kNoValueLimit;
}

}  // namespace

int PipeKindRow(int kind)
{
    // Negative kinds and kinds above 2 land on row 2, which keeps the row inside the three-row
    // tables.
    return kind == 0 || kind == 1 ? kind : 2;
}

const char* PipeKindPrefix(int kind)
{
    return kPrefixes[PipeKindRow(kind)];
}

bool PipeKindHasKey(int kind, PipeValue key)
{
    return !(PipeKindRow(kind) == 0 && key == PipeValue::Offset);
}

bool PipeKindHasKey(int kind, PipeFlag key)
{
    return !(PipeKindRow(kind) == 0 && key == PipeFlag::Offset);
}

const char* PipeValueKeyName(PipeValue key)
{
    return kValueKeys[static_cast<int>(key)];
}

const char* PipeFlagKeyName(PipeFlag key)
{
    return kFlagKeys[static_cast<int>(key)];
}

std::string PipeValueSetting(int kind, PipeValue key)
{
    return std::string(PipeKindPrefix(kind)) + PipeValueKeyName(key);
}

std::string PipeFlagSetting(int kind, PipeFlag key)
{
    return std::string(PipeKindPrefix(kind)) + PipeFlagKeyName(key);
}

double DefaultPipeValue(int kind, PipeValue key)
{
    return kDefaultValues[PipeKindRow(kind)][static_cast<int>(key)];
}

int DefaultPipeFlag(int kind, PipeFlag key)
{
    return kDefaultFlags[PipeKindRow(kind)][static_cast<int>(key)];
}

double GetPipeValue(int kind, PipeValue key)
{
    const double def = DefaultPipeValue(kind, key);
    // Stops before the settings are asked, so a MAIN_OFFSET entry left in them has no effect.
    if (!PipeKindHasKey(kind, key)) return def;
    const platform::Settings& settings = platform::CurrentSettings();
    const std::string name = PipeValueSetting(kind, key);
    if (!settings.HasValue(kPipeSettingsSection, name)) return def;
    const std::string text = settings.GetString(kPipeSettingsSection, name);
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(start, &end);
    // Only the start of the text has to be a number: "12.5 m" gives 12.5. Text without a leading
    // number, one out of range such as "1e400", and "inf" or "nan", which strtod accepts, give the
    // default.
    if (end == start || errno == ERANGE || !std::isfinite(v)) return def;
    return v;
}

int GetPipeFlag(int kind, PipeFlag key)
{
    const int def = DefaultPipeFlag(kind, key);
    if (!PipeKindHasKey(kind, key)) return def;
    return platform::CurrentSettings().GetInt(kPipeSettingsSection, PipeFlagSetting(kind, key),
                                              def);
}

PipeDefaultsTable ReadPipeDefaults()
{
    PipeDefaultsTable t;
    for (int kind = 0; kind < kPipeKindCount; ++kind)
        for (int k = 0; k < kPipeKeyCount; ++k) {
            t.values[kind][k] = GetPipeValue(kind, static_cast<PipeValue>(k));
            t.flags[kind][k] = GetPipeFlag(kind, static_cast<PipeFlag>(k));
        }
    return t;
}

void WritePipeDefaults(const PipeDefaultsTable& table)
{
    platform::Settings& settings = platform::CurrentSettings();
    for (int k = 0; k < kPipeKeyCount; ++k)
        for (int kind = 0; kind < kPipeKindCount; ++kind) {
            const auto key = static_cast<PipeValue>(k);
            if (!PipeKindHasKey(kind, key)) continue;
            char text[64];
            // Three decimals are all that is kept: 0.0304 is stored as 0.030 and comes back as
            // 0.03.
            std::snprintf(text, sizeof text, "%.3f", table.values[kind][k]);
            settings.SetString(kPipeSettingsSection, PipeValueSetting(kind, key), text);
        }
    for (int k = 0; k < kPipeKeyCount; ++k)
        for (int kind = 0; kind < kPipeKindCount; ++kind) {
            const auto key = static_cast<PipeFlag>(k);
            if (!PipeKindHasKey(kind, key)) continue;
            settings.SetInt(kPipeSettingsSection, PipeFlagSetting(kind, key), table.flags[kind][k]);
        }
    settings.Flush();
}

// Equal depths are in order. With minimum 0.1, ideal 0.2 and maximum 0.15 all on, a main gives
// "Main" because 0.2 is above 0.15; with the maximum's flag off the same depths give an empty
// string.
std::string PipeDepthsOutOfOrder(const PipeDefaultsTable& table, int kind)
{
    const int row = PipeKindRow(kind);
    const auto& v = table.values[row];
    const auto& f = table.flags[row];
    const double ideal = v[static_cast<int>(PipeValue::IdealDepth)];
    const double min = v[static_cast<int>(PipeValue::MinDepth)];
    const double max = v[static_cast<int>(PipeValue::MaxDepth)];
    const bool minOn = f[static_cast<int>(PipeFlag::MinDepth)] != 0 && Present(min);
    const bool maxOn = f[static_cast<int>(PipeFlag::MaxDepth)] != 0 && Present(max);
    bool ok = true;
    if (Present(ideal)) {
        if (minOn && min > ideal) ok = false;
        if (maxOn && ideal > max) ok = false;
    }
    // Adds something only when the ideal depth is absent; with it present, the two tests above
    // already imply this one.
    if (minOn && maxOn && min > max) ok = false;
    return ok ? std::string() : std::string(kLabels[row]);
}

}  // namespace pipes
