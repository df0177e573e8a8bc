// Fuzz target of the Ditch Assist .xyz reader: the bytes become a file that the
// reader reads and checks whole.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "import/DitchAssistXyz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[] = "/tmp/fuzz-ditchassist_xyz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    import::XyzFile file; import::ReadXyzFile(path, file);
    unlink(path);
    return 0;
}
