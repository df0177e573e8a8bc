/*
 * Loads the plan view's GPS options and elevation bands from the settings, writes the bands back,
 * and keeps a job's list of grading grids. The grid count is read and written here, while the
 * grids themselves pass through a load and a save hook held in function-local slots. Load must
 * come before FollowPoints and Save: it records which parts were damaged and whether the single
 * grid is only a default made without points. FollowPoints uses the second fact to re-centre that
 * grid once points exist, and Save uses the first to ask before replacing damaged data.
 */
#include "planview/PlanViewProfile.h"

#include "core/HookList.h"
#include "platform/Prompt.h"

#include <cstdio>
#include <cstdlib>

#include "core/PointDatabase.h"
#include "platform/Archive.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace {

constexpr const char* kGps = "GPS";
constexpr const char* kBands = "SURFACEELEVATION";
constexpr const char* kDefaultHeights[8] = {"-0.4", "-0.2", "-0.1", "0.0",
                                            "0.1",  "0.2",  "0.4",  "999"};

// The hook lives in a function-local static, built on first call, so it can be set or read during
// static initialisation whatever the order of the source files.
CPlanGridList::LoadHook& LoadHookSlot()
{
    static CPlanGridList::LoadHook hook;
    return hook;
}

CPlanGridList::SaveHook& SaveHookSlot()
{
    static CPlanGridList::SaveHook hook;
    return hook;
}

// The check holds only when both hooks are set; one alone is not enough.
const core::ListedHook kGridListListing("plan view: loading and saving its grading grids (grids)",
                                        [] { return LoadHookSlot() && SaveHookSlot(); });

}  // namespace

void CPlanViewProfile::Read(const platform::Settings& s)
{
    m_gpsByTime = s.GetInt(kGps, "TimeInterval", 0) != 0;
    m_gpsTimeInterval = s.GetInt(kGps, "TimeIntervalValue", 5);
    m_gpsByPosition = s.GetInt(kGps, "PositionChange", 0) != 0;
    // Read as an unsigned integer and kept as a double.
    m_gpsPositionChange =
        static_cast<double>(static_cast<unsigned>(s.GetInt(kGps, "PositionChangeValue", 10)));
    m_gpsAutoZoomPan = s.GetInt(kGps, "AutoZoomPan", 0);
    m_gpsLocal = s.GetInt(kGps, "Local", 0) != 0;
    m_gpsBeepOnPointAdd = s.GetInt(kGps, "BeepOnPointAdd", 1) != 0;
    m_gpsSatelliteAlarm = s.GetInt(kGps, "AlarmNumSatsSounded", 1) != 0;

    m_elevationHeights.clear();
    m_elevationColours.clear();
    // Keys count from 1 and the defaults from 0, so Height1 falls back to "-0.4" and Height8 to
    // "999". Both lists are cleared first and grow together, which keeps them the same length, as
    // WriteBands requires.
    for (int n = 1; n <= 8; ++n) {
        const std::string text =
            s.GetString(kBands, "Height" + std::to_string(n), kDefaultHeights[n - 1]);
        m_elevationHeights.push_back(std::atof(text.c_str()));
        m_elevationColours.push_back(
            static_cast<std::uint32_t>(s.GetInt(kBands, "Color" + std::to_string(n), 0)));
    }
}

// Pads to at least eight characters with three decimals: -0.4 gives "-0.400" behind two spaces.
// Read still parses this, since atof skips leading blanks.
std::string CPlanViewProfile::FormatBandHeight(double height)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%8.3f", height);
    return buffer;
}

void CPlanViewProfile::WriteBands(platform::Settings& s) const
{
    // Empty or unequal lists write nothing, so the stored bands stay as they were.
    if (m_elevationHeights.empty() || m_elevationHeights.size() != m_elevationColours.size())
        return;
    for (std::size_t i = 0; i < m_elevationHeights.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        s.SetString(kBands, "Height" + n, FormatBandHeight(m_elevationHeights[i]));
        s.SetInt(kBands, "Color" + n, static_cast<int>(m_elevationColours[i]));
    }
}

// An empty load hook makes Load fall back to default grids; an empty save hook makes Save write
// the count alone.
void CPlanGridList::SetHooks(LoadHook load, SaveHook save)
{
    LoadHookSlot() = std::move(load);
    SaveHookSlot() = std::move(save);
}

// Grid 0 has no number in its name: 0 gives "gradinggrid", 3 gives "gradinggrid3".
std::string CPlanGridList::GridStreamName(int index)
{
    return index == 0 ? std::string("gradinggrid") : "gradinggrid" + std::to_string(index);
}

// A missing stream is not damage: it returns 0 with the flag clear. A short read or a negative
// count also returns 0 but sets the flag.
int CPlanGridList::ReadGridInformation(platform::Storage& job, bool* damaged)
{
    if (damaged) *damaged = false;
    auto stream = job.OpenStream("gridinformation");
    if (!stream) return 0;
    std::uint8_t bytes[8] = {};
    stream->Seek(0);
    if (stream->Read(bytes, sizeof bytes) != sizeof bytes) {
        if (damaged) *damaged = true;
        return 0;
    }
    platform::ArchiveReader reader = platform::ArchiveReader::View(bytes);
    reader.Skip(4);  // the version
    const std::int32_t count = reader.ReadInt32();
    // A damaged count cannot make more grids than there can be grid streams.
    if (count < 0) {
        if (damaged) *damaged = true;
        return 0;
    }
    // A count above the limit is cut without being flagged: 50000 gives 10000.
    return count > 10000 ? 10000 : count;
}

bool CPlanGridList::WriteGridInformation(platform::Storage& job, int count)
{
    auto stream = job.CreateStream("gridinformation");
    if (!stream) return false;
    platform::ArchiveWriter writer;
    writer.WriteInt32(1);
    writer.WriteInt32(count);
    return stream->Write(writer.Data().data(), writer.Size()) == platform::StorageError::None;
}

namespace {

// A record with a negative point number does not count as live, so a database can hold records and
// still have no live points.
bool HasLivePoints(const CPointDatabase& points)
{
    for (std::int32_t r = 0; r < points.GetCount(); ++r)
        if (points.GetPointNumber(r) >= 0) return true;
    return false;
}

}  // namespace

CPlanGrid CPlanGridList::DefaultGrid(const CPointDatabase& points)
{
    CPlanGrid g;
    g.originX = (points.GetMinX() + points.GetMaxX()) / 2.0;
    g.originY = (points.GetMinY() + points.GetMaxY()) / 2.0;
    return g;
}

void CPlanGridList::Load(platform::Storage* job, const CPointDatabase& points)
{
    m_infoDamaged = false;
    m_replaceDamaged = -1;
    const int n = job ? ReadGridInformation(*job, &m_infoDamaged) : 0;
    const LoadHook& load = LoadHookSlot();
    m_defaultWithoutPoints = false;
    // The destructor reports damage on either way out of Load, after the grids and their flags are
    // in the list, so the user gets one message however many are damaged.
    struct Tell {
        const CPlanGridList& list;
        ~Tell()
        {
            if (list.IsDamaged()) platform::CurrentPrompt().Message(kGridsDamaged);
        }
    } tell{*this};
    if (n == 0) {
        // The first grid: the stored grid 0 when it reads, else the default.
        CPlanGrid first = DefaultGrid(points);
        bool stored = false;
        if (job && load) {
            // The hook fills a copy, so values left by a failed read never reach the list; only
            // the damaged flag is taken over.
            CPlanGrid read = first;
            if (load(*job, 0, read)) {
                first = read;
                stored = true;
            } else {
                first.damaged = read.damaged;
            }
        }
        m_grids.clear();
        m_grids.push_back(first);
        // A damaged stored grid stays as it is (its stream is asked about at the save).
        m_defaultWithoutPoints = !stored && !first.damaged && !HasLivePoints(points);
        // Kept so that FollowPoints can tell whether the grid has been changed since.
        m_madeDefault = first;
        return;
    }
    for (int i = 0; i < n; ++i) {
        CPlanGrid grid = DefaultGrid(points);
        if (load) {
            CPlanGrid stored = grid;
            if (load(*job, i, stored))
                grid = stored;
            else
                grid.damaged = stored.damaged;
        }
        m_grids.push_back(grid);
    }
}

bool CPlanGridList::FollowPoints(const CPointDatabase& points,
                                 const std::function<bool(const CPlanGrid&)>& untouched)
{
    if (!m_defaultWithoutPoints || m_grids.size() != 1 || !HasLivePoints(points)) return false;
    // Cleared before the comparisons, so the grid gets one chance to follow the points: if it was
    // edited, or the callback refuses, later calls do nothing.
    m_defaultWithoutPoints = false;
    const CPlanGrid& g = m_grids.front();
    const CPlanGrid& d = m_madeDefault;
    // Exact comparison is right here, because an untouched grid is a plain copy of the remembered
    // one.
    if (g.originX != d.originX || g.originY != d.originY || g.xBearing != d.xBearing ||
        g.yBearing != d.yBearing || g.extentX != d.extentX || g.extentY != d.extentY ||
        g.cellX != d.cellX || g.cellY != d.cellY)
        return false;
    if (untouched && !untouched(g)) return false;
    m_grids.front() = DefaultGrid(points);
    return true;
}

bool CPlanGridList::WaitsForPoints(int i, const CPointDatabase& points) const
{
    return i == 0 && m_defaultWithoutPoints && m_grids.size() == 1 && !HasLivePoints(points);
}

bool CPlanGridList::IsDamaged() const
{
    if (m_infoDamaged) return true;
    for (const CPlanGrid& g : m_grids)
        if (g.damaged) return true;
    return false;
}

void CPlanGridList::Save(platform::Storage* job) const
{
    if (!job) return;
    bool keep = false;
    if (IsDamaged()) {
        // The answer is kept until the next Load, so repeated saves ask once: -1 is not yet asked,
        // 0 keeps the damaged data, 1 replaces it.
        if (m_replaceDamaged < 0)
            m_replaceDamaged = platform::CurrentPrompt().Question(
                                   kReplaceDamagedGrids, platform::QuestionButtons::YesNo,
                                   platform::Answer::No) == platform::Answer::Yes
                                   ? 1
                                   : 0;
        keep = m_replaceDamaged == 0;
    }
    // Keeping spares only the damaged parts. With grid 1 of three damaged, the count and grids 0
    // and 2 are still written, and grid 1 is not passed to the hook.
    if (!(keep && m_infoDamaged)) WriteGridInformation(*job, GetCount());
    if (const SaveHook& save = SaveHookSlot())
        for (int i = 0; i < GetCount(); ++i)
            if (!(keep && GetAt(i).damaged)) save(*job, i, GetAt(i));
}
