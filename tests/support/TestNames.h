// Readable, stable names for the cases of parameterised tests, so that
// `ctest -N` lists them and `ctest -R` or --gtest_filter can run one again.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace testnames {

// "<index>_<description>": the case's position (two digits, so the list sorts)
// and its description with letters and digits kept and every other run of
// characters made one underscore. An empty description gives "empty".
inline std::string CaseName(std::size_t index, const std::string& description)
{
    std::string name = (index < 10 ? "0" : "") + std::to_string(index) + "_";
    bool gap = false;
    for (unsigned char c : description) {
        if (std::isalnum(c)) {
            if (gap && name.back() != '_') name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    if (name.back() == '_') name += "empty";
    return name;
}

}  // namespace testnames
