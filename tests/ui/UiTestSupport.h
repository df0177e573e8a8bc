// Shared helpers of the UI tests: event pumping and screenshots under Xvfb.
#pragma once

#include <chrono>
#include <string>

class wxImage;
class wxWindow;

namespace uitest {

// Runs the event loop for about the given time so that posted events, paints and
// simulated input are processed.
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(50));

// Saves the whole screen as "<name>.png" in the screenshot folder (made when
// missing). False when the file could not be written.
bool SaveScreenshot(const std::string& name);

// A window's client area as it stands on the screen now.
wxImage ClientImage(wxWindow* window);

// Saves a window's client area, drawn again first and its events pumped for
// `settle` when that is not zero, as "<name>.png" in the screenshot folder.
// False when the file could not be written.
bool SaveWindowShot(wxWindow* window, const std::string& name,
                    std::chrono::milliseconds settle = std::chrono::milliseconds(0));

}  // namespace uitest
