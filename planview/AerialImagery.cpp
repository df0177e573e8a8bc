/*
 * Fetches an aerial picture for an area of the plan view and converts between the job's grid and
 * latitude and longitude on either side of that request. CornersToLatLon turns the view's corners
 * into degrees, DownloadImagery asks the service for a zoom, a picture and that picture's bounding
 * box, StorePicture puts the bytes in the job, and LatLonToCorners brings the box back to the
 * grid. The download works from its request alone and reports through messages in its result; what
 * it shares with its caller is the progress text, under a mutex, and an atomic cancel flag. Both
 * corner conversions can write the state plane zone to the settings.
 */
#include "planview/AerialImagery.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "planview/BackgroundImage.h"
#include "platform/PictureDecode.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

using coords::FindMasterBench;
using coords::kGeoidMasterBenchLatLon;
using coords::kGeoidTrimbleFl2;
using coords::kGeoidUtmWgs84;

namespace planview {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, so the URL builders join the address and the key on with +
// and format just the short numeric parts here.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

using Json = nlohmann::ordered_json;

// The last argument turns exceptions off, so malformed input comes back as a discarded value and
// is reported through why, which may be null.
std::optional<Json> Parse(std::span<const std::uint8_t> bytes, std::string* why)
{
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) {
        if (why) *why = "the answer is not a JSON document";
        return std::nullopt;
    }
    return doc;
}

// The first value of one of the keys, depth first in document order.
const Json* FindKey(const Json& node, std::initializer_list<const char*> keys, int depth = 0)
{
    // Anything nested deeper than this counts as not found, which bounds the recursion whatever
    // the service sends.
    if (depth > 64) return nullptr;
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            // A member's own key is tested before its value is searched, and its value before the
            // next member: {"a":{"zoom":3},"zoom":5} gives 3.
            for (const char* k : keys)
                if (it.key() == k) return &it.value();
            if (const Json* found = FindKey(it.value(), keys, depth + 1)) return found;
        }
    } else if (node.is_array()) {
        for (const Json& item : node)
            if (const Json* found = FindKey(item, keys, depth + 1)) return found;
    }
    return nullptr;
}

bool IsKeyCharacter(char c)
{
    // isalnum is undefined for negative values, hence the cast for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '~' || c == '_' || c == '-';
}

std::string Status(const platform::HttpResponse& a)
{
    if (!a.Completed()) return a.error;
    return Format("the service answered with status %ld", a.status);
}

double ToMetres(int unit, double v)
{
    // Unit 0 is metres, so such values skip the conversion; ConvertUnits changes the value in
    // place.
    if (unit != 0) ConvertUnits(unit, 0, &v);
    return v;
}

double FromMetres(int unit, double v)
{
    if (unit != 0) ConvertUnits(0, unit, &v);
    return v;
}

// Gives the bench in metres whatever the job's unit, and leaves x and y alone when there is no
// bench.
bool MasterBench(const CBrantlowDoc& doc, double& x, double& y)
{
    const std::int32_t index = FindMasterBench(doc.m_points);
    if (index < 0) return false;
    x = ToMetres(doc.m_nLengthUnit3, doc.m_points.GetX(index));
    y = ToMetres(doc.m_nLengthUnit3, doc.m_points.GetY(index));
    return true;
}

// One grid point (job unit) to latitude and longitude.
bool GridToLatLon(const CBrantlowDoc& doc, ImageryGeoref& g, double northing, double easting,
                  double& lat, double& lon, std::string* note)
{
    northing = ToMetres(doc.m_nLengthUnit3, northing);
    easting = ToMetres(doc.m_nLengthUnit3, easting);
    const bool northern = g.hemisphere == 1;
    double bx = 0, by = 0;
    // MasterBench runs only when the Trimble data is asked for; bx and by stay 0 otherwise and are
    // not used on the plain path.
    if (g.trimbleData && !MasterBench(doc, bx, by)) {
        if (note)
            *note =
                "No master bench point found (a point with code of mb)\r\n Trimble local data is "
                "ignored";
        // This clears the caller's flag, so this corner falls through to the plain conversion and
        // the next one takes it too, without looking for the bench again.
        g.trimbleData = false;
    }
    if (g.trimbleData) {
        Redfearn bench;
        if (bench.GridToGeo(bx, by, g.zone, northern) != 0) return false;
        const double latMb = bench.latitude, lonMb = bench.longitude;
        gisTransform t(latMb, lonMb, bx, by);
        if (t.GridToGeo(bx, by, northern) != 0) return false;
        // The local transform need not return the bench exactly where Redfearn puts it. The
        // difference at the bench is taken off each point: if the bench comes back 0.00002 degrees
        // too far north, every latitude is lowered by 0.00002, and the bench itself lands on
        // latMb, lonMb.
        const double dLat = t.latitude - latMb, dLon = t.longitude - lonMb;
        if (t.GridToGeo(easting, northing, northern) != 0) return false;
        lat = t.latitude - dLat;
        lon = t.longitude - dLon;
        return true;
    }
    Redfearn r;
    if (r.GridToGeo(easting, northing, g.zone, northern) != 0) return false;
    lat = r.latitude;
    lon = r.longitude;
    return true;
}

int StatePlaneZoneNumber(const std::string& entry)
{
    // Reads just the leading digits, so an entry may carry a name after its number; an entry
    // without a leading number gives 0, which CheckStatePlane refuses.
    return std::atoi(entry.c_str());
}

// Must succeed before any state plane conversion, since it also stores the zone those routines
// use. The stored zone stays in the settings afterwards.
bool CheckStatePlane(const ImageryGeoref& g, std::string* error)
{
    if (g.statePlaneZone.empty()) {
        if (error) *error = "No State Grid Zone selected in state plane combo box";
        return false;
    }
    const int n = StatePlaneZoneNumber(g.statePlaneZone);
    if (n < 1 || n > 9999) {
        if (error) *error = "Problem getting zone number";
        return false;
    }
    // The state plane routines take their zone from the settings.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", g.statePlaneZone);
    return true;
}

bool CheckUtmZone(const ImageryGeoref& g, std::string* error)
{
    // UTM divides the globe into 60 zones of 6 degrees of longitude; the check also keeps the
    // later cast to 16 bits lossless.
    if (g.zone >= 1 && g.zone <= 60) return true;
    if (error) *error = "UTM zone must lie between 1 and 60";
    return false;
}

// Latitude and longitude to the job's grid (its working unit).
bool LatLonToGrid(const CBrantlowDoc& doc, const ImageryGeoref& g, double lat, double lon,
                  double& x, double& y, std::optional<double>& rotation)
{
    Redfearn r;
    if (g.type == kGeorefUtm) {
        // The given zone is used even for a point beyond its edge, so the four corners of a
        // picture share one grid.
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, static_cast<std::int16_t>(g.zone)) !=
            0)
            return false;
        x = r.easting;
        y = r.northing;
        rotation = r.convergence;
    } else {
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0) return false;
        x = r.easting;
        y = r.northing;
        double bx = 0, by = 0;
        if (MasterBench(doc, bx, by)) {
            // The point is laid out again from the bench: same distance, bearing less the
            // convergence. A point 100 m away at bearing 90 with convergence 1 is placed 100 m
            // away at bearing 89. The turn is then in the coordinates, and rotation stays empty.
            const double d = PointDistance(bx, by, r.easting, r.northing);
            const double b = PointBearing(bx, by, r.easting, r.northing);
            double dx = 0, dy = 0;
            PolarOffset(b - r.convergence, d, &dx, &dy);
            x = bx + dx;
            y = by + dy;
        }
    }
    // The work above is in metres, bench included, so the change of unit has to come last.
    x = FromMetres(doc.m_nLengthUnit2, x);
    y = FromMetres(doc.m_nLengthUnit2, y);
    // A result that is infinite or not a number counts as a failure, so it never reaches the
    // picture's corners.
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

// ---- service ---------------------------------------------------------------------------

ImageryService ReadImageryService()
{
    // All trailing slashes are dropped because the service path is joined straight onto the
    // address.
    const platform::Settings& s = platform::CurrentSettings();
    ImageryService service;
    service.address = s.GetString(kImagerySettingsSection, kImageryAddressValue);
    service.key = s.GetString(kImagerySettingsSection, kImageryKeyValue);
    while (!service.address.empty() && service.address.back() == '/') service.address.pop_back();
    return service;
}

// Returns the first problem found, or an empty string when the service can be used. The address is
// tested with the path joined on, the form in which the requests start.
std::string ImageryServiceProblem(const ImageryService& service)
{
    if (service.address.empty())
        return std::string("No imagery service is set up: give its address in the settings (") +
               kImagerySettingsSection + "/" + kImageryAddressValue + ")";
    std::string why;
    if (!platform::IsAllowedHttpAddress(service.address + kImageryPath, &why))
        return "The imagery service address cannot be used: " + why;
    if (service.key.empty())
        return std::string("No access key for the imagery service is set up (") +
               kImagerySettingsSection + "/" + kImageryKeyValue + ")";
    // The key goes into the query unescaped, so a character such as & or # would cut it short or
    // start another parameter.
    for (char c : service.key)
        if (!IsKeyCharacter(c))
            return "The imagery access key holds characters an access key never has";
    return {};
}

// ---- names -----------------------------------------------------------------------------

std::string SafeImageName(const std::string& typed)
{
    std::string out;
    for (char c : typed) {
        // The limit counts characters kept, not typed. Others are dropped rather than replaced:
        // "site plan 1" becomes "siteplan1".
        if (out.size() >= 27) break;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
    }
    // The image's streams are named by it: never after other job data.
    if (!IsImageStreamName(out)) return {};
    return out;
}

int NextImageNumber(const std::vector<std::string>& names)
{
    int next = 1;
    for (const std::string& n : names) {
        // Skips a three-character prefix without looking at it, and a name of three characters or
        // fewer counts as 0. With map01 and map07 the answer is 8: gaps are not filled again.
        const int number = n.size() > 3 ? std::atoi(n.c_str() + 3) : 0;
        // Ignoring numbers from a million up keeps next + 1 far from overflow.
        if (number >= next && number < 1000000) next = number + 1;
    }
    return next;
}

std::string ImageNameFor(int number)
{
    // Two digits are a minimum, not a limit: 7 gives map07 and 123 gives map123.
    return Format("map%02d", number);
}

// ---- requests --------------------------------------------------------------------------

MapSize RequestMapSize(int viewWidth, int viewHeight, int pixelsX, int pixelsY)
{
    MapSize size;
    // A view or screen without extent gets the default size, which also keeps the divisions below
    // from dividing by zero.
    if (viewWidth <= 0 || viewHeight <= 0 || pixelsX <= 0 || pixelsY <= 0) return size;
    // The longer side keeps its default and the other is scaled to the view's shape. With equal
    // pixel counts, a view 800 wide and 400 high gets a height of half kMapSide. The long long
    // product cannot overflow.
    if (static_cast<double>(viewWidth) / pixelsX > static_cast<double>(viewHeight) / pixelsY)
        size.height = static_cast<int>(static_cast<long long>(viewHeight) * kMapSide / viewWidth);
    else
        size.width = static_cast<int>(static_cast<long long>(viewWidth) * kMapSide / viewHeight);
    // For a very thin view the integer division can give 0, and a picture needs at least one pixel
    // each way.
    if (size.width < 1) size.width = 1;
    if (size.height < 1) size.height = 1;
    return size;
}

std::string AreaMetadataUrl(const ImageryService& s, double llLat, double llLon, double urLat,
                            double urLon, MapSize size)
{
    // The corners go lower left then upper right, latitude before longitude. Eight decimals of a
    // degree are about a millimetre on the ground.
    return s.address + kImageryPath +
           Format("?mapArea=%.8f,%.8f,%.8f,%.8f", llLat, llLon, urLat, urLon) +
           Format("&mapsize=%d,%d", size.width, size.height) + "&mapMetadata=1" + "&key=" + s.key;
}

std::string PictureUrl(const ImageryService& s, double centreLat, double centreLon, int zoom,
                       MapSize size, bool metadata)
{
    // Apart from the metadata flag the two forms are identical, so the bounding box asked for with
    // the same arguments describes the very picture fetched without the flag.
    return s.address + kImageryPath + Format("/%.8f,%.8f", centreLat, centreLon) +
           Format("/%d", zoom) + Format("?mapsize=%d,%d", size.width, size.height) +
           (metadata ? "&mapMetadata=1" : "") + "&key=" + s.key;
}

// ---- answers ---------------------------------------------------------------------------

bool CheckMetadataAnswer(const platform::HttpResponse& a, std::string* why)
{
    // Only status 200 is accepted; other success codes are reported like errors.
    if (!a.Completed() || a.status != 200) {
        if (why) *why = Status(a);
        return false;
    }
    const std::string type = platform::MediaType(a.contentType);
    // Types with a +json suffix, such as application/geo+json, count as JSON. The length test
    // keeps size() - 5 from wrapping round on short types.
    const bool json = type == "application/json" || type == "text/json" ||
                      (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
    if (!json) {
        if (why)
            *why =
                "the answer is not JSON (" + (type.empty() ? std::string("no type") : type) + ")";
        return false;
    }
    // The parsed document is dropped here; ReadZoom and ReadBoundingBox parse the body again for
    // themselves.
    return Parse(a.body, why).has_value();
}

std::optional<int> ReadZoom(std::span<const std::uint8_t> bytes, std::string* why)
{
    auto doc = Parse(bytes, why);
    if (!doc) return std::nullopt;
    const Json* zoom = FindKey(*doc, {"zoom", "zoomLevel"});
    // Stays -1 for a missing key or an unsuitable type, so that the range check below handles
    // every failure.
    long long value = -1;
    if (zoom && zoom->is_number_integer()) {
        value = zoom->get<long long>();
    } else if (zoom && zoom->is_string()) {
        const std::string text = zoom->get<std::string>();
        char* end = nullptr;
        value = std::strtoll(text.c_str(), &end, 10);
        // The whole text must be a number: "18" is taken, while "18.5" stops at the point and is
        // refused.
        if (text.empty() || *end != '\0') value = -1;
    }
    // The range also makes the cast to int below lossless. The message tells a missing key from a
    // bad value.
    if (value < 1 || value > 23) {
        if (why)
            *why = zoom ? "the zoom level in the answer is not usable"
                        : "the answer has no zoom level";
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<BoundingBox> ReadBoundingBox(std::span<const std::uint8_t> bytes, std::string* why)
{
    auto doc = Parse(bytes, why);
    if (!doc) return std::nullopt;
    const Json* bbox = FindKey(*doc, {"bbox"});
    if (!bbox || !bbox->is_array() || bbox->size() != 4) {
        if (why)
            *why = bbox ? "the bounding box in the answer does not hold four numbers"
                        : "the answer has no bounding box";
        return std::nullopt;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const Json& n = (*bbox)[static_cast<std::size_t>(i)];
        // The type is tested first because get<double> throws on a value such as a string.
        if (!n.is_number() || !std::isfinite(n.get<double>())) {
            if (why) *why = "the bounding box in the answer does not hold four numbers";
            return std::nullopt;
        }
        v[i] = n.get<double>();
    }
    BoundingBox box{v[0], v[1], v[2], v[3]};
    // The negated comparisons also refuse a box without height or width. A box across the 180
    // degree meridian, say from 179 to -179, is refused as well, since its left side is not less
    // than its right.
    if (std::fabs(box.lowerLeftLat) > 90 || std::fabs(box.upperRightLat) > 90 ||
        std::fabs(box.lowerLeftLon) > 180 || std::fabs(box.upperRightLon) > 180 ||
        !(box.lowerLeftLat < box.upperRightLat) || !(box.lowerLeftLon < box.upperRightLon)) {
        if (why) *why = "the bounding box in the answer is not a place on the earth";
        return std::nullopt;
    }
    return box;
}

bool CheckPictureAnswer(const platform::HttpResponse& a, std::string* why)
{
    if (!a.Completed() || a.status != 200) {
        if (why) *why = Status(a);
        return false;
    }
    const std::string type = platform::MediaType(a.contentType);
    const platform::PictureFormat format = platform::SniffPictureFormat(a.body);
    // The declared type and the format found in the bytes must agree, so an error page labelled
    // image/png is refused.
    const bool typeOk =
        (type == "image/png" && format == platform::PictureFormat::Png) ||
        ((type == "image/jpeg" || type == "image/jpg") && format == platform::PictureFormat::Jpeg);
    if (!typeOk) {
        if (why)
            *why = "the answer is not a PNG or JPEG picture (" +
                   (type.empty() ? std::string("no type") : type) + ")";
        return false;
    }
    std::string error;
    // The decoded picture is discarded; decoding here is a test, so that a damaged file is refused
    // before it can be stored.
    if (!platform::DecodePicture(a.body, &error)) {
        if (why) *why = error;
        return false;
    }
    return true;
}

// ---- download --------------------------------------------------------------------------

void DownloadProgress::OnProgress(std::uint64_t received, std::uint64_t total)
{
    // The transfer may write the text while another thread reads it; Text returns a copy made
    // under the same lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = Format("%llu of %llu", static_cast<unsigned long long>(received),
                    static_cast<unsigned long long>(total));
}

std::string DownloadProgress::Text() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

ShowResult DownloadImagery(const ShowRequest& q, DownloadProgress* progress,
                           const std::atomic<bool>* cancel)
{
    ShowResult result;
    result.size = RequestMapSize(q.viewWidth, q.viewHeight, q.pixelsX, q.pixelsY);
    // One deadline covers all three requests, so a slow first answer leaves less time for the
    // others. A zero or negative setting still gives one second, and the steady clock ignores
    // changes to the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, q.deadlineSeconds));
    bool silent = false;
    auto get = [&](const std::string& url, std::size_t cap) {
        platform::HttpRequestOptions o;
        o.maxBytes = cap;
        o.cancel = cancel;
        o.deadline = deadline;
        if (progress)
            o.progress = [progress](std::uint64_t r, std::uint64_t t) {
                progress->OnProgress(r, t);
            };
        platform::HttpResponse a = platform::HttpGet(url, o);
        if (a.failure == platform::HttpFailure::Cancelled) result.cancelled = true;
        // A failed transfer without a status means the server never answered. That gives one
        // message and ends the download, instead of the same failure three times over.
        if (a.failure == platform::HttpFailure::Transfer && a.status == 0 && !silent) {
            silent = true;
            result.messages.push_back(core::Format(kServerSilent, q.service.address, a.error));
        }
        return a;
    };
    const std::string response1 = q.name + "_response1";
    const std::string response2 = q.name + "_response2";
    const std::string pictureName = PictureStreamName(q.name);

    // 1. the zoom for the area
    std::string why;
    platform::HttpResponse area =
        get(AreaMetadataUrl(q.service, q.lowerLeftLat, q.lowerLeftLon, q.upperRightLat,
                            q.upperRightLon, result.size),
            kMaxMetadataBytes);
    // Cancelling and silence are tested before the answer is judged, so a cancelled request adds
    // no error message.
    if (result.cancelled || silent) return result;
    // A failure here is reported but does not end the download: result.zoom keeps its initial
    // value and the picture is still asked for.
    if (!CheckMetadataAnswer(area, &why)) {
        result.messages.push_back(Format("Error saving reponse string file %s", response1.c_str()) +
                                  "\n" + why);
    } else if (auto zoom = ReadZoom(area.body, &why)) {
        result.zoom = *zoom;
    }

    // 2. the picture of the centre, 3. the centre's bounding box
    const double lat = (q.lowerLeftLat + q.upperRightLat) / 2;
    const double lon = (q.lowerLeftLon + q.upperRightLon) / 2;
    platform::HttpResponse picture =
        get(PictureUrl(q.service, lat, lon, result.zoom, result.size, false), kMaxPictureBytes);
    if (result.cancelled || silent) return result;
    // A bad picture does not stop the next request, so one run can report problems with both
    // answers.
    const bool pictureOk = CheckPictureAnswer(picture, &why);
    if (!pictureOk)
        result.messages.push_back(Format("Error saving string %s", pictureName.c_str()) + "\n" +
                                  why);

    platform::HttpResponse centre =
        get(PictureUrl(q.service, lat, lon, result.zoom, result.size, true), kMaxMetadataBytes);
    if (result.cancelled || silent) return result;
    std::optional<BoundingBox> box;
    // The box is assigned inside the condition and stays empty when either step fails, which the
    // test below relies on.
    if (!CheckMetadataAnswer(centre, &why) || !(box = ReadBoundingBox(centre.body, &why)))
        result.messages.push_back(Format("Error saving reponse string file %s", response2.c_str()) +
                                  "\n" + why);
    // A picture is only of use with its true corners.
    if (pictureOk && box) {
        result.ok = true;
        result.picture = std::move(picture.body);
        result.box = *box;
    }
    return result;
}

bool StorePicture(platform::Storage& root, const std::string& name,
                  const std::vector<std::uint8_t>& picture)
{
    // The picture's stream is named by the image: never over other job data.
    if (!IsImageStreamName(name)) {
        platform::CurrentPrompt().Message(core::Format(kPictureNameRefused, name));
        return false;
    }
    // An existing storage is opened rather than created again, so that the pictures already in it
    // are kept.
    auto images = root.OpenStorage(kImagesStorage);
    if (!images) images = root.CreateStorage(kImagesStorage);
    if (!images) {
        platform::CurrentPrompt().Message(kImagesStorageMessage);
        return false;
    }
    auto stream = images->CreateStream(PictureStreamName(name));
    // A stream that cannot be created and a write that fails get the same message and the same
    // result.
    if (!stream || stream->Write(picture.data(), picture.size()) != platform::StorageError::None) {
        platform::CurrentPrompt().Message(kImagesStorageMessage);
        return false;
    }
    return true;
}

// ---- corners ---------------------------------------------------------------------------

ImageryGeoref GeorefFromJob(platform::Storage* root, double* benchLat, double* benchLon,
                            double* benchRotation)
{
    ImageryGeoref g;
    int type = -1, zone = g.zone, northern = 0, tzone = 0, tnorth = 0;
    std::string sp;
    double la = 0, lo = 0, rot = 0;
    // Without readable settings the defaults are returned and the bench outputs are left
    // untouched.
    if (!ReadGeoidSettings(root, &type, &zone, &northern, &sp, &tzone, &tnorth, &la, &lo, &rot))
        return g;
    switch (type) {
    case kGeoidUtmWgs84:
        g.type = kGeorefUtm;
        g.zone = zone;
        // Any nonzero value becomes 1, the value GridToLatLon compares with for north.
        g.hemisphere = northern ? 1 : 0;
        break;
    case 1:
        g.type = kGeorefStatePlane;
        g.statePlaneZone = sp;
        break;
    case kGeoidTrimbleFl2:
        g.type = kGeorefLatLonOfMb;
        g.zone = zone;
        g.hemisphere = northern ? 1 : 0;
        g.trimbleData = true;
        break;
    case kGeoidMasterBenchLatLon:
        g.type = kGeorefLatLonOfMb;
        // The outputs are set only when the bench position can be read, each pointer may be null,
        // and otherwise the caller's values stand.
        if (GetGeoidMasterBench(root, &la, &lo, &rot)) {
            if (benchLat) *benchLat = la;
            if (benchLon) *benchLon = lo;
            if (benchRotation) *benchRotation = rot;
        }
        break;
    default:
        break;
    }
    return g;
}

bool CornersToLatLon(const CBrantlowDoc& doc, ImageryGeoref& g, double llX, double llY, double urX,
                     double urY, BoundingBox& out, std::string* error, std::string* note)
{
    // Works on a copy so that a failure at the second corner leaves out unchanged. For a type
    // without a case below, the caller's box is returned as it came.
    BoundingBox b = out;
    switch (g.type) {
    case kGeorefUtm:
    case kGeorefLatLonOfMb:
        if (!CheckUtmZone(g, error)) return false;
        // GridToLatLon takes northing before easting, so Y is passed ahead of X. The first call
        // may clear g.trimbleData, which then holds for the second.
        if (!GridToLatLon(doc, g, llY, llX, b.lowerLeftLat, b.lowerLeftLon, note) ||
            !GridToLatLon(doc, g, urY, urX, b.upperRightLat, b.upperRightLon, note)) {
            if (error)
                *error = "The corners of the view cannot be converted to latitude and longitude";
            return false;
        }
        break;
    case kGeorefStatePlane: {
        if (!CheckStatePlane(g, error)) return false;
        double h = 0;
        const int unit = doc.m_nLengthUnit2;
        if (!StatePlaneToLatLong(unit, llY, llX, 0, b.lowerLeftLat, b.lowerLeftLon, h) ||
            !StatePlaneToLatLong(unit, urY, urX, 0, b.upperRightLat, b.upperRightLon, h)) {
            if (error)
                *error = "The corners of the view cannot be converted to latitude and longitude";
            return false;
        }
        break;
    }
    default:
        break;
    }
    out = b;
    return true;
}

bool LatLonToCorners(const CBrantlowDoc& doc, const ImageryGeoref& g, const BoundingBox& box,
                     WorldCorners& out, std::string* error)
{
    WorldCorners c;
    // A rectangle in degrees is generally not one on the grid, so all four corners are converted.
    // The four arrays share one order, lower left, upper left, upper right, lower right, and must
    // change together: index 1 pairs the upper latitude with the left longitude and fills ulX,
    // ulY.
    const double lats[4] = {box.lowerLeftLat, box.upperRightLat, box.upperRightLat,
                            box.lowerLeftLat};
    const double lons[4] = {box.lowerLeftLon, box.lowerLeftLon, box.upperRightLon,
                            box.upperRightLon};
    double* xs[4] = {&c.llX, &c.ulX, &c.urX, &c.lrX};
    double* ys[4] = {&c.llY, &c.ulY, &c.urY, &c.lrY};
    const char* failed = "The corners of the picture cannot be converted to the job's grid";
    if (g.type == kGeorefStatePlane) {
        if (!CheckStatePlane(g, error)) return false;
        const int unit = doc.m_nLengthUnit2;
        for (int i = 0; i < 4; ++i) {
            double h = 0;
            // The state plane routine gives northing before easting, hence Y ahead of X.
            if (!LatLongToStatePlane(unit, lats[i], lons[i], 0, *ys[i], *xs[i], h)) {
                if (error) *error = failed;
                return false;
            }
        }
        double convergence = 0;
        StatePlaneConvergence(unit, (box.lowerLeftLat + box.upperRightLat) / 2,
                              (box.lowerLeftLon + box.upperRightLon) / 2, convergence);
        // Turns degrees into radians and reverses the sign: a convergence of 1.5 gives about
        // -0.0262. It is taken at the centre of the box, as one angle has to serve the whole
        // picture.
        c.rotation = -convergence * kPi / 180.0;
    } else {
        // Only the UTM type passes g.zone on to LatLonToGrid, so the zone is not checked for the
        // others.
        if (g.type == kGeorefUtm && !CheckUtmZone(g, error)) return false;
        std::optional<double> rotation;
        for (int i = 0; i < 4; ++i) {
            std::optional<double> r;
            if (!LatLonToGrid(doc, g, lats[i], lons[i], *xs[i], *ys[i], r)) {
                if (error) *error = failed;
                return false;
            }
            // Each pass overwrites the last, so the lower right corner's value is the one kept; it
            // is empty for the bench type, which gives 0 below.
            rotation = r;
        }
        c.rotation = rotation.value_or(0.0);
    }
    // Written only once all corners are converted, so a failure leaves the caller's corners as
    // they were.
    out = c;
    return true;
}

}  // namespace planview
