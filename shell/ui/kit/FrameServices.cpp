/*
 * Keeps one shared pointer to the installed frame services, null until SetFrameServices is called;
 * nothing here deletes it.
 */
#include "shell/ui/kit/FrameServices.h"

namespace kit {

namespace {

IFrameServices*& Installed()
{
    static IFrameServices* services = nullptr;
    return services;
}

}  // namespace

IFrameServices* GetFrameServices() { return Installed(); }

void SetFrameServices(IFrameServices* services) { Installed() = services; }

}  // namespace kit
