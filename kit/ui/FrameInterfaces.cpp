#include "kit/ui/FrameInterfaces.h"

namespace kit {

namespace {

FieldSectionHooks& FieldSections()
{
    static FieldSectionHooks hooks;
    return hooks;
}

GpsUtilitiesHook& GpsUtilities()
{
    static GpsUtilitiesHook hook;
    return hook;
}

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
