// The recorded NMEA run of a tractor driving rows over the sample field, as
// tools/make-nmea-run.py writes it, read back with the time each sentence was
// sent (from the UTC of the GGA and RMC sentences) and what the test itself
// makes of every position sentence by the NMEA rules.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace nmearun {

struct Line {
    double t = 0;       // seconds from the start of the run
    std::string bytes;  // with its line end
};

struct Fix {
    double t = 0;
    bool checksumOk = false;
    int quality = 0;
    int satellites = 0;
    double hdop = 0;
    // A position the receiver link passes on: a good checksum and a quality.
    bool Good() const { return checksumOk && quality > 0; }
};

struct Run {
    std::vector<Line> lines;
    std::vector<Fix> fixes;  // every GGA, in order
};

inline std::string ScriptPath()
{
    return std::string(BRANTLOW_TEST_DATA) + "/../../tools/make-nmea-run.py";
}

// Seconds of day of an NMEA time field "hhmmss.ss".
inline double SecondsOf(const std::string& utc)
{
    if (utc.size() < 6) return -1;
    return std::atoi(utc.substr(0, 2).c_str()) * 3600.0 +
           std::atoi(utc.substr(2, 2).c_str()) * 60.0 + std::atof(utc.substr(4).c_str());
}

inline std::vector<std::string> Fields(const std::string& s)
{
    std::vector<std::string> f;
    size_t start = 1;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == ',' || s[i] == '*') {
            f.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return f;
}

inline bool ChecksumOk(const std::string& s)
{
    const size_t dollar = s.rfind('$');
    const size_t star = s.find('*', dollar == std::string::npos ? 0 : dollar);
    if (dollar == std::string::npos || star == std::string::npos || star + 3 > s.size())
        return false;
    unsigned sum = 0;
    for (size_t i = dollar + 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return s.compare(star + 1, 2, hex) == 0;
}

// Writes the run into `path` with the script and reads it; empty when the
// script could not run.
inline Run Make(const std::string& path)
{
    Run run;
    const std::string command = "python3 '" + ScriptPath() + "' '" + path + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return run;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    double start = -1, t = 0;
    while (std::getline(in, line)) {
        Line l;
        l.bytes = line + "\n";
        const size_t at = line.find("GGA,") != std::string::npos   ? line.find("GGA,")
                          : line.find("RMC,") != std::string::npos ? line.find("RMC,")
                                                                   : std::string::npos;
        if (at != std::string::npos && line[0] == '$') {
            const double s = SecondsOf(line.substr(at + 4, 9));
            if (start < 0) start = s;
            t = s - start;
        }
        l.t = t;
        run.lines.push_back(l);
        if (line.rfind("$GNGGA,", 0) == 0) {
            const std::vector<std::string> f = Fields(line.substr(0, line.find('\r')));
            Fix fix;
            fix.t = t;
            fix.checksumOk = ChecksumOk(line.substr(0, line.find('\r')));
            fix.quality = f.size() > 6 ? std::atoi(f[6].c_str()) : 0;
            fix.satellites = f.size() > 7 ? std::atoi(f[7].c_str()) : 0;
            fix.hdop = f.size() > 8 ? std::atof(f[8].c_str()) : 0;
            run.fixes.push_back(fix);
        }
    }
    return run;
}

}  // namespace nmearun
