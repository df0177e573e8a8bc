/*
 * Formats progress texts and picks the field they go to. The overloads without a progress argument
 * fetch the current one and forward, so both rules are written once.
 */
#include "core/ProgressText.h"

#include <cstdio>

#include "platform/Progress.h"

void ShowPercentComplete(platform::Progress& progress, double percent)
{
    char buffer[64];
    // Rounds to whole percent: 41.7 gives "42% completed".
    std::snprintf(buffer, sizeof buffer, "%1.0f%% completed", percent);
    progress.SetPercentText(buffer);
}

void ShowPercentComplete(double percent)
{
    ShowPercentComplete(platform::CurrentProgress(), percent);
}

void ShowProgressText(platform::Progress& progress, const std::string& text)
{
    if (text.size() <= 1)
        progress.SetPercentText(text);
    else
        progress.SetText(text);
}

void ShowProgressText(const std::string& text)
{
    ShowProgressText(platform::CurrentProgress(), text);
}
