/*
 * Collects install functions from static objects into one list, which InstallFormatWindows walks
 * in order of declaration.
 */
#include "kit/ui/FormatWindows.h"

#include <deque>
#include <utility>

namespace kit {

namespace {

struct Declared {
    FormatKind kind;
    std::function<void()> install;
};

std::deque<Declared>& Windows()
{
    // Built on first use, because a declaration in another file may run before this one's statics.
    static std::deque<Declared> windows;
    return windows;
}

}  // namespace

DeclareFormatWindow::DeclareFormatWindow(FormatKind kind, std::function<void()> install)
{
    Windows().push_back({kind, std::move(install)});
}

void InstallFormatWindows(FormatKind kind)
{
    for (const Declared& window : Windows())
        if (window.kind == kind && window.install) window.install();
}

}  // namespace kit
