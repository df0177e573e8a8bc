// The "model<n>" stream reader of the "surface" storage (a triangle model).
#include "fuzz/FuzzSupport.h"
#include "surface/Basetri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(root, "model1", data, size);
    Basetri model;
    model.SetStorage(&root, "", "/nowhere/", "job");
    model.SetModelNumber(1);
    model.ReadModelStream("model1", false);
    return 0;
}
