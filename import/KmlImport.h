// KML import: every position of a Point, LineString or LinearRing becomes a
// new survey point in the job's grid, and every LineString and LinearRing a
// string through its points, in the string folder named after the KML
// Folder it lies in ("lots" outside every folder).
//
// As with LandXML, Read gathers the file without touching the job (the
// progress token cancels it) and AddToJob adds what was gathered. Positions
// go to the job's grid through its georeference (UTM WGS84 in its zone);
// without one, every position goes into the UTM zone of the file's first
// position, so that one job never mixes two grids.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace platform {
class Progress;
}

namespace import {

struct Position {
    double longitude, latitude, altitude;  // decimal degrees, metres
};

// One LineString or LinearRing (or, with `line` false, the positions of a Point).
struct Geometry {
    std::string folder;
    bool line = true;
    std::vector<Position> positions;
};

struct KmlResult {
    import::ReadStatus status = import::ReadStatus::NothingImported;
    std::int64_t points = 0;
    std::int64_t strings = 0;
    int zone = 0;  // the UTM zone the positions went into
    bool northern = false;
    std::string message;
};

class CKmlImport {
public:
    bool Read(const std::string& path, platform::Progress& progress);
    bool ReadBytes(std::string_view bytes, platform::Progress& progress);
    const std::string& Error() const { return m_strError; }
    bool WasCancelled() const { return m_bCancelled; }

    KmlResult AddToJob(CBrantlowDoc& doc, platform::Progress& progress);

    // Positions of a coordinates text: tuples "longitude,latitude[,altitude]"
    // separated by any white space. Tuples that cannot be read are counted
    // in m_nSkipped and left out.
    void ParseCoordinates(std::string_view text, std::vector<Position>& out);

    std::vector<Geometry> m_Geometries;  // in reading order
    std::int64_t m_nSkipped = 0;

private:
    bool ReadDocument(pugi::xml_node root, platform::Progress& progress);
    void ParsePlacemark(pugi::xml_node placemark, const std::string& folder);

    std::string m_strError;
    bool m_bCancelled = false;
};

// The whole import without a window of its own (the import dialog's button).
import::ImportSummary ImportKml(import::ImportContext& context);

inline constexpr const char* kKmlInitialName = "*.kml";
inline constexpr const char* kKmlFilter = "kml files (*.kml) | *.kml||";

}  // namespace import
