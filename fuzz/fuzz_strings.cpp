// The "strings" stream decoder (linework folders, strings and vertices).
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "document/JobStreams.h"
#include "fuzz/FuzzSupport.h"

using core::StringFolderList;
using document::DecodeStrings;
using document::EncodeStrings;
using document::StringsContext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    static CPointDatabase points;
    static CLayerTable layers;
    StringsContext context{"", "/nowhere/", "job", &points, &layers};
    StringFolderList folders;
    DecodeStrings(std::span<const std::uint8_t>(data, size), context, folders);
    // What was read must encode again.
    (void)EncodeStrings(folders);
    return 0;
}
