// NMEA 0183 sentences from a GPS receiver: the checksum, the fields, the
// position sentence GGA and the satellites-in-view sentence GSV, read from
// any talker ($GPGGA, $GNGGA, $GLGSV, ...), and the satellite signal table.
//
// A sentence is "$", an address (two talker letters and the type), fields
// separated by commas, "*" and two hexadecimal checksum digits: the XOR of
// every byte between "$" and "*", in upper case. Empty fields keep their
// place. Nothing here trusts the bytes: a field that is not what its place
// asks for makes the sentence malformed, never a value of 0.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace gps {

// The two checksum digits ("%02X") of the bytes strictly between the first
// "$" and the first "*"; empty when either is missing.
std::string NmeaChecksum(std::string_view sentence);
// Whether the two characters after the first "*" are those digits (compared
// as they stand: lower-case digits fail).
bool HasValidChecksum(std::string_view sentence);

// The fields between "$" and "*" (the address first), split at every comma;
// empty when either mark is missing.
std::vector<std::string> NmeaFields(std::string_view sentence);

// The sentence type after the talker: "GGA" for "$GPGGA" and "$GNGGA";
// empty for anything shorter than "$ttsss".
std::string SentenceType(std::string_view sentence);

// Results of the parsers.
inline constexpr int kNmeaFix = 1;    // GGA: a position was taken; GSV: handled
inline constexpr int kNmeaNoFix = 0;  // GGA: no position in it
inline constexpr int kNmeaMalformed = -1;
inline constexpr int kNmeaChecksumError = -2;

// Quality names of GGA field 6.
std::string FixName(int quality);

// One GGA sentence.
struct GgaFix {
    std::string utc;  // field 1 as it stands
    // Decimal degrees, north and east positive; valid when hasPosition.
    double latitude = 0, longitude = 0;
    bool hasPosition = false;
    // "%.8f %c" of the signed packed degrees and minutes (DD.MMmmmm) and
    // the hemisphere letter; empty when the field was empty.
    std::string latitudeText, longitudeText;
    int quality = 0;
    std::string fixName = "Invalid";
    int satellites = 0;
    double hdop = 0;
    double altitude = 0;  // metres above mean sea level; valid when hasAltitude
    bool hasAltitude = false;
};

// Parses a GGA sentence of any talker: kNmeaFix with a position and a
// quality other than 0, kNmeaNoFix for quality 0, a satellite count of 0
// (an empty count is not given), empty position fields or a hemisphere
// letter other than N, S, E or W, kNmeaMalformed when a field
// does not read as its place asks (or the sentence is too short or no GGA),
// kNmeaChecksumError. `fix` holds what could be read in every case.
int ParseGga(std::string_view sentence, GgaFix& fix);

// One GSV sentence: its place in the cycle and the satellites it reports.
struct GsvSentence {
    int messages = 0;  // sentences in the cycle
    int number = 0;    // this one's number
    int inView = 0;    // satellites in view
    struct Signal {
        int prn = 0;
        double snr = 0;  // dB-Hz; 0 when the field is empty (not tracked)
    };
    std::vector<Signal> signals;
};

// Parses a GSV sentence of any talker: kNmeaFix, kNmeaMalformed or
// kNmeaChecksumError. A satellite block with an empty number is skipped; a
// trailing signal identifier is ignored.
int ParseGsv(std::string_view sentence, GsvSentence& gsv);

// The satellites heard, by number ascending: 20 slots, a number of -1 marks
// an empty slot. Entries are never removed.
class SatelliteTable {
public:
    static constexpr int kSlots = 20;
    SatelliteTable();
    // Stores the satellite's signal: in its slot when known, else in order,
    // moving larger numbers up (the last slot falls off); a satellite larger
    // than all of a full table is not stored.
    void Update(int prn, double value);
    const std::array<int, kSlots>& Numbers() const { return m_prn; }
    const std::array<double, kSlots>& Values() const { return m_value; }

private:
    std::array<int, kSlots> m_prn;
    std::array<double, kSlots> m_value;
};

// The fix text handed to the plan view:
// "%8.3f,%8.3f,%8.3f,%s,%s,%8.3f,%8.3f,%1d,%s," (easting, northing and
// height in the job's unit, the latitude and longitude texts, HDOP, 0,
// satellites, fix name, an empty last field).
std::string FixText(double easting, double northing, double height, const std::string& latitudeText,
                    const std::string& longitudeText, double hdop, int satellites,
                    const std::string& fixName);

}  // namespace gps
