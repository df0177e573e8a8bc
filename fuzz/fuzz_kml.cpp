// libFuzzer target: the KML reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/KmlImport.h"
#include "platform/Progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::NullProgress progress;
    import::CKmlImport reader;
    reader.ReadBytes(std::string_view(reinterpret_cast<const char*>(data), size), progress);
    return 0;
}
