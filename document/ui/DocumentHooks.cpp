#include "document/ui/DocumentHooks.h"

namespace documentui {

namespace {
ImportPendingFileHook& ImportHook()
{
    static ImportPendingFileHook hook;
    return hook;
}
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
