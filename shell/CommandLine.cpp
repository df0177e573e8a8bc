#include "shell/CommandLine.h"

#include <sys/stat.h>

namespace {

// A leading '-' always marks a flag. A leading '/' does too ("/i"), except
// in an absolute path: an argument with a second '/', or one naming an
// existing file, is a parameter.
bool IsFlag(const std::string& arg)
{
    if (arg.size() < 2)
        return false;
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    if (arg.find('/', 1) != std::string::npos)
        return false;
    struct stat st {};
    return ::stat(arg.c_str(), &st) != 0;
}

}  // namespace

void CBrantlowCommandLine::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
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
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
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

std::vector<std::string> CollectImportFiles(const std::vector<std::string>& params,
                                            const std::vector<std::string>& flags)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < flags.size(); ++i) {
        const std::string& flag = flags[i];
        if (flag.empty() || (flag[0] != 'i' && flag[0] != 'I'))
            continue;
        if (i < params.size())
            files.push_back(params[i]);
    }
    return files;
}
