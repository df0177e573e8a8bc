// Entry point of the brantlow program.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "shell/ui/BrantlowApp.h"

wxIMPLEMENT_APP_NO_MAIN(CBrantlowApp);

int main(int argc, char** argv)
{
    // --help answers on a terminal without a display: before the toolkit
    // starts (which needs one).
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (shell::WantsHelp(args)) {
        std::fputs(shell::UsageText().c_str(), stdout);
        return 0;
    }
    return wxEntry(argc, argv);
}
