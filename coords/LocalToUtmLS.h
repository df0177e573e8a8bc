// Least-squares local grid to UTM: a 2D similarity (Helmert) transformation
// fitted to the job's control points, the points that carry the attributes
// "latitude" and "longitude":
//     easting  = a x - b y + translationEasting
//     northing = b x + a y + translationNorthing
// (scale sqrt(a^2 + b^2), rotation atan2(b, a)), with an optional shift of
// every height by the mean difference to the attribute "wgs84 height".
#pragma once

#include <string>
#include <vector>

#include "coords/JobConversions.h"

// One control point.
struct PtData {
    int number = 0;
    double x = 0, y = 0;                                 // local, job unit
    double latitude = 0, longitude = 0;                  // decimal degrees
    double utmEasting = 0, utmNorthing = 0;              // job unit
    double dx = 0, dy = 0, dEasting = 0, dNorthing = 0;  // reduced to the means
    double errorEasting = 0, errorNorthing = 0;          // residuals of the fit
    double height = 0;                                   // the point's height
    double wgs84Height = 0;  // "wgs84 height" in the job unit; the height when the job has none
};

namespace coords {

struct LocalToUtmFit {
    double translationEasting = 0;
    double translationNorthing = 0;
    double a = 1;
    double b = 0;
    double heightAdjustment = 0;
    bool heightAvailable = false;  // some control point has a usable WGS84 height
    double convergence = 0;        // radians, one control point only
    int zone = 0;                  // the UTM zone of every control point
    // The texts of the dialog's scale, rotation and height fields.
    std::string scaleText;
    std::string rotationText;
    std::string heightText;

    double Scale() const;
    double RotationDegrees() const;
};

inline constexpr const char* kNoLatLongAttributesText =
    "No attributes found for latitude or longitude";
inline constexpr const char* kNoControlPointsText =
    "No points with a latitude and longitude to fit the transformation to";
inline constexpr const char* kControlPointsCoincideText =
    "The points with a latitude and longitude all lie at one local position";

// The control points of the job, in storage order: the points whose
// attributes latitude and longitude lie within 90 and 360 degrees. Their UTM
// coordinates are all in the zone of the first one. Refused with "No
// attributes found for latitude or longitude" when either column is missing.
JobConversionResult CollectControlPoints(const JobContext& job, std::vector<PtData>& points);

// The grid convergence (radians) at a control point, in the zone given.
double ControlPointConvergence(const PtData& point, int zone);

// The question the dialog asks for a single control point.
std::string OnePointRotationQuestion(double convergenceRadians);

// Fits the transformation and fills the residuals and texts. With one
// control point the fit is a translation, turned by minus the grid
// convergence at the point when applyOnePointRotation. False, with the
// reason in `error`, without control points or when they all share one
// local position.
bool FitLocalToUtm(std::vector<PtData>& points, bool applyOnePointRotation, LocalToUtmFit& fit,
                   std::string* error);

// The cells of a control point's grid row: number, latitude, longitude, UTM
// easting and northing, and the residuals once fitted.
std::vector<std::string> ControlPointRow(const PtData& point, bool fitted);

// Moves every point record (deleted ones included) by the fit, shifts the
// heights when adjustHeight and the adjustment lies strictly between -3000
// and 30000, and records the job as UTM WGS84 in the control points' zone,
// the first control point as the bench.
JobConversionResult ApplyLocalToUtmFit(const JobContext& job, const std::vector<PtData>& points,
                                       const LocalToUtmFit& fit, bool adjustHeight);

}  // namespace coords
