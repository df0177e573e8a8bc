// Fuzz target of the Ditch Assist .xyz reader: the bytes become a file that the
// reader reads and checks whole.
#include <cstdint>
#include <string>

#include "import/DitchAssistImport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ReadAsFile(data, size, "scratch.xyz", [](const std::string& path) {
        import::XyzFile file;
        import::ReadXyzFile(path, file);
    });
    return 0;
}
