// Editing the grading field with the plan view's mouse: a polyline of new
// links made into a section (closed, splitting a section it crosses, or
// closed along the outer edges), deleting sections and vertices, splitting
// links, dragging and dropping vertices and dragging a section's bearing
// arrow. The plan view supplies its conversions and the few of its own
// operations these call (the link points, Add Field, the field pane).
//
// Screen tolerances are in device-independent pixels (DIPs); mouse positions
// come in client pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "planview/ScreenConversions.h"

class CField;
class CPointDatabase;

namespace fields {

// What the field's editing needs of the plan view.
class IFieldEditView {
public:
    virtual ~IFieldEditView() = default;
    virtual const planview::ViewConversion& Conversion() const = 0;
    // The job's points (label positions of the bearing arrows); may be null.
    virtual const CPointDatabase* Points() const { return nullptr; }
    // Deletes the survey points laid along the link (by index).
    virtual void DeleteLinkPoints(int link) { (void)link; }
    // The view's Add Field: a section of the field's selected links. The
    // default makes it without the view (see AddSectionOfSelectedLinks).
    virtual void AddField(CField& field);
    // The field pane shows that section / is refreshed for it.
    virtual void SelectFieldSection(int section) { (void)section; }
    virtual void UpdateFieldPane(int section) { (void)section; }
    // The view is invalidated (mode: the overlay redraw mode, 0 a full one).
    virtual void Invalidate(int mode) { (void)mode; }
};

// The section Add Field makes: when the selected links close, a copy of them
// is appended with the defaults of a new section and, when that leaves two
// sections of which the first has no links, the first is deleted. 0 when
// nothing was made, 1 made, 2 made and the empty first section deleted.
int AddSectionOfSelectedLinks(CField& field);

// Every vertex occurs an even number of times among the starts and ends.
bool IsClosedLoop(const std::vector<int>& starts, const std::vector<int>& ends);
// The two vertices left after removing equal pairs; false unless exactly two.
bool GetChainEnds(const std::vector<int>& starts, const std::vector<int>& ends, int& a, int& b);

// Makes a section of the links joining each pair (either orientation):
// they become the selected links and the view's Add Field runs.
void AddSectionFromPairs(CField& field, IFieldEditView& view, const std::vector<int>& starts,
                         const std::vector<int>& ends);
// The design parameters of one section given to another.
void CopySectionParams(CField& field, int destination, int source);
// Removes the section, and with deleteLinks the links no other section uses
// (their link points first), asking first when ask is set.
void DeleteSection(CField& field, IFieldEditView* view, int section, bool deleteLinks, bool ask);
// Removes the vertex; link ends above it move down.
void DeleteVertex(CField& field, int vertex);
// Replaces the link between a and b by two links through p, in every section.
void SplitLink(CField& field, int a, int b, int p);

// After the polyline tool added the links of a drawn line: a closed line
// becomes a section (asked), a line across a section splits it in two
// (asked), an open line is closed along the shortest run of outer edges.
void CheckAddSection(CField& field, IFieldEditView& view, const std::vector<int>& starts,
                     const std::vector<int>& ends);

// ---- the mouse ------------------------------------------------------------------------------
// Starts a vertex drag (-1: none).
void StartVertexDrag(CField& field, int vertex);
// Moves the dragged vertex to the mouse; false when no drag is on.
bool DragVertex(CField& field, IFieldEditView& view, int x, int y);
// Merges the dropped vertex with a vertex it lies on, or snaps it onto a
// link, which is split; the drag ends. The vertex the drop left (merged:
// the vertex it joined; -1 when nothing was dragged).
int DropVertex(CField& field, IFieldEditView& view, int vertex);
// A press on a bearing arrow selects it; a press on the selected arrow's
// handle starts dragging it. True when an arrow became selected.
bool HitTestBearingArrow(CField& field, IFieldEditView& view, int x, int y);
// Sets the dragged arrow's section bearing towards the mouse; false when no
// drag is on.
bool DragBearing(CField& field, IFieldEditView& view, int x, int y);
bool IsBearingDragging(const CField& field);
// Ends a bearing drag (always true).
bool EndBearingDrag(CField& field);
void ResetBearingDrag(CField& field);

}  // namespace fields
