/*
 * Ties the outlets, stops and banks to the job and hands the ponding and bank functions to the
 * surface and drain code. Registration stores a factory for each list part, and the lookup
 * functions later fetch the part from a document and return the list inside it. The surface and
 * drain code gets callbacks instead, which look up the document's data at the time they are
 * called, so they hold no pointers to a job.
 */
#include "hydrology/HydrologyJobParts.h"

#include <memory>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/BankAlignment.h"
#include "drains/DrainView.h"
#include "drains/SectionProfile.h"
#include "hydrology/OutletSection.h"
#include "hydrology/Ponding.h"
#include "surface/SurfaceForming.h"

using document::JobPart;
using document::RegisterJobPart;

namespace hydrology {

namespace {

// One list of named alignments as a part of the job.
template <typename List>
class ListPart : public CJobPartObject {
public:
    // Always reports success, whatever the list found in the storage.
    bool Load(CBrantlowDoc&, platform::Storage& job) override
    {
        list.Load(job);
        return true;
    }
    // A stream that could not be written fails the job's save: the job file
    // keeps its last commit.
    void Save(CBrantlowDoc&, platform::Storage& job) override { m_failed = !list.Save(job); }
    // Tells the outcome of the latest Save, and false before the first one.
    bool SaveFailed() const override { return m_failed; }
    void NamedStreams(std::vector<std::string>& names) const override { list.NamedStreams(names); }
    void TakeUnlisted(platform::Storage& job, std::vector<std::string>& streams) override
    {
        list.TakeUnlisted(job, streams);
    }

    List list;

private:
    bool m_failed = false;
};

using OutletPart = ListPart<CAllwayOutletList>;
using StopPart = ListPart<CAllwayStopList>;
using BankPart = ListPart<CBankAlignmentList>;

}  // namespace

void RegisterHydrologyJobParts()
{
    RegisterJobPart(JobPart::AllwayOutlets,
                    [](CBrantlowDoc&) { return std::make_unique<OutletPart>(); });
    RegisterJobPart(JobPart::AllwayStops,
                    [](CBrantlowDoc&) { return std::make_unique<StopPart>(); });
    // Ponding surfaces are formed from the pond depths worked out here.
    surface::SetPondDepthFiller([](CBrantlowDoc& doc, bool seedFromDesign, bool allTriangles) {
        // The context is built anew on each call, from the document passed in.
        CPondingContext context = PondingContextFor(doc);
        CPonding().FixPonding(nullptr, context, seedFromDesign, true, allTriangles);
    });
    RegisterJobPart(JobPart::Banks, [](CBrantlowDoc&) { return std::make_unique<BankPart>(); });
    drains::SetStopLineFinder([](const CBrantlowDoc& doc, double x1, double y1, double x2,
                                 double y2, double& x, double& y) {
        // A job without a bank list reports no crossing.
        const CBankAlignmentList* banks = GetBanks(doc);
        return banks && banks->FindStopCrossing(x1, y1, x2, y2, x, y);
    });
    drains::SetBankCrossingCollector([](const CBrantlowDoc& doc, double x1, double y1, double x2,
                                        double y2, std::vector<double>& xs,
                                        std::vector<double>& ys) {
        if (const CBankAlignmentList* banks = GetBanks(doc))
            banks->CollectCrossings(x1, y1, x2, y2, xs, ys);
    });
    drains::OutletSections sections;
    sections.define = DefineSectionFromOutlet;
    sections.currentName = [](const CBrantlowDoc& doc) {
        const CAllwayOutletList* outlets = GetOutlets(doc);
        // Without an outlet list the current name is empty.
        return outlets ? outlets->GetOutletName(outlets->GetCurrentIndex()) : std::string();
    };
    drains::SetOutletSections(std::move(sections));
}

// Null when the document holds no such part or one of another type, since dynamic_cast yields null
// in both cases; callers must check. The pointer leads into the part itself, so it is valid only
// while the part exists, and it allows changes even though the document is const.
CAllwayOutletList* GetOutlets(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<OutletPart*>(doc.GetJobPart(JobPart::AllwayOutlets));
    return part ? &part->list : nullptr;
}

CAllwayStopList* GetStops(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<StopPart*>(doc.GetJobPart(JobPart::AllwayStops));
    return part ? &part->list : nullptr;
}

CBankAlignmentList* GetBanks(const CBrantlowDoc& doc)
{
    auto* part = dynamic_cast<BankPart*>(doc.GetJobPart(JobPart::Banks));
    return part ? &part->list : nullptr;
}

}  // namespace hydrology
