// The receiver monitor's list: the sentences the receiver sends, as they
// come, filtered by type, the last 51 kept.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace gps {

// The types the monitor can hide, each for every talker ("GSV" hides $GPGSV
// and $GNGSV alike); any other sentence is always listed.
struct MonitorFilters {
    bool gga = true, vtg = true, rmc = true, gsa = true, gsv = true;
};

class CMonitorList {
public:
    static constexpr std::size_t kMaxLines = 51;

    // Takes the bytes of one step: every whole sentence ("$" through the
    // second character after "*") is upper-cased and listed when its type
    // passes the filters. A sentence still arriving is kept for the next
    // step; bytes before a "$" are dropped. Returns how many were listed.
    std::size_t Add(const std::string& bytes, const MonitorFilters& filters);
    const std::deque<std::string>& Lines() const { return m_lines; }
    void Clear();

private:
    std::deque<std::string> m_lines;
    std::string m_rest;
};

}  // namespace gps
