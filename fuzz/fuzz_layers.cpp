// The "layers" stream reader (layer names, colours and flags).
#include "core/LayerTable.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(root, "layers", data, size);
    CLayerTable table;
    table.Load(&root);
    return 0;
}
