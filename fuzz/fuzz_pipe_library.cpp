// Fuzz target of the pipe and fitting library lines (files other users of
// the machine write): every line is read as a pipe and as a fitting, and
// what was read is written and read again, which must give the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pipes/PipeBom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        pipes::PipeBOM pipe, pipeAgain;
        if (pipes::ParsePipeLibraryLine(line, pipe) &&
            pipes::ParsePipeLibraryLine(pipes::PipeLibraryLine(pipe), pipeAgain) &&
            (pipeAgain.vendor != pipe.vendor || pipeAgain.description != pipe.description ||
             pipeAgain.partCode != pipe.partCode))
            std::abort();
        pipes::FittingBOM fitting, fittingAgain;
        if (pipes::ParseFittingLibraryLine(line, fitting) &&
            pipes::ParseFittingLibraryLine(pipes::FittingLibraryLine(fitting), fittingAgain) &&
            (fittingAgain.vendor != fitting.vendor ||
             fittingAgain.description != fitting.description ||
             fittingAgain.partCode != fitting.partCode))
            std::abort();
    }
    return 0;
}
