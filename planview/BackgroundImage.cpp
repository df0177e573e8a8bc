#include "planview/BackgroundImage.h"

#include <cctype>
#include <cmath>

#include "core/Geometry.h"
#include "core/Text.h"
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

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool HasCorner(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < kNoCorner / 10 &&
           std::fabs(y) < kNoCorner / 10;
}

}  // namespace

std::string PictureStreamName(const std::string& imageName)
{
    if (imageName.find(".png") != std::string::npos) return imageName;
    return imageName + ".png";
}

bool IsImageStreamName(const std::string& imageName)
{
    const std::string picture = PictureStreamName(imageName);
    return document::IsObjectStreamName(imageName) && document::IsObjectStreamName(picture) &&
           Lower(imageName) != kImageNamesStream && Lower(picture) != kImageNamesStream;
}

std::vector<std::string> ReadImageNames(std::span<const std::uint8_t> bytes, bool* complete)
{
    if (complete) *complete = true;
    std::vector<std::string> names;
    try {
        ArchiveReader r = ArchiveReader::View(bytes);
        r.ReadInt32();  // the version: read, not looked at
        const std::uint32_t count = r.ReadCount(0);
        for (std::uint32_t i = 0; i < count; ++i) names.push_back(r.ReadString());
    } catch (const ArchiveError&) {
        // the names read so far stand
        if (complete) *complete = false;
    }
    return names;
}

// ---- one image ---------------------------------------------------------------------

std::vector<std::uint8_t> CBackgroundImage::EncodeDescriptor() const
{
    ArchiveWriter w;
    w.WriteInt32(2);
    w.WriteString(name);
    for (double v : {lowerLeftLat, lowerLeftLon, upperRightLat, upperRightLon, lowerLeftX,
                     lowerLeftY, upperRightX, upperRightY, centreX, centreY, rotation, reserved})
        w.WriteDouble(v);
    w.WriteInt32(pixelsX);
    w.WriteInt32(pixelsY);
    for (double v : {upperLeftX, upperLeftY, lowerRightX, lowerRightY}) w.WriteDouble(v);
    return w.TakeData();
}

bool CBackgroundImage::DecodeDescriptor(std::span<const std::uint8_t> bytes)
{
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
            d.upperLeftX = d.upperLeftY = d.lowerRightX = d.lowerRightY = kNoCorner;
        }
    } catch (const ArchiveError&) {
        return false;
    }
    d.picture = std::move(picture);
    *this = std::move(d);
    return true;
}

void CBackgroundImage::LoadPicture(Storage& images)
{
    auto stream = images.OpenStream(PictureStreamName(name));
    if (!stream) return;
    const std::vector<std::uint8_t> bytes = ReadAll(*stream);
    picture = platform::DecodePicture(bytes);
}

bool CBackgroundImage::Load(Storage& images, const std::string& streamName, bool* storedNameDiffers)
{
    if (storedNameDiffers) *storedNameDiffers = false;
    auto stream = images.OpenStream(streamName);
    if (!stream) return false;
    name = streamName;
    if (!DecodeDescriptor(ReadAll(*stream))) return false;
    // The image is its stream's: a descriptor naming another is damaged, and
    // the picture stays the one beside its descriptor.
    if (storedNameDiffers)
        *storedNameDiffers = !document::StoredNameMatchesStream(name, streamName);
    name = streamName;
    picture.reset();
    LoadPicture(images);
    return true;
}

bool CBackgroundImage::Save(Storage& images) const
{
    return WriteAll(images, name, EncodeDescriptor());
}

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
    if (!picture || !picture->Ok()) return false;
    centreX = (lowerLeftX + upperRightX) / 2;
    centreY = (lowerLeftY + upperRightY) / 2;
    const Matrix3x2D& t = conversion.transform;
    const auto p1 = t.TransformPointD(lowerLeftX, lowerLeftY);
    const auto p2 = t.TransformPointD(upperRightX, upperRightY);
    const double left = std::trunc(p1.x), bottom = std::trunc(p1.y);
    const double right = std::trunc(p2.x), top = std::trunc(p2.y);
    for (double v : {left, top, right, bottom})
        if (!(std::fabs(v) <= kGdiLimit)) return false;
    const int width = picture->Width(), height = picture->Height();
    if (width < kMinPixels || height < kMinPixels) return false;
    double angle = 0.0;
    if (!printing) {
        if (right - left < kMinPixels || bottom - top < kMinPixels) return false;
        // The turn that brings the picture's diagonal onto the device one.
        const double r = PointBearing(left, top, right, bottom) - PointBearing(0, 0, width, height);
        angle = -r * 180.0 / kPi;  // the canvas turns counter-clockwise as seen
    }
    canvas.Save();
    canvas.ResetTransform();
    canvas.DrawImage(*picture, left, top, right - left, bottom - top, 1.0, angle);
    canvas.Restore();
    return true;
}

bool CBackgroundImage::DrawD2D(platform::Canvas& canvas, const Matrix3x2D& viewTransform)
{
    if (!picture || !picture->Ok()) return false;
    // Images without the two other corners (version 1) are taken as
    // rectangles along the grid.
    double ulX = upperLeftX, ulY = upperLeftY;
    if (!HasCorner(ulX, ulY)) {
        ulX = lowerLeftX;
        ulY = upperRightY;
    }
    centreX = (lowerLeftX + upperRightX) / 2;
    centreY = (lowerLeftY + upperRightY) / 2;
    const auto a = viewTransform.TransformPointD(lowerLeftX, lowerLeftY);
    const auto c = viewTransform.TransformPointD(ulX, ulY);
    const auto b = viewTransform.TransformPointD(upperRightX, upperRightY);
    const auto m = viewTransform.TransformPointD(centreX, centreY);
    const double w = std::hypot(b.x - c.x, b.y - c.y);
    const double h = std::hypot(c.x - a.x, c.y - a.y);
    if (!(std::isfinite(w) && std::isfinite(h) && std::isfinite(m.x) && std::isfinite(m.y)) ||
        w < 0.5 || h < 0.5)
        return false;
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

bool CBackgroundImageList::Load(CBrantlowDoc&, Storage& job)
{
    Load(job);
    return true;
}

void CBackgroundImageList::Save(CBrantlowDoc&, Storage& job)
{
    m_saveFailed = !Save(job);
}

void CBackgroundImageList::Load(Storage& root)
{
    m_storage = &root;
    m_streams.BeginLoad();
    m_images.clear();
    auto images = OpenImages(root);
    if (!images) {
        Message(kImagesStorageMessage);
        return;
    }
    std::vector<std::string> names;
    if (auto stream = images->OpenStream(kImageNamesStream)) {
        bool complete = true;
        names = ReadImageNames(ReadAll(*stream), &complete);
        if (!complete) m_streams.ListDamaged();
    }
    for (const std::string& n : names) {
        if (!IsImageStreamName(n) || !m_streams.TakeListedName(n)) {
            m_streams.ListDamaged();
            continue;
        }
        auto image = std::make_unique<CBackgroundImage>();
        bool differs = false;
        if (!image->Load(*images, n, &differs)) {
            // Nothing of it can be shown; the list keeps naming it, in its
            // stored order until the user agrees to replace the damage.
            if (images->HasElement(n)) m_streams.Held(n);
            m_streams.ListDamaged();
            continue;
        }
        if (differs) m_streams.Damaged(n);
        m_images.push_back(std::move(image));
    }
    if (m_streams.IsListDamaged()) Message(kImageListDamaged);
    if (!m_streams.DamagedNames().empty())
        Message(core::Format(kImagesDamaged, m_streams.DamagedNames()));
}

bool CBackgroundImageList::Save(Storage& root)
{
    const bool keep = m_streams.KeepStored(kReplaceDamagedImages);
    auto images = OpenImages(root);
    if (!images) {
        Message(kImagesStorageMessage);
        return false;
    }
    // Each image's descriptor and picture streams are named by it: a name
    // that may not be written (another's, the job's, too long for the
    // picture's stream) becomes a fresh one, and the picture goes along.
    std::vector<std::string*> objectNames;
    std::vector<bool> kept;
    for (auto& image : m_images) {
        objectNames.push_back(&image->name);
        kept.push_back(keep && m_streams.IsKept(image->name));
    }
    std::vector<std::string> originals;
    for (const std::string* n : objectNames) originals.push_back(*n);
    for (std::size_t i = 0; i < m_images.size(); ++i)
        if (!kept[i] && !IsImageStreamName(m_images[i]->name))
            m_images[i]->name.clear();  // refused below, renamed with the others
    auto renamed = m_streams.NameStreams(*images, objectNames, kept, "map");
    bool ok = true;
    for (const auto& [i, refused] : renamed) {
        const std::string& from = originals[i];
        const std::string& to = m_images[i]->name;
        Message(core::Format(kImageRenamed, from, to));
        if (!IsImageStreamName(from)) continue;
        // The picture goes with the image. The streams of the old name are
        // not this image's alone (the name was refused because something
        // else has it), so they stay.
        if (auto old = images->OpenStream(PictureStreamName(from)))
            ok = WriteAll(*images, PictureStreamName(to), ReadAll(*old)) && ok;
    }

    std::vector<std::string> names;
    for (const auto& image : m_images) names.push_back(image->name);
    // Images that could not be read stay named while their damage is kept.
    if (keep) names.insert(names.end(), m_streams.HeldNames().begin(), m_streams.HeldNames().end());
    if (!m_streams.IsListKept()) {
        ArchiveWriter w;
        w.WriteInt32(1);
        w.WriteCount(names.size());
        for (const std::string& n : names) w.WriteString(n);
        ok = WriteAll(*images, kImageNamesStream, w.Data()) && ok;
    }
    for (std::size_t i = 0; i < m_images.size(); ++i)
        if (!kept[i]) ok = m_images[i]->Save(*images) && ok;
    if (!ok)
        Message(std::string(kImagesStorageMessage) + "\nThe background images were not saved.");
    if (const std::string unlisted = m_streams.UnlistedNames(names); !unlisted.empty())
        Message(core::Format(kImagesUnlisted, unlisted));
    m_streams.Saved(names);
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
    if (!image) {
        m_images.push_back(std::make_unique<CBackgroundImage>());
        image = m_images.back().get();
    }
    if (m_storage) {
        image->Create(*m_storage, name, rotation, llLat, llLon, urLat, urLon, llY, llX, ulY, ulX,
                      urY, urX, lrY, lrX, pixelsX, pixelsY);
    } else {
        Message(std::string(kImagesStorageMessage) + "\nNo image entered.");
        image->name = name;
    }
    return image;
}

bool CBackgroundImageList::RemoveImage(const std::string& name)
{
    const std::string wanted = Lower(name);
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if (Lower((*it)->name) != wanted) continue;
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
        m_streams.Forget(stored);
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

CBackgroundImage* CBackgroundImageList::Find(const std::string& name)
{
    const std::string wanted = Lower(name);
    for (auto& image : m_images)
        if (Lower(image->name) == wanted) return image.get();
    return nullptr;
}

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
        if (!list) return;
        if (c.printing)
            list->DrawGdi(c.canvas, c.conversion, true);
        else
            list->DrawD2D(c.canvas, c.conversion.transform);
    });
}

}  // namespace planview
