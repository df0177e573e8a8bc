/*
 * Solves linear programming models with the lp_solve library or its command line program, and
 * compares generated text with stored golden files. A model file is parsed into an lprec, solved,
 * copied into a plain Solution and freed, so callers hold no library memory. The round trip solves
 * what the library writes back, which lets a test compare it with a direct solve.
 */
#include "tests/support/LpTestTools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fstream>
#include <sstream>

#include <lp_lib.h>

#include "platform/Shell.h"

namespace lptest {

std::string TempPath(const std::string& name)
{
    return platform::PrivateTempFolder() + name;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Takes ownership of the model and frees it before returning; a null model gives a Solution whose
// read flag was not set here.
Solution SolveModel(lprec* lp)
{
    Solution s;
    if (!lp) return s;
    s.read = true;
    set_verbose(lp, NEUTRAL);
    s.result = solve(lp);
    s.rows = get_Nrows(lp);
    s.columns = get_Ncolumns(lp);
    if (s.result == OPTIMAL || s.result == SUBOPTIMAL) {
        s.objective = get_objective(lp);
        // The extra element keeps the buffer non-empty for a model without columns.
        std::vector<double> v(static_cast<size_t>(s.columns) + 1);
        get_variables(lp, v.data());
        // Column names count from 1 but the values from 0, so column 1 takes v[0].
        for (int j = 1; j <= s.columns; ++j) s.values[get_col_name(lp, j)] = v[j - 1];
    }
    delete_lp(lp);
    return s;
}

lprec* Read(const std::string& path)
{
    static char name[] = "Brantlow Model";
    return read_LP(const_cast<char*>(path.c_str()), NEUTRAL, name);
}

}  // namespace

Solution SolveFile(const std::string& path)
{
    return SolveModel(Read(path));
}

Solution SolveRoundTrip(const std::string& path)
{
    lprec* lp = Read(path);
    if (!lp) return {};
    std::string back = path + ".back.lp";
    write_lp(lp, const_cast<char*>(back.c_str()));
    // SolveFile parses the written copy afresh, so the first model is finished with here.
    delete_lp(lp);
    Solution s = SolveFile(back);
    std::remove(back.c_str());
    return s;
}

bool HaveLpSolveCommand()
{
    return std::system("command -v lp_solve >/dev/null 2>&1") == 0;
}

bool CommandObjective(const std::string& path, double& objective)
{
    // Our own temp path, single-quoted (it holds no quote).
    if (path.find('\'') != std::string::npos) return false;
    std::string command = "lp_solve -S4 '" + path + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char line[4096];
    bool found = false;
    // Reads to the end of the output; if several lines match, the last one sets the objective,
    // which stays untouched when none does.
    while (std::fgets(line, sizeof line, p)) {
        const char* key = "Value of objective function:";
        if (const char* at = std::strstr(line, key)) {
            objective = std::strtod(at + std::strlen(key), nullptr);
            found = true;
        }
    }
    pclose(p);
    return found;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& text)
{
    std::string path = std::string(BRANTLOW_TEST_DATA) + "/gridlp/" + name;
    // Setting the variable, even to nothing, rewrites the golden file and passes without
    // comparing.
    if (std::getenv("BRANTLOW_UPDATE_GOLDEN")) {
        WriteFile(path, text);
        return ::testing::AssertionSuccess();
    }
    std::string golden = ReadFile(path);
    if (golden == text) return ::testing::AssertionSuccess();
    // Tell the first line that differs.
    std::istringstream a(golden), b(text);
    std::string la, lb;
    int line = 1;
    while (true) {
        bool ga = static_cast<bool>(std::getline(a, la));
        bool gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb) break;
        if (!ga || !gb || la != lb)
            return ::testing::AssertionFailure() << name << " line " << line << ": golden \"" << la
                                                 << "\" written \"" << lb << "\"";
        ++line;
    }
    // Reached when the lines agree but the bytes don't, as with "a" against "a" plus a final
    // newline.
    return ::testing::AssertionFailure() << name << " differs";
}

}  // namespace lptest
