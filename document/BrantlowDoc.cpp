/*
 * Builds and tears down the job document and keeps the process-wide tables through which other
 * subsystems plug into it. Subsystems register a factory per part and named hooks for opened jobs;
 * both tables share one mutex. The constructor asks the factories for the parts, so a factory has
 * to be registered before the document is created to have any effect on it. The rest are small
 * services on the finished document: splitting the job path, adding points, merging string stores
 * into folders and switching the length unit.
 */
#include "document/BrantlowDoc.h"

#include "core/Geometry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/Settings.h"

using core::LowerAscii;
using document::FindJobPart;
using document::JobPart;
using document::JobPartFactory;
using document::kCommandFeet;
using document::kCommandMeters;
using document::kCommandSurveyFeet;
using document::kJobPartCount;

// ---- part registry ---------------------------------------------------------------

namespace {

std::mutex& RegistryMutex()
{
    // Built on the first call, so registration from another file's static initialiser works
    // whatever the order of initialisation.
    static std::mutex mutex;
    return mutex;
}

// Callers hold RegistryMutex while they use the returned reference. An entry that was never
// registered is an empty function.
std::array<JobPartFactory, kJobPartCount>& Registry()
{
    static std::array<JobPartFactory, kJobPartCount> factories;
    return factories;
}

}  // namespace

namespace document {

const char* JobPartName(JobPart part)
{
    switch (part) {
    case JobPart::CurrentSurfaceModel:
        return "surface model";
    case JobPart::Drains:
        return "drains";
    case JobPart::Pipes:
        return "pipes";
    case JobPart::Banks:
        return "banks";
    case JobPart::AllwayStops:
        return "allwaystops";
    case JobPart::AllwayOutlets:
        return "allwayoutlets";
    case JobPart::BackgroundImages:
        return "Images";
    case JobPart::CatchmentAreas:
        return "catchment areas";
    case JobPart::GradingField:
        return "gradingfieldssmooth";
    case JobPart::Contours:
        return "contours";
    case JobPart::SurfaceList:
        return "SurfaceParametersList";
    }
    return "";
}

void RegisterJobPart(JobPart part, JobPartFactory factory)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The part's value is used directly as the index, so it must lie between 0 and kJobPartCount -
    // 1. A second registration for the same part replaces the first.
    Registry()[static_cast<std::size_t>(part)] = std::move(factory);
}

// Returns a copy, so the caller runs the factory after the lock is gone and the factory may itself
// use the registry.
JobPartFactory FindJobPart(JobPart part)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry()[static_cast<std::size_t>(part)];
}

void ClearJobParts()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (auto& f : Registry()) f = nullptr;
}

namespace {

std::map<std::string, JobOpenedHook>& OpenedHooks()
{
    static std::map<std::string, JobOpenedHook> hooks;
    return hooks;
}

}  // namespace

void RegisterJobOpenedHook(const std::string& name, JobOpenedHook hook)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // An empty hook removes the entry of that name, and a name already present gets the new hook,
    // so registering twice does not make it run twice.
    if (hook)
        OpenedHooks()[name] = std::move(hook);
    else
        OpenedHooks().erase(name);
}

void RunJobOpenedHooks(CBrantlowDoc& doc)
{
    // The hooks run from a copy, outside the lock. The mutex is not recursive, so a hook that
    // registered or removed a hook while it was held would lock up. Such a change counts from the
    // next run. The map's order makes them run sorted by name.
    std::map<std::string, JobOpenedHook> hooks;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        hooks = OpenedHooks();
    }
    for (auto& [name, hook] : hooks) hook(doc);
}

}  // namespace document

// ---- texts -------------------------------------------------------------------------

// ---- construction and destruction -----------------------------------------------------

std::unique_ptr<CJobPartObject> CBrantlowDoc::MakePart(JobPart part)
{
    // The factory receives the document while its constructor is still running: parts later in the
    // order are still null and the unit fields hold their defaults. A part without a factory stays
    // null, so users of the parts must check.
    JobPartFactory factory = FindJobPart(part);
    return factory ? factory(*this) : nullptr;
}

CBrantlowDoc::CBrantlowDoc()
{
    // The members are built in their declared order; the parts of other
    // subsystems in the same order.
    m_pModel = MakePart(JobPart::CurrentSurfaceModel);
    m_pDrains = MakePart(JobPart::Drains);
    m_pPipes = MakePart(JobPart::Pipes);
    m_pBanks = MakePart(JobPart::Banks);
    m_pAllwayStops = MakePart(JobPart::AllwayStops);
    m_pAllwayOutlets = MakePart(JobPart::AllwayOutlets);
    m_pBackgroundImages = MakePart(JobPart::BackgroundImages);
    m_pCatchmentAreas = MakePart(JobPart::CatchmentAreas);
    m_pField = MakePart(JobPart::GradingField);
    m_pContours = MakePart(JobPart::Contours);

    // Attribute row i belongs to point record i: whatever compacts the
    // records drops the rows of deleted points first.
    m_points.SetAttributeTable(&m_attributes);

    // SetLengthUnit writes this same setting, so a new document starts in the unit chosen last, or
    // in metres (0) when none is stored.
    const int unit = platform::CurrentSettings().GetInt("MODES", "DISTANCE", 0);
    m_nLengthUnit = m_nLengthUnit2 = m_nLengthUnit3 = unit;
    m_nAngleFormat = 0;
    m_nCurrentSurface = 1;
    m_bModified = true;
    m_bDrawing = 0;
    m_bWriteBeforeArchive = 1;
    m_strArchiveLabel.clear();
}

CBrantlowDoc::~CBrantlowDoc()
{
    // The close works on the parts, points and folders, so it has to run here, while all members
    // still exist.
    if (!m_bClosed) OnCloseDocument();
    // Members go in the reverse order of construction; the point database
    // leaves its shared header on the way.
    m_layers.SetPointDatabase(nullptr);
}

bool CBrantlowDoc::OnNewDocument()
{
    m_bModified = false;
    return true;
}

CJobPartObject* CBrantlowDoc::GetJobPart(JobPart part) const
{
    switch (part) {
    case JobPart::CurrentSurfaceModel:
        return m_pModel.get();
    case JobPart::Drains:
        return m_pDrains.get();
    case JobPart::Pipes:
        return m_pPipes.get();
    case JobPart::Banks:
        return m_pBanks.get();
    case JobPart::AllwayStops:
        return m_pAllwayStops.get();
    case JobPart::AllwayOutlets:
        return m_pAllwayOutlets.get();
    case JobPart::BackgroundImages:
        return m_pBackgroundImages.get();
    case JobPart::CatchmentAreas:
        return m_pCatchmentAreas.get();
    case JobPart::GradingField:
        return m_pField.get();
    case JobPart::Contours:
        return m_pContours.get();
    case JobPart::SurfaceList:
        return m_pSurfaceList.get();
    }
    return nullptr;
}

void CBrantlowDoc::ReleaseStorages()
{
    // Nothing may reach the released stream through the point database.
    m_layers.SetPointDatabase(nullptr);
    m_points.Detach();
    // Relies on the part values running from 0 without gaps. Parts let go of their storage before
    // the document drops its own references.
    for (int part = 0; part < kJobPartCount; ++part)
        if (CJobPartObject* object = GetJobPart(static_cast<JobPart>(part))) object->Release();
    // The surface storage and the database stream lie inside the job storage, so they go first and
    // the job storage last.
    m_pSurfaceStorage.reset();
    m_pDatabaseStream.reset();
    m_pJobStorage.reset();
}

// ---- path parts -----------------------------------------------------------------------

void CBrantlowDoc::SplitJobPath(const std::string& path, std::string& drive, std::string& folder,
                                std::string& name, std::string& extension)
{
    drive.clear();
    const auto slash = path.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = file.find_last_of('.');
    // A leading dot belongs to the name. "/jobs/site.v2.qrvdat" gives "/jobs/", "site.v2" and
    // ".qrvdat", while "/jobs/.qrvdat" gives the name ".qrvdat" and no extension.
    if (dot == std::string::npos || dot == 0) {
        name = file;
        extension.clear();
    } else {
        name = file.substr(0, dot);
        extension = file.substr(dot);
    }
}

void CBrantlowDoc::SetJobPath(const std::string& path)
{
    m_strPathName = path;
    std::string extension;
    SplitJobPath(path, m_strDrive, m_strDirectory, m_strJobName, extension);
}

// ---- services ---------------------------------------------------------------------------

std::int32_t CBrantlowDoc::AddPoint(const std::string& layerName, std::int32_t number, double x,
                                    double y, float height, const std::string& code,
                                    const std::string& description, std::int32_t tag,
                                    float chainage, float offset, float designHeight,
                                    std::uint8_t flags, std::int32_t, bool resort)
{
    // The one resort flag fills both of the database's last two arguments. Any negative index
    // comes back as kPointRefused.
    const std::int32_t index =
        m_points.AddPoint(layerName, number, x, y, height, code, description, tag, chainage, offset,
                          designHeight, flags, resort, resort);
    return index < 0 ? kPointRefused : index;
}

void CBrantlowDoc::WireStore(CStringStore& store)
{
    store.SetPointDatabase(&m_points);
    store.SetLayerTable(&m_layers);
    // A trimmed vertex's point stays while another folder still uses it.
    const CStringStore* self = &store;
    // The query keeps this document and the store's address, so the store must not run it once the
    // document is gone. The store itself is skipped, since its own use of the point must not
    // count.
    store.SetPointUseQuery([this, self](int point) {
        for (const auto& folder : m_folders) {
            const CStringStore* other = folder->GetStore();
            if (other && other != self && other->RefersToPoint(point)) return true;
        }
        return false;
    });
}

void CBrantlowDoc::AddStringsToFolder(CStringStore* store, std::int32_t replaceSameName,
                                      std::int32_t skipIdentical)
{
    if (!store) return;
    // Owned from here on, so the store is freed on the merge path too; the caller must not touch
    // it after the call.
    std::unique_ptr<CStringStore> given(store);
    const std::string name = LowerAscii(given->GetName());
    for (auto& folder : m_folders) {
        if (LowerAscii(folder->GetName()) != name) continue;
        CStringStore* target = folder->GetStore();
        // The two flags apply to this merge alone; after CopyFrom they go back to skipping
        // identical strings and not replacing by name.
        target->m_bReplaceSameName = replaceSameName;
        target->m_bSkipIdentical = skipIdentical;
        target->CopyFrom(*given);
        target->m_bSkipIdentical = 1;
        target->m_bReplaceSameName = 0;
        target->SetBatchesBuilt(false);
        return;  // the given store goes here
    }
    // Clears the second flag everywhere so that the new folder ends up as the one folder carrying
    // it.
    for (auto& folder : m_folders) folder->SetSecondFlag(0);
    given->SetBatchesBuilt(false);
    given->SetPointDatabase(&m_points);
    auto folder = std::make_unique<CStringFolder>(given->GetName(), m_strDrive, m_strDirectory,
                                                  m_strJobName, &m_points);
    WireStore(*given);
    folder->SetStore(given.release());
    folder->SetFirstFlag(1);
    folder->SetSecondFlag(1);
    m_folders.push_back(std::move(folder));
}

CStringStore* CBrantlowDoc::FindStringFolder(const std::string& name) const
{
    // Compares case exactly, unlike AddStringsToFolder: strings added as "Bank" may land in a
    // folder "BANK", which is then found by "BANK" alone.
    for (const auto& folder : m_folders)
        if (folder->GetName() == name) return folder->GetStore();
    return nullptr;
}

void CBrantlowDoc::CleanStrings()
{
    for (auto& folder : m_folders)
        if (folder->GetStore()) folder->GetStore()->CleanVertices();
}

void CBrantlowDoc::SetLengthUnit(std::int32_t code)
{
    // The three codes change together. Only the codes change here; no stored coordinate is
    // converted.
    m_nLengthUnit = m_nLengthUnit2 = m_nLengthUnit3 = code;
    platform::CurrentSettings().SetInt("MODES", "DISTANCE", code);
}

int CBrantlowDoc::UnitCodeOfCommand(int command)
{
    switch (command) {
    case kCommandMeters:
        return 0;
    case kCommandFeet:
        return 1;
    case kCommandSurveyFeet:
        return 4;
    default:
        return -1;
    }
}

void CBrantlowDoc::RunUnitCommand(int command)
{
    // Tests for >= 0 because 0 is a real code (metres); other commands give -1 and leave the unit
    // and the settings alone.
    if (const int code = UnitCodeOfCommand(command); code >= 0) SetLengthUnit(code);
}
