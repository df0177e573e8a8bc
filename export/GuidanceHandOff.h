// Handing a written Tillvane job file back to the guidance program that
// started this program: the path goes to the one peer of this user that
// listens as the guidance program on the messenger (platform/Messenger.h),
// never to every program; it is sent only after the file was written and
// read back whole; on the peer's acceptance the caller closes the program
// through its normal close path (which asks to save a changed job).
#pragma once

#include <cstddef>
#include <string>

namespace platform {
class Prompt;
}

namespace exportfmt {

// The messenger name the guidance program listens under.
inline constexpr const char* kGuidancePeer = "croplane";
// The message code of a path handed to the guidance program.
inline constexpr unsigned kGuidancePathCode = 20;
// The path travels in a zero-padded block of this many bytes.
inline constexpr std::size_t kGuidancePathBytes = 256;

inline constexpr const char* kReturnQuestion =
    "Do you want to close Brantlow and return to Tillvane";
inline constexpr const char* kGuidanceNotRunning =
    "Croplane is not running: the file was written but not handed over.";
inline constexpr const char* kGuidanceRefused = "Croplane wont accept message from Brantlow";
inline constexpr const char* kGuidanceDenied =
    "Croplane wont accept orders from Brantlow. Check whether Croplane has higher priviledges than "
    "Brantlow.";

enum class HandOffResult {
    NotAsked,   // the program was not started by the guidance program
    Declined,   // the user chose to stay
    NotSent,    // the file is not whole, the path too long, or no peer listens
    Refused,    // the peer would not take it
    Delivered,  // the peer took it: close the program (asking to save)
};

// Whether the file exists and holds the text written (a checked export).
bool ExportIsWhole(const std::string& path, const std::string& text);

// The hand-off after a checked export of `path` (`text` is what was written).
HandOffResult HandOffToGuidance(const std::string& path, const std::string& text,
                                bool startedByGuidance, platform::Prompt& prompt);

}  // namespace exportfmt
