// Point names of an exchange file turned into the job's point numbers for
// one import: a name of decimal digits only is its own number; any other
// name gets a number of its own, 100001, 100002 ... in order of first use,
// and keeps it for every later use within the import.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPointNameMap {
public:
    CPointNameMap();
    ~CPointNameMap();

    // The number of the name (leading and trailing white space ignored). An
    // empty name gives 0; an all-digit name gives the number it writes, as
    // large as it is (past 64 bits it stays at their largest), for the
    // caller to refuse a number the job cannot keep.
    std::int64_t Lookup(std::string name);
    // Whether the name of the last Lookup was not all digits.
    bool IsTextName() const { return m_bTextName; }

private:
    std::int32_t m_nBase = 100000;
    bool m_bTextName = false;
    std::vector<std::string> m_Names;
    std::vector<std::uint32_t> m_Numbers;
};
