// The "database" stream reader (the job's point records), opened the way the
// job opens it, then a walk over every record.
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    auto stream = fuzzsupport::PutStream(root, "database", data, size);
    CLayerTable layers;
    CPointDatabase points;
    if (points.Open(&root, stream.get(), &layers, "", fuzzsupport::Folder() + "/", "job",
                    CPointDatabase::kAllFields)) {
        for (std::int32_t i = 0; i < points.GetCount(); ++i) {
            (void)points.GetPointNumber(i);
            (void)points.GetCode(i);
            (void)points.GetHeight(i);
        }
    }
    points.Detach();
    return 0;
}
