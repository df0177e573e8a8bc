// libFuzzer target: the LandXML reader and the tag scanner on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/LandXml.h"
#include "import/XmlText.h"
#include "platform/Progress.h"

// Gives the bytes to the importer and then, separately, to the tag scanner, whose searches run
// only if the text loads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::NullProgress progress;
    import::CLandXmlImport reader;
    reader.ReadBytes(bytes, progress);

    import::CXmlText xml;
    std::string error;
    if (xml.Load(bytes, error)) {
        std::string element;
        for (std::int32_t pos = 0; pos >= 0;) {
            const std::int32_t next = xml.FindTaggedElement("<CgPoint", "</CgPoint>", pos, element);
            // Stops on a negative result and on one that does not advance, so each pass starts
            // further on and the loop must end.
            if (next <= pos) break;
            pos = next;
        }
        xml.FindTaggedContent("<P", "/P", 0, element);
    }
    return 0;
}
