// Fuzz target of the shapefile reader: the bytes are split into a main file,
// its index and an attribute table (the first two 32-bit little-endian words
// give the lengths of the first two parts, the rest is the table), which the
// reader reads and checks whole.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "import/ShapefileImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    std::uint32_t lengths[2];
    std::memcpy(lengths, data, 8);
    data += 8;
    size -= 8;
    const std::size_t shp = lengths[0] % (size + 1);
    const std::size_t shx = lengths[1] % (size - shp + 1);
    const std::string folder = fuzzsupport::Folder();
    fuzzsupport::WriteFile(folder + "/s.shp", data, shp);
    fuzzsupport::WriteFile(folder + "/s.shx", data + shp, shx);
    fuzzsupport::WriteFile(folder + "/s.dbf", data + shp + shx, size - shp - shx);
    import::CShapeFileReader reader;
    reader.Read(folder + "/s.shp");
    fuzzsupport::EmptyFolder();
    return 0;
}
