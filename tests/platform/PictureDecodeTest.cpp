// Pictures from bytes: PNG and JPEG by their signatures, refused when cut
// short, damaged or too large.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/Canvas.h"
#include "platform/PictureDecode.h"

namespace {

using platform::DecodePicture;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture written by our own surface writers, read back as bytes.
std::vector<std::uint8_t> Written(bool jpeg)
{
    platform::ImageSurface s(40, 30);
    s.Fill(platform::MakeColour(0, 128, 255));
    char path[] = "/tmp/brantlow-picture-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    const bool ok = jpeg ? s.WriteJpeg(path, 95) : s.WritePng(path);
    // Any failure on the way ends in an empty vector, so callers have one thing to check. The file
    // is unlinked whether or not the writing worked.
    std::vector<std::uint8_t> bytes = ok ? ReadFile(path) : std::vector<std::uint8_t>();
    ::unlink(path);
    return bytes;
}

TEST(PictureDecode, ReadsPngAndJpegByTheirSignatures)
{
    for (bool jpeg : {false, true}) {
        if (jpeg && !platform::ImageSurface::JpegSupported()) continue;
        const auto bytes = Written(jpeg);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(platform::SniffPictureFormat(bytes),
                  jpeg ? platform::PictureFormat::Jpeg : platform::PictureFormat::Png);
        std::string error;
        auto picture = DecodePicture(bytes, &error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->Width(), 40);
        EXPECT_EQ(picture->Height(), 30);
        // The colour written is 0x0080FF, so blue sits in the low byte and green in the next. The
        // small tolerances leave room for JPEG loss. The last shift keeps everything above bit 15,
        // so the top byte has to be zero too.
        const std::uint32_t rgb = picture->PixelRgb(20, 15);
        EXPECT_NEAR(static_cast<int>(rgb & 0xFF), 255, 4);
        EXPECT_NEAR(static_cast<int>((rgb >> 8) & 0xFF), 128, 4);
        EXPECT_LT(static_cast<int>(rgb >> 16), 6);
    }
}

TEST(PictureDecode, RefusesWhatIsNoCompletePicture)
{
    for (bool jpeg : {false, true}) {
        if (jpeg && !platform::ImageSurface::JpegSupported()) continue;
        const auto bytes = Written(jpeg);
        // (A PNG cut only in its closing IEND chunk is still a whole picture.)
        for (std::size_t keep : {bytes.size() / 2, bytes.size() - 16}) {
            // Cutting 16 bytes goes past the 12-byte IEND chunk of a PNG and takes four bytes from
            // the chunk before it, so real picture data is damaged.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
            std::string error;
            EXPECT_FALSE(DecodePicture(cut, &error)) << jpeg << " " << keep;
            EXPECT_FALSE(error.empty());
        }
    }
    // Text with neither signature must be refused with a message that says so, which lets a web
    // error page be told from a damaged picture.
    std::string error;
    const std::string html = "<html><body>not found</body></html>";
    EXPECT_FALSE(
        DecodePicture({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()}, &error));
    EXPECT_NE(error.find("neither"), std::string::npos);
    EXPECT_FALSE(DecodePicture({}, &error));
}

TEST(PictureDecode, RefusesPicturesBeyondTheLimits)
{
    // The picture is 40 x 30. A side limit of 32 refuses it for its width alone, and a limit of
    // 1000 pixels refuses it because 40 x 30 is 1200. The same bytes pass under the default
    // limits, so nothing but the limits caused the refusals.
    const auto bytes = Written(false);
    platform::PictureLimits small;
    small.maxSide = 32;
    std::string error;
    EXPECT_FALSE(DecodePicture(bytes, &error, small));
    EXPECT_NE(error.find("larger"), std::string::npos);
    platform::PictureLimits few;
    few.maxPixels = 1000;
    EXPECT_FALSE(DecodePicture(bytes, &error, few));
    EXPECT_TRUE(DecodePicture(bytes, &error));
}

}  // namespace
