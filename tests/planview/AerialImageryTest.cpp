// The imagery download: names, request addresses, the checks of every answer
// (against a local server started here), and the picture's corners.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "coords/Redfearn.h"
#include "document/BrantlowDoc.h"
#include "planview/AerialImagery.h"
#include "planview/BackgroundImage.h"
#include "platform/Http.h"
#include "platform/PictureDecode.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LocalHttpServer.h"

namespace aerial_imagery_test {

namespace {

using namespace planview;
using testhttp::LocalHttpServer;

// Reads in binary mode so that picture bytes arrive unchanged. A file that cannot be opened gives
// an empty string and no error, so a wrong data path shows up later as a picture mismatch.
std::string FixtureText(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The span only points into the string and does not own it, so the string has to outlive each use
// of the span.
std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The key is searched for later in addresses and messages. A run of 108 equal letters cannot turn
// up in a message by chance, so a hit means the key was copied there. Letters also need no
// escaping in a query.
const std::string kKey(108, 'K');

TEST(AerialImageryNames, TypedNamesBecomeSafeStreamNames)
{
    EXPECT_EQ(SafeImageName("map01"), "map01");
    // Dots, slashes, colons, backslashes, spaces and exclamation marks are dropped, not replaced,
    // so "a!b:c/d" closes up to "abcd". A name made only of such characters ends up empty, and
    // callers have to expect that.
    EXPECT_EQ(SafeImageName("../../etc/passwd"), "etcpasswd");
    EXPECT_EQ(SafeImageName("C:\\job\\map 02.png"), "Cjobmap02png");
    EXPECT_EQ(SafeImageName("a!b:c/d"), "abcd");
    EXPECT_EQ(SafeImageName(std::string(60, 'z')).size(), 27u);
    EXPECT_EQ(SafeImageName("///"), "");
    // Element names in a compound file may have at most 31 characters. The cut at 27 leaves four
    // for the ".png" that the picture's stream adds: 27 + 4 = 31. A longer suffix would need a
    // shorter cut.
    EXPECT_LE(PictureStreamName(SafeImageName(std::string(60, 'z'))).size(), 31u);
}

TEST(AerialImageryNames, TheNextNameFollowsTheLargestNumber)
{
    EXPECT_EQ(NextImageNumber({}), 1);
    // The gap at 2 is not filled: the largest number, 3, plus one gives 4. Digits count wherever
    // they stand in a name, so "xyz12abc" gives 13, and names without digits, such as "farm", are
    // ignored.
    EXPECT_EQ(NextImageNumber({"map01", "map03"}), 4);
    EXPECT_EQ(NextImageNumber({"farm", "xyz12abc"}), 13);
    EXPECT_EQ(ImageNameFor(4), "map04");
    // Two digits are a minimum width, not a limit: 4 is padded to "04", while 123 keeps its three
    // digits.
    EXPECT_EQ(ImageNameFor(123), "map123");
}

TEST(AerialImageryRequests, MapSizeFollowsTheViewsShape)
{
    EXPECT_EQ(RequestMapSize(800, 800, 1280, 1280).width, 1028);
    EXPECT_EQ(RequestMapSize(800, 800, 1280, 1280).height, 1028);
    // The longer side becomes 1028 and the other follows in proportion: 500 * 1028 / 1000 = 514.
    const MapSize wide = RequestMapSize(1000, 500, 1280, 1280);
    EXPECT_EQ(wide.width, 1028);
    EXPECT_EQ(wide.height, 514);
    const MapSize tall = RequestMapSize(300, 700, 1280, 1280);
    // Integer division cuts the fraction off: 308400 / 700 is 440.57 and gives 440. Rounding to
    // the nearest would give 441 and fail here.
    EXPECT_EQ(tall.width, 300 * 1028 / 700);
    EXPECT_EQ(tall.height, 1028);
}

TEST(AerialImageryRequests, AddressesAndTheirRedactedForm)
{
    ImageryService s{"https://imagery.invalid", kKey};
    // The corners go in as south, west, north, east, and appear in the address in that order with
    // eight decimals. Swapping latitude and longitude would still build a well-formed address, so
    // the whole text is compared.
    const std::string area = AreaMetadataUrl(s, -27.5, 151.9, -27.4, 152.0, {1028, 514});
    EXPECT_EQ(area,
              "https://imagery.invalid/REST/v1/Imagery/Map/Aerial?mapArea=-27.50000000,"
              "151.90000000,-27.40000000,152.00000000&mapsize=1028,514&mapMetadata=1&key=" +
                  kKey);
    EXPECT_EQ(PictureUrl(s, -27.45, 151.95, 17, {1028, 514}, false),
              "https://imagery.invalid/REST/v1/Imagery/Map/Aerial/-27.45000000,151.95000000/17"
              "?mapsize=1028,514&key=" +
                  kKey);
    // The last argument switches between the picture itself and the metadata about it. The two
    // addresses differ by mapMetadata=1, which is also what the local server's routing below
    // relies on.
    EXPECT_NE(PictureUrl(s, 0, 0, 15, {}, true).find("&mapMetadata=1&key="), std::string::npos);
    // Only the value of the named parameter is masked. The rest of the address, such as the map
    // size, stays readable so that it can still be shown in a message.
    const std::string shown = platform::RedactQueryValue(area, "key");
    EXPECT_EQ(shown.find(kKey), std::string::npos);
    EXPECT_NE(shown.find("&key=***"), std::string::npos);
    EXPECT_NE(shown.find("mapsize=1028,514"), std::string::npos);
}

TEST(AerialImageryRequests, TheServiceComesFromTheSettingsAndIsChecked)
{
    // Starts from empty settings held in memory, so the result does not depend on what is
    // configured on the machine. With nothing set, the service has to be reported as a problem.
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    EXPECT_NE(ImageryServiceProblem(ReadImageryService()), "");
    auto& settings = platform::CurrentSettings();
    settings.SetString("AerialImagery", "ServiceAddress", "https://imagery.invalid/");
    settings.SetString("AerialImagery", "AccessKey", kKey);
    const ImageryService s = ReadImageryService();
    // The trailing slash is removed on reading. The request addresses append "/REST/...", so
    // keeping it would give a double slash.
    EXPECT_EQ(s.address, "https://imagery.invalid");
    EXPECT_EQ(ImageryServiceProblem(s), "");
    struct Case {
        std::string address, key;
    };
    // Plain http to a named host and other schemes are refused, and so is an empty key. A key with
    // "&" in it is refused because it would end the key parameter and begin another one in the
    // query.
    for (const Case& c : std::vector<Case>{{"http://imagery.invalid", kKey},
                                           {"ftp://imagery.invalid", kKey},
                                           {"file:///etc", kKey},
                                           {"https://imagery.invalid", ""},
                                           {"https://imagery.invalid", "abc&x=1"}})
        EXPECT_NE(ImageryServiceProblem({c.address, c.key}), "") << c.address << " " << c.key;
    EXPECT_EQ(ImageryServiceProblem({"http://127.0.0.1:8080", kKey}), "");
    // The settings are shared by the whole process, so they are taken out again before other tests
    // run. The checks above are EXPECTs, which do not leave the test early, so this line is
    // reached after a failed check too.
    platform::SetCurrentSettings(nullptr);
}

// The name becomes the last part of the test's name, so it must be unique in the list and consist
// of letters, digits or underscores.
struct ZoomCase {
    const char* name;
    const char* json;
    int zoom;  // 0: none
};

class AerialImageryZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(AerialImageryZoom, ReadsTheFirstZoom)
{
    // Bytes gets a temporary string made from the JSON text. It lives until the end of this
    // statement, which covers the call; storing the span in a variable first would leave it
    // dangling.
    const auto zoom = ReadZoom(Bytes(GetParam().json));
    EXPECT_EQ(zoom.value_or(0), GetParam().zoom);
}

// Text and number are both accepted, and "zoomLevel" counts as well as "zoom": with 9 before "3"
// the answer is 9. The last two cases contain a zoom that a plain text search would find, but they
// are not complete JSON, so they give none.
INSTANTIATE_TEST_SUITE_P(
    Answers, AerialImageryZoom,
    ::testing::Values(
        ZoomCase{"ZoomAsText", R"({"resourceSets":[{"resources":[{"zoom":"17"}]}]})", 17},
        ZoomCase{"ZoomAsNumber", R"({"resourceSets":[{"resources":[{"zoom":12}]}]})", 12},
        ZoomCase{"ZoomLevel", R"({"zoomLevel":9,"zoom":"3"})", 9},
        ZoomCase{"NoZoom", R"({"resourceSets":[]})", 0},
        ZoomCase{"ZoomNotANumber", R"({"zoom":"15x"})", 0},
        ZoomCase{"ZoomOutOfRange", R"({"zoom":99})", 0},
        ZoomCase{"NotJson", R"(<html>zoom: "15"</html>)", 0},
        ZoomCase{"Truncated", R"({"zoom":"1)", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    const char* json;
    bool ok;
};

class AerialImageryBox : public ::testing::TestWithParam<BoxCase> {};

// The numbers come as south, west, north, east. The first and the last are compared, which is
// enough to notice a reader that takes them in another order. The test on box itself keeps an
// unexpectedly empty result from being dereferenced.
TEST_P(AerialImageryBox, NeedsFourNumbersOfAPlace)
{
    const auto box = ReadBoundingBox(Bytes(GetParam().json));
    EXPECT_EQ(box.has_value(), GetParam().ok);
    if (box && GetParam().ok) {
        EXPECT_DOUBLE_EQ(box->lowerLeftLat, -27.51);
        EXPECT_DOUBLE_EQ(box->upperRightLon, 151.93);
    }
}

// Exactly four numbers are required: three or five, or a number written as text, reject the whole
// box. The values are checked too, so south must not lie above north and a latitude of -97 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Answers, AerialImageryBox,
    ::testing::Values(
        BoxCase{"FourNumbers",
                R"({"resourceSets":[{"resources":[{"bbox":[-27.51,151.90,-27.49,151.93]}]}]})",
                true},
        BoxCase{"ThreeNumbers", R"({"bbox":[-27.51,151.90,-27.49]})", false},
        BoxCase{"FiveNumbers", R"({"bbox":[-27.51,151.90,-27.49,151.93,1]})", false},
        BoxCase{"TextInBox", R"({"bbox":["-27.51",151.90,-27.49,151.93]})", false},
        BoxCase{"SouthAboveNorth", R"({"bbox":[-27.49,151.90,-27.51,151.93]})", false},
        BoxCase{"BeyondThePole", R"({"bbox":[-97.0,151.90,-27.51,151.93]})", false},
        BoxCase{"NoBox", R"({"zoom":"15"})", false},
        BoxCase{"NotAnArray", R"({"bbox":"-27.51,151.90,-27.49,151.93"})", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- downloads from a local server --------------------------------------------------

const char* kAreaJson = R"({"resourceSets":[{"resources":[{"zoom":"17","bbox":[0,0,1,1]}]}]})";
// This box differs both from the area answer's 0,0,1,1 and from the corners in Request. The box
// found in a result therefore shows which source it was taken from.
const char* kCentreJson =
    R"({"resourceSets":[{"resources":[{"bbox":[-27.51,151.90,-27.49,151.93],"zoom":"17"}]}]})";

// What the server answers to each of the three requests.
struct Answers {
    std::string area = LocalHttpServer::Answer(200, "application/json; charset=utf-8", kAreaJson);
    std::string picture = LocalHttpServer::Answer(200, "image/png", FixtureText("red16.png"));
    std::string centre = LocalHttpServer::Answer(200, "application/json", kCentreJson);
};

// The order of the tests matters. The area request carries both mapArea and mapMetadata=1, so it
// must be recognised first or it would get the centre answer. The picture request carries neither
// and is what remains.
std::string Route(const Answers& a, const std::string& target)
{
    if (target.find("mapArea=") != std::string::npos) return a.area;
    if (target.find("mapMetadata=1") != std::string::npos) return a.centre;
    return a.picture;
}

// The view of 1000 by 500 leads to the map size 1028,514. The corners have their middle at
// latitude (-27.52 - 27.48) / 2 = -27.50 and longitude (151.89 + 151.94) / 2 = 151.915, the centre
// expected in the picture's address.
ShowRequest Request(const std::string& address)
{
    ShowRequest q;
    q.service = {address, kKey};
    q.name = "map01";
    q.lowerLeftLat = -27.52;
    q.lowerLeftLon = 151.89;
    q.upperRightLat = -27.48;
    q.upperRightLon = 151.94;
    q.viewWidth = 1000;
    q.viewHeight = 500;
    return q;
}

TEST(AerialImageryDownload, AGoodAnswerGivesThePictureAndItsBox)
{
    Answers answers;
    // The handler refers to answers, so answers must be declared before the server and thus be
    // destroyed after it.
    LocalHttpServer server([&](const std::string& t) { return Route(answers, t); });
    ASSERT_TRUE(server.Ok());
    DownloadProgress progress;
    const ShowResult r = DownloadImagery(Request(server.Address()), &progress, nullptr);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.front());
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.zoom, 17);
    const std::string png = FixtureText("red16.png");
    EXPECT_EQ(r.picture, std::vector<std::uint8_t>(png.begin(), png.end()));
    // These are the numbers of the centre metadata, not the requested corners. The picture is
    // placed by what the service says it covers, which here is smaller than the view.
    EXPECT_DOUBLE_EQ(r.box.lowerLeftLat, -27.51);
    EXPECT_DOUBLE_EQ(r.box.lowerLeftLon, 151.90);
    EXPECT_DOUBLE_EQ(r.box.upperRightLat, -27.49);
    EXPECT_DOUBLE_EQ(r.box.upperRightLon, 151.93);
    const auto targets = server.Targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_NE(targets[0].find("mapsize=1028,514"), std::string::npos);
    // The second request is the picture: its address has no mapMetadata between size and key. The
    // 17 in its path is the zoom from the area answer, so that request has to come first.
    EXPECT_NE(targets[1].find("/-27.50000000,151.91500000/17?mapsize=1028,514&key=" + kKey),
              std::string::npos)
        << targets[1];
    EXPECT_NE(progress.Text().find(" of "), std::string::npos);
}

struct BadCase {
    const char* name;
    // Changes the good answers before the server starts, so a case differs from a working download
    // only in the answer it replaces.
    std::function<void(Answers&)> spoil;
    bool stillOk;  // the area metadata only sets the zoom: the picture stays usable
};

class AerialImageryBadAnswer : public ::testing::TestWithParam<BadCase> {};

TEST_P(AerialImageryBadAnswer, GivesAMessageAndNoPicture)
{
    Answers answers;
    GetParam().spoil(answers);
    LocalHttpServer server([&](const std::string& t) { return Route(answers, t); });
    ASSERT_TRUE(server.Ok());
    const ShowResult r = DownloadImagery(Request(server.Address()), nullptr, nullptr);
    // A message is expected even where the download still succeeds, so messages being present does
    // not mean failure; r.ok decides that. None of the messages may contain the key, although the
    // request addresses do.
    EXPECT_FALSE(r.messages.empty());
    for (const std::string& m : r.messages) EXPECT_EQ(m.find(kKey), std::string::npos) << m;
    EXPECT_EQ(r.ok, GetParam().stillOk);
    if (!r.ok) {
        EXPECT_TRUE(r.picture.empty());
    }
}

// Spaces after the closing brace are still valid JSON, so text padded with them can only be
// refused for its size.
std::string Huge(std::size_t n)
{
    return std::string(n, ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AerialImageryBadAnswer,
    ::testing::Values(
        BadCase{"PictureNotFound",
                [](Answers& a) {
                    a.picture = LocalHttpServer::Answer(404, "text/html", "<h1>no</h1>");
                },
                false},
        BadCase{
            "CentreMetadataNotFound",
            [](Answers& a) { a.centre = LocalHttpServer::Answer(404, "application/json", "{}"); },
            false},
        BadCase{"HtmlInsteadOfJson",
                [](Answers& a) {
                    // The body holds something that looks like a box of four numbers. A reader
                    // that merely searched for "bbox" would accept it.
                    a.centre = LocalHttpServer::Answer(200, "text/html",
                                                       "<html>\"bbox\":[1,2,3,4]</html>");
                },
                false},
        BadCase{"JsonTypeButNoJson",
                [](Answers& a) {
                    a.centre = LocalHttpServer::Answer(200, "application/json", "<html>");
                },
                false},
        BadCase{"TruncatedPng",
                [](Answers& a) {
                    // The first 50 bytes still hold the PNG signature (8 bytes) and the complete
                    // header chunk (25 bytes). Looking at the start of the data is therefore not
                    // enough to refuse this picture.
                    a.picture = LocalHttpServer::Answer(200, "image/png",
                                                        FixtureText("red16.png").substr(0, 50));
                },
                false},
        BadCase{"HtmlCalledPng",
                [](Answers& a) {
                    a.picture = LocalHttpServer::Answer(200, "image/png", "<html></html>");
                },
                false},
        BadCase{"PngCalledHtml",
                [](Answers& a) {
                    // The bytes are a good picture and only the declared type is wrong. Together
                    // with the case before, this demands that type and content both fit.
                    a.picture = LocalHttpServer::Answer(200, "text/html", FixtureText("red16.png"));
                },
                false},
        BadCase{"HugePictureAnnounced",
                [](Answers& a) {
                    // Written by hand so that the announced length differs from what is sent:
                    // 40,000,000 bytes are promised and a small, good picture follows.
                    a.picture =
                        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                        "40000000\r\n\r\n" +
                        FixtureText("red16.png");
                },
                false},
        BadCase{"HugeMetadataWithoutLength",
                [](Answers& a) {
                    // The final false leaves the length out of the answer, so the size can only be
                    // noticed while reading. The body is valid JSON with a plausible box, followed
                    // by 400,000 spaces.
                    a.centre = LocalHttpServer::Answer(
                        200, "application/json", "{\"bbox\":[1,2,3,4]}" + Huge(400000), false);
                },
                false},
        BadCase{"MissingBoxNumber",
                [](Answers& a) {
                    a.centre = LocalHttpServer::Answer(200, "application/json",
                                                       R"({"bbox":[-27.51,151.90,-27.49]})");
                },
                false},
        BadCase{"AreaMetadataNotFound",
                [](Answers& a) { a.area = LocalHttpServer::Answer(500, "text/plain", "down"); },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AerialImageryDownload, NothingListeningOrCancelledGivesNoPicture)
{
    int port = 0;
    {
        // Started only to obtain a port number. The server is gone at the end of the block, so
        // nothing listens on that port when the download tries it. The port follows the last
        // colon, as "http:" contains one too.
        LocalHttpServer server([](const std::string&) { return std::string(); });
        ASSERT_TRUE(server.Ok());
        port = std::stoi(server.Address().substr(server.Address().rfind(':') + 1));
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port);
    const ShowResult closed = DownloadImagery(Request(address), nullptr, nullptr);
    EXPECT_FALSE(closed.ok);
    // Told once, naming the server; the other requests are not made.
    ASSERT_EQ(closed.messages.size(), 1u);
    EXPECT_NE(closed.messages[0].find("did not answer"), std::string::npos);
    EXPECT_NE(closed.messages[0].find(address), std::string::npos);

    Answers answers;
    LocalHttpServer server([&](const std::string& t) { return Route(answers, t); });
    // Set before the call, so the download finds the cancellation already requested even though
    // the server would give good answers. The result reports it separately from an ordinary
    // failure.
    std::atomic<bool> cancel{true};
    const ShowResult r = DownloadImagery(Request(server.Address()), nullptr, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
}

TEST(AerialImageryDownload, AServerThatNeverAnswersEndsTheDownloadByItsDeadline)
{
    // A socket that takes connections and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0 from the initialisation above, which lets the system choose a free one. The
    // number is read back with getsockname after binding and converted from network byte order for
    // the address.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening is enough for a client to connect, because the system completes the connection
    // without accept being called. The download therefore gets past connecting and waits for an
    // answer that never comes.
    ASSERT_EQ(::listen(silent, 8), 0);
    socklen_t len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    ShowRequest q = Request(address);
    // Keeps the wait to one second. The single message expected below also shows that the
    // remaining requests do not add complaints of their own once the deadline has passed.
    q.deadlineSeconds = 1;
    const ShowResult r = DownloadImagery(q, nullptr, nullptr);
    ::close(silent);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("did not answer"), std::string::npos);
    EXPECT_NE(r.messages[0].find(address), std::string::npos);
}

// ---- the picture in the job ----------------------------------------------------------

class AerialImageryJobTest : public jobtest::DocTest {
protected:
    // The base class comes first, and the background images part is registered before the job is
    // opened. If opening fails, the ASSERT keeps the test body from running with a null document.
    void SetUp() override
    {
        DocTest::SetUp();
        RegisterBackgroundImagesJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    // Undoes SetUp in reverse: the document is released before the base class cleans up. It also
    // runs after a failed SetUp, where resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(AerialImageryJobTest, TheDownloadedImageSitsAtTheCornersTheMetadataGave)
{
    Answers answers;
    LocalHttpServer server([&](const std::string& t) { return Route(answers, t); });
    ShowRequest q = Request(server.Address());
    const ShowResult r = DownloadImagery(q, nullptr, nullptr);
    ASSERT_TRUE(r.ok);
    platform::Storage& root = *m_doc->GetJobStorage();
    // The picture has to be stored before AddImage, which receives only the name and no picture
    // data, yet must return an image with its picture loaded.
    ASSERT_TRUE(StorePicture(root, "map01", r.picture));

    ImageryGeoref g;
    g.type = kGeorefUtm;
    // Zone 56 covers longitudes 150 to 156 east, which includes the box at 151.90 to 151.93. Its
    // central meridian is 153, so the box lies off it and the grid is turned slightly against
    // north.
    g.zone = 56;
    g.hemisphere = 0;
    WorldCorners c;
    std::string error;
    ASSERT_TRUE(LatLonToCorners(*m_doc, g, r.box, c, &error)) << error;
    CBackgroundImageList* list = GetBackgroundImages(*m_doc);
    // Latitude goes before longitude and Y before X in this argument list. The values are plain
    // numbers, so the compiler would not notice a swapped pair.
    CBackgroundImage* image = list->AddImage(
        "map01", c.rotation, r.box.lowerLeftLat, r.box.lowerLeftLon, r.box.upperRightLat,
        r.box.upperRightLon, c.llY, c.llX, c.ulY, c.ulX, c.urY, c.urX, c.lrY, c.lrX, 1280, 1280);
    ASSERT_TRUE(image->picture);
    EXPECT_EQ(image->picture->PixelRgb(2, 2), 0xFF0000u);

    Redfearn ll, ur, ul;
    // The expected corners are computed directly from latitude and longitude in zone 56, without
    // going through LatLonToCorners, so a mix-up of corners or axes there would show.
    ll.GeoToGrid(-27.51, 151.90, Redfearn::kDecimalDegrees, 56);
    ur.GeoToGrid(-27.49, 151.93, Redfearn::kDecimalDegrees, 56);
    ul.GeoToGrid(-27.49, 151.90, Redfearn::kDecimalDegrees, 56);
    EXPECT_NEAR(image->lowerLeftX, ll.easting, 1e-6);
    EXPECT_NEAR(image->lowerLeftY, ll.northing, 1e-6);
    EXPECT_NEAR(image->upperRightX, ur.easting, 1e-6);
    EXPECT_NEAR(image->upperLeftY, ul.northing, 1e-6);
    EXPECT_GT(image->upperRightY - image->lowerLeftY, 2000.0);  // about 2.2 km
    EXPECT_NE(image->rotation, 0.0);                            // the grid's convergence there

    // The corners go back to the same latitudes and longitudes.
    BoundingBox back;
    ASSERT_TRUE(CornersToLatLon(*m_doc, g, image->lowerLeftX, image->lowerLeftY, image->upperRightX,
                                image->upperRightY, back, &error));
    // A tolerance of 1e-7 degrees is about one centimetre of latitude on the ground.
    EXPECT_NEAR(back.lowerLeftLat, -27.51, 1e-7);
    EXPECT_NEAR(back.upperRightLon, 151.93, 1e-7);

    // After saving, the job holds two elements for the image: the picture under "map01.png" and
    // another under the bare name.
    ASSERT_TRUE(m_doc->OnFileSave());
    auto images = root.OpenStorage("Images");
    EXPECT_TRUE(images->HasElement("map01.png"));
    EXPECT_TRUE(images->HasElement("map01"));
}

TEST_F(AerialImageryJobTest, ZoneChecksComeBeforeAnyConversion)
{
    ImageryGeoref g;
    g.zone = 0;
    BoundingBox b;
    std::string error;
    EXPECT_FALSE(CornersToLatLon(*m_doc, g, 0, 0, 1, 1, b, &error));
    EXPECT_EQ(error, "UTM zone must lie between 1 and 60");
    // The zone is still 0 here, yet the message changes: the UTM zone is checked only for the UTM
    // kind of reference, and state plane has its own checks.
    g.type = kGeorefStatePlane;
    EXPECT_FALSE(CornersToLatLon(*m_doc, g, 0, 0, 1, 1, b, &error));
    EXPECT_EQ(error, "No State Grid Zone selected in state plane combo box");
    // The zone number is read from the start of the text, and a leading 0 is not accepted as a
    // zone.
    g.statePlaneZone = "0  Nowhere";
    EXPECT_FALSE(CornersToLatLon(*m_doc, g, 0, 0, 1, 1, b, &error));
    EXPECT_EQ(error, "Problem getting zone number");
    // "Trimble Data" without a master bench: ticked off, with the note.
    ImageryGeoref t;
    t.type = kGeorefLatLonOfMb;
    t.trimbleData = true;
    std::string note;
    // The call succeeds and changes its argument: trimbleData is cleared in t itself. The
    // explanation arrives through note, not error, so a caller that looks only at the return value
    // would miss it.
    EXPECT_TRUE(CornersToLatLon(*m_doc, t, 500000, 7000000, 501000, 7001000, b, &error, &note));
    EXPECT_FALSE(t.trimbleData);
    EXPECT_NE(note.find("No master bench point found"), std::string::npos);
}

}  // namespace

}  // namespace aerial_imagery_test
