/*
 * Keeps one slot for each of the frame's hooks; a setter replaces the slot's content, and a getter
 * returns a reference to the slot itself.
 */
#include "kit/ui/FrameInterfaces.h"

#include "core/HookList.h"

namespace kit {

namespace {

FieldSectionHooks& FieldSections()
{
    // Built on first use, so it can be set during static initialisation.
    static FieldSectionHooks hooks;
    return hooks;
}

GpsUtilitiesHook& GpsUtilities()
{
    static GpsUtilitiesHook hook;
    return hook;
}

// Tests the slot when asked; both functions must be set.
const core::ListedHook kFieldSectionsListing(
    "main frame: the field's section deletion of \"delete section\" (grading fields' windows)",
    [] { return static_cast<bool>(FieldSections()); });
const core::ListedHook kGpsUtilitiesListing(
    "main frame: the receiver's utilities dialog (GPS link)",
    [] { return static_cast<bool>(GpsUtilities()); });

}  // namespace

void SetFieldSectionHooks(FieldSectionHooks hooks)
{
    FieldSections() = std::move(hooks);
}

const FieldSectionHooks& GetFieldSectionHooks()
{
    return FieldSections();
}

void SetGpsUtilitiesHook(GpsUtilitiesHook hook)
{
    GpsUtilities() = std::move(hook);
}

const GpsUtilitiesHook& GetGpsUtilitiesHook()
{
    return GpsUtilities();
}

}  // namespace kit
