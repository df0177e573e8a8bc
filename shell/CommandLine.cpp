/*
 * Sorts program arguments into flags and parameters and decides which parameters are surveys to
 * import and which are jobs to open. Parse classifies each argument and passes it through
 * ParseParam, which fills the two lists; the import and job queries then read them, so parsing has
 * to come first. The lists are matched by index alone, so dropping or reordering an entry would
 * change which file a flag names.
 */
#include "shell/CommandLine.h"

#include <sys/stat.h>

using shell::CollectImportFiles;

namespace {

// A leading '-' always marks a flag. A leading '/' does too ("/i"), except
// in an absolute path: an argument with a second '/', or one naming an
// existing file, is a parameter.
bool IsFlag(const std::string& arg)
{
    // A lone "-" or "/" and an empty argument are parameters, since no flag text would be left
    // after the mark.
    if (arg.size() < 2) return false;
    if (arg[0] == '-') return true;
    if (arg[0] != '/') return false;
    if (arg.find('/', 1) != std::string::npos) return false;
    struct stat st {};
    // With no second '/', the file system decides: "/i" is a flag unless something named "/i"
    // exists in the root folder.
    return ::stat(arg.c_str(), &st) != 0;
}

}  // namespace

void CBrantlowCommandLine::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
    // Parse reaches this through a virtual call, so an override sees each argument and must call
    // this version for the lists to fill.
    if (flag)
        m_flags.push_back(param);
    else
        m_params.push_back(param);
}

void CBrantlowCommandLine::Parse(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool last = i + 1 == args.size();
        if (IsFlag(arg))
            ParseParam(arg.substr(1), true, last);
        else
            ParseParam(arg, false, last);
    }
}

void CBrantlowCommandLine::Parse(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    // Starts at 1 to skip the program name. A null entry becomes an empty parameter, because
    // building a std::string from null is undefined, and it still takes up its index.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    Parse(args);
}

void CBrantlowCommandLine::CopyParams(std::vector<std::string>& out) const
{
    out.insert(out.end(), m_params.begin(), m_params.end());
}

void CBrantlowCommandLine::CopyFlags(std::vector<std::string>& out) const
{
    out.insert(out.end(), m_flags.begin(), m_flags.end());
}

std::vector<std::string> CBrantlowCommandLine::ImportFiles() const
{
    return CollectImportFiles(m_params, m_flags);
}

namespace shell {

std::vector<std::string> CollectImportFiles(const std::vector<std::string>& params,
                                            const std::vector<std::string>& flags)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < flags.size(); ++i) {
        const std::string& flag = flags[i];
        if (flag.empty() || (flag[0] != 'i' && flag[0] != 'I')) continue;
        // A flag beyond the last parameter names nothing and is skipped. For "-i a.csv b.qrvdat",
        // flag 0 takes a.csv and b.qrvdat is left as a job.
        if (i < params.size()) files.push_back(params[i]);
    }
    return files;
}

std::vector<std::string> JobFilesOf(const CBrantlowCommandLine& line)
{
    std::vector<std::string> params, flags;
    line.CopyParams(params);
    line.CopyFlags(flags);
    std::vector<bool> imported(params.size(), false);
    // Must use the same test as CollectImportFiles; if the two differed, a file could be both
    // imported and opened as a job, or neither.
    for (size_t i = 0; i < flags.size() && i < params.size(); ++i)
        if (!flags[i].empty() && (flags[i][0] == 'i' || flags[i][0] == 'I')) imported[i] = true;
    std::vector<std::string> jobs;
    for (size_t i = 0; i < params.size(); ++i)
        if (!imported[i] && !params[i].empty()) jobs.push_back(params[i]);
    return jobs;
}

bool WantsHelp(const std::vector<std::string>& args)
{
    // Compares raw arguments with their marks still on, so this takes the list given to Parse, not
    // the flags it stores.
    for (const std::string& a : args)
        if (a == "--help" || a == "-help" || a == "-h" || a == "-?" || a == "/?") return true;
    return false;
}

std::string UsageText()
{
    return "Usage: brantlow [job.qrvdat ...] [-i survey-file ...]\n"
           "\n"
           "Land grading, surface drainage and pipe design.\n"
           "\n"
           "  job.qrvdat        open the job (a survey file opens as a new job beside it)\n"
           "  -i survey-file    make a job beside the survey and import it; the\n"
           "                    surfaces and contours are made and the job is shown\n"
           "  --help            show this text\n"
           "\n"
           "Survey files for -i: variable ASCII (.csv), Trimble machine (.gps), Croplane\n"
           "(.path), AMW (.nez, .ags), ESRI shape (.shp), Multiplane (.txt), Optisurface\n"
           "(.agd) and LandXML (.xml).\n"
           "\n"
           "The Import tab of an open job reads these and also KML (.kml), LAS point\n"
           "clouds (.las), Topcon (.pt3, .tn3, .gc3, .ln3, .ag3), Trimble (.ttm, .svd,\n"
           ".svl and XML), Ditch Assist (.xyz), SBG ASCII and Geologic (.pln, .drw) files.\n";
}

}  // namespace shell
