// Fuzz target of the drain template storage's two streams: the first byte
// chooses the reader (even: a section template, as in the job's storage
// and in ".section" files; odd: a drain's template usage table), the rest is
// the stream. What was read is written back and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "drains/DrainTemplate.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        drains::DrainTemplate t;
        t.ReadBytes(bytes);
        if (t.m_LeftRowCount < 0 || t.m_LeftRowCount > 20 || t.m_RightRowCount < 0 ||
            t.m_RightRowCount > 20)
            std::abort();
        const auto written = t.WriteBytes();
        drains::DrainTemplate back;
        if (!back.ReadBytes(written) || back.WriteBytes() != written) std::abort();
    } else {
        std::vector<drains::TemplateUsageRow> rows;
        drains::ReadTemplateUsage(bytes, rows);
        std::vector<drains::TemplateUsageRow> back;
        if (!drains::ReadTemplateUsage(drains::WriteTemplateUsage(rows), back)) std::abort();
    }
    return 0;
}
