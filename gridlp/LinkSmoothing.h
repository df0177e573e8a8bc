// Link smoothing: the design surface evened out across the field links the
// user has selected. Each design point near a selected link is moved onto a
// quadratic fitted to the design surface across the link (command "Link" of
// the ribbon panel "Smoothing").
#pragma once

#include <functional>
#include <string>

class CBrantlowDoc;

namespace gridlp {

// The one-answer question: false on Cancel, else the typed text in answer.
using AskAnswerFn = std::function<bool(const std::string& question, std::string& answer)>;

// Smooths across every selected link of the job's field with half-width
// `width` (job units). The number of design heights changed.
int SmoothAlongLinks(CBrantlowDoc& doc, double width);

// Command 33444: asks the width, smooths, and asks whether the contours of
// the current surface are to be formed again (`reform` does that; it may be
// empty). -1 when the first question was cancelled (told; nothing changed),
// else the number of design heights changed.
int LinkSmoothingCommand(CBrantlowDoc& doc, const AskAnswerFn& ask,
                         const std::function<void()>& reform);

inline constexpr int kCommandLinkSmoothing = 33444;
// The name the command is told by when it is cancelled.
inline constexpr const char* kLinkSmoothingCommand = "Link smoothing";
inline constexpr const char* kAskSmoothWidth = "Enter smooth width [%.0f]?";
inline constexpr const char* kAskReformContours = "Reform contours [yes]?";
inline constexpr const char* kLinkSmoothingColumn = "LinkSmoothing";
inline constexpr double kDefaultSmoothWidth = 10.0;

}  // namespace gridlp
