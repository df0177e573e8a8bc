// Shared helpers of the UI tests: event pumping and screenshots under Xvfb.
#pragma once

#include <chrono>
#include <string>

namespace uitest {

// Runs the event loop for about the given time so that posted events, paints and
// simulated input are processed.
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(50));

// Saves the whole screen as "<name>.png" in the screenshot folder (made when
// missing). False when the file could not be written.
bool SaveScreenshot(const std::string& name);

}  // namespace uitest
