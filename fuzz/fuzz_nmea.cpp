// Fuzz target of the NMEA sentence readers: the bytes are cut into sentences
// as the receiver monitor cuts them, and each sentence (and the whole input
// as one) goes through the checksum, the field splitter and the GGA and GSV
// parsers; what they give is put into the satellite table and the fix text,
// which the plan view's reader of fix texts then takes apart again (as it
// does the raw bytes too).
#include <cstddef>
#include <cstdint>
#include <string>

#include "gps/FixHandler.h"
#include "gps/Nmea.h"
#include "gps/ReceiverMonitor.h"

namespace {

void Parse(const std::string& sentence, gps::SatelliteTable& table)
{
    (void)gps::HasValidChecksum(sentence);
    (void)gps::NmeaFields(sentence);
    (void)gps::SentenceType(sentence);
    gps::GgaFix fix;
    gps::FixTextFields fields;
    if (gps::ParseGga(sentence, fix) == gps::kNmeaFix)
        (void)gps::ParseFixText(
            gps::FixText(fix.latitude, fix.longitude, fix.altitude, fix.latitudeText,
                         fix.longitudeText, fix.hdop, fix.satellites, fix.fixName),
            fields);
    (void)gps::ParseFixText(sentence, fields);
    gps::GsvSentence gsv;
    if (gps::ParseGsv(sentence, gsv) == gps::kNmeaFix)
        for (const auto& s : gsv.signals) table.Update(s.prn, s.snr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    gps::SatelliteTable table;
    Parse(bytes, table);
    // In two steps, as a monitor that reads what has come each second.
    gps::CMonitorList list;
    gps::MonitorFilters filters;
    filters.gsv = size % 2 == 0;
    list.Add(bytes.substr(0, size / 2), filters);
    list.Add(bytes.substr(size / 2), filters);
    for (const std::string& sentence : list.Lines()) Parse(sentence, table);
    return 0;
}
