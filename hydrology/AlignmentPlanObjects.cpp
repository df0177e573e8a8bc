/*
 * Connects the outlet, stop and bank lists to the plan view's mouse and edit tools. One template
 * handles the events for all three, and a traits struct supplies the list, its drag mode and how
 * objects are added and deleted. Adding an outlet or a stop asks for a width through a replaceable
 * asker, and goes on with the default when none is set. The factories at the end are registered by
 * object kind, which is how the plan view gets its handlers.
 */
#include "hydrology/AlignmentPlanObjects.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/HookList.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "platform/Prompt.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"

using planview::ViewConversion;

namespace hydrology {

namespace {

// A static inside the function is built on first use, so the asker can be set or tested during
// start-up in whatever order the files initialise.
AskAnswer& Asker()
{
    static AskAnswer asker;
    return asker;
}

const core::ListedHook kAskerListing(
    "outlets and stops: the width question of the Insert tools (hydrology's windows)",
    [] { return static_cast<bool>(Asker()); });

// What differs between the outlet and the stop lists on the plan.
struct OutletTraits {
    using List = CAllwayOutletList;
    static List* Get(CBrantlowDoc& doc) { return GetOutlets(doc); }
    static constexpr int kDragMode = CAllwayOutletList::kDragMode;
    // Deleting an outlet asks and puts its kept points back.
    static bool DeleteCurrent(CBrantlowDoc& doc, List& list) { return list.DeleteCurrent(doc); }
    // The list is not used here: CreateOutletAlongLine fetches it itself and answers with a
    // negative number when nothing was made.
    static bool Add(CBrantlowDoc& doc, List&, planview::CPlanToolController&,
                    const std::vector<double>& X, const std::vector<double>& Y)
    {
        return CreateOutletAlongLine(doc, X, Y) >= 0;
    }
    static constexpr bool kPointsChangeOnDelete = true;
};

struct StopTraits {
    using List = CAllwayStopList;
    static List* Get(CBrantlowDoc& doc) { return GetStops(doc); }
    static constexpr int kDragMode = CAllwayStopList::kDragMode;
    static bool DeleteCurrent(CBrantlowDoc& doc, List& list)
    {
        return list.DeleteCurrent(doc.GetJobStorage());
    }
    static bool Add(CBrantlowDoc& doc, List& list, planview::CPlanToolController&,
                    const std::vector<double>& X, const std::vector<double>& Y)
    {
        double width = 0;
        // The default is 30 for length unit 0, otherwise 100. A cancelled question adds nothing
        // and leaves the document unmodified.
        if (!AskWidth(kAskStopWidth, 30.0, 100.0, doc.m_nLengthUnit2, width)) return false;
        list.AddStop("allway", X, Y, width);
        return true;
    }
    static constexpr bool kPointsChangeOnDelete = false;
};

// Bank alignments and bank stop lines: Insert Align and Insert Stop of the
// Banks tab; each new one gets a name no other bank has.
struct BankTraits {
    using List = CBankAlignmentList;
    static List* Get(CBrantlowDoc& doc) { return GetBanks(doc); }
    static constexpr int kDragMode = CBankAlignmentList::kDragMode;
    static bool DeleteCurrent(CBrantlowDoc& doc, List& list)
    {
        return list.DeleteCurrent(doc.GetJobStorage());
    }
    static bool Add(CBrantlowDoc&, List& list, planview::CPlanToolController& tools,
                    const std::vector<double>& X, const std::vector<double>& Y)
    {
        const bool stopLine = tools.m_toolInsertStopBank;
        list.AddBank(stopLine ? "stop" : "bank", X, Y);
        // Acts on the list's current bank, so it has to follow AddBank directly.
        if (stopLine) list.MarkCurrentAsStop();
        return true;
    }
    static constexpr bool kPointsChangeOnDelete = false;
};

// Holds no state of its own beyond the two references, which must outlive it. The list is fetched
// from the document on each event and may be null.
template <typename Traits>
class AlignmentPlanObjects : public planview::IPlanObjects {
public:
    AlignmentPlanObjects(CBrantlowDoc& doc, planview::CPlanToolController& tools)
        : m_doc(doc), m_tools(tools)
    {
    }

    bool OnLButtonDown(int x, int y, bool) override
    {
        auto* list = Traits::Get(m_doc);
        if (!list) return false;
        const ViewConversion& view = m_tools.GetConversion();
        // Lines are tried only when no node was hit, so a press on a node that also lies on its
        // line goes to the node.
        return list->HitTestNodes(view, x, y) || list->HitTestLines(view, x, y);
    }

    void OnLButtonUp(int, int) override
    {
        auto* list = Traits::Get(m_doc);
        if (!list || !list->IsCurrentValid()) return;
        // Only this kind's own drag mode is cleared, so another kind's drag stays as it is.
        if (m_tools.m_dragMode == Traits::kDragMode) m_tools.m_dragMode = 0;
        if (list->OnLButtonUp()) m_tools.GetHost().Redraw(true);
    }

    void OnMouseMove(int x, int y) override
    {
        auto* list = Traits::Get(m_doc);
        if (!list || !list->OnMouseMove(m_tools.GetConversion(), x, y)) return;
        m_tools.m_dragMode = Traits::kDragMode;
        m_doc.SetModifiedFlag(true);
        // While dragging only the overlay is redrawn; the full redraw waits for OnLButtonUp.
        m_tools.GetHost().RedrawOverlay(Traits::kDragMode);
    }

    void DeleteSelected() override
    {
        auto* list = Traits::Get(m_doc);
        if (!list) return;
        bool changed = list->DeleteSelectedNodes();
        bool deleted = false;
        // Tested after the nodes are deleted. It is false when the current index lies outside the
        // list, so DeleteCurrent is not called without a current object.
        if (list->IsCurrentSelected()) deleted = Traits::DeleteCurrent(m_doc, *list);
        if (changed || deleted) m_doc.SetModifiedFlag(true);
        if (deleted && Traits::kPointsChangeOnDelete) m_tools.GetHost().PointsChanged();
    }

    void ClearSelection() override
    {
        if (auto* list = Traits::Get(m_doc)) list->ClearSelections();
    }

    void AddFromPoints(const std::vector<double>& X, const std::vector<double>& Y) override
    {
        auto* list = Traits::Get(m_doc);
        // A line needs two positions: an Enter with fewer makes nothing.
        if (!list || X.size() < 2 || Y.size() < 2) return;
        if (Traits::Add(m_doc, *list, m_tools, X, Y)) m_doc.SetModifiedFlag(true);
    }

private:
    CBrantlowDoc& m_doc;
    planview::CPlanToolController& m_tools;
};

}  // namespace

// Replaces the asker for all questions here; an empty one makes them take their defaults.
void SetAnswerAsker(AskAnswer asker)
{
    Asker() = std::move(asker);
}

// False means that the user cancelled. Without an asker the result is true with an empty answer,
// which AskNumber reads as accepting the default.
bool AskForAnswer(const std::string& question, std::string& answer)
{
    answer.clear();
    return !Asker() || Asker()(question, answer);
}

// question is a printf format that receives the default as a double, so it may hold one
// floating-point conversion and no others. Text beyond 127 characters is cut off. Answers below 1
// are refused.
bool AskWidth(const char* question, double metresDefault, double otherDefault, int lengthUnit,
              double& width)
{
    const double def = lengthUnit == 0 ? metresDefault : otherDefault;
    char text[128];
    std::snprintf(text, sizeof text, question, def);
    return AskNumber(text, def, "width", core::Between(1, core::kNoValueLimit), width);
}

// Repeats until the answer is blank, valid or cancelled, showing the reason after each bad one. A
// blank answer takes def without a range check; cancelling leaves value unchanged.
bool AskNumber(const std::string& question, double def, const std::string& field,
               const core::NumberRange& range, double& value)
{
    for (;;) {
        std::string answer;
        if (!AskForAnswer(question, answer)) return false;
        if (core::Trimmed(answer).empty()) {
            value = def;
            return true;
        }
        std::string why;
        if (const std::optional<double> v = core::CheckNumber(answer, field, range, why)) {
            value = *v;
            return true;
        }
        platform::CurrentPrompt().Message(why);
    }
}

// Gives -1 when there is no list, the line has fewer than two positions or the width question is
// cancelled, otherwise the result of AddOutlet.
int CreateOutletAlongLine(CBrantlowDoc& doc, const std::vector<double>& X,
                          const std::vector<double>& Y)
{
    CAllwayOutletList* list = GetOutlets(doc);
    if (!list || X.size() < 2 || Y.size() < 2) return -1;
    double width = 0;
    if (!AskWidth(kAskOutletWidth, 50.0, 150.0, doc.m_nLengthUnit2, width)) return -1;
    return list->AddOutlet("allwayoutlet", X, Y, width, 0.0);
}

std::unique_ptr<planview::IPlanObjects> MakeOutletPlanObjects(CBrantlowDoc& doc,
                                                              planview::CPlanToolController& tools)
{
    return std::make_unique<AlignmentPlanObjects<OutletTraits>>(doc, tools);
}

std::unique_ptr<planview::IPlanObjects> MakeStopPlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools)
{
    return std::make_unique<AlignmentPlanObjects<StopTraits>>(doc, tools);
}

std::unique_ptr<planview::IPlanObjects> MakeBankPlanObjects(CBrantlowDoc& doc,
                                                            planview::CPlanToolController& tools)
{
    return std::make_unique<AlignmentPlanObjects<BankTraits>>(doc, tools);
}

void RegisterHydrologyPlanObjects()
{
    using Kind = planview::CPlanToolController::ObjectKind;
    planview::RegisterPlanObjects(Kind::Outlets, MakeOutletPlanObjects);
    planview::RegisterPlanObjects(Kind::Stops, MakeStopPlanObjects);
    planview::RegisterPlanObjects(Kind::Banks, MakeBankPlanObjects);
}

// Puts empty factories in place of the registered ones, so its kinds must match those of
// RegisterHydrologyPlanObjects.
void UnregisterHydrologyPlanObjects()
{
    using Kind = planview::CPlanToolController::ObjectKind;
    planview::RegisterPlanObjects(Kind::Outlets, {});
    planview::RegisterPlanObjects(Kind::Stops, {});
    planview::RegisterPlanObjects(Kind::Banks, {});
}

}  // namespace hydrology
