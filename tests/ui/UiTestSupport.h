// Shared helpers of the UI tests: event pumping under Xvfb.
#pragma once

#include <chrono>

namespace uitest {

// Runs the event loop for about the given time so that posted events, paints and
// simulated input are processed.
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(50));

} // namespace uitest
