// Helpers of the LP model tests: lp_solve itself reads, writes back and
// solves the models, and the lp_solve command solves the same files.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace lptest {

struct Solution {
    bool read = false;
    int result = -1;
    double objective = 0.0;
    int rows = 0;
    int columns = 0;
    std::map<std::string, double> values;
};

std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

// Reads the file with read_LP and solves it.
Solution SolveFile(const std::string& path);
// Reads the file, writes it back with write_lp, reads that and solves it.
Solution SolveRoundTrip(const std::string& path);
// True when the lp_solve command is on PATH.
bool HaveLpSolveCommand();
// The objective the lp_solve command prints for the file; false when it
// printed none (infeasible, parse error).
bool CommandObjective(const std::string& path, double& objective);

// Compares `text` with the golden file tests/data/gridlp/<name>; with
// BRANTLOW_UPDATE_GOLDEN set the golden file is rewritten instead.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& text);

}  // namespace lptest
