// The design defaults of new pipes, by kind, kept in the settings section
// "PIPES". A key's full name is the kind's prefix ("MAIN_", "SUBMAIN_",
// "LATERAL_") followed by the key ("LATERAL_IDEALDEPTH"); a main has no
// OFFSET and no CHECKOFFSET. Values are stored as text ("%.3f") and read as
// decimal numbers, flags as integers (0 off). A missing key, or a value that
// is no number at all, gives the default of the table in PipeDefaults.cpp.
//
// The lateral depths default to 0.1, 0.3 and 0.3 (minimum, ideal, maximum),
// so that the minimum is never above the ideal depth nor the ideal above the
// maximum for any kind.
#pragma once

#include <array>
#include <string>

namespace pipes {

inline constexpr const char* kPipeSettingsSection = "PIPES";
// The pipe report's logo picture (one key for all kinds).
inline constexpr const char* kPipeLogoKey = "LOGO";

// The eight value keys and the eight flag keys, in the order of the
// defaults dialog's rows.
enum class PipeValue { MinDepth, IdealDepth, MaxDepth, MinGrade, MaxGrade, Smooth, Offset, Width };
enum class PipeFlag { MinDepth, IdealDepth, MaxDepth, MinGrade, MaxGrade, Smooth, Offset, Width };
inline constexpr int kPipeKeyCount = 8;
inline constexpr int kPipeKindCount = 3;  // main, submain, lateral

// The key prefix of a kind: 0 "MAIN_", 1 "SUBMAIN_", any other "LATERAL_".
const char* PipeKindPrefix(int kind);
// The kind's row of the tables (0, 1, or 2 for any other value).
int PipeKindRow(int kind);
// Whether the kind has the key (a main has no offset).
bool PipeKindHasKey(int kind, PipeValue key);
bool PipeKindHasKey(int kind, PipeFlag key);
// "MINDEPTH" ..., "CHECKMINDEPTH" ... (CHECKWIDTH for the width's flag).
const char* PipeValueKeyName(PipeValue key);
const char* PipeFlagKeyName(PipeFlag key);
// The full setting names, "SUBMAIN_OFFSET" and the like.
std::string PipeValueSetting(int kind, PipeValue key);
std::string PipeFlagSetting(int kind, PipeFlag key);

// The defaults when the settings lack a key.
double DefaultPipeValue(int kind, PipeValue key);
int DefaultPipeFlag(int kind, PipeFlag key);

// The getters: the setting of that kind and key, or its default. A key the
// kind does not have gives its default (0) without looking.
double GetPipeValue(int kind, PipeValue key);
int GetPipeFlag(int kind, PipeFlag key);

// All defaults of the three kinds, as the dialog holds them: [kind row][key].
// The main's offset entries are not kept (they stay 0).
struct PipeDefaultsTable {
    std::array<std::array<double, kPipeKeyCount>, kPipeKindCount> values{};
    std::array<std::array<int, kPipeKeyCount>, kPipeKindCount> flags{};

    double& Value(int kind, PipeValue key)
    {
        return values[PipeKindRow(kind)][static_cast<int>(key)];
    }
    int& Flag(int kind, PipeFlag key) { return flags[PipeKindRow(kind)][static_cast<int>(key)]; }
};

// Every getter's answer.
PipeDefaultsTable ReadPipeDefaults();
// Writes the 23 values as "%.3f" texts and the 23 flags as integers, in the
// order of the defaults dialog: each key for main, submain and lateral.
void WritePipeDefaults(const PipeDefaultsTable& table);

// The depths of one kind that break min <= ideal <= max, among the limits
// that are on (the ideal depth always counts, values beyond 1e10 never do);
// empty when they are in order, else the kind's label ("Main", "Sub-Main",
// "Lateral").
std::string PipeDepthsOutOfOrder(const PipeDefaultsTable& table, int kind);

}  // namespace pipes
