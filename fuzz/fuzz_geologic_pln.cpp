// libFuzzer target: the Geologic PLN reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/GeologicPlnImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    import::ReadPlanText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
