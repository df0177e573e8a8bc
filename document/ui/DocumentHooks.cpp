/*
 * Holds one replaceable import step for the job framework and runs it on request, giving 0 while
 * none is installed.
 */
#include "document/ui/DocumentHooks.h"

#include "core/HookList.h"

namespace documentui {

namespace {
ImportPendingFileHook& ImportHook()
{
    // Built on first use, so a hook can also be installed during static initialisation.
    static ImportPendingFileHook hook;
    return hook;
}

const core::ListedHook kImportListing(
    "job document: the import of the file the program was started with (import)",
    [] { return static_cast<bool>(ImportHook()); });
}  // namespace

void SetImportPendingFile(ImportPendingFileHook hook)
{
    ImportHook() = std::move(hook);
}

int ImportPendingFile(wxWindow* parent, CBrantlowDocument& doc)
{
    return ImportHook() ? ImportHook()(parent, doc) : 0;
}

}  // namespace documentui
