// NMEA sentences against the NMEA 0183 rules: checksums, fields kept in their
// places, GGA from every talker and hemisphere, GSV with empty fields, the
// satellite table and the fix text.
#include "gps/Nmea.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/NmeaWriter.h"

using gps::GgaFix;
using gps::GsvSentence;
using gps::kNmeaChecksumError;
using gps::kNmeaFix;
using gps::kNmeaMalformed;
using gps::kNmeaNoFix;
using gps::SatelliteTable;
using nmeatest::WithChecksum;

namespace {

// Without the line end the receiver puts after the checksum.
std::string Cut(const std::string& s)
{
    // A text without a carriage return passes whole, because find then gives npos and substr takes
    // everything; the rows below that are written out by hand rely on this.
    return s.substr(0, s.find('\r'));
}

}  // namespace

TEST(Nmea, ChecksumIsTheXorBetweenDollarAndStarInUpperCaseHex)
{
    // The sentence every NMEA primer shows.
    const std::string sample = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    EXPECT_EQ(gps::NmeaChecksum(sample), "47");
    EXPECT_TRUE(gps::HasValidChecksum(sample));
    // The 47 belongs to the full sentence, so it no longer matches once the later fields are gone.
    EXPECT_FALSE(gps::HasValidChecksum("$GPGGA,123519,4807.038,N*47"));
    const std::string lower = WithChecksum("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
    EXPECT_TRUE(gps::HasValidChecksum(lower));
    // Digits in lower case fail, as does a missing mark.
    EXPECT_EQ(Cut(WithChecksum("GPZDA,8")), "$GPZDA,8*5C");
    // Worked through: G, P, Z, D, A, comma and 8 are 47, 50, 5A, 44, 41, 2C and 38 in hex, and
    // their exclusive or is 5C.
    EXPECT_TRUE(gps::HasValidChecksum("$GPZDA,8*5C"));
    EXPECT_FALSE(gps::HasValidChecksum("$GPZDA,8*5c"));
    EXPECT_FALSE(gps::HasValidChecksum("GPGGA,1*00"));
    EXPECT_FALSE(gps::HasValidChecksum("$GPGGA,1"));
    // Splitting drops the dollar and everything from the star, and does not test the checksum,
    // since 00 is wrong for this text. The two commas after the 3 give two empty fields, six in
    // all.
    EXPECT_EQ(gps::NmeaFields("$GPGSV,1,,3,,*00"),
              (std::vector<std::string>{"GPGSV", "1", "", "3", "", ""}));
    // The type is what follows the two talker letters, so a sentence that ends with the talker has
    // none.
    EXPECT_EQ(gps::SentenceType("$GNGGA,1"), "GGA");
    EXPECT_EQ(gps::SentenceType("$GP"), "");
}

TEST(Nmea, PositionSentencesOfEveryTalkerAndHemisphere)
{
    // The rows fill these members by position, so a new member belongs at the end, with a default.
    // Rows for malformed sentences stop after the result.
    struct Case {
        const char* name;
        std::string sentence;
        int result;
        double lat = 0, lon = 0;  // degrees
        const char* latText = "";
        const char* lonText = "";
        int quality = 0, satellites = 0;
        double hdop = 0, altitude = 0;
    };
    // The position and its text differ in form: 4807.038 is 48 degrees and 7.038 minutes, so
    // latitude is 48.1173, while the text keeps the minutes behind the point as 48.07038000. South
    // and west make both negative. Rows without a fix may still expect texts, quality and hdop,
    // because those are filled from whatever fields could be read.
    const Case cases[] = {
        {"primer", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", kNmeaFix,
         48 + 7.038 / 60, 11 + 31.0 / 60, "48.07038000 N", "11.31000000 E", 1, 8, 0.9, 545.4},
        {"south west GN",
         WithChecksum("GNGGA,010203.00,3748.816000,S,06012.000000,W,4,14,0.7,12.25,M,,M,1.0,0001"),
         kNmeaFix, -(37 + 48.816 / 60), -(60 + 12.0 / 60), "-37.48816000 S", "-60.12000000 W", 4,
         14, 0.7, 12.25},
        {"GLONASS float",
         WithChecksum("GLGGA,010203,0001.200000,N,00002.400000,E,5,6,1.5,3.0,M,,M,,"), kNmeaFix,
         1.2 / 60, 2.4 / 60, "0.01200000 N", "0.02400000 E", 5, 6, 1.5, 3.0},
        {"no fix", WithChecksum("GPGGA,010203,3748.8160,S,14457.7860,E,0,00,99.9,,M,,M,,"),
         kNmeaNoFix, 0, 0, "-37.48816000 S", "144.57786000 E", 0, 0, 99.9, 0},
        {"empty position with a quality", nmeatest::GgaWithoutPosition("GN", 1), kNmeaNoFix, 0, 0,
         "", "", 1, 0, 99.9, 0},
        {"a quality from no satellites",
         WithChecksum("GPGGA,010203,3748.8160,S,14457.7860,E,1,00,0.9,1.0,M,,M,,"), kNmeaNoFix, 0,
         0, "-37.48816000 S", "144.57786000 E", 1, 0, 0.9, 1.0},
        {"hemisphere letter unknown",
         WithChecksum("GPGGA,010203,3748.8160,X,14457.7860,E,1,08,0.9,1.0,M,,M,,"), kNmeaNoFix, 0,
         0, "", "144.57786000 E", 1, 8, 0.9, 1.0},
        {"latitude not a number",
         WithChecksum("GPGGA,010203,37a8.8160,S,14457.7860,E,1,08,0.9,1.0,M,,M,,"), kNmeaMalformed},
        {"minutes beyond 60",
         WithChecksum("GPGGA,010203,3768.8160,S,14457.7860,E,1,08,0.9,1,M,,M,,"), kNmeaMalformed},
        {"altitude garbled",
         WithChecksum("GPGGA,010203,3748.8160,S,14457.7860,E,1,08,0.9,1e5,M,,M,,"), kNmeaMalformed},
        {"too short", WithChecksum("GPGGA,010203,3748.8160,S,14457.7860,E,1"), kNmeaMalformed},
        {"not a GGA", WithChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), kNmeaMalformed},
        {"wrong checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48",
         kNmeaChecksumError},
        {"no star", "$GPGGA,123519,4807.038,N", kNmeaMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fix for each row, so that no value left by the row before can satisfy a check.
        GgaFix fix;
        ASSERT_EQ(gps::ParseGga(Cut(c.sentence), fix), c.result);
        // After a negative result nothing is expected of the contents of fix.
        if (c.result < 0) continue;
        EXPECT_EQ(fix.hasPosition, c.result == kNmeaFix);
        if (c.result == kNmeaFix) {
            // Only a real fix has its degrees compared; the zeros in the other rows are fillers.
            // The tolerance is about a tenth of a micrometre on the ground, which leaves room for
            // rounding alone.
            EXPECT_NEAR(fix.latitude, c.lat, 1e-12);
            EXPECT_NEAR(fix.longitude, c.lon, 1e-12);
        }
        EXPECT_EQ(fix.latitudeText, c.latText);
        EXPECT_EQ(fix.longitudeText, c.lonText);
        EXPECT_EQ(fix.quality, c.quality);
        EXPECT_EQ(fix.fixName, gps::FixName(c.quality));
        EXPECT_EQ(fix.satellites, c.satellites);
        EXPECT_DOUBLE_EQ(fix.hdop, c.hdop);
        // An empty altitude field leaves nothing to compare, as in the "no fix" row, whose 0 is a
        // filler.
        if (fix.hasAltitude) {
            EXPECT_DOUBLE_EQ(fix.altitude, c.altitude);
        }
    }
    // A fix without an altitude is a position without a height.
    GgaFix fix;
    ASSERT_EQ(gps::ParseGga(
                  Cut(WithChecksum("GPGGA,010203,3748.8160,S,14457.7860,E,2,08,0.9,,M,,M,,")), fix),
              kNmeaFix);
    EXPECT_FALSE(fix.hasAltitude);
    EXPECT_EQ(fix.fixName, "DGPS");
}

TEST(Nmea, QualityNames)
{
    const char* names[] = {"Invalid",   "GPS",       "DGPS",      "RTK",
                           "RTK fixed", "RTK float", "Estimated", "Unknown"};
    // The index is the quality digit, so 4 is fixed and 5 is float. From 7 upwards, and below
    // zero, there is no name of its own.
    for (int q = 0; q < 8; ++q) EXPECT_EQ(gps::FixName(q), names[q]);
    EXPECT_EQ(gps::FixName(-1), "Unknown");
}

TEST(Nmea, SatelliteSentencesKeepEmptyFieldsInTheirPlaces)
{
    // One object serves every parse below, so the later count of one signal also shows that a
    // parse replaces the earlier list instead of adding to it.
    GsvSentence gsv;
    // Satellite 03 has no elevation or azimuth, 04 no signal: the signals
    // of 06 and 07 stay theirs.
    const std::string s = Cut(nmeatest::Gsv("GP", 3, 1, 11, {{3, 42}, {4, -1}, {6, 45}, {7, 38}}));
    std::string withEmpty = s;
    // The 13 characters are satellite 03's whole block with its leading comma. The new block keeps
    // all its commas, so the fields after it do not move.
    withEmpty.replace(withEmpty.find(",03,45,120,42"), 13, ",03,,,42");
    // The edit makes the old checksum wrong, so a new one is made from the bare body: it starts
    // after the dollar at index 0, and its length is the star's index less one.
    withEmpty = Cut(WithChecksum(withEmpty.substr(1, withEmpty.find('*') - 1)));
    ASSERT_EQ(gps::ParseGsv(withEmpty, gsv), kNmeaFix);
    EXPECT_EQ(gsv.messages, 3);
    EXPECT_EQ(gsv.number, 1);
    EXPECT_EQ(gsv.inView, 11);
    ASSERT_EQ(gsv.signals.size(), 4u);
    const int prns[] = {3, 4, 6, 7};
    // Satellite 04 stays in the list with a signal of 0; leaving it out would shift the entries
    // after it.
    const double snrs[] = {42, 0, 45, 38};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gsv.signals[i].prn, prns[i]);
        EXPECT_EQ(gsv.signals[i].snr, snrs[i]);
    }
    // The last sentence of a cycle with fewer blocks and a signal identifier.
    ASSERT_EQ(gps::ParseGsv(Cut(WithChecksum("GLGSV,2,2,05,70,40,100,33,1")), gsv), kNmeaFix);
    // After the four header fields come one block of four and a single field, 1, which must not be
    // read as the start of another satellite.
    ASSERT_EQ(gsv.signals.size(), 1u);
    EXPECT_EQ(gsv.signals[0].prn, 70);
    EXPECT_EQ(gps::ParseGsv(Cut(WithChecksum("GPGSV,1,1,01,0x,40,100,33")), gsv), kNmeaMalformed);
    // This sentence calls itself the second of one and has no satellite block.
    EXPECT_EQ(gps::ParseGsv(Cut(WithChecksum("GPGSV,1,2,01")), gsv), kNmeaMalformed);
    // The fields are well formed and the right checksum would be 4A, so the checksum alone decides
    // the result.
    EXPECT_EQ(gps::ParseGsv("$GPGSV,1,1,01,07,40,100,33*00", gsv), kNmeaChecksumError);
}

TEST(Nmea, SatelliteTableStaysSortedAndHoldsTwenty)
{
    SatelliteTable t;
    // Numbers arrive in falling order, so the table has to sort them itself; each satellite's
    // value equals its number.
    for (int prn = 40; prn > 0; prn -= 2) t.Update(prn, prn);  // 40, 38, ... 2: twenty
    EXPECT_EQ(t.Numbers().front(), 2);
    EXPECT_EQ(t.Numbers().back(), 40);
    t.Update(41, 1);  // larger than all of a full table: not stored
    EXPECT_EQ(t.Numbers().back(), 40);
    t.Update(3, 33);  // smaller than the largest: the largest drops out
    EXPECT_EQ(t.Numbers()[1], 3);
    EXPECT_EQ(t.Values()[1], 33);
    EXPECT_EQ(t.Numbers().back(), 38);
    t.Update(3, 20);  // known: only its value changes
    EXPECT_EQ(t.Numbers()[1], 3);
    EXPECT_EQ(t.Values()[1], 20);
    // Satellite 4 still follows directly, so the second update of 3 added no duplicate.
    EXPECT_EQ(t.Numbers()[2], 4);
    SatelliteTable empty;
    // A place never filled reads -1, so a reader of the table must test for that before taking an
    // entry as a satellite.
    EXPECT_EQ(empty.Numbers()[0], -1);
}

TEST(Nmea, FixTextHasTenFieldsTheLastOneEmpty)
{
    // Numbers have three decimals and are padded to eight characters, but longer ones such as the
    // easting are not cut. The seventh field, 0.000, comes from none of the arguments, and the
    // closing comma makes the empty tenth.
    EXPECT_EQ(gps::FixText(500000.1234, 6000000.5, 45.4, "-37.48816000 S", "144.57786000 E", 0.9,
                           12, "RTK fixed"),
              "500000.123,6000000.500,  45.400,-37.48816000 S,144.57786000 E,   0.900,   0.000,"
              "12,RTK fixed,");
    // Empty latitude and longitude texts keep their commas, so the satellite count is still the
    // eighth field.
    EXPECT_EQ(gps::FixText(1, 2, 3, "", "", 0, 5, "GPS"),
              "   1.000,   2.000,   3.000,,,   0.000,   0.000,5,GPS,");
}
