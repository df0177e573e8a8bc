// Section templates: the record's stream, the template usage tables, and
// how a drain takes the template of each station.
#include "drains/DrainTemplate.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ObjectStreams.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drains {

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

// Keeps section templates and per-drain usage tables as versioned binary streams in the job's
// template storage, and sets a drain up from them station by station. LoadTemplateUsage turns a
// usage table into one template name per station. ApplyStationTemplate takes the template named
// for a station, or mixes the nearest named ones before and after it by distance along the
// stations. FindTemplate stands between the two sides and caches what it reads, failures included.
// The readers report damage by returning false and keep what they could read, so callers decide
// whether a partial result is used.
constexpr std::int32_t kUsageVersion = 1;

// A text of nothing but white space becomes empty. For a usage row's reach this matters, because
// an empty name makes ApplyStationTemplate look to the neighbouring stations.
std::string Trim(const std::string& s)
{
    const char* space = " \t\r\n\v\f";
    const std::size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(space);
    return s.substr(a, b - a + 1);
}

// The outcomes are kept apart so that ReadDrainTemplate can give each failure its own message;
// FindTemplate treats everything but Ok alike.
enum class TemplateRead { Ok, NoStorage, NoStream, Damaged };

// Shows no message, which leaves that to the caller. A name that cannot be stored counts as a
// missing stream and is never passed to OpenStream.
TemplateRead ReadTemplateFrom(platform::Storage& job, const std::string& name, DrainTemplate& t)
{
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) return TemplateRead::NoStorage;
    auto stream = document::IsStorableName(name) ? storage->OpenStream(name)
                                                 : platform::Opened<platform::Stream>();
    if (!stream) return TemplateRead::NoStream;
    // Reading goes into a local record because ReadBytes may fail halfway; t changes only on Ok.
    DrainTemplate read;
    if (!read.ReadBytes(ReadStreamBytes(*stream))) return TemplateRead::Damaged;
    t = read;
    return TemplateRead::Ok;
}

// a + (b - a) * f.
double Mix(double a, double b, double f)
{
    return a + (b - a) * f;
}

}  // namespace

// ---- the template record --------------------------------------------------------------

bool DrainTemplate::ReadBytes(std::span<const std::uint8_t> bytes)
{
    // Turns false for anything short of a whole, known record, but reading goes on where it can,
    // so the fields may hold usable values even when the result is false.
    bool complete = true;
    // An impossible row count is pulled into range and marks the record incomplete. The stream
    // stays in step, since the row arrays are read in full whatever the count says.
    auto rows = [&](std::int32_t n) {
        if (n < 0 || n > kRows) {
            complete = false;
            return std::clamp<std::int32_t>(n, 0, kRows);
        }
        return n;
    };
    try {
        auto ar = ArchiveReader::View(bytes);
        std::int32_t version = ar.ReadInt32();
        if (version < 1) throw ArchiveError("not a template's version", 0);
        // A newer template is read as far as this program knows it, and is
        // not taken for a whole one.
        if (version > kStreamVersion) {
            version = kStreamVersion;
            complete = false;
        }
        // Version 1 has no tables, so they are switched off and emptied here; otherwise a reused
        // object would keep the rows of its previous template.
        if (version < 2) {
            m_LeftTableEnabled = m_RightTableEnabled = 0;
            m_LeftRowCount = m_RightRowCount = 0;
            m_LeftOffsets.fill(1e15);
            m_LeftHeights.fill(1e15);
            m_RightOffsets.fill(1e15);
            m_RightHeights.fill(1e15);
            m_LeftCodes.fill(std::string());
            m_RightCodes.fill(std::string());
        }
        // Fields that came with version 3 get fixed limits for older streams, for the same reason.
        // A version 1 stream passes through both blocks.
        if (version < 3) {
            m_LeftVariable = m_RightVariable = 0;
            m_LeftUpBatterMin = m_LeftDownBatterMin = m_RightUpBatterMin = m_RightDownBatterMin = 0;
            m_LeftUpBatterMax = m_LeftDownBatterMax = m_RightUpBatterMax = m_RightDownBatterMax =
                999;
            m_LeftBatterWidthMin = m_RightBatterWidthMin = 0.1;
            m_LeftBatterWidthMax = m_RightBatterWidthMax = 100;
        }
        // The order of these reads is the format and has to match WriteBytes exactly. It does not
        // group left with right: the right batters follow the enabled flags. A new field belongs
        // at the end, under a higher version, so that older streams still read correctly.
        m_DrainWidth = ar.ReadDouble();
        m_LeftUpBatter = ar.ReadDouble();
        m_LeftDownBatter = ar.ReadDouble();
        m_DrainType = ar.ReadInt32();
        m_LeftBatterType = ar.ReadInt32();
        m_RightBatterType = ar.ReadInt32();
        m_LeftEnabled = ar.ReadInt32();
        m_RightEnabled = ar.ReadInt32();
        m_RightUpBatter = ar.ReadDouble();
        m_RightDownBatter = ar.ReadDouble();
        m_RightBatterWidth = ar.ReadDouble();
        m_LeftIntersectSurface = ar.ReadInt32();
        m_RightIntersectSurface = ar.ReadInt32();
        m_LeftBatterWidth = ar.ReadDouble();
        m_LeftBank = ar.ReadInt32();
        m_RightBank = ar.ReadInt32();
        m_LeftBankHeight = ar.ReadDouble();
        m_LeftBankGrade = ar.ReadDouble();
        m_LeftBankTopWidth = ar.ReadDouble();
        m_RightBankHeight = ar.ReadDouble();
        m_RightBankGrade = ar.ReadDouble();
        m_RightBankTopWidth = ar.ReadDouble();
        if (version >= 2) {
            m_LeftTableEnabled = ar.ReadInt32();
            m_RightTableEnabled = ar.ReadInt32();
            m_LeftRowCount = rows(ar.ReadInt32());
            for (double& v : m_LeftOffsets) v = ar.ReadDouble();
            for (double& v : m_LeftHeights) v = ar.ReadDouble();
            for (std::string& v : m_LeftCodes) v = ar.ReadString();
            m_RightRowCount = rows(ar.ReadInt32());
            for (double& v : m_RightOffsets) v = ar.ReadDouble();
            for (double& v : m_RightHeights) v = ar.ReadDouble();
            for (std::string& v : m_RightCodes) v = ar.ReadString();
        }
        if (version >= 3) {
            m_LeftVariable = ar.ReadInt32();
            m_RightVariable = ar.ReadInt32();
            m_LeftUpBatterMin = ar.ReadDouble();
            m_LeftUpBatterMax = ar.ReadDouble();
            m_LeftDownBatterMin = ar.ReadDouble();
            m_LeftDownBatterMax = ar.ReadDouble();
            m_RightUpBatterMin = ar.ReadDouble();
            m_RightUpBatterMax = ar.ReadDouble();
            m_RightDownBatterMin = ar.ReadDouble();
            m_RightDownBatterMax = ar.ReadDouble();
            m_LeftBatterWidthMin = ar.ReadDouble();
            m_LeftBatterWidthMax = ar.ReadDouble();
            m_RightBatterWidthMin = ar.ReadDouble();
            m_RightBatterWidthMax = ar.ReadDouble();
        }
        // Bytes left over mean that the stream is not what its version says, or that it is a newer
        // one.
        if (!ar.AtEnd()) complete = false;
    } catch (const ArchiveError&) {
        // Fields read before the error keep their new values; the later ones keep their defaults
        // or what the object held before.
        complete = false;
    }
    // Repeated for the case where reading stopped before the counts, which then still hold
    // whatever was in the object.
    m_LeftRowCount = std::clamp<std::int32_t>(m_LeftRowCount, 0, kRows);
    m_RightRowCount = std::clamp<std::int32_t>(m_RightRowCount, 0, kRows);
    return complete;
}

// Writes the newest version with all its fields, even for a template that was read from an older
// stream. Sequence and types mirror ReadBytes.
std::vector<std::uint8_t> DrainTemplate::WriteBytes() const
{
    ArchiveWriter ar;
    ar.WriteInt32(kStreamVersion);
    ar.WriteDouble(m_DrainWidth);
    ar.WriteDouble(m_LeftUpBatter);
    ar.WriteDouble(m_LeftDownBatter);
    ar.WriteInt32(m_DrainType);
    ar.WriteInt32(m_LeftBatterType);
    ar.WriteInt32(m_RightBatterType);
    ar.WriteInt32(m_LeftEnabled);
    ar.WriteInt32(m_RightEnabled);
    ar.WriteDouble(m_RightUpBatter);
    ar.WriteDouble(m_RightDownBatter);
    ar.WriteDouble(m_RightBatterWidth);
    ar.WriteInt32(m_LeftIntersectSurface);
    ar.WriteInt32(m_RightIntersectSurface);
    ar.WriteDouble(m_LeftBatterWidth);
    ar.WriteInt32(m_LeftBank);
    ar.WriteInt32(m_RightBank);
    ar.WriteDouble(m_LeftBankHeight);
    ar.WriteDouble(m_LeftBankGrade);
    ar.WriteDouble(m_LeftBankTopWidth);
    ar.WriteDouble(m_RightBankHeight);
    ar.WriteDouble(m_RightBankGrade);
    ar.WriteDouble(m_RightBankTopWidth);
    ar.WriteInt32(m_LeftTableEnabled);
    ar.WriteInt32(m_RightTableEnabled);
    // Unclamped, a count out of range would make ReadBytes call the stream incomplete. All rows of
    // the arrays are written, used or not, as the reader expects.
    ar.WriteInt32(std::clamp<std::int32_t>(m_LeftRowCount, 0, kRows));
    for (double v : m_LeftOffsets) ar.WriteDouble(v);
    for (double v : m_LeftHeights) ar.WriteDouble(v);
    for (const std::string& v : m_LeftCodes) ar.WriteString(v);
    ar.WriteInt32(std::clamp<std::int32_t>(m_RightRowCount, 0, kRows));
    for (double v : m_RightOffsets) ar.WriteDouble(v);
    for (double v : m_RightHeights) ar.WriteDouble(v);
    for (const std::string& v : m_RightCodes) ar.WriteString(v);
    ar.WriteInt32(m_LeftVariable);
    ar.WriteInt32(m_RightVariable);
    ar.WriteDouble(m_LeftUpBatterMin);
    ar.WriteDouble(m_LeftUpBatterMax);
    ar.WriteDouble(m_LeftDownBatterMin);
    ar.WriteDouble(m_LeftDownBatterMax);
    ar.WriteDouble(m_RightUpBatterMin);
    ar.WriteDouble(m_RightUpBatterMax);
    ar.WriteDouble(m_RightDownBatterMin);
    ar.WriteDouble(m_RightDownBatterMax);
    ar.WriteDouble(m_LeftBatterWidthMin);
    ar.WriteDouble(m_LeftBatterWidthMax);
    ar.WriteDouble(m_RightBatterWidthMin);
    ar.WriteDouble(m_RightBatterWidthMax);
    return ar.TakeData();
}

// ---- template usage ---------------------------------------------------------------------

bool ReadTemplateUsage(std::span<const std::uint8_t> bytes, std::vector<TemplateUsageRow>& rows)
{
    // Clearing first means that an unknown version or an impossible row count returns false with
    // no rows. A failure further on returns false with the rows read up to there.
    rows.clear();
    try {
        auto ar = ArchiveReader::View(bytes);
        const std::int32_t version = ar.ReadInt32();
        if (version < 1 || version > kUsageVersion) throw ArchiveError("not a usage version", 0);
        const std::size_t at = ar.Position();
        // The count is checked against the bytes left before the loop relies on it: with 60 bytes
        // remaining, 10 rows are the most that can be true.
        const std::int32_t n = ar.ReadInt32();
        // A row is six texts of at least a length byte each.
        if (n < 0 || static_cast<std::size_t>(n) > ar.Remaining() / 6)
            throw ArchiveError("row count beyond the stream", at);
        for (std::int32_t i = 0; i < n; ++i) {
            TemplateUsageRow row;
            row.roadName = Trim(ar.ReadString());
            row.distance = Trim(ar.ReadString());
            row.north = Trim(ar.ReadString());
            row.east = Trim(ar.ReadString());
            row.height = Trim(ar.ReadString());
            row.reach = Trim(ar.ReadString());
            rows.push_back(std::move(row));
        }
        // The rows are all there in this case; false tells the caller only that something follows
        // them.
        if (!ar.AtEnd()) return false;
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

// The result reads back through ReadTemplateUsage. Rows that are used, empty, used, empty are
// written as three, the empty second one included.
std::vector<std::uint8_t> WriteTemplateUsage(const std::vector<TemplateUsageRow>& rows)
{
    // Row i is station i: empty rows inside the table are kept so that the
    // rows after them stay on their stations; only trailing empty rows go.
    auto used = [](const TemplateUsageRow& r) {
        return !r.roadName.empty() || !r.distance.empty() || !r.north.empty() || !r.east.empty() ||
               !r.height.empty() || !r.reach.empty();
    };
    std::size_t n = rows.size();
    while (n > 0 && !used(rows[n - 1])) --n;
    ArchiveWriter ar;
    ar.WriteInt32(kUsageVersion);
    ar.WriteInt32(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const TemplateUsageRow& r = rows[i];
        for (const std::string* t :
             {&r.roadName, &r.distance, &r.north, &r.east, &r.height, &r.reach})
            ar.WriteString(*t);
    }
    return ar.TakeData();
}

// Usage tables lie in the same storage as the templates, so the suffix tells a drain's table from
// a template of the same name.
std::string TemplateUsageStreamName(const std::string& drainName)
{
    return drainName + kUsageSuffix;
}

// Shows one message for each kind of failure and leaves t as it was.
bool ReadDrainTemplate(platform::Storage& job, const std::string& name, DrainTemplate& t)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    switch (ReadTemplateFrom(job, name, t)) {
    case TemplateRead::Ok:
        return true;
    case TemplateRead::NoStorage:
        prompt.Message(kNoTemplates);
        return false;
    case TemplateRead::NoStream:
        prompt.Message(kNoSuchTemplate);
        return false;
    case TemplateRead::Damaged:
        prompt.Message(core::Format(kTemplateDamaged, name));
        return false;
    }
    // None of the four outcomes gets here; it gives the function a return on every path.
    return false;
}

bool ReadDrainTemplate(CBrantlowDoc& doc, const std::string& name, DrainTemplate& t)
{
    // A document without job storage gets the same message as a job without template storage.
    platform::Storage* job = doc.GetJobStorage();
    if (!job) {
        platform::CurrentPrompt().Message(kNoTemplates);
        return false;
    }
    return ReadDrainTemplate(*job, name, t);
}

// ---- the drain's side ------------------------------------------------------------------------

void CDrain::LoadTemplateUsage(CDrainView& view, std::vector<std::string>& names)
{
    CBrantlowDoc* doc = view.GetDocument();
    platform::Storage* job = doc ? doc->GetJobStorage() : nullptr;
    if (!job) return;
    auto storage = job->OpenStorage(kTemplateStorage);
    if (!storage) return;
    const std::string streamName = TemplateUsageStreamName(m_Name);
    auto stream = document::IsStorableName(streamName) ? storage->OpenStream(streamName)
                                                       : platform::Opened<platform::Stream>();
    if (!stream) return;
    std::vector<TemplateUsageRow> rows;
    const bool complete = ReadTemplateUsage(ReadStreamBytes(*stream), rows);
    // The old names go only once a stream has been read. From a damaged table the rows that could
    // be read are still used, and the message follows.
    names.clear();
    for (const TemplateUsageRow& r : rows) names.push_back(r.reach);
    if (!complete) platform::CurrentPrompt().Message(core::Format(kUsageDamaged, m_Name));
}

// Returns nullptr for a template that cannot be read, without a message. The pointer leads into
// m_templateCache and is good only until the cache is cleared.
const DrainTemplate* CDrain::FindTemplate(CDrainView& view, const std::string& name)
{
    auto found = m_templateCache.find(name);
    if (found == m_templateCache.end()) {
        std::optional<DrainTemplate> read;
        CBrantlowDoc* doc = view.GetDocument();
        platform::Storage* job = doc ? doc->GetJobStorage() : nullptr;
        DrainTemplate t;
        if (job && ReadTemplateFrom(*job, name, t) == TemplateRead::Ok) read = t;
        // The name is noted once, even if the cache is cleared in between and the same read fails
        // again.
        if (!read && std::find(m_unreadTemplates.begin(), m_unreadTemplates.end(), name) ==
                         m_unreadTemplates.end())
            m_unreadTemplates.push_back(name);
        // A failure is stored as an empty optional, so a bad name costs one read and not one per
        // station.
        found = m_templateCache.emplace(name, std::move(read)).first;
    }
    return found->second ? &*found->second : nullptr;
}

// Overwrites the drain's own section settings. The template's intersect surfaces, batter widths
// and variable batter limits are not taken over.
void CDrain::TakeTemplate(const DrainTemplate& t)
{
    m_DrainWidth = t.m_DrainWidth;
    m_LeftUpBatter = t.m_LeftUpBatter;
    m_LeftDownBatter = t.m_LeftDownBatter;
    m_RightUpBatter = t.m_RightUpBatter;
    m_RightDownBatter = t.m_RightDownBatter;
    m_LeftBankHeight = t.m_LeftBankHeight;
    m_LeftBankGrade = t.m_LeftBankGrade;
    m_LeftBankTopWidth = t.m_LeftBankTopWidth;
    m_RightBankHeight = t.m_RightBankHeight;
    m_RightBankGrade = t.m_RightBankGrade;
    m_RightBankTopWidth = t.m_RightBankTopWidth;
    m_LeftEnabled = t.m_LeftEnabled != 0;
    m_RightEnabled = t.m_RightEnabled != 0;
    m_DrainType = t.m_DrainType;
    m_LeftBatterType = t.m_LeftBatterType;
    m_RightBatterType = t.m_RightBatterType;
    m_LeftBank = t.m_LeftBank != 0;
    m_RightBank = t.m_RightBank != 0;
    m_LeftTableEnabled = t.m_LeftTableEnabled != 0;
    m_RightTableEnabled = t.m_RightTableEnabled != 0;
    // Only the rows in use are copied, so the length of the drain's lists is the row count: a
    // count of 3 leaves three entries in each. The clamp keeps the copy from running on a negative
    // or oversized count.
    auto table = [](std::int32_t count, const auto& o, const auto& h, const auto& c,
                    std::vector<double>& offsets, std::vector<double>& heights,
                    std::vector<std::string>& codes) {
        const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, 20));
        offsets.assign(o.begin(), o.begin() + long(n));
        heights.assign(h.begin(), h.begin() + long(n));
        codes.assign(c.begin(), c.begin() + long(n));
    };
    table(t.m_LeftRowCount, t.m_LeftOffsets, t.m_LeftHeights, t.m_LeftCodes, m_LeftTableOffsets,
          m_LeftTableHeights, m_LeftTableCodes);
    table(t.m_RightRowCount, t.m_RightOffsets, t.m_RightHeights, t.m_RightCodes,
          m_RightTableOffsets, m_RightTableHeights, m_RightTableCodes);
}

// Sets the drain up for one station. Several paths return without changing anything, and the drain
// then keeps what the previous call gave it, so the outcome depends on stations being applied in
// order.
void CDrain::ApplyStationTemplate(CDrainView& view, const std::vector<std::string>& names,
                                  int station)
{
    if (station < 0 || static_cast<std::size_t>(station) >= names.size()) return;
    // Without caching, each call starts from an empty cache and so sees templates changed in
    // storage since the last one.
    if (!m_cachingTemplates) m_templateCache.clear();
    const auto a = static_cast<std::size_t>(station);
    if (!names[a].empty()) {
        // A template that cannot be read leaves the settings as they are.
        if (const DrainTemplate* t = FindTemplate(view, names[a])) TakeTemplate(*t);
        return;
    }
    // Searches outwards from the station for the nearest named stations, p before it and n after
    // it. If none lies before, p wraps round to a huge value, which is why before is tested ahead
    // of names[p] below.
    std::size_t p = a, n = a + 1;
    bool before = false, after = false;
    while (p-- > 0)
        if (!names[p].empty()) {
            before = true;
            break;
        }
    for (; n < names.size(); ++n)
        if (!names[n].empty()) {
            after = true;
            break;
        }
    // Mixing needs two different templates. For the names A, empty, A the middle station returns
    // here and keeps the settings that station 0 left; the same goes for stations after the last
    // name.
    if (!before || !after || names[p] == names[n]) return;
    // t1 is still in use while the second call may add to the cache, so the cache has to be a
    // container that keeps its elements in place on insertion, as the standard maps do.
    const DrainTemplate* t1 = FindTemplate(view, names[p]);
    const DrainTemplate* t2 = FindTemplate(view, names[n]);
    if (!t1 || !t2) return;

    // Path lengths along the stations from p to a and from p to n.
    auto path = [&](std::size_t from, std::size_t to) {
        double s = 0;
        const auto stations = static_cast<std::size_t>(GetStationCount());
        // Names may outnumber stations, so the sum stops at the last station. The stations of a
        // bend share a centre and add nothing.
        for (std::size_t i = from; i < to && i + 1 < stations; ++i)
            s += PointDistance(m_CentreX[i], m_CentreY[i], m_CentreX[i + 1], m_CentreY[i + 1]);
        return s;
    };
    // f is the share of the way from p to n. With centres 10 apart, p = 2, a = 3 and n = 6, g is
    // 10, l is 40 and f is 0.25, so drain widths of 2 and 4 mix to 2.5.
    const double g = path(p, a), l = path(p, n);
    // Stations that lie on one point take the earlier template.
    const double f = l > 1e-9 ? g / l : 0.0;

    // Starting from a copy of the earlier template settles what cannot be averaged: drain and
    // batter types, bank and table flags, row counts and codes all come from t1.
    DrainTemplate mixed = *t1;
    // Table rows are mixed only if both templates use the table on this side; otherwise the rows
    // of t1 stay as copied.
    if (t1->m_LeftTableEnabled && t2->m_LeftTableEnabled)
        for (int i = 0; i < DrainTemplate::kRows; ++i) {
            mixed.m_LeftOffsets[i] = Mix(t1->m_LeftOffsets[i], t2->m_LeftOffsets[i], f);
            mixed.m_LeftHeights[i] = Mix(t1->m_LeftHeights[i], t2->m_LeftHeights[i], f);
        }
    if (t1->m_RightTableEnabled && t2->m_RightTableEnabled)
        for (int i = 0; i < DrainTemplate::kRows; ++i) {
            mixed.m_RightOffsets[i] = Mix(t1->m_RightOffsets[i], t2->m_RightOffsets[i], f);
            mixed.m_RightHeights[i] = Mix(t1->m_RightHeights[i], t2->m_RightHeights[i], f);
        }
    mixed.m_DrainWidth = Mix(t1->m_DrainWidth, t2->m_DrainWidth, f);
    mixed.m_LeftUpBatter = Mix(t1->m_LeftUpBatter, t2->m_LeftUpBatter, f);
    mixed.m_LeftDownBatter = Mix(t1->m_LeftDownBatter, t2->m_LeftDownBatter, f);
    mixed.m_RightUpBatter = Mix(t1->m_RightUpBatter, t2->m_RightUpBatter, f);
    mixed.m_RightDownBatter = Mix(t1->m_RightDownBatter, t2->m_RightDownBatter, f);
    mixed.m_LeftBankHeight = Mix(t1->m_LeftBankHeight, t2->m_LeftBankHeight, f);
    mixed.m_LeftBankGrade = Mix(t1->m_LeftBankGrade, t2->m_LeftBankGrade, f);
    mixed.m_LeftBankTopWidth = Mix(t1->m_LeftBankTopWidth, t2->m_LeftBankTopWidth, f);
    mixed.m_RightBankHeight = Mix(t1->m_RightBankHeight, t2->m_RightBankHeight, f);
    mixed.m_RightBankGrade = Mix(t1->m_RightBankGrade, t2->m_RightBankGrade, f);
    mixed.m_RightBankTopWidth = Mix(t1->m_RightBankTopWidth, t2->m_RightBankTopWidth, f);
    // A side stays designed unless it is off in both templates.
    mixed.m_LeftEnabled = t1->m_LeftEnabled != 0 || t2->m_LeftEnabled != 0;
    mixed.m_RightEnabled = t1->m_RightEnabled != 0 || t2->m_RightEnabled != 0;
    // Goes through the same path as a template read from storage, so mixed and named stations set
    // the same group of fields.
    TakeTemplate(mixed);
}

}  // namespace drains
