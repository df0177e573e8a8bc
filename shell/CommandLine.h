// The program's command line: flags (arguments written with a leading '-' or
// '/') and parameters, each kept in command-line order. The two lists are
// paired by position: a flag beginning with 'i' or 'I' at index i names
// parameter i as a file to import. This is how guidance programs start the
// program with a survey to bring in ("brantlow -i field.csv").
#pragma once

#include <string>
#include <vector>

class CBrantlowCommandLine {
public:
    virtual ~CBrantlowCommandLine() = default;

    // One argument, its leading '-' or '/' already removed when `flag` is set.
    virtual void ParseParam(const std::string& param, bool flag, bool last);

    // Hands every argument after the program name to ParseParam, taking one
    // leading '-' or '/' off the flags. An absolute path is never a flag: a
    // '/' argument holding another '/' or naming an existing file is a
    // parameter.
    void Parse(int argc, const char* const* argv);
    void Parse(const std::vector<std::string>& args);

    // Append the parameter list or the flag list to `out`.
    void CopyParams(std::vector<std::string>& out) const;
    void CopyFlags(std::vector<std::string>& out) const;

    // The parameters named for import: parameter i for every flag i that
    // begins with 'i' or 'I' and has a parameter at the same index.
    std::vector<std::string> ImportFiles() const;

private:
    std::vector<std::string> m_params;
    std::vector<std::string> m_flags;
};

namespace shell {

// The parameters that are not named for import: jobs to open.
std::vector<std::string> JobFilesOf(const CBrantlowCommandLine& line);

// Whether the arguments ask for the usage text ("--help", "-h", "/?").
bool WantsHelp(const std::vector<std::string>& args);
// The usage text "--help" prints.
std::string UsageText();

// The pairing rule on two lists.
std::vector<std::string> CollectImportFiles(const std::vector<std::string>& params,
                                            const std::vector<std::string>& flags);

}  // namespace shell
