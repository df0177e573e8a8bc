// NMEA 0183 sentences written the way a receiver writes them, for the tests:
// "$", the fields, "*", the two upper-case hexadecimal digits of the XOR of
// every character between "$" and "*", CR LF. The test's own arithmetic, so
// that the parser is checked against the rules, not against itself.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace nmeatest {

inline std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    const char* hex = "0123456789ABCDEF";
    return "$" + body + "*" + hex[(sum >> 4) & 15] + hex[sum & 15] + "\r\n";
}

// Degrees as ddmm.mmmmmm (latitude) or dddmm.mmmmmm (longitude).
inline std::string Angle(double degrees, bool longitude)
{
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(a);
    const double minutes = (a - whole) * 60.0;
    char text[32];
    std::snprintf(text, sizeof text, longitude ? "%03d%09.6f" : "%02d%09.6f", whole, minutes);
    return text;
}

// The latitude or longitude the receiver's text stands for, in degrees.
inline double AngleOfText(const std::string& text, bool negative)
{
    const double v = std::stod(text);
    const double whole = std::floor(v / 100.0);
    const double d = whole + (v - whole * 100.0) / 60.0;
    return negative ? -d : d;
}

struct GgaFields {
    std::string talker = "GP";
    std::string utc = "123519.00";
    double latitude = -37.8136, longitude = 144.9631;  // degrees, north and east positive
    int quality = 4;
    int satellites = 12;
    double hdop = 0.9;
    double altitude = 45.4;  // metres
};

inline std::string Gga(const GgaFields& f)
{
    char tail[128];
    std::snprintf(tail, sizeof tail, ",%d,%02d,%.1f,%.3f,M,-1.5,M,,", f.quality, f.satellites,
                  f.hdop, f.altitude);
    return WithChecksum(f.talker + "GGA," + f.utc + "," + Angle(f.latitude, false) + "," +
                        (f.latitude < 0 ? "S" : "N") + "," + Angle(f.longitude, true) + "," +
                        (f.longitude < 0 ? "W" : "E") + tail);
}

// A GGA without a position: empty latitude, longitude and hemisphere fields.
inline std::string GgaWithoutPosition(const std::string& talker, int quality)
{
    char body[128];
    std::snprintf(body, sizeof body, "%sGGA,123520.00,,,,,%d,00,99.9,,M,,M,,", talker.c_str(),
                  quality);
    return WithChecksum(body);
}

struct Satellite {
    int prn;
    int snr;  // negative: the field is empty (not tracked)
};

// One GSV sentence of a cycle with up to four satellites.
inline std::string Gsv(const std::string& talker, int messages, int number, int inView,
                       const std::vector<Satellite>& sats)
{
    std::string body = talker + "GSV," + std::to_string(messages) + "," + std::to_string(number) +
                       "," + std::to_string(inView);
    for (const Satellite& s : sats) {
        char block[64];
        if (s.snr >= 0)
            std::snprintf(block, sizeof block, ",%02d,45,120,%02d", s.prn, s.snr);
        else
            std::snprintf(block, sizeof block, ",%02d,,,", s.prn);
        body += block;
    }
    return WithChecksum(body);
}

inline std::string Rmc(const std::string& talker)
{
    return WithChecksum(talker +
                        "RMC,123519.00,A,3748.8160,S,14457.7860,E,0.5,54.7,191194,11.3,E,A");
}

// The lines of a file the program wrote (a pickup file, a GPS log), without
// their ends; none when it cannot be read.
inline std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace nmeatest
