/*
 * Delivers typed messages synchronously to the observers registered for one job document. A single
 * process-wide map holds the subscriptions of all documents; a send checks the record type against
 * the code, then calls the matching observers in id order.
 */
#include "document/CalcMsg.h"

#include <cmath>
#include <map>
#include <vector>

namespace document {

namespace {

struct Subscription {
    // Not owned; only its address is compared, to pick one document's observers.
    const CBrantlowDoc* doc;
    Observer observer;
};

std::map<int, Subscription>& Subscriptions()
{
    static std::map<int, Subscription> subscriptions;
    return subscriptions;
}

int g_nextId = 1;

}  // namespace

bool RecordFitsCode(const Message& m)
{
    switch (m.code) {
    case kRubberBandLine:
    case kMoveAreaVertex:
    case kPointSelectionPolygon:
        return std::holds_alternative<LineRecord>(m.record);
    case kSelectedTriangleOutline:
    case kDrawTriangle:
        return std::holds_alternative<TriangleIndexRecord>(m.record);
    case kAddTriangle:
        return std::holds_alternative<TriangleCornersRecord>(m.record);
    case kMarkPoint:
    case kProfileCursor:
        return std::holds_alternative<PointRecord>(m.record);
    case kGpsCross:
        return std::holds_alternative<CrossRecord>(m.record);
    case kPipeArc:
        return std::holds_alternative<ArcRecord>(m.record);
    case kShowTextLabel:
    case kEraseTextLabel:
        return std::holds_alternative<TextLabelRecord>(m.record);
    default:
        return true;  // codes without a record, and unknown codes (which do nothing)
    }
}

int Subscribe(const CBrantlowDoc& doc, Observer observer)
{
    // Rising ids make the map's key order the subscription order.
    int id = g_nextId++;
    Subscriptions()[id] = Subscription{&doc, std::move(observer)};
    return id;
}

void Unsubscribe(int id)
{
    Subscriptions().erase(id);
}

int Send(const CBrantlowDoc& doc, const Message& message)
{
    if (!RecordFitsCode(message)) return 0;
    // Observers may subscribe or unsubscribe while they are called.
    std::vector<int> ids;
    // With ids 1, 2, 3, if observer 1 unsubscribes 2, the lookup below skips it; an observer added
    // meanwhile misses this message.
    for (const auto& [id, s] : Subscriptions())
        if (s.doc == &doc) ids.push_back(id);
    for (int id : ids) {
        auto it = Subscriptions().find(id);
        if (it == Subscriptions().end()) continue;
        // The copy keeps the callable alive if the observer unsubscribes itself, which erases its
        // map entry.
        Observer observer = it->second.observer;
        observer(message);
    }
    return 1;
}

int TrackProfileCursor(const CBrantlowDoc& doc, double x, double y)
{
    // The negated comparisons also refuse NaN; exactly 1e10 passes.
    if (!(std::fabs(x) <= 1e10) || !(std::fabs(y) <= 1e10)) return 0;
    return Send(doc, {kProfileCursor, PointRecord{x, y}});
}

}  // namespace document
