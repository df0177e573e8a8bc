/*
 * Keeps the job's background images and paints them under the plan view's layer registration at
 * the end. Each image has a descriptor stream, named like the image, and a picture stream beside
 * it in one sub-storage of the job. Loading reads the listed descriptors, then takes in
 * descriptors the list does not name; saving writes descriptors and the list, but copies a picture
 * only when an image was renamed. Load must come before adding or removing images, because it
 * keeps the storage that both work on. A new image's picture must already be in that storage,
 * since adding only reads it.
 */
#include "planview/BackgroundImage.h"

#include <cctype>
#include <cmath>

#include "core/Geometry.h"
#include "core/Text.h"
#include "document/NamedObjectList.h"
#include "document/ObjectStreams.h"
#include "document/BrantlowDoc.h"
#include "planview/PlanLayers.h"
#include "platform/Archive.h"
#include "platform/PictureDecode.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

using document::JobPart;
using document::RegisterJobPart;

namespace planview {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;
using platform::Storage;
using platform::StorageError;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGdiLimit = 32000.0;
constexpr int kMinPixels = 10;

void Message(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

// Reads from the start wherever the stream stood, and shrinks the buffer to what was really read,
// so a short read leaves no tail of zeros.
std::vector<std::uint8_t> ReadAll(platform::Stream& stream)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
    stream.Seek(0);
    const std::size_t n = stream.Read(bytes.data(), bytes.size());
    bytes.resize(n);
    return bytes;
}

bool WriteAll(Storage& storage, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    auto stream = storage.CreateStream(name);
    if (!stream) return false;
    return stream->Write(bytes.data(), bytes.size()) == StorageError::None;
}

// The sub-storage "Images": opened, else created.
platform::Opened<Storage> OpenImages(Storage& root)
{
    auto images = root.OpenStorage(kImagesStorage);
    if (!images) images = root.CreateStorage(kImagesStorage);
    return images;
}

// For comparing names without regard to case. The cast matters: tolower is undefined for negative
// char values.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Absent corners are marked with kNoCorner. The test uses a tenth of it and not equality, so a
// value near the mark counts as absent too, as do NaN and infinity.
bool HasCorner(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < kNoCorner / 10 &&
           std::fabs(y) < kNoCorner / 10;
}

}  // namespace

// "map01" becomes "map01.png", while a name that holds ".png" anywhere stays as it is. The search
// minds case.
std::string PictureStreamName(const std::string& imageName)
{
    if (imageName.find(".png") != std::string::npos) return imageName;
    return imageName + ".png";
}

// Both streams an image needs must have acceptable names, and neither may be the stream of the
// image list, which the image would otherwise overwrite.
bool IsImageStreamName(const std::string& imageName)
{
    const std::string picture = PictureStreamName(imageName);
    return document::IsObjectStreamName(imageName) && document::IsObjectStreamName(picture) &&
           Lower(imageName) != kImageNamesStream && Lower(picture) != kImageNamesStream;
}

// The names are returned even when the list was not read whole; pass complete to learn that. It
// may be null.
std::vector<std::string> ReadImageNames(std::span<const std::uint8_t> bytes, bool* complete)
{
    std::vector<std::string> names;
    const bool whole = document::ReadNameList(bytes, 1, names);
    if (complete) *complete = whole;
    return names;
}

// ---- one image ---------------------------------------------------------------------

std::vector<std::uint8_t> CBackgroundImage::EncodeDescriptor() const
{
    ArchiveWriter w;
    // The version comes first and steers DecodeDescriptor, which must read the fields in exactly
    // this order.
    w.WriteInt32(2);
    w.WriteString(name);
    for (double v : {lowerLeftLat, lowerLeftLon, upperRightLat, upperRightLon, lowerLeftX,
                     lowerLeftY, upperRightX, upperRightY, centreX, centreY, rotation, reserved})
        w.WriteDouble(v);
    w.WriteInt32(pixelsX);
    w.WriteInt32(pixelsY);
    // The two further corners stand last because a version 1 descriptor ends after the pixel
    // counts.
    for (double v : {upperLeftX, upperLeftY, lowerRightX, lowerRightY}) w.WriteDouble(v);
    return w.TakeData();
}

bool CBackgroundImage::DecodeDescriptor(std::span<const std::uint8_t> bytes)
{
    // Everything is read into a separate object, so a damaged descriptor leaves this image
    // unchanged.
    CBackgroundImage d;
    try {
        ArchiveReader r = ArchiveReader::View(bytes);
        const std::int32_t version = r.ReadInt32();
        d.name = r.ReadString();
        double* fields[] = {&d.lowerLeftLat, &d.lowerLeftLon, &d.upperRightLat, &d.upperRightLon,
                            &d.lowerLeftX,   &d.lowerLeftY,   &d.upperRightX,   &d.upperRightY,
                            &d.centreX,      &d.centreY,      &d.rotation,      &d.reserved};
        for (double* f : fields) *f = r.ReadDouble();
        d.pixelsX = r.ReadInt32();
        d.pixelsY = r.ReadInt32();
        if (version >= 2) {
            d.upperLeftX = r.ReadDouble();
            d.upperLeftY = r.ReadDouble();
            d.lowerRightX = r.ReadDouble();
            d.lowerRightY = r.ReadDouble();
        } else {
            // Version 1 has no such corners; the mark makes DrawD2D derive the upper left one from
            // the other two.
            d.upperLeftX = d.upperLeftY = d.lowerRightX = d.lowerRightY = kNoCorner;
        }
        // Bytes left over mean the layout is not the one just read, so the descriptor is refused.
        if (!r.AtEnd()) return false;
    } catch (const ArchiveError&) {
        return false;
    }
    // The descriptor holds no picture. The present one is moved across first, or the assignment of
    // the whole object would drop it.
    d.picture = std::move(picture);
    *this = std::move(d);
    return true;
}

void CBackgroundImage::LoadPicture(Storage& images)
{
    auto stream = images.OpenStream(PictureStreamName(name));
    // Without a stream the picture held so far stays; callers wanting none must reset it first, as
    // Append does.
    if (!stream) return;
    const std::vector<std::uint8_t> bytes = ReadAll(*stream);
    picture = platform::DecodePicture(bytes);
}

bool CBackgroundImage::Save(Storage& images) const
{
    return WriteAll(images, name, EncodeDescriptor());
}

// The grid corners are passed y before x, unlike the order in the descriptor. The fields are set
// before the storage is opened, so they hold the new values even after a false return. A missing
// picture is no failure: the result is still true, and the drawing methods skip the image.
bool CBackgroundImage::Create(Storage& root, const std::string& imageName, double rot, double llLat,
                              double llLon, double urLat, double urLon, double llY, double llX,
                              double ulY, double ulX, double urY, double urX, double lrY,
                              double lrX, std::int32_t px, std::int32_t py)
{
    name = imageName;
    rotation = rot;
    lowerLeftLat = llLat;
    lowerLeftLon = llLon;
    upperRightLat = urLat;
    upperRightLon = urLon;
    lowerLeftY = llY;
    lowerLeftX = llX;
    upperLeftY = ulY;
    upperLeftX = ulX;
    upperRightY = urY;
    upperRightX = urX;
    lowerRightY = lrY;
    lowerRightX = lrX;
    pixelsX = px;
    pixelsY = py;
    auto images = OpenImages(root);
    if (!images) {
        Message(std::string(kImagesStorageMessage) + "\nNo image entered.");
        return false;
    }
    LoadPicture(*images);
    return true;
}

bool CBackgroundImage::DrawGdi(platform::Canvas& canvas, const ViewConversion& conversion,
                               bool printing)
{
    // An image whose picture is missing or did not decode is skipped.
    if (!picture || !picture->Ok()) return false;
    centreX = (lowerLeftX + upperRightX) / 2;
    centreY = (lowerLeftY + upperRightY) / 2;
    const Matrix3x2D& t = conversion.transform;
    const auto p1 = t.TransformPointD(lowerLeftX, lowerLeftY);
    const auto p2 = t.TransformPointD(upperRightX, upperRightY);
    // Whole device pixels. Device y grows downwards, so the lower left corner gives the larger y,
    // and the height below is bottom - top.
    const double left = std::trunc(p1.x), bottom = std::trunc(p1.y);
    const double right = std::trunc(p2.x), top = std::trunc(p2.y);
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with coordinates that are too large.
    for (double v : {left, top, right, bottom})
        if (!(std::fabs(v) <= kGdiLimit)) return false;
    const int width = picture->Width(), height = picture->Height();
    if (width < kMinPixels || height < kMinPixels) return false;
    double angle = 0.0;
    // Printing leaves the picture unturned and sets no least size for the box; on screen, a box
    // under 10 pixels either way is not drawn.
    if (!printing) {
        if (right - left < kMinPixels || bottom - top < kMinPixels) return false;
        // The turn that brings the picture's diagonal onto the device one.
        const double r = PointBearing(left, top, right, bottom) - PointBearing(0, 0, width, height);
        // A 200 x 100 picture in a 400 x 200 box has the same diagonal direction as its box, so
        // the angle is 0. The bearings are in radians, the canvas takes degrees.
        angle = -r * 180.0 / kPi;  // the canvas turns counter-clockwise as seen
    }
    canvas.Save();
    // The box is already in device pixels, so the view's transform must not be applied again. Save
    // and Restore give it back to whatever is drawn next.
    canvas.ResetTransform();
    canvas.DrawImage(*picture, left, top, right - left, bottom - top, 1.0, angle);
    canvas.Restore();
    return true;
}

// Draws an upright rectangle around the image's centre and lets the canvas turn it. The sides are
// measured between transformed corners, so a turned image keeps its true size, which the box of
// two opposite corners alone would not give.
bool CBackgroundImage::DrawD2D(platform::Canvas& canvas, const Matrix3x2D& viewTransform)
{
    if (!picture || !picture->Ok()) return false;
    // Images without the two other corners (version 1) are taken as
    // rectangles along the grid.
    double ulX = upperLeftX, ulY = upperLeftY;
    // The upper left corner then takes x from the lower left and y from the upper right: (0,0) and
    // (200,100) give (0,100).
    if (!HasCorner(ulX, ulY)) {
        ulX = lowerLeftX;
        ulY = upperRightY;
    }
    // Derived anew from two opposite corners at each drawing; the turn below is about this point.
    centreX = (lowerLeftX + upperRightX) / 2;
    centreY = (lowerLeftY + upperRightY) / 2;
    const auto a = viewTransform.TransformPointD(lowerLeftX, lowerLeftY);
    const auto c = viewTransform.TransformPointD(ulX, ulY);
    const auto b = viewTransform.TransformPointD(upperRightX, upperRightY);
    const auto m = viewTransform.TransformPointD(centreX, centreY);
    // Width is upper left to upper right, height lower left to upper left. Corners (0,0), (0,100),
    // (200,100) at one pixel per unit give 200 by 100.
    const double w = std::hypot(b.x - c.x, b.y - c.y);
    const double h = std::hypot(c.x - a.x, c.y - a.y);
    // Corners that did not transform to finite numbers, and images under half a pixel on a side,
    // are not drawn.
    if (!(std::isfinite(w) && std::isfinite(h) && std::isfinite(m.x) && std::isfinite(m.y)) ||
        w < 0.5 || h < 0.5)
        return false;
    // Compares the diagonal on the grid with the picture's own. A 200 x 100 picture on corners
    // (0,0) and (200,100) has equal bearings and is not turned.
    const double degrees = (PointBearing(lowerLeftX, lowerLeftY, upperRightX, upperRightY) -
                            PointBearing(0, 0, picture->Width(), picture->Height())) *
                           180.0 / kPi;
    canvas.Save();
    canvas.ResetTransform();
    // Turned clockwise as seen by `degrees`; the canvas turns the other way.
    canvas.DrawImage(*picture, m.x - w / 2, m.y - h / 2, w, h, 1.0, -degrees);
    canvas.Restore();
    return true;
}

// ---- the list ----------------------------------------------------------------------

namespace {

// The versions must agree with the code above: ReadImageNames reads the list as version 1, and
// EncodeDescriptor writes 2 at the head of each descriptor.
const document::NamedObjectKind kImageList{
    .listStream = kImageNamesStream,
    .listVersion = 1,
    .objectVersion = 2,
    .one = "image",
    .many = "background images",
    .list = "list of background images",
    .stem = "map",
    .question = kReplaceDamagedImages,
};

}  // namespace

// The images as the named-object list sees them, in the storage "Images".
class CBackgroundImageList::Objects : public document::NamedObjects {
public:
    // Made anew for each load and each save, so the picture failure flag starts out false every
    // time. It works directly on the list's own images.
    explicit Objects(CBackgroundImageList& list) : m_list(list) {}
    std::size_t Count() const override { return m_list.m_images.size(); }
    const void* Id(std::size_t i) const override { return m_list.m_images[i].get(); }
    std::string& Name(std::size_t i) override { return m_list.m_images[i]->name; }
    document::ObjectRead Append(Storage& images, const std::string& stream,
                                std::span<const std::uint8_t> bytes) override
    {
        // The image joins the list only once it is decoded, so an unreadable descriptor leaves no
        // half-filled entry behind.
        auto image = std::make_unique<CBackgroundImage>();
        if (!image->DecodeDescriptor(bytes)) return document::ObjectRead::Unreadable;
        // The picture is the one beside the descriptor's stream.
        image->name = stream;
        image->picture.reset();
        image->LoadPicture(images);
        // An image without a picture is kept and counts as complete; it just is not drawn.
        m_list.m_images.push_back(std::move(image));
        return document::ObjectRead::Complete;
    }
    void RemoveLast() override { m_list.m_images.pop_back(); }
    void MoveLast(std::size_t to) override { document::MoveLastTo(m_list.m_images, to); }
    bool MayName(const std::string& name) const override { return IsImageStreamName(name); }
    bool Write(Storage& images, std::size_t i) override { return m_list.m_images[i]->Save(images); }
    void Renamed(Storage& images, std::size_t i, const std::string& from, bool) override
    {
        // The picture goes with the image. The streams of the old name are
        // not this image's alone (the name was refused because something
        // else has it), so they stay.
        if (!IsImageStreamName(from)) return;
        // The image already bears its new name here; the old one comes in as from.
        const std::string to = PictureStreamName(m_list.m_images[i]->name);
        // No picture under the old name is no failure. The write stands before the || so that it
        // is tried even after an earlier failure, which stays recorded.
        if (auto old = images.OpenStream(PictureStreamName(from)))
            m_pictureFailed = !WriteAll(images, to, ReadAll(*old)) || m_pictureFailed;
    }
    bool PictureFailed() const { return m_pictureFailed; }

private:
    CBackgroundImageList& m_list;
    bool m_pictureFailed = false;
};

CBackgroundImageList::CBackgroundImageList() : m_list(kImageList) {}

// The result is true even when the images could not be read; the user learns of that through the
// message alone.
bool CBackgroundImageList::Load(CBrantlowDoc&, Storage& job)
{
    Load(job);
    return true;
}

void CBackgroundImageList::Save(CBrantlowDoc&, Storage& job)
{
    // This form of Save returns nothing, so the failure is kept in a member.
    m_saveFailed = !Save(job);
}

void CBackgroundImageList::Load(Storage& root)
{
    // Only the address is kept: AddImage and RemoveImage use it later, so the storage must outlive
    // them or be replaced by another Load.
    m_storage = &root;
    // Emptied before the storage is opened, so a failure leaves no images of an earlier job.
    // Pointers handed out before are invalid from here on.
    m_images.clear();
    auto images = OpenImages(root);
    if (!images) {
        Message(kImagesStorageMessage);
        return;
    }
    Objects objects(*this);
    m_list.Load(*images, objects);
    // Descriptors the list does not name (pictures are no descriptors).
    std::vector<std::string> named;
    // Asked after m_list.Load, which must have read the list before its names can be told from the
    // strays.
    m_list.NamedStreams(named);
    std::vector<std::string> unlisted;
    for (const auto& e : images->Enumerate()) {
        const std::string lower = Lower(e.name);
        if (e.kind != platform::ElementKind::Stream || lower.ends_with(".png")) continue;
        if (std::none_of(named.begin(), named.end(),
                         [&](const std::string& n) { return Lower(n) == lower; }))
            unlisted.push_back(e.name);
    }
    // Sorted so that the order of the images taken in does not depend on how the storage
    // enumerates them.
    std::sort(unlisted.begin(), unlisted.end());
    if (!unlisted.empty()) m_list.TakeUnlisted(*images, objects, unlisted);
}

// Writes to the storage it is given and leaves the one remembered by Load as it was.
bool CBackgroundImageList::Save(Storage& root)
{
    auto images = OpenImages(root);
    if (!images) {
        Message(kImagesStorageMessage);
        return false;
    }
    Objects objects(*this);
    // The order counts: pictures are copied during m_list.Save, so their failure can only be asked
    // for afterwards.
    const bool ok = m_list.Save(*images, objects) && !objects.PictureFailed();
    if (!ok)
        Message(std::string(kImagesStorageMessage) + "\nThe background images were not saved.");
    return ok;
}

CBackgroundImage* CBackgroundImageList::AddImage(const std::string& name, double rotation,
                                                 double llLat, double llLon, double urLat,
                                                 double urLon, double llY, double llX, double ulY,
                                                 double ulX, double urY, double urX, double lrY,
                                                 double lrX, std::int32_t pixelsX,
                                                 std::int32_t pixelsY)
{
    // One record per name: the descriptor stream is named by it.
    CBackgroundImage* image = Find(name);
    // A name already present, in whatever case, updates that record in place, so its position in
    // the list and pointers to it stay valid.
    if (!image) {
        m_images.push_back(std::make_unique<CBackgroundImage>());
        image = m_images.back().get();
    }
    // The result of Create is not passed on: the image stays in the list even if the storage could
    // not be opened. Without a remembered storage only the name is set. The returned pointer is
    // never null.
    if (m_storage) {
        image->Create(*m_storage, name, rotation, llLat, llLon, urLat, urLon, llY, llX, ulY, ulX,
                      urY, urX, lrY, lrX, pixelsX, pixelsY);
    } else {
        Message(std::string(kImagesStorageMessage) + "\nNo image entered.");
        image->name = name;
    }
    return image;
}

// True means that an image of that name, compared without case, was in the list. It is gone from
// memory even when the storage cannot be opened to delete its streams.
bool CBackgroundImageList::RemoveImage(const std::string& name)
{
    const std::string wanted = Lower(name);
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if (Lower((*it)->name) != wanted) continue;
        // Copied before the erase, which destroys the record and its name; the streams are deleted
        // under the stored spelling, not the caller's.
        const std::string stored = (*it)->name;
        m_images.erase(it);
        if (!m_storage) return true;
        auto images = OpenImages(*m_storage);
        if (!images) {
            Message(kImagesStorageMessage);
            return true;
        }
        images->DestroyElement(stored);  // a missing element is no matter
        images->DestroyElement(PictureStreamName(stored));
        m_list.Forget(stored);
        // The list is written with the job; until then it must not name the removed image.
        return true;
    }
    return false;
}

int CBackgroundImageList::GetNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& image : m_images) names.push_back(image->name);
    return static_cast<int>(names.size());
}

// Ignores case. The pointer stays good while other images are added, as the vector holds owning
// pointers and not the records, but not past the image's removal or a new Load.
CBackgroundImage* CBackgroundImageList::Find(const std::string& name)
{
    const std::string wanted = Lower(name);
    for (auto& image : m_images)
        if (Lower(image->name) == wanted) return image.get();
    return nullptr;
}

// Paints in list order, so later images cover earlier ones. Like DrawD2D, it returns the number of
// images in the list, including any that were skipped.
int CBackgroundImageList::DrawGdi(platform::Canvas& canvas, const ViewConversion& conversion,
                                  bool printing)
{
    for (auto& image : m_images) image->DrawGdi(canvas, conversion, printing);
    return GetCount();
}

int CBackgroundImageList::DrawD2D(platform::Canvas& canvas, const Matrix3x2D& viewTransform)
{
    for (auto& image : m_images) image->DrawD2D(canvas, viewTransform);
    return GetCount();
}

// ---- registration --------------------------------------------------------------------

CBackgroundImageList* GetBackgroundImages(const CBrantlowDoc& doc)
{
    // Null when the job has no such part or the part is of another type, so callers must test it.
    return dynamic_cast<CBackgroundImageList*>(doc.GetJobPart(JobPart::BackgroundImages));
}

void RegisterBackgroundImagesJobPart()
{
    RegisterJobPart(JobPart::BackgroundImages,
                    [](CBrantlowDoc&) { return std::make_unique<CBackgroundImageList>(); });
}

void RegisterBackgroundImageLayer()
{
    RegisterLayerPainter(PlanLayer::BackgroundImages, [](PlanLayerContext& c) {
        CBackgroundImageList* list = GetBackgroundImages(c.doc);
        // A job without the part simply paints nothing in this layer.
        if (!list) return;
        if (c.printing)
            list->DrawGdi(c.canvas, c.conversion, true);
        else
            list->DrawD2D(c.canvas, c.conversion.transform);
    });
}

}  // namespace planview
