// Fuzz target of the wizard's layout files ("<name>.format" beside a survey):
// any bytes either give a complete layout within the wizard's ranges or are
// refused with the settings untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/VariableAsciiFormatFile.h"
#include "import/VariableAsciiWizard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    import::VariableAsciiSettings settings;
    const import::VariableAsciiSettings before = settings;
    std::string error;
    if (import::ParseFormatText(text, settings, &error)) {
        if (!import::LayoutComplete(settings)) abort();
        if (settings.fieldCount < 1 || settings.fieldCount > import::kMaxFields) abort();
        if (settings.roles.size() != static_cast<std::size_t>(settings.fieldCount)) abort();
        if (settings.columns.size() != static_cast<std::size_t>(settings.fieldCount) + 1) abort();
    } else if (settings.roles != before.roles || settings.fieldCount != before.fieldCount ||
               error.empty()) {
        abort();
    }
    return 0;
}
