// The "contour<n>" stream reader of the "surface" storage, record by record
// as the contour exports read it.
#include "fuzz/FuzzSupport.h"
#include "surface/Contours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InstallSilentPrompt();
    platform::Storage& root = fuzzsupport::ScratchStorage();
    fuzzsupport::PutStream(root, CContours::StreamName(1), data, size);
    CContours contours;
    contours.SetStorage(&root, "", "/nowhere/", "job", nullptr);
    std::shared_ptr<platform::Stream> stream;
    std::int64_t position = 0;
    if (!contours.OpenContourStream(1, stream, position)) return 0;
    std::int16_t major = 0, count = 0;
    double level = 0;
    std::vector<double> xs, ys, labels;
    // Each record moves the position on; a bound keeps a looping reader from
    // passing for a slow one.
    for (int i = 0; i < 1000000; ++i) {
        xs.clear();
        ys.clear();
        labels.clear();
        if (!contours.ReadContour(stream, position, major, level, count, xs, ys, &labels)) break;
    }
    return 0;
}
