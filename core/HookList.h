// The program's list of hooks.
//
// A hook is a slot through which a higher layer gives a lower one what the
// lower one cannot include: the grading fields' section bearings to the
// surface shading, the ponding fix to the surface page, the field's section
// deletion to the main frame, and so on. The lower layer works without it
// (the feature then does nothing), so a hook nobody installs fails silently.
//
// Every such slot lists itself here, beside the slot, with one ListedHook at
// namespace scope of the file that holds it. The program installs every hook
// at start-up, and a UI test starts the program as its main does and checks
// each listed hook: a new hook is in the list as soon as it is written, and
// the test fails until the program installs it.
//
// Slots that only tests fill (a scripted answer in place of a dialog, an
// injected fault) have a working default and are not listed.
#pragma once

#include <string>
#include <vector>

namespace core {

class ListedHook {
public:
    // `name` says what the hook carries and who installs it; `installed`
    // answers whether something is installed now. Both must outlive the
    // listing (a string literal and a plain function).
    ListedHook(const char* name, bool (*installed)());
    ~ListedHook();
    ListedHook(const ListedHook&) = delete;
    ListedHook& operator=(const ListedHook&) = delete;
};

struct HookState {
    std::string name;
    bool installed = false;
};

// Every hook linked into the program, in name order, with its state now.
std::vector<HookState> ListHooks();

}  // namespace core
