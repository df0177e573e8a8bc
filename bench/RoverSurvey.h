// The real GPS-rover survey of the shared data beside the project
// (shared/data/survey-rover-120k.csv: 120,959 points over 371 ha of hill
// country), for the benchmarks that must meet what a user's survey is, and
// tiled side by side, in rows, where a benchmark needs more points.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace benchsupport {

struct RoverPoint {
    double x, y;
    float z;
};

// The survey in the order it was shot, found from the working folder or from
// the program's own (build/bench_x); empty when it is not there.
inline const std::vector<RoverPoint>& RoverSurvey()
{
    static const std::vector<RoverPoint> points = [] {
        std::vector<RoverPoint> out;
        std::vector<std::string> candidates = {"../shared/data/survey-rover-120k.csv",
                                               "../../shared/data/survey-rover-120k.csv"};
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            candidates.push_back(
                (exe.parent_path() / "../../shared/data/survey-rover-120k.csv").string());
        for (const auto& path : candidates) {
            std::ifstream in(path);
            if (!in) continue;
            std::string line;
            std::getline(in, line);  // the column names
            while (std::getline(in, line)) {
                RoverPoint p{};
                int number = 0;
                if (std::sscanf(line.c_str(), "%d,%lf,%lf,%f", &number, &p.x, &p.y, &p.z) == 4)
                    out.push_back(p);
            }
            if (!out.empty()) break;
        }
        return out;
    }();
    return points;
}

// The first `count` points of the survey tiled side by side, 50 m apart, in
// rows of as many tiles as make a square; add(number, x, y, z) for each in
// the order shot, tile after tile. False (nothing added) without the survey.
template <class Add>
bool MakeRoverField(int count, Add add)
{
    const auto& survey = RoverSurvey();
    if (survey.empty()) return false;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& p : survey) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const int size = static_cast<int>(survey.size());
    const int tiles = (count + size - 1) / size;
    const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tiles))));
    const double w = maxX - minX + 50, h = maxY - minY + 50;
    int n = 0;
    for (int t = 0; n < count; ++t)
        for (const auto& p : survey) {
            if (n == count) break;
            ++n;
            add(n, p.x + (t % across) * w, p.y + (t / across) * h, p.z);
        }
    return true;
}

}  // namespace benchsupport
