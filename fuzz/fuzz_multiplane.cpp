// Fuzz target of the Multiplane text reader: the bytes become a file that the
// reader reads and checks whole.
#include <cstdint>
#include <string>

#include "import/MultiplaneImport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ReadAsFile(data, size, "scratch.txt", [](const std::string& path) {
        import::MultiplaneFile file;
        import::textfmt::LineTrouble trouble;
        import::ReadMultiplaneFile(path, file, trouble);
    });
    return 0;
}
