// Runs PROJ's cs2cs over batches of points for the coordinate tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace projtest {

using Points = std::vector<std::pair<double, double>>;

inline bool HaveCs2cs()
{
    return std::system("command -v cs2cs >/dev/null 2>&1") == 0;
}

// Runs one cs2cs per job, all at once, each over all the input lines of its
// job; returns the first two numbers of every output line, job by job.
inline std::vector<Points> RunCs2csMany(const std::vector<std::pair<std::string, Points>>& jobs)
{
    std::vector<std::string> paths;
    std::vector<FILE*> pipes;
    for (const auto& job : jobs) {
        char path[] = "/tmp/coords-proj-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        {
            std::ofstream out(path);
            out.precision(15);
            for (const auto& p : job.second) out << p.first << ' ' << p.second << '\n';
        }
        close(fd);
        paths.push_back(path);
        const std::string cmd = "cs2cs -f %.10f " + job.first + " < " + path;
        pipes.push_back(popen(cmd.c_str(), "r"));
        EXPECT_NE(pipes.back(), nullptr);
    }
    std::vector<Points> results(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (!pipes[j]) continue;
        char line[512];
        while (std::fgets(line, sizeof line, pipes[j])) {
            double x = 0, y = 0;
            if (std::sscanf(line, "%lf %lf", &x, &y) == 2) results[j].emplace_back(x, y);
        }
        pclose(pipes[j]);
        std::remove(paths[j].c_str());
    }
    return results;
}

inline Points RunCs2cs(const std::string& args, const Points& in)
{
    return RunCs2csMany({{args, in}}).front();
}

}  // namespace projtest
