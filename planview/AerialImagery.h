// Aerial imagery for the plan view: the three requests to the imagery web
// service (area metadata for the zoom, the picture of the centre, the centre's
// metadata for the picture's true bounding box), the checks every answer
// passes before anything of it is used, and the conversions between the
// job's grid and latitude/longitude for the picture's corners.
//
// The service's base address and access key are settings of the user
// (section "AerialImagery", values "ServiceAddress" and "AccessKey"), never
// part of the program, the job or a file name; messages show request
// addresses with the key blanked. The downloads run on a worker thread and
// change nothing: the caller stores the checked picture in the job.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coords/GeoidSettings.h"
#include "platform/Http.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace planview {

inline constexpr const char* kImagerySettingsSection = "AerialImagery";
inline constexpr const char* kImageryAddressValue = "ServiceAddress";
inline constexpr const char* kImageryKeyValue = "AccessKey";
inline constexpr const char* kImageryPath = "/REST/v1/Imagery/Map/Aerial";

inline constexpr int kDefaultZoom = 15;
// The time the three requests of one download may take together.
inline constexpr int kImageryDeadlineSeconds = 60;
inline constexpr const char* kPictureNameRefused =
    "The image name %s cannot name the picture's data in the job file; the picture was not stored.";
inline constexpr const char* kServerSilent = "The imagery server %s did not answer (%s).";
inline constexpr int kMapSide = 1028;
// The dialog is named for what it does: the service is the one the settings name.
inline constexpr const char* kAerialImageryCaption = "Aerial Imagery";
inline constexpr const char* kShowFirstText =
    "Show fetches the picture of the plan's area first; then Add in Image puts it in the job.";
// Caps of what the service may send.
inline constexpr std::size_t kMaxMetadataBytes = 256 * 1024;
inline constexpr std::size_t kMaxPictureBytes = 16 * 1024 * 1024;

struct ImageryService {
    std::string address;  // e.g. "https://imagery.example" (no trailing path)
    std::string key;
};

// The service as the user's settings give it.
ImageryService ReadImageryService();
// Why the service cannot be used (no address, a refused address, no key or a
// key with characters a key never has); empty when it can.
std::string ImageryServiceProblem(const ImageryService& service);

// ---- names ---------------------------------------------------------------------------

// A typed name reduced to letters, digits, "_" and "-", at most 27 characters
// (so that the picture stream name + ".png" stays within 31); empty when
// nothing is left or what is left names job data ("image_names", "database",
// ...).
std::string SafeImageName(const std::string& typed);
// 1 + the largest number after the first three characters of the names (C
// atoi rule), at least 1.
int NextImageNumber(const std::vector<std::string>& names);
// "map%02d".
std::string ImageNameFor(int number);

// ---- requests ------------------------------------------------------------------------

struct MapSize {
    int width = kMapSide;
    int height = kMapSide;
};
// The map size of all three requests for a view of w x h pixels.
MapSize RequestMapSize(int viewWidth, int viewHeight, int pixelsX, int pixelsY);

std::string AreaMetadataUrl(const ImageryService& s, double llLat, double llLon, double urLat,
                            double urLon, MapSize size);
std::string PictureUrl(const ImageryService& s, double centreLat, double centreLon, int zoom,
                       MapSize size, bool metadata);

// ---- answers -------------------------------------------------------------------------

struct BoundingBox {
    double lowerLeftLat = 0, lowerLeftLon = 0, upperRightLat = 0, upperRightLon = 0;
};

// A metadata answer: status 200, a JSON media type, a JSON document. The
// reason in *why when not.
bool CheckMetadataAnswer(const platform::HttpResponse& answer, std::string* why);
// The first "zoom" (or "zoomLevel") of the document, a number or a text of
// digits, within 1..23.
std::optional<int> ReadZoom(std::span<const std::uint8_t> json, std::string* why = nullptr);
// The first "bbox": exactly four numbers south, west, north, east, within
// the latitude and longitude ranges, south below north, west below east.
std::optional<BoundingBox> ReadBoundingBox(std::span<const std::uint8_t> json,
                                           std::string* why = nullptr);
// A picture answer: status 200, an image media type, PNG or JPEG bytes whose
// signature matches and that decode completely within the size limits.
bool CheckPictureAnswer(const platform::HttpResponse& answer, std::string* why);

// ---- the download --------------------------------------------------------------------

// "%d of %d" of the latest progress, shared between the worker and the dialog.
class DownloadProgress {
public:
    void OnProgress(std::uint64_t received, std::uint64_t total);
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

struct ShowRequest {
    ImageryService service;
    std::string name;  // the image's (safe) name: names the messages only
    double lowerLeftLat = 0, lowerLeftLon = 0, upperRightLat = 0, upperRightLon = 0;
    int viewWidth = 0, viewHeight = 0;  // pixels
    int pixelsX = 1280, pixelsY = 1280;
    // All three requests together end within this time.
    int deadlineSeconds = kImageryDeadlineSeconds;
};

struct ShowResult {
    MapSize size;
    int zoom = kDefaultZoom;
    bool cancelled = false;
    // The checked picture and its bounding box; both or neither.
    bool ok = false;
    std::vector<std::uint8_t> picture;
    BoundingBox box;
    // What went wrong, in the order it happened, for the user.
    std::vector<std::string> messages;
};

// The three requests, on the calling thread (a worker). Touches no job data.
// A server that does not answer one of them (no connection, or nothing in
// time) gets no further request: the result says which server it was.
ShowResult DownloadImagery(const ShowRequest& request, DownloadProgress* progress,
                           const std::atomic<bool>* cancel);

// Copies the checked picture into the job's picture stream of the image
// (replacing an older one). False, with the message shown, when the
// "Images" storage cannot be had.
bool StorePicture(platform::Storage& root, const std::string& name,
                  const std::vector<std::uint8_t>& picture);

// ---- corners -------------------------------------------------------------------------

enum GeorefType : int { kGeorefUtm = 0, kGeorefStatePlane = 1, kGeorefLatLonOfMb = 2 };

struct ImageryGeoref {
    int type = kGeorefUtm;
    int zone = coords::kDefaultUtmZone;
    int hemisphere = 0;  // 0 South, 1 North
    bool trimbleData = false;
    std::string statePlaneZone;  // the zone list's entry text
};

// The dialog's choices from the job's georeference ("geoid" stream).
ImageryGeoref GeorefFromJob(platform::Storage* root, double* benchLat = nullptr,
                            double* benchLon = nullptr, double* benchRotation = nullptr);

// World corners (the job's length unit) to latitude and longitude. False
// with the message in *error. "Trimble Data" is cleared (and *note set)
// when the job has no master bench.
bool CornersToLatLon(const CBrantlowDoc& doc, ImageryGeoref& georef, double llX, double llY,
                     double urX, double urY, BoundingBox& out, std::string* error,
                     std::string* note = nullptr);

struct WorldCorners {
    double llX = 0, llY = 0, ulX = 0, ulY = 0, urX = 0, urY = 0, lrX = 0, lrY = 0;
    double rotation = 0;
};
// The picture's geographic corners back to the job's grid, with the
// rotation the image keeps. False with the message in *error.
bool LatLonToCorners(const CBrantlowDoc& doc, const ImageryGeoref& georef, const BoundingBox& box,
                     WorldCorners& out, std::string* error);

}  // namespace planview
