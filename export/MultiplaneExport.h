// Multiplane text export: the master bench line, which ties the bench (the
// point coded "mb") to its latitude and longitude, then one line per point of
// the chosen surface with its offset from the bench, its height and its code.
// Tab separated, CR LF line ends:
//   0007<TAB>0.000<TAB>0.000<TAB>101.500<TAB>MB S27:30:15.500 / E151:20:10.200<TAB>0.000
//   12<TAB>10.000<TAB>-5.250<TAB>100.750<TAB>GRD
#pragma once

#include <cstdint>
#include <string>

class CBrantlowDoc;

namespace exportfmt {

inline constexpr int kCommandExportMultiplane = 32950;

// The choices of dialog 190 "Export Multiplane File".
struct MultiplaneOptions {
    int georeference = 0;  // 0 UTM, 1 State Plane, 2 Lat Lon of MB
    std::string
        statePlaneZone;  // the chosen zone entry ("3301  North Dakota, North"), empty for none
    int utmZone = 56;
    int hemisphere = 0;                  // 0 South, 1 North
    double latitude = 0, longitude = 0;  // Lat Lon of MB, decimal degrees
    bool rotate = false;                 // "rotate to match Trimble Local"
    std::string path;
    int heightSource = 0;  // 0 natural, 1 design
};

// Message ids of the export.
inline constexpr int kNoValidHeight = 2260;  // "Master Bench does not have a valid height."
inline constexpr int kNoMasterBench = 2222;  // "No master bench point found. ..."
inline constexpr int kUtmZoneRange = 2133;   // "UTM zone must lie between 1 and 60"
inline constexpr int kNoStateZone = 2250;  // "No State Grid Zone selected in state plane combo box"
inline constexpr int kBadStateZone = 2178;  // "Problem getting zone number"
inline constexpr const char* kRotateHelp =
    "Multiplane is based on a local coordinate system which uses a true north.\r\n"
    "If your data is based on a local system with a true north then don't tick.\r\n"
    "If you have converted the database to a local system using\r\n"
    "Tools - UTMtoLocal then don't tick.\r\n"
    "If you have UTM or State Plane coordinates then you should tick.";

struct MultiplaneResult {
    bool written = false;
    std::int64_t pointLines = 0;  // point lines after the bench line
    // The message shown when nothing was written (the dialog then stays open).
    std::string message;
};

// Writes the file (replacing one that is there) only when everything needed
// is in order: a master bench with a height, a valid georeference choice, a
// file that can be created. Every trouble is shown through the current
// prompt and nothing is written then. The job itself is not changed (the
// chosen surface becomes the working model).
MultiplaneResult WriteMultiplaneFile(CBrantlowDoc& doc, const MultiplaneOptions& options);

// The text of the convergence field for the choices: "%.6f dec degs" (UTM),
// "%.6f" (State Plane) or empty (Lat Lon of MB, or without a master bench).
// False, with the message shown, for a bad zone.
bool MultiplaneConvergence(CBrantlowDoc& doc, const MultiplaneOptions& options, std::string& text);

// "%02d:%02d:%.3f" of an angle's magnitude in decimal degrees.
std::string MultiplaneDms(double degrees);

}  // namespace exportfmt
