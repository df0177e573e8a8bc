// Fuzz target of the network's "pipes" stream: the bytes are read as the
// list of pipe names with the pipe sizes, fittings and switches; what was
// read is written back and read again, and must come back the same. Then the
// bytes are put in a job as the list and as every pipe it names, and the
// network is loaded and saved there. (One pipe's own stream has its own
// target, fuzz_pipe_stream.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pipes/Pipes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    const std::span<const std::uint8_t> bytes(data, size);

    pipes::CPipes network;
    std::vector<std::string> names;
    network.ReadListBytes(bytes, names);
    if (names.size() > 64) names.resize(64);
    const auto list = network.WriteListBytes(names);
    pipes::CPipes back;
    std::vector<std::string> backNames;
    if (!back.ReadListBytes(list, backNames)) std::abort();
    const auto relist = back.WriteListBytes(backNames);
    pipes::CPipes thirdList;
    std::vector<std::string> thirdNames;
    if (!thirdList.ReadListBytes(relist, thirdNames) ||
        thirdList.WriteListBytes(thirdNames) != relist)
        std::abort();

    platform::Storage& job = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(job, "pipes", data, size);
    for (const std::string& n : names)
        if (!n.empty() && n.size() < 32 && n.find_first_of("/\\:!") == std::string::npos) {
            // A name the job file refuses (that of a storage already there)
            // is left out, as a save would rename it.
            auto stream = job.CreateStream(n);
            if (stream && size) stream->Write(data, size);
        }
    pipes::CPipes loaded;
    loaded.LoadFromStorage(job);
    loaded.SaveToStorage(job);
    // Saving again finds nothing new to rename or replace.
    loaded.SaveToStorage(job);
    for (int i = 0; i < loaded.GetPipeCount(); ++i)
        if (loaded.GetName(i).empty()) std::abort();
    return 0;
}
