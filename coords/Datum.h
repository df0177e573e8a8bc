// The datum conversion context: converts one point at a time between
// geographic latitude/longitude, state plane, UTM and USNG references on
// NAD27 (1927), NAD83 (1983) or datum 1991.
//
// A caller runs the fixed sequence: DatumReset, the side setters,
// DatumInitialise, the input registers, DatumConvert, the output getters.
// Every operation but the getters answers 1 for success or a negative code;
// DatumErrorText turns a code into its message. Nothing here shows anything.
//
// At the context's boundary geographic longitudes are positive WEST.
//
// The datum grids (NADCON, VERTCON, geoid) are read from the grid folder
// (DatumGrids.h); none ship with the program. When a conversion needs a grid
// that is not there, DatumInitialise fails and DatumGridProblem() names the
// missing file.
#pragma once

#include <cstddef>
#include <string>

#include "coords/DatumGrids.h"
#include "coords/Projections.h"
#include "coords/StatePlane27.h"
#include "coords/StatePlane83.h"

namespace coords {

// Coordinate systems of a side.
inline constexpr int kSystemGeographic = 1;
inline constexpr int kSystemStatePlane = 2;
inline constexpr int kSystemUtm = 3;
inline constexpr int kSystemUsng = 4;

// Length units and small routines shared by the stages.
double UsFeetToMetres(double x);
double UsFeetToFeet(double x);
double FeetToMetres(double x);
double FeetToUsFeet(double x);
double MetresToUsFeet(double x);
double MetresToFeet(double x);
double SameLengthUnit(double x);
// The conversion from one unit code to another: 1, -19 for a bad from-code,
// -20 for a bad to-code. `routine` is written only on success.
int SelectUnitConversion(int from, int to, LengthConversion* routine);
// x converted between unit codes by exact ratios.
double ConvertLength(int from, int to, double x);
double DegreesMinutesToRadians(double degrees, double minutes);
double OneMinusReciprocal(double x);

// "%s (%d)." of the code's text and the code; "Other Error" for a code
// without a text of its own.
std::string DatumErrorText(int code);
// The same written into a buffer of `size` bytes (cut to fit, always
// terminated). 1.
int DatumErrorText(int code, char* buffer, std::size_t size);
// The bare text of a code, without the code; "Other Error" when it has none.
const char* DatumErrorMessage(int code);

class CDatumContext;

// Stage routine types. Each takes the context that owns the stage's state.
using InputProjectionStage = int (*)(CDatumContext&, int zone, int units, double* lat, double* lon,
                                     const double* northing, const double* easting,
                                     double* convergence, double* scale);
using OutputProjectionStage = int (*)(CDatumContext&, int zone, int units, const double* lat,
                                      const double* lon, double* northing, double* easting,
                                      double* convergence, double* scale);
using UsngInputStage = int (*)(CDatumContext&, double* lat, double* lon, double* convergence,
                               double* scale, std::string* text);
using UsngOutputStage = int (*)(CDatumContext&, double northing, double easting, int digits,
                                std::string* text, double* convergence, double* scale);
using DatumShiftStage = int (*)(CDatumContext&, const double* lon, const double* lat,
                                double* outLon, double* outLat, double* latShift, double* lonShift,
                                double* northShift, double* eastShift);
using GridValueStage = int (*)(CDatumContext&, double lon, double lat, double* value);
using CombinedFactorStage = int (*)(double* factor, double heightMetres, double scale,
                                    double geoidHeight, int geoidCode);
using VerticalDatumStage = int (*)(double heightMetres, double* outHeight, double geoidHeight,
                                   double vertconShift, int geoidCode, int vertconCode);

class CDatumContext {
public:
    CDatumContext();

    // The setters are kept inline: a caller that converts point by point
    // sets its sides up again before every point.
    int DatumReset()
    {
        m_in = Side{};
        m_out = Side{};
        m_in.datum = 1927;
        m_out.datum = 1983;
        m_geoidCode = 0;
        m_usngDigits = 5;
        return 1;
    }
    int DatumSetInSystem(int system)
    {
        if (system < 1 || system > 4) return -70;
        m_in.system = system;
        return 1;
    }
    int DatumSetOutSystem(int system)
    {
        if (system < 1 || system > 4) return -73;
        m_out.system = system;
        return 1;
    }
    int DatumSetInDatum(int datum)
    {
        if (datum != 1927 && datum != 1983 && datum != 1991) return -71;
        m_in.datum = datum;
        return 1;
    }
    int DatumSetOutDatum(int datum)
    {
        if (datum != 1927 && datum != 1983 && datum != 1991) return -74;
        m_out.datum = datum;
        return 1;
    }
    int DatumSetInUnits(int units)
    {
        if (units < 1 || units > 3) return -72;
        m_in.units = units;
        return 1;
    }
    int DatumSetOutUnits(int units)
    {
        if (units < 1 || units > 3) return -75;
        m_out.units = units;
        return 1;
    }
    int DatumSetInZone(int zone)
    {
        m_in.zone = zone;
        return 1;
    }
    int DatumSetOutZone(int zone)
    {
        m_out.zone = zone;
        return 1;
    }
    int DatumSetInX(double x)
    {
        m_inX = x;
        return 1;
    }
    int DatumSetInY(double y)
    {
        m_inY = y;
        return 1;
    }
    int DatumSetInZ(double z)
    {
        m_inZ = z;
        return 1;
    }
    int DatumInitialise()
    {
        m_gridProblem.clear();
        // The same sides set up again bind the same stages: those bound last
        // time still serve.
        if (m_bound && m_boundSides.valid && m_in == m_boundSides.in && m_out == m_boundSides.out &&
            m_geoidCode == m_boundSides.geoidCode) {
            m_in = m_boundSides.boundIn;
            m_out = m_boundSides.boundOut;
            return 1;
        }
        return BindStages();
    }
    // 1, 0 when the stages were never bound, or the failing stage's code. The
    // output registers change only on success.
    int DatumConvert() { return m_plain ? ConvertPlain() : ConvertStaged(); }
    double DatumGetOutX() const { return m_outX; }
    double DatumGetOutY() const { return m_outY; }
    double DatumGetOutZ() const { return m_outZ; }

    // The result of the last DatumConvert.
    int LastStatus() const { return m_lastStatus; }

    // The grid file behind the last failed DatumInitialise, as a sentence
    // (empty when no grid was missing or damaged).
    const std::string& DatumGridProblem() const { return m_gridProblem; }
    // DatumErrorText of the code, followed by the grid problem when there is
    // one: what a caller shows the user.
    std::string DatumFailureText(int code) const;

    // Stage state, reached by the stage routines.
    struct Side {
        int system = kSystemGeographic;
        int datum = 1983;
        int zone = 0;
        int units = kUnitMetre;
        int verticalDatum = 0;
        int verticalUnits = kUnitMetre;
        bool operator==(const Side&) const = default;
    };
    const Side& InSide() const { return m_in; }
    const Side& OutSide() const { return m_out; }

    StatePlane83StageState statePlane83Out;
    StatePlane83StageState statePlane83In;
    UtmStageState utm83Out, utm83In, utm27Out, utm27In;
    // The 1927 state plane stages remember their zone, record and units.
    StatePlane27StageState statePlane27Out, statePlane27In;
    // The grid sets opened by the last DatumInitialise.
    CDatumGrids grids;

private:
    // The stages for the sides set: DatumInitialise's work when they are not
    // those bound last.
    int BindStages();
    // DatumConvert through the projection stages alone, for sides bound to
    // no datum shift, grid value, height change or USNG text.
    int ConvertPlain();
    // DatumConvert through every stage bound.
    int ConvertStaged();

    Side m_in;
    Side m_out;
    int m_geoidCode = 0;
    int m_usngDigits = 5;
    std::string m_usngInput;
    std::string m_usngOutput;
    bool m_usngOutputNone = false;  // m_usngOutput holds the text of no USNG reference

    double m_inX = 0, m_inY = 0, m_inZ = 0;
    double m_outX = 0, m_outY = 0, m_outZ = 0;
    int m_lastStatus = 0;
    std::string m_gridProblem;

    bool m_bound = false;
    InputProjectionStage m_inputProjection = nullptr;
    UsngInputStage m_usngReader = nullptr;
    DatumShiftStage m_inputShift = nullptr;
    GridValueStage m_geoid = nullptr;
    GridValueStage m_vertcon = nullptr;
    CombinedFactorStage m_inputFactor = nullptr;
    CombinedFactorStage m_outputFactor = nullptr;
    VerticalDatumStage m_inputVertical = nullptr;
    VerticalDatumStage m_outputVertical = nullptr;
    DatumShiftStage m_outputShift = nullptr;
    OutputProjectionStage m_outputProjection = nullptr;
    UsngOutputStage m_usngWriter = nullptr;
    LengthConversion m_inputVerticalUnits = nullptr;
    LengthConversion m_outputVerticalUnits = nullptr;
    LengthConversion m_horizontalUnits = nullptr;
    // The stages bound leave positions and heights as the projections give
    // them (ConvertPlain serves).
    bool m_plain = false;

    // The sides the stages were last bound for by a DatumInitialise that
    // opened no grid, as they were set and as it left them: initialising the
    // same sides again binds the same stages, so it keeps them.
    struct BoundSides {
        bool valid = false;
        Side in, out;
        int geoidCode = 0;
        Side boundIn, boundOut;
    } m_boundSides;

    // Auxiliary results of the last conversion.
    struct Auxiliary {
        double inConvergence = 0, inScale = 0, outConvergence = 0, outScale = 0;
        double inFactor = 0, outFactor = 0;
        double geoidHeight = 0, vertconShift = 0;
        double latShift = 0, lonShift = 0, northShift = 0, eastShift = 0;
    } m_aux;
};

// The context of the calling thread, for callers that share one across calls
// (the state plane services). Each thread has its own.
CDatumContext& DatumDefaultContext();

}  // namespace coords
