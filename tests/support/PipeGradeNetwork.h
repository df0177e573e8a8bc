// The bundled sample field as a job's natural surface, and pipe networks
// laid over it (a main, submains joining it, laterals joining them) for the grade design's tests
// and benchmark. No test framework here: the benchmark uses it too.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "pipes/Pipes.h"
#include "surface/SurfaceServices.h"

namespace pipetest {

// The job the network reaches through its plan view.
struct JobView : pipes::IPipePlanView {
    explicit JobView(CBrantlowDoc& job) : doc(&job) {}
    CBrantlowDoc* GetJob() const override { return doc; }
    CBrantlowDoc* doc;
};

inline std::string SampleFieldPath()
{
    return std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.csv";
}

// The sample field's points in the job and its natural surface formed; the
// surface's number, or a negative number when it could not be formed.
inline int LoadSampleField(CBrantlowDoc& doc)
{
    std::ifstream csv(SampleFieldPath());
    if (!csv) return -1;
    std::string line;
    while (std::getline(csv, line)) {
        int number = 0;
        double x = 0, y = 0, h = 0;
        char code[16] = {};
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code) != 5)
            continue;
        doc.AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 0, 0, 1e15f, 0, 0,
                     false);
    }
    doc.m_points.RebuildIndexes(nullptr);
    CSurfaceServices services(doc);
    return services.FormNaturalSurface();
}

// Constraints a pipe on the sample field can meet: cover between 0.3 and 4,
// ideally 1, a grade between 0.01 % and 5 %, a joined outlet allowed to rise
// 0.5 above its parent.
inline void EasyConstraints(pipes::CPipe& p)
{
    pipes::CPipe::Constraints c = p.GetConstraints();
    c.locked = false;
    c.profileType = 0;
    c.nodeSpacing = 10;
    c.minDepthOn = true;
    c.minDepth = 0.3;
    c.idealDepth = 1.0;
    c.maxDepthOn = true;
    c.maxDepth = 4.0;
    c.minGradeOn = true;
    c.minGrade = 0.01;
    c.maxGradeOn = true;
    c.maxGrade = 5.0;
    c.minHeightOn = c.maxHeightOn = false;
    c.minHeight = c.maxHeight = pipes::kNoValue;
    c.smoothOn = false;
    c.offsetOn = p.kind != pipes::CPipe::kMain;
    c.offset = 0.5;
    p.SetConstraints(c);
}

// Where a network is laid: its box, and on which side the main runs (its
// outlet at the box's north end of that side). The default is the sample
// field, which falls to the east and north.
struct NetworkBox {
    double west = 401262, east = 402045, south = 6123415, north = 6123895;
    bool mainEast = true;
};

// A network of `count` pipes (at least 2 + submains) over the box: one main
// down one side, `submains` submains running across from it, and the rest
// laterals running north and south from the submains, in that order, each
// with EasyConstraints. The network's view must reach the job.
inline void LayGradeNetwork(pipes::CPipes& network, int count, int submains,
                            const NetworkBox& box = {})
{
    const double mainX = box.mainEast ? box.east : box.west;
    const double away = box.mainEast ? -1 : 1;  // from the main across the box
    const double width = box.east - box.west;
    network.AddPipe({mainX, mainX}, {box.north, box.south}, pipes::CPipe::kMain, false);
    const double spacing = (box.north - box.south) / submains;
    for (int k = 0; k < submains; ++k) {
        const double y = box.south + spacing * (k + 0.5);
        network.AddPipe({mainX + away, mainX + away * width}, {y, y}, pipes::CPipe::kSubmain,
                        false);
    }
    const int laterals = count - 1 - submains;
    const int perSide = (laterals + 2 * submains - 1) / (2 * submains);
    const double dx = (width - 20) / perSide;
    const double reach = spacing / 2 - 2;
    int made = 0;
    for (int column = 0; column < perSide && made < laterals; ++column) {
        const double x = mainX + away * (12 + dx * column);
        for (int k = 0; k < submains && made < laterals; ++k) {
            const double y = box.south + spacing * (k + 0.5);
            for (int side : {1, -1}) {
                if (made == laterals) break;
                network.AddPipe({x, x}, {y + side, y + side * reach}, pipes::CPipe::kLateral,
                                false);
                ++made;
            }
        }
    }
    for (const auto& p : network.pipes) EasyConstraints(*p);
}

}  // namespace pipetest
