// The job's background images: the "Images" storage, descriptors of both
// versions, removal, the job save, and drawing under the plan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "document/BrantlowDoc.h"
#include "planview/BackgroundImage.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"
#include "platform/PictureDecode.h"
#include "platform/Storage.h"
#include "tests/support/DocTestSupport.h"

using planview::BuildViewTransform;
using planview::ViewConversion;
using planview::WorldPoint;
using planview::WorldWindow;

namespace {

using planview::CBackgroundImage;
using planview::CBackgroundImageList;
using planview::kNoCorner;
using platform::Storage;

// Reads a file of the test data folder whole, as raw bytes. A file that cannot be opened gives an
// empty vector and no error, because the stream iterator is then at its end from the start.
std::vector<std::uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/images/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a stream's content, or an empty vector when the stream cannot be opened. A missing
// stream and an empty one look the same here, so the tests that care about presence look at the
// names from ImageStreams instead.
std::vector<std::uint8_t> StreamBytes(Storage& storage, const std::string& name)
{
    auto s = storage.OpenStream(name);
    if (!s) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s->Size()));
    s->Read(bytes.data(), bytes.size());
    return bytes;
}

// A void function because the ASSERT macros return from the function they stand in. A failure is
// recorded but ends just this helper, and the caller goes on.
void PutStream(Storage& storage, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    auto s = storage.CreateStream(name);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Write(bytes.data(), bytes.size()), platform::StorageError::None);
}

// Collects what the command writes to its standard output. The exit status is dropped, so callers
// judge by the text and add 2>&1 to get the shell's error messages too. If the pipe cannot be
// opened the result is empty.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

TEST(BackgroundImageDescriptor, VersionOneReadsWithoutTheTwoOtherCorners)
{
    CBackgroundImage image;
    ASSERT_TRUE(image.DecodeDescriptor(Fixture("map01_v1.bin")));
    EXPECT_EQ(image.name, "map01");
    EXPECT_DOUBLE_EQ(image.lowerLeftLat, -27.5);
    EXPECT_DOUBLE_EQ(image.upperRightX, 1100.0);
    EXPECT_EQ(image.pixelsX, 1280);
    // A version 1 descriptor has no upper-left and lower-right corner. Decoding marks them with
    // kNoCorner, and the encoder below has to carry that mark into the version 2 bytes.
    EXPECT_EQ(image.upperLeftX, kNoCorner);
    EXPECT_EQ(image.lowerRightY, kNoCorner);
    // Written again, it is the version-2 descriptor of the same image.
    EXPECT_EQ(image.EncodeDescriptor(), Fixture("map01_v2.bin"));

    // The second image has real values in the two extra corners. Comparing its encoded bytes with
    // the fixture covers the whole layout, including fields not checked one by one.
    CBackgroundImage two;
    ASSERT_TRUE(two.DecodeDescriptor(Fixture("map02_v2.bin")));
    EXPECT_DOUBLE_EQ(two.upperLeftX, 1048.0);
    EXPECT_DOUBLE_EQ(two.lowerRightY, 2011.0);
    EXPECT_EQ(two.pixelsY, 1000);
    EXPECT_EQ(two.EncodeDescriptor(), Fixture("map02_v2.bin"));
}

TEST(BackgroundImageDescriptor, ShortOrDamagedBytesAreRefusedAndChangeNothing)
{
    const std::vector<std::uint8_t> whole = Fixture("map02_v2.bin");
    CBackgroundImage image;
    image.name = "keep";
    // The cuts are no bytes at all, two places early in the data, and everything but the last
    // byte. The last one shows that a descriptor is refused even when a single byte is missing.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{20}, whole.size() - 1}) {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        EXPECT_FALSE(image.DecodeDescriptor(part)) << cut;
        // The same image goes through all four cuts, so a name changed by one failed decode would
        // show here. A decoder that filled the fields as it read them would fail this.
        EXPECT_EQ(image.name, "keep");
    }
}

class BackgroundImageJobTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first. The job part has to be registered before a test opens a
        // document, because the tests reach the image list through the document.
        DocTest::SetUp();
        planview::RegisterBackgroundImagesJobPart();
    }

    // A job whose "Images" storage holds the fixtures: map01 at version 1,
    // map02 at version 2, and both pictures.
    void WriteFixtureJob()
    {
        ASSERT_TRUE(Open(m_job));  // a new job, closed again
        // The document opened in the assertion above is a temporary and is gone when that
        // statement ends. The file is therefore opened here as plain storage with no document
        // still holding it.
        auto file = Storage::OpenFile(m_job);
        ASSERT_TRUE(file);
        Storage& root = *file;
        auto images = root.CreateStorage("Images");
        ASSERT_TRUE(images);
        PutStream(*images, "image_names", Fixture("image_names.bin"));
        PutStream(*images, "map01", Fixture("map01_v1.bin"));
        PutStream(*images, "map02", Fixture("map02_v2.bin"));
        PutStream(*images, "map01.png", Fixture("red16.png"));
        PutStream(*images, "map02.png", Fixture("blue16.png"));
        ASSERT_EQ(root.Commit(), platform::StorageError::None);
    }

    // Reads the saved file back as stream name to bytes. The map sorts by name, so two results
    // compare equal whatever order the storage lists its streams in. Call it after the document
    // has gone out of scope, as the tests do with their inner blocks.
    std::map<std::string, std::vector<std::uint8_t>> ImageStreams()
    {
        std::map<std::string, std::vector<std::uint8_t>> out;
        auto root = Storage::OpenFile(m_job, platform::OpenMode::ReadOnly);
        if (!root) return out;
        auto images = root->OpenStorage("Images");
        if (!images) return out;
        for (const auto& e : images->Enumerate()) out[e.name] = StreamBytes(*images, e.name);
        return out;
    }
};

TEST_F(BackgroundImageJobTest, TwoImagesRoundTripThroughSaveAndOpen)
{
    WriteFixtureJob();
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        CBackgroundImageList* list = planview::GetBackgroundImages(*doc);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), 2);
        EXPECT_EQ(list->GetAt(0)->name, "map01");
        EXPECT_EQ(list->GetAt(0)->upperLeftY, kNoCorner);
        ASSERT_TRUE(list->GetAt(0)->picture);
        EXPECT_EQ(list->GetAt(0)->picture->Width(), 16);
        // A pixel from inside the second picture shows that map02 got its own stream and not the
        // red picture of map01.
        EXPECT_EQ(list->GetAt(1)->picture->PixelRgb(3, 3), 0x0000FFu);
        ASSERT_TRUE(doc->OnFileSave());
    }
    auto first = ImageStreams();
    // Five streams: the list of names, two descriptors and two pictures.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first["image_names"], Fixture("image_names.bin"));
    EXPECT_EQ(first["map01"], Fixture("map01_v2.bin"));  // written at version 2
    EXPECT_EQ(first["map02"], Fixture("map02_v2.bin"));
    // Byte equality means that the picture's encoded data survives the save as it was. A picture
    // decoded and encoded again could look the same and still fail here.
    EXPECT_EQ(first["map01.png"], Fixture("red16.png"));
    EXPECT_EQ(first["map02.png"], Fixture("blue16.png"));
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        ASSERT_EQ(planview::GetBackgroundImages(*doc)->GetCount(), 2);
        ASSERT_TRUE(doc->OnFileSave());
    }
    // The first save may change the file, since it raises map01 to version 2. The second starts
    // from version 2 data and must reproduce the same streams byte for byte.
    EXPECT_EQ(ImageStreams(), first);

    // Another reader of compound files finds the storage and its streams.
    const std::string listing = RunCommand("gsf list '" + m_job + "' 2>&1");
    // The skip returns from the test at this point. The checks above have already run, and a
    // failure among them still counts.
    if (listing.find("not found") != std::string::npos) GTEST_SKIP() << "gsf is not installed";
    EXPECT_NE(listing.find("Images"), std::string::npos) << listing;
    const std::string dumped = RunCommand("gsf cat '" + m_job + "' Images/image_names 2>&1");
    const auto names = Fixture("image_names.bin");
    EXPECT_EQ(dumped, std::string(names.begin(), names.end()));
}

TEST_F(BackgroundImageJobTest, ANameWithoutDescriptorIsLeftOutAndTheOthersLoad)
{
    WriteFixtureJob();
    {
        auto root = Storage::OpenFile(m_job);
        ASSERT_TRUE(root);
        auto images = root->OpenStorage("Images");
        ASSERT_TRUE(images);
        // Only the descriptor goes. The name stays in image_names and the picture stream map01.png
        // stays too, so loading meets a name that leads to nothing.
        images->DestroyElement("map01");
        // A picture stream that is no picture: kept without a picture.
        PutStream(*images, "map02.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0});
        ASSERT_EQ(root->Commit(), platform::StorageError::None);
    }
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    CBackgroundImageList* list = planview::GetBackgroundImages(*doc);
    ASSERT_EQ(list->GetCount(), 1);
    // The list closes up over the missing image: map02 was second in image_names and is now at
    // index 0.
    EXPECT_EQ(list->GetAt(0)->name, "map02");
    EXPECT_FALSE(list->GetAt(0)->picture);
}

TEST_F(BackgroundImageJobTest, AJobWithoutImagesGetsAnEmptyStorage)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(planview::GetBackgroundImages(*doc)->GetCount(), 0);
    // The storage is there in the open document already, before a save. A job without images is an
    // ordinary case, so no message may appear either.
    EXPECT_TRUE(doc->GetJobStorage()->HasElement("Images"));
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(BackgroundImageJobTest, RemovingAnImageLeavesNoStreamOfItBehind)
{
    WriteFixtureJob();
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        CBackgroundImageList* list = planview::GetBackgroundImages(*doc);
        // An unknown name returns false and leaves the list as it is, which the count of one after
        // the next removal confirms.
        EXPECT_FALSE(list->RemoveImage("map07"));
        EXPECT_TRUE(list->RemoveImage("MAP01"));  // names compare without case
        std::vector<std::string> names;
        EXPECT_EQ(list->GetNames(names), 1);
        EXPECT_EQ(names, std::vector<std::string>{"map02"});
        ASSERT_TRUE(doc->OnFileSave());
    }
    auto streams = ImageStreams();
    // Uses count because operator[] on the map would insert an empty entry for a missing name.
    EXPECT_EQ(streams.count("map01"), 0u);
    EXPECT_EQ(streams.count("map01.png"), 0u);
    EXPECT_EQ(streams.count("map02.png"), 1u);
    auto doc = Open(m_job);
    ASSERT_EQ(planview::GetBackgroundImages(*doc)->GetCount(), 1);
}

TEST_F(BackgroundImageJobTest, AnImageNameNoStreamCanHaveIsRenamedBeforeTheSave)
{
    WriteFixtureJob();
    const auto before = ImageStreams();
    ASSERT_EQ(before.size(), 5u);
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        CBackgroundImageList* list = planview::GetBackgroundImages(*doc);
        // Names no stream can have, or that belong to other data (the
        // dialog never makes them).
        list->AddImage(std::string(40, 'x'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1280, 1280);
        // This name is short enough but is the stream that holds the list of names. A descriptor
        // stored under it would collide with that list. The name above fails for another reason:
        // compound files allow 31 characters in an element name, and it has 40.
        list->AddImage("image_names", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1280, 1280);
        // Cleared here so that the message found below can only come from the save.
        m_prompt->Clear();
        EXPECT_TRUE(doc->OnFileSave());
        EXPECT_TRUE(m_prompt->Saw("cannot name the image's data in the job file"));
    }
    auto after = ImageStreams();
    // Renaming the two odd images must leave the data of the others untouched.
    EXPECT_EQ(after["map02.png"], before.at("map02.png"));
    m_prompt->Clear();
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    // The two fixture images and the two renamed ones. The renamed images come back without a
    // message, so their new names work as stream names, and the older images keep their places at
    // the front.
    EXPECT_EQ(planview::GetBackgroundImages(*doc)->GetNames(names), 4);
    EXPECT_EQ(names[0], "map01");
    EXPECT_EQ(names[1], "map02");
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
}

// ---- drawing --------------------------------------------------------------------------

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A 400 x 300 DIP target showing the world 0..200 x 0..150; the picture (16 x
// 12, red) covers a 4:3 rectangle of 80 x 60 about (100, 75), turned
// clockwise by `turn` degrees.
class BackgroundImageDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorldWindow window;
        window.xmin = 0;
        window.xmax = 200;
        window.ymin = 0;
        window.ymax = 150;
        // 200 x 150 world units on 400 x 300 DIP gives 2 DIP per unit, so the 80 x 60 rectangle
        // covers 160 x 120 DIP. The equal ratio keeps the scale the same in both directions.
        transform = BuildViewTransform(window, 400, 300);
        image.name = "map01";
        image.picture = platform::DecodePicture(Fixture("red16.png"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
        // picture.
        ASSERT_TRUE(image.picture);
    }

    // The world point at offset (dx, dy) from the centre turned clockwise.
    static WorldPoint Turned(double dx, double dy, double turn)
    {
        const double c = std::cos(turn * kDeg), s = std::sin(turn * kDeg);
        // With y pointing up, a clockwise turn takes the right side downwards. For 90 degrees the
        // cosine is 0 and the sine 1, so the offset (40, 0) becomes (100, 35), which is 40 below
        // the centre.
        return {100 + dx * c + dy * s, 75 - dx * s + dy * c};
    }

    // Sets the four corners from half the width and half the height. With the defaults and no
    // turn, the lower left is (60, 45) and the upper right is (140, 105). The centre is not set
    // here.
    void Corners(double turn, double hw = 40, double hh = 30)
    {
        const WorldPoint ll = Turned(-hw, -hh, turn), ul = Turned(-hw, hh, turn);
        const WorldPoint ur = Turned(hw, hh, turn), lr = Turned(hw, -hh, turn);
        image.lowerLeftX = ll.x, image.lowerLeftY = ll.y;
        image.upperLeftX = ul.x, image.upperLeftY = ul.y;
        image.upperRightX = ur.x, image.upperRightY = ur.y;
        image.lowerRightX = lr.x, image.lowerRightY = lr.y;
    }

    platform::Colour At(platform::ImageSurface& target, WorldPoint p) const
    {
        // The cast drops the fraction and so picks the pixel that contains the point. Points on an
        // edge could fall on either side, so the tests sample a few units away from edges.
        const auto d = transform.TransformPointD(p.x, p.y);
        return target.PixelColour(static_cast<int>(d.x), static_cast<int>(d.y));
    }

    static constexpr platform::Colour kRed = platform::MakeColour(255, 0, 0);
    static constexpr platform::Colour kWhite = platform::MakeColour(255, 255, 255);
    Matrix3x2D transform;
    CBackgroundImage image;
};

TEST_F(BackgroundImageDrawTest, TheScreenTurnsThePictureAboutItsCentre)
{
    for (double turn : {0.0, 10.0}) {
        SCOPED_TRACE(turn);
        Corners(turn);
        platform::ImageSurface target(400, 300);
        target.Fill(kWhite);
        platform::Canvas canvas(target);
        ASSERT_TRUE(image.DrawD2D(canvas, transform));
        // Corners sets no centre, so these values are worked out by DrawD2D from the corner
        // points.
        EXPECT_DOUBLE_EQ(image.centreX, 100.0);
        EXPECT_DOUBLE_EQ(image.centreY, 75.0);
        EXPECT_EQ(At(target, {100, 75}), kRed);
        // This point is 45 above the centre. The top edge over the centre is at 30 unturned and
        // about 30.5 at 10 degrees, so it is background in both rounds.
        EXPECT_EQ(At(target, {100, 120}), kWhite);
        // Inside the turned corners (a source pixel is 5 units: its edges blend).
        EXPECT_EQ(At(target, Turned(33, 24, turn)), kRed);
        EXPECT_EQ(At(target, Turned(-33, -24, turn)), kRed);
        // At 0 degrees these two points lie inside the picture, so they mean something only after
        // a turn. At 10 degrees the offset (39.5, -29.5) is about 44 along the picture's own
        // width, past its half width of 40.
        if (turn > 0) {
            // Inside the unturned rectangle, outside the turned one.
            EXPECT_EQ(At(target, Turned(39.5, -29.5, 0)), kWhite);
            EXPECT_EQ(At(target, Turned(-39.5, 29.5, 0)), kWhite);
        }
    }
}

TEST_F(BackgroundImageDrawTest, AVersionOneImageIsARectangleAlongTheGrid)
{
    Corners(0);
    // This leaves the lower-left and upper-right corners, which are all that a version 1
    // descriptor gives. They span the rectangle from (60, 45) to (140, 105).
    image.upperLeftX = image.upperLeftY = image.lowerRightX = image.lowerRightY = kNoCorner;
    platform::ImageSurface target(400, 300);
    target.Fill(kWhite);
    platform::Canvas canvas(target);
    ASSERT_TRUE(image.DrawD2D(canvas, transform));
    // 7 units in from the lower-left corner on both axes. The next point mirrors it at the upper
    // right, and the last lies 5 units above the top edge.
    EXPECT_EQ(At(target, {67, 52}), kRed);
    EXPECT_EQ(At(target, {133, 98}), kRed);
    EXPECT_EQ(At(target, {100, 110}), kWhite);
}

TEST_F(BackgroundImageDrawTest, PrintingStretchesThePictureUnturned)
{
    // A box twice as wide as high: the screen would turn a 4:3 picture.
    Corners(0, 50, 25);
    ViewConversion page;
    page.transform = transform;
    platform::ImageSurface target(400, 300);
    target.Fill(kWhite);
    platform::Canvas canvas(target);
    // The box runs from (50, 50) to (150, 100). Red near both opposite corners shows that the
    // picture fills it, and white at a height of 103 shows that it does not reach above.
    ASSERT_TRUE(image.DrawGdi(canvas, page, true));
    // The picture's corner pixels (6 units wide) sit in the box's corners.
    EXPECT_EQ(At(target, {58, 56}), kRed);
    EXPECT_EQ(At(target, {142, 94}), kRed);
    EXPECT_EQ(At(target, {100, 103}), kWhite);
}

TEST_F(BackgroundImageDrawTest, DevicePlacesBeyondTheLimitsOrTinyPicturesAreNotDrawn)
{
    Corners(0);
    ViewConversion far;
    // The extra factor of 400 on the scale of 2 puts world x = 60 at 60 * 2 * 400 = 48000 instead
    // of 120. The draw call must refuse such places.
    far.transform = Matrix3x2D::Multiply(transform, Matrix3x2D::Scale(400, 400, 0, 0));
    platform::ImageSurface target(400, 300);
    platform::Canvas canvas(target);
    EXPECT_FALSE(image.DrawGdi(canvas, far, true));
    ViewConversion page;
    page.transform = transform;
    // At the ordinary scale the same image is drawn, so the refusal above comes from the device
    // places and not from the picture.
    EXPECT_TRUE(image.DrawGdi(canvas, page, false));
    // 9 x 40 has more pixels than the 16 x 12 picture drawn before, so it is the narrow side that
    // gets it refused and not the area.
    image.picture = std::make_unique<platform::ImageSurface>(9, 40);
    EXPECT_FALSE(image.DrawGdi(canvas, page, true));
    // An image can be in the list without a picture, as when its stream cannot be decoded. Drawing
    // must then report false.
    image.picture.reset();
    EXPECT_FALSE(image.DrawD2D(canvas, transform));
}

}  // namespace
