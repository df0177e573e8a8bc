// Fuzz target of the Trimble machine file (.gps) reader: the bytes are
// decoded, summed up as Check Data does and imported into a job (with null
// heights and thinning by the first byte).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/TopconCivilFuzzJob.h"
#include "import/TrimbleMachineImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const import::MachineFile file =
        import::DecodeMachineFile(std::span<const std::uint8_t>(data, size));
    if (!file.usable) return 0;
    (void)import::CheckMachineFile(file);
    import::MachineImportOptions options;
    options.importNullHeights = size > 0 && (data[0] & 1);
    options.thinPoints = size > 0 && (data[0] & 2);
    // A grid can name a million nodes; keep the job small enough to run many inputs.
    if (file.design.columns * file.design.rows + file.cutfill.columns * file.cutfill.rows > 200000)
        return 0;
    import::ImportMachineFile(fuzzcivil::TheJob(), file, options, fuzzcivil::Prompt(),
                              fuzzcivil::Progress());
    return 0;
}
