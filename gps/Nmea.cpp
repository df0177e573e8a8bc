/*
 * Checks and takes apart the text sentences of a GPS receiver and formats fixes as text. ParseGga
 * and ParseGsv follow one path: clear the result, check marks and checksum, split into fields,
 * then read each field strictly. Fields are used by index, so the size check at the start of each
 * parser must cover the highest fixed index read. SatelliteTable keeps the signals from one GSV
 * sentence to the next; the rest of the code holds no state.
 */
#include "gps/Nmea.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gps {

namespace {

// Longest field read as a number.
constexpr std::size_t kMaxNumberField = 30;

// A plain decimal number ("12", "-3.5", "4807.038"); false for anything
// else, an empty field among them.
bool ReadNumber(const std::string& field, double& value)
{
    // The character test keeps out forms that strtod would accept by itself: leading blanks,
    // exponents, hexadecimal, "inf" and "nan".
    if (field.empty() || field.size() > kMaxNumberField) return false;
    bool digit = false;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!(c == '.' || ((c == '-' || c == '+') && i == 0)))
            return false;
    }
    // Signs and points alone, such as "-" or ".", pass the loop but hold no digit.
    if (!digit) return false;
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    // The end test refuses a second point: for "1.2.3" strtod stops after "1.2".
    return end == field.c_str() + field.size() && std::isfinite(value);
}

// An empty field is absent (true, `present` false); otherwise it must read.
bool ReadOptional(const std::string& field, double& value, bool& present)
{
    // For an empty field `value` is left untouched, so callers set it to the default they want
    // beforehand.
    present = !field.empty();
    if (!present) return field.size() <= kMaxNumberField;
    return ReadNumber(field, value);
}

// "ddmm.mmmm" (latitude) or "dddmm.mmmm" (longitude) to decimal degrees.
bool ReadAngle(const std::string& field, double maxDegrees, double& packed, double& degrees)
{
    // "4807.038" gives 48 whole degrees and 7.038 minutes, so `degrees` is 48.1173 while `packed`
    // is 48.07038. A sign is refused because the hemisphere letter carries it, and "4860" is
    // refused because minutes stop below 60.
    double v = 0;
    if (!ReadNumber(field, v) || v < 0) return false;
    const double whole = std::floor(v / 100.0);
    const double minutes = v - whole * 100.0;
    if (minutes >= 60.0) return false;
    degrees = whole + minutes / 60.0;
    if (degrees > maxDegrees) return false;
    packed = v / 100.0;
    return true;
}

std::string AngleText(double packed, char hemisphere)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.8f %c", packed, hemisphere);
    return text;
}

// kNmeaFix for a sentence with both marks and the right checksum, else
// what is wrong with it.
int CheckMarks(std::string_view sentence)
{
    // A "*" that stands before the "$" passes this test; NmeaChecksum then returns nothing and the
    // result is a checksum error, not a malformed sentence.
    if (sentence.find('$') == std::string_view::npos ||
        sentence.find('*') == std::string_view::npos)
        return kNmeaMalformed;
    return HasValidChecksum(sentence) ? kNmeaFix : kNmeaChecksumError;
}

}  // namespace

std::string NmeaChecksum(std::string_view sentence)
{
    const size_t dollar = sentence.find('$');
    const size_t star = sentence.find('*');
    if (dollar == std::string_view::npos || star == std::string_view::npos || star < dollar)
        return std::string();
    // For "$AB*" this is 0x41 XOR 0x42, giving "03". The sum stays within one byte, so two digits
    // and the terminator fill `text` exactly.
    unsigned char sum = 0;
    for (size_t i = dollar + 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char text[3];
    std::snprintf(text, sizeof text, "%02X", sum);
    return text;
}

bool HasValidChecksum(std::string_view sentence)
{
    const std::string digits = NmeaChecksum(sentence);
    if (digits.empty()) return false;
    const size_t star = sentence.find('*');
    // A sentence cut off after the "*" yields a shorter piece here, which compares unequal.
    return sentence.substr(star + 1, 2) == digits;
}

std::vector<std::string> NmeaFields(std::string_view sentence)
{
    std::vector<std::string> fields;
    const size_t dollar = sentence.find('$');
    const size_t star = sentence.find('*');
    if (dollar == std::string_view::npos || star == std::string_view::npos || star < dollar)
        return fields;
    std::string_view body = sentence.substr(dollar + 1, star - dollar - 1);
    // Each comma ends a field, so "$A,,B*" gives "A", "" and "B", and a comma just before the "*"
    // gives a last empty field. "$*" gives a single empty field, not an empty list.
    for (;;) {
        const size_t comma = body.find(',');
        fields.emplace_back(body.substr(0, comma));
        if (comma == std::string_view::npos) break;
        body.remove_prefix(comma + 1);
    }
    return fields;
}

std::string SentenceType(std::string_view sentence)
{
    // The type is taken by position alone; neither the marks nor the checksum are looked at.
    if (sentence.size() < 6 || sentence[0] != '$') return std::string();
    return std::string(sentence.substr(3, 3));
}

std::string FixName(int quality)
{
    switch (quality) {
    case 0:
        return "Invalid";
    case 1:
        return "GPS";
    case 2:
        return "DGPS";
    case 3:
        return "RTK";
    case 4:
        return "RTK fixed";
    case 5:
        return "RTK float";
    case 6:
        return "Estimated";
    default:
        return "Unknown";
    }
}

int ParseGga(std::string_view sentence, GgaFix& fix)
{
    // Cleared before the first return, so nothing of an earlier sentence remains in `fix` when
    // this one fails.
    fix = GgaFix{};
    if (const int check = CheckMarks(sentence); check != kNmeaFix) return check;
    const std::vector<std::string> f = NmeaFields(sentence);
    // Ten fields are needed because index 9, the altitude, is the last one read.
    if (f.size() < 10 || f[0].size() != 5 || f[0].compare(2, 3, "GGA") != 0) return kNmeaMalformed;
    fix.utc = f[1];

    // Position: both angles with their hemispheres, or none at all.
    double packedLat = 0, packedLon = 0, lat = 0, lon = 0;
    const bool latGiven = !f[2].empty(), lonGiven = !f[4].empty();
    if ((latGiven && !ReadAngle(f[2], 90.0, packedLat, lat)) ||
        (lonGiven && !ReadAngle(f[4], 180.0, packedLon, lon)))
        return kNmeaMalformed;
    // Stays true only when both hemisphere letters are among the four; a wrong one does not stop
    // the reading but ends in kNmeaNoFix below.
    bool letters = true;
    if (f[3] == "S") {
        lat = -lat;
        packedLat = -packedLat;
    } else if (f[3] != "N") {
        letters = false;
    }
    if (f[5] == "W") {
        lon = -lon;
        packedLon = -packedLon;
    } else if (f[5] != "E") {
        letters = false;
    }
    // Filled before the fix is judged, so a sentence without a solution can still show its angles.
    // South and west carry both sign and letter: "4807.038" with "S" becomes "-48.07038000 S".
    if (latGiven && (f[3] == "N" || f[3] == "S")) fix.latitudeText = AngleText(packedLat, f[3][0]);
    if (lonGiven && (f[5] == "E" || f[5] == "W")) fix.longitudeText = AngleText(packedLon, f[5][0]);
    // An empty hemisphere field is a missing position; any other letter
    // than the four is no position either.
    if (!f[3].empty() && f[3].size() != 1) return kNmeaMalformed;
    if (!f[5].empty() && f[5].size() != 1) return kNmeaMalformed;

    double quality = 0;
    bool qualityGiven = false;
    // An empty quality field leaves 0, which counts as no fix.
    if (!ReadOptional(f[6], quality, qualityGiven) || quality < 0) return kNmeaMalformed;
    fix.quality = static_cast<int>(quality);
    fix.fixName = FixName(fix.quality);

    double sats = 0, hdop = 0, altitude = 0;
    bool given0 = false, given = false;
    if (!ReadOptional(f[7], sats, given0) || sats < 0 || sats > 999) return kNmeaMalformed;
    fix.satellites = static_cast<int>(sats);
    if (!ReadOptional(f[8], hdop, given)) return kNmeaMalformed;
    fix.hdop = hdop;
    if (!ReadOptional(f[9], altitude, fix.hasAltitude)) return kNmeaMalformed;
    fix.altitude = altitude;

    // Tested only after all the fields are read, so `fix` also holds satellites, HDOP and altitude
    // when there is no fix.
    if (fix.quality == 0) return kNmeaNoFix;
    // A solution from no satellites at all is none.
    if (given0 && fix.satellites == 0) return kNmeaNoFix;
    if (!latGiven || !lonGiven || !letters) return kNmeaNoFix;
    // The coordinates are set only here; every earlier return leaves hasPosition false.
    fix.latitude = lat;
    fix.longitude = lon;
    fix.hasPosition = true;
    return kNmeaFix;
}

int ParseGsv(std::string_view sentence, GsvSentence& gsv)
{
    gsv = GsvSentence{};
    if (const int check = CheckMarks(sentence); check != kNmeaFix) return check;
    const std::vector<std::string> f = NmeaFields(sentence);
    if (f.size() < 4 || f[0].size() != 5 || f[0].compare(2, 3, "GSV") != 0) return kNmeaMalformed;
    double messages = 0, number = 0, inView = 0;
    bool given = false;
    // The sentence number must lie within 1 and the number of messages, since the caller compares
    // the two to find the end of a cycle.
    if (!ReadNumber(f[1], messages) || !ReadNumber(f[2], number) ||
        !ReadOptional(f[3], inView, given) || messages < 1 || number < 1 || messages > 99 ||
        number > messages)
        return kNmeaMalformed;
    gsv.messages = static_cast<int>(messages);
    gsv.number = static_cast<int>(number);
    gsv.inView = static_cast<int>(inView);
    // Blocks of four: number, elevation, azimuth, signal. A field left over
    // after the last whole block is the signal identifier of newer receivers.
    for (size_t b = 4; b + 4 <= f.size() && gsv.signals.size() < 4; b += 4) {
        // With 9 fields only the block at index 4 is read: the next would need 12, so the field at
        // index 8 is left alone.
        double prn = 0, snr = 0, dummy = 0;
        bool prnGiven = false, snrGiven = false;
        // Elevation and azimuth must read as numbers but are not kept.
        if (!ReadOptional(f[b], prn, prnGiven) || !ReadOptional(f[b + 1], dummy, given) ||
            !ReadOptional(f[b + 2], dummy, given) || !ReadOptional(f[b + 3], snr, snrGiven))
            return kNmeaMalformed;
        if (!prnGiven) continue;
        if (prn < 0 || prn > 9999) return kNmeaMalformed;
        gsv.signals.push_back({static_cast<int>(prn), snrGiven ? snr : 0.0});
    }
    return kNmeaFix;
}

SatelliteTable::SatelliteTable()
{
    // Numbers ascend from the first slot and the -1 slots follow them; Update relies on this
    // order.
    m_prn.fill(-1);
    m_value.fill(0.0);
}

void SatelliteTable::Update(int prn, double value)
{
    for (int i = 0; i < kSlots; ++i) {
        // The first empty slot ends the used part, so the satellite is new and larger than all
        // before it.
        if (m_prn[i] == -1) {
            m_prn[i] = prn;
            m_value[i] = value;
            return;
        }
        if (m_prn[i] == prn) {
            m_value[i] = value;
            return;
        }
        // The first larger number marks the place to insert. Moving from the end downwards copies
        // each slot before it is overwritten: 5 put into 3, 9, -1 gives 3, 5, 9.
        if (m_prn[i] > prn) {
            for (int j = kSlots - 1; j > i; --j) {
                m_prn[j] = m_prn[j - 1];
                m_value[j] = m_value[j - 1];
            }
            m_prn[i] = prn;
            m_value[i] = value;
            return;
        }
    }
}

std::string FixText(double easting, double northing, double height, const std::string& latitudeText,
                    const std::string& longitudeText, double hdop, int satellites,
                    const std::string& fixName)
{
    // The texts are counted by their length and the rest gets 160 bytes; an unknown height of 1e15
    // alone prints as 20 characters. Anything longer is cut by snprintf.
    std::vector<char> text(160 + latitudeText.size() + longitudeText.size() + fixName.size());
    std::snprintf(text.data(), text.size(), "%8.3f,%8.3f,%8.3f,%s,%s,%8.3f,%8.3f,%1d,%s,%s",
                  easting, northing, height, latitudeText.c_str(), longitudeText.c_str(), hdop, 0.0,
                  satellites, fixName.c_str(), "");
    return text.data();
}

}  // namespace gps
