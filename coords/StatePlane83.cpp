/*
 * Holds the defining values of the 1983 zones and turns them into projection records, routines and
 * two conversion stages. Two tables cover the transverse Mercator and Lambert zones, and zone 5001
 * stands outside both. A stage passes its state to PrepareStage, which looks up the routine,
 * record and length conversion when the zone or unit changes, and then runs the point through
 * them. Projection work is in metres, so the output stage converts after the routine and the input
 * stage before it. A state remembers zone and unit but not direction, so each state must serve one
 * stage only.
 */
#include "coords/StatePlane83.h"

#include <algorithm>
#include <cmath>

#include "coords/Datum.h"

namespace coords {

namespace {

// Transverse Mercator zones. The scale on the central meridian is
// 1 - 1/scaleDenominator; a denominator of 0 means exactly 1. Angles are
// degrees and minutes (the Maine 2000 meridians fall on half minutes).
struct TmZone {
    int zone;
    // False easting and false northing in metres, whatever unit the stage is asked for.
    double E0;
    double N0;
    int scaleDenominator;
    double meridianDegrees, meridianMinutes;  // west
    double originDegrees, originMinutes;
};

// Reading the first row: zone 101 has a false easting of 200000 m, no false northing, a scale of 1
// - 1/25000 = 0.99996 on the meridian 85°50' W, and its grid origin at 30°30' N. A zone number may
// stand in only one of the two tables, because the routine lookup tries this one first while the
// record builder consults both.
constexpr TmZone kTmZones[] = {
    {101, 200000, 0, 25000, 85, 50, 30, 30},
    {102, 600000, 0, 15000, 87, 30, 30, 0},
    {201, 213360, 0, 10000, 110, 10, 31, 0},
    {202, 213360, 0, 10000, 111, 55, 31, 0},
    {203, 213360, 0, 15000, 113, 45, 31, 0},
    {700, 200000, 0, 200000, 75, 25, 38, 0},
    {901, 200000, 0, 17000, 81, 0, 24, 20},
    {902, 200000, 0, 17000, 82, 0, 24, 20},
    {1001, 200000, 0, 10000, 82, 10, 30, 0},
    {1002, 700000, 0, 10000, 84, 10, 30, 0},
    {1101, 200000, 0, 19000, 112, 10, 41, 40},
    {1102, 500000, 0, 19000, 114, 0, 41, 40},
    {1103, 800000, 0, 15000, 115, 45, 41, 40},
    {1201, 300000, 0, 40000, 88, 20, 36, 40},
    {1202, 700000, 0, 17000, 90, 10, 36, 40},
    {1301, 100000, 250000, 30000, 85, 40, 37, 30},
    {1302, 900000, 250000, 30000, 87, 5, 37, 30},
    {1801, 300000, 0, 10000, 68, 30, 43, 40},
    {1802, 900000, 0, 30000, 70, 10, 42, 50},
    {1811, 700000, 0, 50000, 67, 52.5, 43, 50},
    {1812, 500000, 0, 50000, 69, 7.5, 43, 30},
    {1813, 300000, 0, 50000, 70, 22.5, 42, 50},
    {2301, 300000, 0, 20000, 88, 50, 29, 30},
    {2302, 700000, 0, 20000, 90, 20, 29, 30},
    {2401, 250000, 0, 15000, 90, 30, 35, 50},
    {2402, 500000, 0, 15000, 92, 30, 35, 50},
    {2403, 850000, 0, 17000, 94, 30, 36, 10},
    {2701, 200000, 8000000, 10000, 115, 35, 34, 45},
    {2702, 500000, 6000000, 10000, 116, 40, 34, 45},
    {2703, 800000, 4000000, 10000, 118, 35, 34, 45},
    {2800, 300000, 0, 30000, 71, 40, 42, 30},
    {2900, 150000, 0, 10000, 74, 30, 38, 50},
    {3001, 165000, 0, 11000, 104, 20, 31, 0},
    {3002, 500000, 0, 10000, 106, 15, 31, 0},
    {3003, 830000, 0, 12000, 107, 50, 31, 0},
    {3101, 150000, 0, 10000, 74, 30, 38, 50},
    {3102, 250000, 0, 16000, 76, 35, 40, 0},
    {3103, 350000, 0, 16000, 78, 35, 40, 0},
    {3800, 100000, 0, 160000, 71, 30, 41, 5},
    {4400, 500000, 0, 28000, 72, 30, 42, 30},
    {4901, 200000, 0, 16000, 105, 10, 40, 30},
    {4902, 400000, 100000, 16000, 107, 20, 40, 30},
    {4903, 600000, 0, 16000, 108, 45, 40, 30},
    {4904, 800000, 100000, 16000, 110, 5, 40, 30},
    {5002, 500000, 0, 10000, 142, 0, 54, 0},
    {5003, 500000, 0, 10000, 146, 0, 54, 0},
    {5004, 500000, 0, 10000, 150, 0, 54, 0},
    {5005, 500000, 0, 10000, 154, 0, 54, 0},
    {5006, 500000, 0, 10000, 158, 0, 54, 0},
    {5007, 500000, 0, 10000, 162, 0, 54, 0},
    {5008, 500000, 0, 10000, 166, 0, 54, 0},
    {5009, 500000, 0, 10000, 170, 0, 54, 0},
    {5101, 500000, 0, 30000, 155, 30, 18, 50},
    {5102, 500000, 0, 30000, 156, 40, 20, 20},
    {5103, 500000, 0, 100000, 158, 0, 21, 10},
    {5104, 500000, 0, 100000, 159, 30, 21, 50},
    {5105, 500000, 0, 0, 160, 10, 21, 40},
};

// Lambert zones: false easting and northing of the grid origin, southern and
// northern standard parallels, latitude of the grid origin, central meridian.
struct LambertZone {
    int zone;
    // Metres, like the offsets of the transverse Mercator table.
    double E0;
    double Nb;
    int southDegrees, southMinutes;
    int northDegrees, northMinutes;
    int originDegrees, originMinutes;
    int meridianDegrees, meridianMinutes;  // west
};

// Reading the first row: zone 301 has a false easting of 400000 m, no false northing, standard
// parallels 34°56' and 36°14', its grid origin at 34°20' and its central meridian at 92°00' W. The
// columns are positional, so a swapped pair of degrees and minutes would still compile.
constexpr LambertZone kLambertZones[] = {
    {301, 400000, 0, 34, 56, 36, 14, 34, 20, 92, 0},
    {302, 400000, 400000, 33, 18, 34, 46, 32, 40, 92, 0},
    {401, 2000000, 500000, 40, 0, 41, 40, 39, 20, 122, 0},
    {402, 2000000, 500000, 38, 20, 39, 50, 37, 40, 122, 0},
    {403, 2000000, 500000, 37, 4, 38, 26, 36, 30, 120, 30},
    {404, 2000000, 500000, 36, 0, 37, 15, 35, 20, 119, 0},
    {405, 2000000, 500000, 34, 2, 35, 28, 33, 30, 118, 0},
    {406, 2000000, 500000, 32, 47, 33, 53, 32, 10, 116, 15},
    {501, 914401.8289, 304800.6096, 39, 43, 40, 47, 39, 20, 105, 30},
    {502, 914401.8289, 304800.6096, 38, 27, 39, 45, 37, 50, 105, 30},
    {503, 914401.8289, 304800.6096, 37, 14, 38, 26, 36, 40, 105, 30},
    {600, 304800.6096, 152400.3048, 41, 12, 41, 52, 40, 50, 72, 45},
    {903, 600000, 0, 29, 35, 30, 45, 29, 0, 84, 30},
    {1401, 1500000, 1000000, 42, 4, 43, 16, 41, 30, 93, 30},
    {1402, 500000, 0, 40, 37, 41, 47, 40, 0, 93, 30},
    {1501, 400000, 0, 38, 43, 39, 47, 38, 20, 98, 0},
    {1502, 400000, 400000, 37, 16, 38, 34, 36, 40, 98, 30},
    {1600, 1500000, 1000000, 37, 5, 38, 40, 36, 20, 85, 45},
    {1601, 500000, 0, 37, 58, 38, 58, 37, 30, 84, 15},
    {1602, 500000, 500000, 36, 44, 37, 56, 36, 20, 85, 45},
    {1701, 1000000, 0, 31, 10, 32, 40, 30, 30, 92, 30},
    {1702, 1000000, 0, 29, 18, 30, 42, 28, 30, 91, 20},
    {1703, 1000000, 0, 26, 10, 27, 50, 25, 30, 91, 20},
    {1900, 400000, 0, 38, 18, 39, 27, 37, 40, 77, 0},
    {2001, 200000, 750000, 41, 43, 42, 41, 41, 0, 71, 30},
    {2002, 500000, 0, 41, 17, 41, 29, 41, 0, 70, 30},
    {2111, 8000000, 0, 45, 29, 47, 5, 44, 47, 87, 0},
    {2112, 6000000, 0, 44, 11, 45, 42, 43, 19, 84, 22},
    {2113, 4000000, 0, 42, 6, 43, 40, 41, 30, 84, 22},
    {2201, 800000, 100000, 47, 2, 48, 38, 46, 30, 93, 6},
    {2202, 800000, 100000, 45, 37, 47, 3, 45, 0, 94, 15},
    {2203, 800000, 100000, 43, 47, 45, 13, 43, 0, 94, 0},
    {2500, 600000, 0, 45, 0, 49, 0, 44, 15, 109, 30},
    {2600, 500000, 0, 40, 0, 43, 0, 39, 50, 100, 0},
    {3104, 300000, 0, 40, 40, 41, 2, 40, 10, 74, 0},
    {3200, 609601.22, 0, 34, 20, 36, 10, 33, 45, 79, 0},
    {3301, 600000, 0, 47, 26, 48, 44, 47, 0, 100, 30},
    {3302, 600000, 0, 46, 11, 47, 29, 45, 40, 100, 30},
    {3401, 600000, 0, 40, 26, 41, 42, 39, 40, 82, 30},
    {3402, 600000, 0, 38, 44, 40, 2, 38, 0, 82, 30},
    {3501, 600000, 0, 35, 34, 36, 46, 35, 0, 98, 0},
    {3502, 600000, 0, 33, 56, 35, 14, 33, 20, 98, 0},
    {3601, 2500000, 0, 44, 20, 46, 0, 43, 40, 120, 30},
    {3602, 1500000, 0, 42, 20, 44, 0, 41, 40, 120, 30},
    {3701, 600000, 0, 40, 53, 41, 57, 40, 10, 77, 45},
    {3702, 600000, 0, 39, 56, 40, 58, 39, 20, 77, 45},
    {3900, 609600, 0, 32, 30, 34, 50, 31, 50, 81, 0},
    {4001, 600000, 0, 44, 25, 45, 41, 43, 50, 100, 0},
    {4002, 600000, 0, 42, 50, 44, 24, 42, 20, 100, 20},
    {4100, 600000, 0, 35, 15, 36, 25, 34, 20, 86, 0},
    {4201, 200000, 1000000, 34, 39, 36, 11, 34, 0, 101, 30},
    {4202, 600000, 2000000, 32, 8, 33, 58, 31, 40, 98, 30},
    {4203, 700000, 3000000, 30, 7, 31, 53, 29, 40, 100, 20},
    {4204, 600000, 4000000, 28, 23, 30, 17, 27, 50, 99, 0},
    {4205, 300000, 5000000, 26, 10, 27, 50, 25, 40, 98, 30},
    {4301, 500000, 1000000, 40, 43, 41, 47, 40, 20, 111, 30},
    {4302, 500000, 2000000, 39, 1, 40, 39, 38, 20, 111, 30},
    {4303, 500000, 3000000, 37, 13, 38, 21, 36, 40, 111, 30},
    {4501, 3500000, 2000000, 38, 2, 39, 12, 37, 40, 78, 30},
    {4502, 3500000, 1000000, 36, 46, 37, 58, 36, 20, 78, 30},
    {4601, 500000, 0, 47, 30, 48, 44, 47, 0, 120, 50},
    {4602, 500000, 0, 45, 50, 47, 20, 45, 20, 120, 30},
    {4701, 600000, 0, 39, 0, 40, 15, 38, 30, 79, 30},
    {4702, 600000, 0, 37, 29, 38, 53, 37, 0, 81, 0},
    {4801, 600000, 0, 45, 34, 46, 46, 45, 10, 90, 0},
    {4802, 600000, 0, 44, 15, 45, 30, 43, 50, 90, 0},
    {4803, 600000, 0, 42, 44, 44, 4, 42, 0, 90, 0},
    {5010, 1000000, 0, 51, 50, 53, 50, 51, 0, 176, 0},
    {5200, 200000, 200000, 18, 2, 18, 26, 17, 50, 66, 26},
};

// The one zone in neither table. It has no row to fill a record from, so each lookup below tests
// for it by number.
constexpr int kObliqueZone = 5001;

const TmZone* FindTmZone(int zone)
{
    // A linear scan, so the order of the rows does not matter here. The pointer leads into the
    // constant table and stays valid for the whole run.
    for (const TmZone& z : kTmZones)
        if (z.zone == zone) return &z;
    return nullptr;
}

const LambertZone* FindLambertZone(int zone)
{
    for (const LambertZone& z : kLambertZones)
        if (z.zone == zone) return &z;
    return nullptr;
}

// The array is sized from both tables plus one place for zone 5001, so a new row makes room for
// itself: 57 + 69 + 1 = 127 at present.
struct ZoneList {
    int zones[std::size(kTmZones) + std::size(kLambertZones) + 1];
    int count = 0;
    ZoneList()
    {
        for (const TmZone& z : kTmZones) zones[count++] = z.zone;
        for (const LambertZone& z : kLambertZones) zones[count++] = z.zone;
        zones[count++] = kObliqueZone;
        // The tables interleave (203 and 700 are in one, 301 to 600 in the other), so joining them
        // does not give ascending order and the sort is needed.
        std::sort(zones, zones + count);
    }
};

}  // namespace

bool IsStatePlane83Zone(int zone)
{
    return zone == kObliqueZone || FindTmZone(zone) != nullptr || FindLambertZone(zone) != nullptr;
}

const int* StatePlane83Zones(int* count)
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned pointer and must not free it. `count` may be null when only the list is wanted.
    static const ZoneList list;
    if (count != nullptr) *count = list.count;
    return list.zones;
}

int SelectStatePlane83Routine(int option, int zone, ProjectionRoutine* routine)
{
    // Both directions are settled from the zone before the option is looked at. That is why an
    // unknown zone answers -2 even when the option is wrong too.
    ProjectionRoutine forward = nullptr, inverse = nullptr;
    if (FindTmZone(zone) != nullptr) {
        forward = static_cast<ProjectionRoutine>(&TmForward);
        inverse = static_cast<ProjectionRoutine>(&TmInverse);
    } else if (FindLambertZone(zone) != nullptr) {
        forward = &LambertForward;
        inverse = &LambertInverse;
    } else if (zone == kObliqueZone) {
        forward = &StatePlane83ObliqueForward;
        inverse = &StatePlane83ObliqueInverse;
    } else {
        return -2;
    }
    if (option == 1) {
        // A null `routine` is accepted: the call then only checks that zone and option are valid.
        if (routine != nullptr) *routine = forward;
        return 1;
    }
    if (option == 2) {
        if (routine != nullptr) *routine = inverse;
        return 1;
    }
    return -1;
}

int Tm83ZoneConstants(int zone, TmConstants* record)
{
    // The record is tested before the zone, so a null record answers -17 even for an unknown zone.
    // With a record but no matching row, -2 comes back and the record is untouched.
    if (record == nullptr) return -17;
    const TmZone* z = FindTmZone(zone);
    if (z == nullptr) return -2;
    record->a = kGrs80A;
    record->f = kGrs80F;
    record->E0 = z->E0;
    record->N0 = z->N0;
    // The denominator 0, as in zone 5105, marks a scale of exactly 1 and must not reach the
    // reciprocal. Zone 901 with 17000 gives 1 - 1/17000, about 0.999941.
    record->k0 = z->scaleDenominator == 0 ? 1.0 : OneMinusReciprocal(z->scaleDenominator);
    record->lambda0 = DegreesMinutesToRadians(z->meridianDegrees, z->meridianMinutes);
    record->phi0 = DegreesMinutesToRadians(z->originDegrees, z->originMinutes);
    // This has to come last: it is handed nothing but the record, so the ellipsoid and zone values
    // must already be in place. Its result becomes the answer of this function.
    return TmDerivedConstants(record);
}

int Lambert83ZoneConstants(int zone, LambertConstants* record)
{
    if (record == nullptr) return -16;
    const LambertZone* z = FindLambertZone(zone);
    if (z == nullptr) return -2;
    record->a = kGrs80A;
    record->f = kGrs80F;
    // First eccentricity of the ellipsoid from its flattening, e² = 2f - f².
    record->e = std::sqrt(2 * kGrs80F - kGrs80F * kGrs80F);
    record->E0 = z->E0;
    record->Nb = z->Nb;
    record->phi_s = DegreesMinutesToRadians(z->southDegrees, z->southMinutes);
    record->phi_n = DegreesMinutesToRadians(z->northDegrees, z->northMinutes);
    record->phi_b = DegreesMinutesToRadians(z->originDegrees, z->originMinutes);
    record->lambda0 = DegreesMinutesToRadians(z->meridianDegrees, z->meridianMinutes);
    // Like the transverse Mercator case, this sees only the record and so must follow the
    // assignments above.
    LambertDerivedConstants(*record);
    return 1;
}

int StatePlane83ZoneConstants(int zone, StatePlane83Constants* record)
{
    // Tested before the null check, so zone 5001 answers 1 even without a record. A record that
    // was passed in keeps its earlier contents.
    if (zone == kObliqueZone) return 1;
    if (record == nullptr) return -15;
    // Filled aside and copied over only on success, so a failure leaves the caller's record as it
    // was. The part for the other projection keeps its default values.
    StatePlane83Constants work;
    const int lambert = Lambert83ZoneConstants(zone, &work.lambert);
    const int tm = Tm83ZoneConstants(zone, &work.tm);
    // Both tables are tried and one hit is enough: for zone 101 the Lambert part answers -2 and
    // the transverse Mercator part 1, which counts as success. Only -2 from both means the zone is
    // unknown; a row that was found but whose constants could not be derived ends in the other
    // codes.
    if (lambert != 1 && tm != 1) {
        if (lambert == -2 && tm == -2) return -2;
        return lambert == -16 ? -16 : -17;
    }
    *record = work;
    return 1;
}

namespace {

// Selects the zone's routine and record and the unit conversion when they
// changed. A failure keeps the state of the last success.
int PrepareStage(StatePlane83StageState& s, int option, int zone, int units)
{
    // Cleared first so that an early return cannot leave the in-place Lambert path switched on. It
    // is set again only at the end, once routine and conversion are both known.
    s.lambertInverseInMetres = false;
    // Zone and unit are renewed separately, so a switch of unit alone does not rebuild the record.
    // Should the zone succeed and the unit then be refused, the new zone stays bound together with
    // the previous unit and conversion.
    if (zone != s.zone) {
        ProjectionRoutine routine = nullptr;
        int rc = SelectStatePlane83Routine(option, zone, &routine);
        if (rc != 1) return rc;
        // Starts as a copy of the current record because zone 5001 reports success without writing
        // one. The state is assigned only after both lookups have succeeded, so routine, record
        // and zone number always change together.
        StatePlane83Constants record = s.record;
        rc = StatePlane83ZoneConstants(zone, &record);
        if (rc != 1) return rc;
        s.routine = routine;
        // Only the Lambert inverse has a separate form for position alone; for other routines both
        // pointers are the same.
        s.positionRoutine = routine == &LambertInverse ? &LambertInversePosition : routine;
        s.record = record;
        s.zone = zone;
    }
    if (units != s.units) {
        LengthConversion conv = nullptr;
        // The direction follows the option: the output stage goes from metres to `units`, the
        // input stage from `units` to metres.
        const int rc = option == 1 ? SelectUnitConversion(kUnitMetre, units, &conv)
                                   : SelectUnitConversion(units, kUnitMetre, &conv);
        if (rc != 1) return rc;
        s.conversion = conv;
        s.units = units;
    }
    // Reached with a null routine when a fresh state is asked for zone 0: that equals the initial
    // value, so no lookup takes place. Unit 0 leads to -14 in the same way.
    if (s.routine == nullptr) return -13;
    if (s.conversion == nullptr) return -14;
    // Both conditions matter, since the in-place path hands northing and easting to the Lambert
    // formula without any conversion.
    s.lambertInverseInMetres = s.routine == &LambertInverse && s.conversion == &SameLengthUnit;
    return 1;
}

}  // namespace

int GeographicToStatePlane83(StatePlane83StageState& state, int zone, int units, const double* lat,
                             const double* lon, double* northing, double* easting,
                             double* convergence, double* scale)
{
    // Each pointer has its own error code, and all are tested before the state is touched.
    if (lat == nullptr) return -4;
    if (lon == nullptr) return -6;
    if (northing == nullptr) return -7;
    if (easting == nullptr) return -9;
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    const int prep = PrepareStage(state, 1, zone, units);
    if (prep != 1) return prep;
    // The routine type serves both directions and takes its values by reference, so the constant
    // inputs are copied into locals. The results go to locals as well, in metres until converted
    // below.
    double la = *lat, lo = *lon, n = 0, e = 0, g = 0, k = 0;
    const int rc = state.routine(&state.record, la, lo, n, e, g, k);
    *northing = state.conversion(n);
    *easting = state.conversion(e);
    *convergence = g;
    *scale = k;
    // The four outputs have been written even when this is an error code from the routine; only a
    // null pointer or a failed set-up leaves them alone.
    return rc;
}

namespace {

// The input stage's one point, through the zone's routine or (`positionOnly`)
// its form without the scale.
template <bool positionOnly>
int InverseForPoint(StatePlane83StageState& state, int zone, int units, double northing,
                    double easting, double& lat, double& lon, double& convergence, double& scale)
{
    // The zone and unit of the last point need no set-up.
    if (zone != state.zone || units != state.units || state.routine == nullptr ||
        state.conversion == nullptr) {
        // The inverse option is fixed here. A failed set-up returns before any output is written.
        const int prep = PrepareStage(state, 2, zone, units);
        if (prep != 1) return prep;
    }
    double n = northing, e = easting;
    // Skips two calls through a pointer per point when the input is in metres already.
    if (state.conversion != &SameLengthUnit) {
        n = state.conversion(n);
        e = state.conversion(e);
    }
    double la = 0, lo = 0, g = 0, k = 0;
    // `positionOnly` is a template parameter, so the choice of pointer is made at compile time and
    // costs nothing per point.
    const int rc =
        (positionOnly ? state.positionRoutine : state.routine)(&state.record, la, lo, n, e, g, k);
    // Brings the west-positive longitude into the range above -180 up to and including 180. In
    // zone 5010, whose meridian is 176° W, a point at 185 becomes -175, that is 175° E; exactly
    // -180 becomes 180. One turn is added or taken at most, so a value more than a full turn
    // outside would stay out of range.
    if (lo > 180) lo -= 360;
    if (lo <= -180) lo += 360;
    lat = la;
    lon = lo;
    convergence = g;
    scale = k;
    return rc;
}

}  // namespace

int StatePlane83PointToGeographic(StatePlane83StageState& state, int zone, int units,
                                  double northing, double easting, double& lat, double& lon,
                                  double& convergence, double& scale)
{
    return InverseForPoint<false>(state, zone, units, northing, easting, lat, lon, convergence,
                                  scale);
}

int StatePlane83PointToLatLongBound(StatePlane83StageState& state, int zone, int units,
                                    double northing, double easting, double& lat, double& lon)
{
    // Needed only to fill the parameter list; both values are dropped.
    double convergence = 0, scale = 0;
    return InverseForPoint<true>(state, zone, units, northing, easting, lat, lon, convergence,
                                 scale);
}

int StatePlane83ToGeographic(StatePlane83StageState& state, int zone, int units, double* lat,
                             double* lon, const double* northing, const double* easting,
                             double* convergence, double* scale)
{
    if (lat == nullptr) return -3;
    if (lon == nullptr) return -5;
    if (northing == nullptr) return -8;
    if (easting == nullptr) return -10;
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    // Northing and easting are passed by value, and the outputs are written from locals at the
    // very end, so an output may share storage with an input.
    return StatePlane83PointToGeographic(state, zone, units, *northing, *easting, *lat, *lon,
                                         *convergence, *scale);
}

}  // namespace coords
