// Fuzz target of the AMW .nez reader: the bytes become a file that the
// reader reads and checks whole.
#include <cstdint>
#include <string>

#include "import/AmwImport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ReadAsFile(data, size, "scratch.nez", [](const std::string& path) {
        import::NezFile file;
        import::ReadNezFile(path, file);
    });
    return 0;
}
