// "CalcMsg": the calculation message by which tools, the job document, the
// Points pane and small dialogs ask the job's plan views to show temporary
// graphics, add a triangle, zoom to the extents after an import or release a
// dialog collecting picked points. It is an in-process notification: the
// sender builds a typed message, every view of the job that subscribed gets
// it synchronously on the user-interface thread. Nothing outside the process
// can send it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

class CBrantlowDoc;

namespace document {

enum Code : int {
    kReleasePointReceiver = 2,
    kRubberBandLine = 12,
    kSelectedTriangleOutline = 17,
    kAddTriangle = 18,
    kDrawTriangle = 19,
    kMarkPoint = 21,
    kZoomExtents = 25,
    kShowTextLabel = 26,
    kEraseTextLabel = 27,
    kInvalidate = 30,
    kMoveAreaVertex = 31,
    kPointSelectionPolygon = 32,
    kGpsCross = 33,
    kPipeArc = 34,
    kProfileCursor = 35,
};

// Codes 12, 31, 32: a world line in a colour (0x00BBGGRR).
struct LineRecord {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t colour = 0;
};
// Code 18: the triangle's corner point numbers p0, p1, p2.
struct TriangleCornersRecord {
    std::int32_t p0 = 0, p1 = 0, p2 = 0;
};
// Codes 17, 19: a triangle index of the working model.
struct TriangleIndexRecord {
    std::int32_t index = -1;
};
// Codes 21 and 35: the point to mark.
struct PointRecord {
    double x = 0, y = 0;
};
// Code 33: a cross about a point.
struct CrossRecord {
    double x = 0, y = 0, halfSize = 0;
};
// Code 34: an arc leaving the start point along the start bearing (radians)
// and ending at the end point.
struct ArcRecord {
    double startBearing = 0, startX = 0, startY = 0, endX = 0, endY = 0;
};
// Codes 26, 27: a text label on the plan.
struct TextLabelRecord {
    std::string text;
    double x = 0, y = 0;
    double bearing = 0;
    std::uint32_t colour = 0;
    double height = 0;
};

using Record = std::variant<std::monostate, LineRecord, TriangleCornersRecord, TriangleIndexRecord,
                            PointRecord, CrossRecord, ArcRecord, TextLabelRecord>;

struct Message {
    int code = 0;
    Record record;
};

// A message whose record does not fit its code (or that names something the
// job does not have, which the receiver checks) is refused: false, nothing
// changed.
bool RecordFitsCode(const Message& message);

using Observer = std::function<void(const Message& message)>;

// Subscribes an observer (a plan view) to the job's messages; the id
// unsubscribes it. Observers are called in the order they subscribed.
int Subscribe(const CBrantlowDoc& doc, Observer observer);
void Unsubscribe(int id);

// Sends the message to every observer of the job; the result is 1, as the
// message always answers, or 0 when the record does not fit the code.
int Send(const CBrantlowDoc& doc, const Message& message);

// Code 35 to every view of the job: the plan position under the cursor of a
// drain's or pipe's profile window, which the plan views mark with a cross.
// Nothing is sent for a position beyond 1e10 in size (no position: the
// cursor is off the drain); the result is then 0.
int TrackProfileCursor(const CBrantlowDoc& doc, double x, double y);

// Convenience: code 25 to every view of the job, after an import.
inline int NotifyViewsImported(const CBrantlowDoc& doc)
{
    return Send(doc, {kZoomExtents, {}});
}

}  // namespace document
