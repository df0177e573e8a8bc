/*
 * Cuts a receiver's byte stream into sentences for a display list. Add joins the new bytes to the
 * unfinished tail of the last call, takes whole sentences off the front and keeps the incomplete
 * rest, so the bytes must come in order. The check sum digits are not compared with the text.
 */
#include "gps/ReceiverMonitor.h"

#include <cctype>

#include "gps/Nmea.h"

namespace gps {

namespace {

// Longest run kept while its "*" has not come.
constexpr std::size_t kMaxWaiting = 255;

bool Passes(const std::string& sentence, const MonitorFilters& f)
{
    const std::string type = SentenceType(sentence);
    if (type == "GGA") return f.gga;
    if (type == "VTG") return f.vtg;
    if (type == "RMC") return f.rmc;
    if (type == "GSA") return f.gsa;
    if (type == "GSV") return f.gsv;
    return true;
}

}  // namespace

std::size_t CMonitorList::Add(const std::string& bytes, const MonitorFilters& filters)
{
    std::string text = m_rest + bytes;
    m_rest.clear();
    std::size_t listed = 0;
    for (;;) {
        const std::size_t dollar = text.find('$');
        if (dollar == std::string::npos) break;
        text.erase(0, dollar);
        const std::size_t star = text.find('*', 1);
        const std::size_t next = text.find('$', 1);
        // A "$" before both characters after "*" have come means the first sentence broke off:
        // with "$GPGGA,12$GPVTG," the search starts again at "$GPVTG".
        if (next != std::string::npos && (star == std::string::npos || next < star + 3)) {
            // Cut short by the next sentence.
            text.erase(0, next);
            continue;
        }
        if (star == std::string::npos || star + 2 >= text.size()) {
            // The limit keeps a stream without "*" from growing the tail for ever.
            if (text.size() <= kMaxWaiting) m_rest = text;
            break;
        }
        std::string sentence = text.substr(0, star + 3);
        text.erase(0, star + 3);
        for (char& c : sentence) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!Passes(sentence, filters)) continue;
        if (m_lines.size() >= kMaxLines) m_lines.pop_front();
        m_lines.push_back(sentence);
        ++listed;
    }
    return listed;
}

void CMonitorList::Clear()
{
    m_lines.clear();
    m_rest.clear();
}

}  // namespace gps
