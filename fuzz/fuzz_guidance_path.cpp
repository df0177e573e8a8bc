// Fuzz target of the guidance path and mark readers (".path" files): the
// bytes up to the first NUL are a "job.path", the rest (when there is a NUL)
// its partner "mark.path"; the last bit of the size picks the import dialog's
// reader rules or the multi-file import's. Both are imported into a new job.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "document/BrantlowDoc.h"
#include "fuzz/FuzzSupport.h"
#include "import/GuidanceImport.h"
#include "platform/Progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t first = nul ? static_cast<std::size_t>(nul - data) : size;
    const std::string job = fuzzsupport::Folder() + "/job.path";
    fuzzsupport::WriteFile(job, data, first);
    if (nul)
        fuzzsupport::WriteFile(fuzzsupport::Folder() + "/mark.path", nul + 1, size - first - 1);

    CBrantlowDoc doc;
    platform::NullProgress progress;
    const import::GuidanceRules rules =
        (size & 1) ? import::ReaderRules() : import::GuidanceRules{};
    const import::GuidanceResult result =
        import::ImportGuidanceFiles(doc, {job}, platform::CurrentPrompt(), progress, rules);
    (void)import::GuidanceSummaryText(result);
    fuzzsupport::EmptyFolder();
    return 0;
}
