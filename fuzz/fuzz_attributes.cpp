// The "attributes" stream reader (the points' attribute table).
#include "core/AttributeTable.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(root, "attributes", data, size);
    CAttributeTable table;
    table.Load(&root);
    return 0;
}
