// The "SurfaceParametersList" stream reader (the job's surfaces and their
// contour, colour and shading settings).
#include "fuzz/FuzzSupport.h"
#include "surface/SurfaceParamsList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(root, CSurfaceParamsList::kStreamName, data, size);
    CSurfaceParamsList list(&root, "", "/nowhere/", "job", "", nullptr, 1);
    return 0;
}
