// Georeferenced pictures of a job (aerial photographs fetched by the imagery
// dialog) that the plan view draws under the job's linework.
//
// The pictures live in the storage "Images" of the job file: the stream
// "image_names" (version 1, the names in list order), one descriptor stream
// per image named by the image, and one picture stream per image named
// name + ".png" holding the picture's bytes as the service delivered them.
// The picture streams are written when a picture is downloaded, never by
// Save; removing an image removes both of its streams.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/NamedObjectList.h"
#include "document/SubsystemHooks.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace planview {

// The world corners of version-1 images that have none.
inline constexpr double kNoCorner = 1e15;

inline constexpr const char* kImagesStorage = "Images";
inline constexpr const char* kImageNamesStream = "image_names";
inline constexpr const char* kImagesStorageMessage =
    "Unable to open or create storage file for Images";
inline constexpr const char* kReplaceDamagedImages =
    "Some background images could not be read completely when the job was opened.\n"
    "Replace their stored data with what was read?";

// The picture stream of an image: name + ".png", unless the name already
// holds ".png" (case-sensitive).
std::string PictureStreamName(const std::string& imageName);

// Whether an image may be named so: its descriptor and picture streams are
// both names an object may write (document/ObjectStreams.h), and neither is
// "image_names".
bool IsImageStreamName(const std::string& imageName);

// The names of the stream "image_names": as many as the bytes hold (a list
// cut short gives the names before the cut, and *complete false).
std::vector<std::string> ReadImageNames(std::span<const std::uint8_t> bytes,
                                        bool* complete = nullptr);

class CBackgroundImage {
public:
    // Writes the descriptor (version 2) into a stream of the image's name.
    bool Save(platform::Storage& images) const;
    // Sets every field (corners northing first) and decodes the picture
    // stream when there is one. False when the Images storage cannot be had
    // (the image then has no picture; the message has been shown).
    bool Create(platform::Storage& root, const std::string& imageName, double rot, double llLat,
                double llLon, double urLat, double urLon, double llY, double llX, double ulY,
                double ulX, double urY, double urX, double lrY, double lrX, std::int32_t px,
                std::int32_t py);

    // The descriptor's bytes at version 2, and the reader of versions 1 and 2.
    std::vector<std::uint8_t> EncodeDescriptor() const;
    // False (and the image unchanged) when the bytes are short or damaged,
    // or go on after the last field.
    bool DecodeDescriptor(std::span<const std::uint8_t> bytes);

    // Decodes the picture from its stream of `images`; no stream or bytes
    // that are no picture leave the image without one.
    void LoadPicture(platform::Storage& images);

    // Printed pages (printing) stretch the picture, unturned, into the
    // rectangle of the lower-left and upper-right corners; the screen path
    // turns it about the centre. Nothing beyond +-32000 device units or
    // under 10 pixels is drawn. True when something was drawn.
    bool DrawGdi(platform::Canvas& canvas, const ViewConversion& conversion, bool printing);
    // The screen: the picture sized by its four corners, turned about the
    // centre by the difference between the world diagonal's bearing and the
    // picture's. True when something was drawn.
    bool DrawD2D(platform::Canvas& canvas, const Matrix3x2D& viewTransform);

    std::unique_ptr<platform::ImageSurface> picture;
    std::string name;
    double lowerLeftLat = 0, lowerLeftLon = 0, upperRightLat = 0, upperRightLon = 0;
    double lowerLeftX = 0, lowerLeftY = 0, upperRightX = 0, upperRightY = 0;
    double upperLeftX = 0, upperLeftY = 0, lowerRightX = 0, lowerRightY = 0;
    double centreX = 0, centreY = 0;
    double rotation = 0;
    double reserved = 0;
    std::int32_t pixelsX = 0, pixelsY = 0;
};

class CBackgroundImageList : public CJobPartObject {
public:
    // The job part: the list reads and writes itself with the job.
    bool Load(CBrantlowDoc& doc, platform::Storage& job) override;
    void Save(CBrantlowDoc& doc, platform::Storage& job) override;
    bool SaveFailed() const override { return m_saveFailed; }
    void Release() override { m_storage = nullptr; }

    // Reads every image of the job and writes "image_names" and every
    // descriptor back, by the rule of document/NamedObjectList.h: damage is
    // told, and a damaged list or descriptor keeps its stored bytes until
    // the user agrees to replace them at a save; descriptors no list names
    // are found and shown. The save is false (with the message shown) when
    // any of it could not be written.
    void Load(platform::Storage& root);
    bool Save(platform::Storage& root);
    const document::NamedObjectList& GetList() const { return m_list; }
    void SetStorage(platform::Storage* root) { m_storage = root; }
    platform::Storage* GetStorage() const { return m_storage; }

    // Appends an image and fills it (CBackgroundImage::Create); an image of
    // that name (without case) is filled again instead. Each corner northing
    // first.
    CBackgroundImage* AddImage(const std::string& name, double rotation, double llLat, double llLon,
                               double urLat, double urLon, double llY, double llX, double ulY,
                               double ulX, double urY, double urX, double lrY, double lrX,
                               std::int32_t pixelsX, std::int32_t pixelsY);
    // Removes the first image whose name matches without case, with its
    // descriptor and picture streams. False when no image matched.
    bool RemoveImage(const std::string& name);
    // Empties `names` and fills it in list order; answers the count.
    int GetNames(std::vector<std::string>& names) const;

    int DrawGdi(platform::Canvas& canvas, const ViewConversion& conversion, bool printing);
    int DrawD2D(platform::Canvas& canvas, const Matrix3x2D& viewTransform);

    int GetCount() const { return static_cast<int>(m_images.size()); }
    CBackgroundImage* GetAt(int i) { return m_images.at(static_cast<std::size_t>(i)).get(); }
    CBackgroundImage* Find(const std::string& name);

    CBackgroundImageList();

private:
    class Objects;
    std::vector<std::unique_ptr<CBackgroundImage>> m_images;
    document::NamedObjectList m_list;
    platform::Storage* m_storage = nullptr;
    bool m_saveFailed = false;
};

// The job's list (null when the part is not registered).
CBackgroundImageList* GetBackgroundImages(const CBrantlowDoc& doc);

// Registers the job part and the plan layer that draws it.
void RegisterBackgroundImagesJobPart();
void RegisterBackgroundImageLayer();

}  // namespace planview
