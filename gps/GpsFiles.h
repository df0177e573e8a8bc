// The files GPS work leaves beside the job: the GPS log ("<job>_gpslog", one
// line per recording pass), the pickup file ("<job>_storegps.csv", every fix
// text while "Store Collected Points" is on) and the job's local-coordinate
// corrections ("<job>_gpslocal").
//
// A file that cannot be written is told once, with its path and the reason,
// and told again only after it has been written since.
#pragma once

#include <string>

class CBrantlowDoc;

namespace gps {

std::string GpsLogPath(const CBrantlowDoc& doc);
std::string PickupPath(const CBrantlowDoc& doc);
std::string LocalCorrectionsPath(const CBrantlowDoc& doc);

// One log line: "%12.3f,%12.3f,%8.3f,%s,%s,%3d,%1.3f,%1.3f\r\n" (easting,
// northing, height, latitude and longitude texts, satellites, HDOP and the
// second quality value).
std::string GpsLogLine(double east, double north, double height, const std::string& latitudeText,
                       const std::string& longitudeText, int satellites, double hdop,
                       double quality2);

// Appends the bytes to the file (created when missing) while holding it for
// this writer alone; false and the reason when it could not.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string* why);

inline constexpr const char* kFileNotWritten = "The file %s cannot be written: %s.";

// Appends and tells a failure once (through the prompt) until the next success.
class CAppendReporter {
public:
    bool Append(const std::string& path, const std::string& bytes);

private:
    bool m_failing = false;
};

// The corrections kept for the job (easting and northing to subtract);
// false when none are kept or the file is not readable.
bool ReadLocalCorrections(const std::string& path, double& east, double& north);
bool WriteLocalCorrections(const std::string& path, double east, double north, std::string* why);

}  // namespace gps
