// libFuzzer target: the field-level XML reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/TrimbleXmlImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    import::FieldLevelFile file;
    std::string error;
    import::ReadFieldLevel(std::string_view(reinterpret_cast<const char*>(data), size), file,
                           error);
    return 0;
}
