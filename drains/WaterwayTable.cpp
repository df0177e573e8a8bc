/*
 * Loads, stores and rebuilds the table of a drain's profile stations. Each table is a stream in
 * the same job storage as the section templates, under a name derived from the drain's name, and
 * holds at most kWaterwayRows rows. Loading tells an absent table from a damaged one, so a caller
 * can start from ResetWaterwayTable when nothing is stored. A reset only returns rows; they reach
 * the job through SaveWaterwayTable.
 */
#include "drains/WaterwayTable.h"

#include <cstdio>

#include "core/Geometry.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "document/ObjectStreams.h"
#include "drains/Drain.h"
#include "drains/SectionTemplates.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drains {

WaterwayLoad LoadWaterwayTable(platform::Storage& job, const std::string& drainName,
                               std::vector<TemplateUsageRow>& rows)
{
    // Cleared before the first return, so rows of a previously loaded drain cannot remain when
    // this one has no table.
    rows.clear();
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) return WaterwayLoad::NotStored;
    const std::string name = TemplateUsageStreamName(drainName);
    // A name that cannot be a stream is never passed to the storage; the empty result then reads
    // as a table not stored.
    auto stream = document::IsStorableName(name) ? storage->OpenStream(name)
                                                 : platform::Opened<platform::Stream>();
    if (!stream) return WaterwayLoad::NotStored;
    const bool complete = ReadTemplateUsage(ReadStreamBytes(*stream), rows);
    // The limit applies before the damage check, so the rows saved from a damaged stream are
    // capped too.
    if (rows.size() > static_cast<std::size_t>(kWaterwayRows)) rows.resize(kWaterwayRows);
    if (!complete) {
        platform::CurrentPrompt().Message(core::Format(kUsageDamaged, drainName));
        return WaterwayLoad::Damaged;
    }
    return WaterwayLoad::Loaded;
}

bool SaveWaterwayTable(platform::Storage& job, const std::string& drainName,
                       const std::vector<TemplateUsageRow>& rows)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    auto storage = job.OpenStorage(kTemplateStorage);
    if (!storage) storage = job.CreateStorage(kTemplateStorage, platform::CreateMode::FailIfExists);
    if (!storage) {
        prompt.Message(kTemplateStorageFailed);
        return false;
    }
    const std::string name = TemplateUsageStreamName(drainName);
    auto stream = document::IsStorableName(name) ? storage->CreateStream(name)
                                                 : platform::Opened<platform::Stream>();
    if (!stream) {
        prompt.Message(kCannotCreateUsage);
        return false;
    }
    // Rows past the limit are dropped without a message: of 2500 rows the first 2000 are stored.
    // The caller's list is not changed.
    std::vector<TemplateUsageRow> kept(
        rows.begin(), rows.begin() + static_cast<long>(std::min<std::size_t>(
                                         rows.size(), static_cast<std::size_t>(kWaterwayRows))));
    if (stream->Assign(WriteTemplateUsage(kept)) != platform::StorageError::None) {
        prompt.Message(kCannotCreateUsage);
        return false;
    }
    return true;
}

bool SaveWaterwayTable(CBrantlowDoc& doc, const std::string& drainName,
                       const std::vector<TemplateUsageRow>& rows)
{
    platform::Storage* job = doc.GetJobStorage();
    if (!job) {
        platform::CurrentPrompt().Message(kTemplateStorageFailed);
        return false;
    }
    if (!SaveWaterwayTable(*job, drainName, rows)) return false;
    doc.SetModifiedFlag(true);
    return true;
}

std::vector<TemplateUsageRow> ResetWaterwayTable(const CDrain& drain)
{
    std::vector<TemplateUsageRow> rows;
    // The shorter list sets the count, so each station has both coordinates; a drain without
    // stations gives an empty table.
    const std::size_t n = std::min(drain.m_CentreX.size(), drain.m_CentreY.size());
    double distance = drain.m_StartChainage;
    for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(kWaterwayRows); ++i) {
        // The first station stands at the start chainage itself. Starting at 100 with stations (0,
        // 0) and (30, 40), the texts are "100.000" and "150.000". The running sum stays unrounded,
        // so the three decimals of the texts do not add up to an error along the drain.
        if (i > 0)
            distance += PointDistance(drain.m_CentreX[i - 1], drain.m_CentreY[i - 1],
                                      drain.m_CentreX[i], drain.m_CentreY[i]);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", distance);
        TemplateUsageRow row;
        row.roadName = drain.m_Name;
        row.distance = text;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace drains
