// Opens a job file made of the fuzzer's bytes, then closes it (which saves a
// job that was read). A file that could not be read must be left exactly as
// it was.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "document/BrantlowDoc.h"
#include "fuzz/FuzzSupport.h"
#include "shell/JobParts.h"

namespace {

// Every part of the job the program registers at start-up, so the open
// reads and the close writes them all.
bool RegisterProgramJobParts()
{
    shell::RegisterJobParts();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    static const bool parts = RegisterProgramJobParts();
    (void)parts;
    const std::string path = fuzzsupport::Folder() + "/job.qrvdat";
    fuzzsupport::WriteFile(path, data, size);
    bool read = false;
    {
        CBrantlowDoc doc;
        doc.OnOpenDocument(path);
        read = doc.IsJobRead() && !doc.ArePointsDamaged();
    }
    if (!read) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> after((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (after.size() != size || (size && std::memcmp(after.data(), data, size) != 0)) {
            std::fprintf(stderr, "a job that could not be read was changed on disk\n");
            std::abort();
        }
    }
    fuzzsupport::EmptyFolder();
    return 0;
}
