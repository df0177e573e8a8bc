// What the plan view's mouse tools reach besides the job: the grading field
// (an interface the UI fills from the job's CField, which sits above this
// folder), the objects of subsystems that draw and edit themselves on the
// plan (drains, pipes, banks, stops, outlets: filled by those subsystems
// when they are built, absent until then), the point receiver of the picks
// and the window around the view (status bar, Points pane, dialogs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPointDatabase;
namespace planview {
struct ViewConversion;
}

namespace planview {

// What the field's mouse editing needs of the plan view (its tools fill it).
class IToolFieldHost {
public:
    virtual ~IToolFieldHost() = default;
    virtual const ViewConversion& FieldConversion() const = 0;
    virtual const CPointDatabase* FieldPoints() const = 0;
    // Deletes the survey points laid along the link (by index).
    virtual void DeleteLinkPointsOfLink(int link) = 0;
    // The view's Add Field on the field's selected links.
    virtual void AddFieldOfSelectedLinks() = 0;
    virtual void FieldSectionSelected(int section) = 0;
    virtual void FieldPaneUpdate(int section) = 0;
    // Redraw in the overlay mode (0: a full redraw).
    virtual void FieldInvalidate(int mode) = 0;
};

// The grading field as the tools edit it.
class IToolField {
public:
    virtual ~IToolField() = default;

    virtual int GetVertexCount() const = 0;
    virtual double GetVertexX(int i) const = 0;
    virtual double GetVertexY(int i) const = 0;
    virtual void SetVertex(int i, double x, double y) = 0;
    // The new vertex's index; -1 when the field is full.
    virtual int AddVertex(double x, double y) = 0;

    virtual int GetLinkCount() const = 0;
    // 0xFFFF for an unset end or an index outside the list.
    virtual int GetLinkStart(int i) const = 0;
    virtual int GetLinkEnd(int i) const = 0;
    virtual void SetLinkStart(int i, int vertex) = 0;
    virtual void SetLinkEnd(int i, int vertex) = 0;
    virtual int AddLink(int start, int end) = 0;
    virtual void DeleteLink(int i) = 0;
    // Resets link ends beyond the vertices, removes links without a start and
    // renumbers the link and section lists.
    virtual void ValidateLinks(const std::string& label) = 0;

    // Each section's link list (word list), changed in place by the tools.
    virtual std::vector<std::vector<std::uint16_t>>& SectionLinks() = 0;
    virtual int GetSectionCount() const = 0;
    // Forms a section from new links when they close one.
    virtual void CheckAddSection(const std::vector<int>& starts, const std::vector<int>& ends) = 0;
    // The section's name (empty when it has none or the list is shorter).
    virtual int GetSectionNameCount() const = 0;
    virtual std::string GetSectionName(int section) const = 0;
    // The section's main bearing in degrees; false when the list is shorter.
    virtual bool GetSectionBearing(int section, double& degrees) const = 0;
    virtual int FindSectionContaining(double x, double y) const = 0;
    virtual int HitTestSection(double x, double y) const = 0;
    virtual int GetCurrentSection() = 0;
    virtual void SetCurrentSection(int section) = 0;
    // Replaces the section's alignment polyline (the lists grow to the index).
    virtual void SetSectionAlignment(int section, const std::vector<double>& X,
                                     const std::vector<double>& Y) = 0;

    // The selected vertex (-1 none) and the selected-link list.
    virtual int GetSelectedVertex() const = 0;
    virtual void SetSelectedVertex(int vertex) = 0;
    virtual std::vector<std::uint16_t>& SelectedLinks() = 0;
    // Orders the selected links into a loop of vertices; true when it closes.
    virtual bool GetSelectedLinkLoop(std::vector<int>& vertices) const = 0;
    // Appends a section of the selected links (in selection order) with the
    // defaults of a new section. True when that left two sections of which
    // the first had no links, and the first was deleted.
    virtual bool AddSectionFromSelectedLinks() = 0;

    // ---- mouse editing (each does nothing in a field that cannot) -------------
    // The view's services for the calls below and for CheckAddSection.
    virtual void SetToolHost(IToolFieldHost* host) { (void)host; }
    // The link's identifier (the "$link<id>" of its points); -1 none.
    virtual std::int32_t GetLinkId(int i) const
    {
        (void)i;
        return -1;
    }
    // A vertex drag: started on a press, moved with the mouse (client
    // pixels; false when none is on), ended by the drop, which merges the
    // vertex with one it lies on or snaps it onto a link. The drop answers
    // the vertex's index afterwards (-1 none).
    virtual void StartVertexDrag(int vertex) { (void)vertex; }
    virtual bool DragVertex(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
    virtual int DropVertex(int vertex) { return vertex; }
    // A section's bearing arrow: selected or its drag started by a press
    // (true when one became selected), dragged, ended, reset.
    virtual bool HitTestBearingArrow(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
    virtual bool DragBearing(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
    virtual bool IsBearingDragging() const { return false; }
    virtual void EndBearingDrag() {}
    virtual void ResetBearingDrag() {}
    // The sections whose boundary passes through the vertex.
    virtual void FindSectionsAtVertex(std::vector<std::uint16_t>& sections, int vertex) const
    {
        (void)vertex;
        sections.clear();
    }
};

// The view's grading grids as the mouse edits them (client pixels).
class IToolGrids {
public:
    virtual ~IToolGrids() = default;
    // Every grid is offered the press; the number that started a drag or
    // became selected.
    virtual int StartDrag(int x, int y) = 0;
    // Every grid gets the move; true when one moved.
    virtual bool Drag(int x, int y) = 0;
    virtual void EndDrag() = 0;
    virtual void CancelDrag() = 0;
};

// A subsystem's objects on the plan (drains, pipes, banks, stops, outlets)
// as the mouse tools and Delete/Esc reach them. The subsystem fills it when
// it is built; until then the view holds none and the tools that make such
// objects stay disabled.
class IPlanObjects {
public:
    virtual ~IPlanObjects() = default;
    // Left press of the selection chain (client pixels); true when it acted.
    virtual bool OnLButtonDown(int x, int y, bool addToSelection) = 0;
    virtual void OnLButtonUp(int x, int y) = 0;
    virtual void OnMouseMove(int x, int y) = 0;
    // Delete: the selected nodes, then the selected object (each asks).
    virtual void DeleteSelected() = 0;
    virtual void ClearSelection() = 0;
    // Makes an object from an entered polyline (world coordinates).
    virtual void AddFromPoints(const std::vector<double>& X, const std::vector<double>& Y) = 0;
    // The right-click edit of a node under the click (the drains' "Update
    // Coordinates"); true when a node changed. Objects without one say no.
    virtual bool EditNodeAt(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
    // A polyline finished in a tool of the objects' own (the command that
    // armed it: the pipes' Select, Trim, and the guide line of Copy).
    virtual void OnToolLine(int command, const std::vector<double>& X, const std::vector<double>& Y)
    {
        (void)command;
        (void)X;
        (void)Y;
    }
    // The plan's display switch of the objects (the view's toggle command).
    virtual bool IsShown() const { return true; }
    virtual void SetShown(bool shown) { (void)shown; }
};

// The view's drainage lines as the selection chain and Esc reach them.
class IToolDrainageLines {
public:
    virtual ~IToolDrainageLines() = default;
    // Left press (client pixels); true when a tributary was hit.
    virtual bool OnLButtonDown(int x, int y) = 0;
    virtual void ClearTributarySelections() = 0;
};

// The dialog waiting for points picked on the plan (the "CoordMsg" receiver).
class IPointReceiver {
public:
    virtual ~IPointReceiver() = default;
    // Code 0 with the picked survey point's number, 8 with the position
    // (x, y, 0.0), 12 at the end of the pick. A receiver may ignore any code.
    virtual void OnCoordMsg(int code, std::int32_t pointNumber, const double* position) = 0;
};

// The window around the view. Every call has a do-nothing default, so a
// test host overrides only what it watches.
class IToolHost {
public:
    virtual ~IToolHost() = default;
    // The prompt line of the status bar and its value panes 1..8.
    virtual void SetStatusText(const std::string& text) { (void)text; }
    virtual void SetPaneText(int pane, const std::string& text)
    {
        (void)pane;
        (void)text;
    }
    // A full redraw (with or without erase) and an overlay redraw in a mode.
    virtual void Redraw(bool erase) { (void)erase; }
    virtual void RedrawOverlay(int mode) { (void)mode; }
    // Runs a command of the view again (a dialog that reopens after a pick).
    virtual void RunCommand(int id) { (void)id; }
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    // Points pane: the pane shown last (6 = Points), its selection, a point shown.
    virtual int GetActivePane() const { return 0; }
    virtual void DeletePointsSelection() {}
    virtual void ClearPointsSelection() {}
    virtual void ShowPointInTable(int pointNumber) { (void)pointNumber; }
    // The job's points changed (deleted): the pane and the views follow.
    virtual void PointsChanged() {}
    // The field's sections changed or another became current.
    virtual void SelectFieldSection(int section) { (void)section; }
    virtual void UpdateFieldPane() {}
    // Several points within the pick radius: the index of the one chosen
    // (the closest-selection dialog; Cancel keeps the nearest, 0).
    virtual int ChooseClosestPoint(const std::vector<std::int32_t>& records)
    {
        (void)records;
        return 0;
    }
    // "Update Coordinates" of a field vertex; false on Cancel.
    virtual bool EditCoordinates(double& x, double& y)
    {
        (void)x;
        (void)y;
        return false;
    }
    // "Delete Point" (0) or "Remove Constraint From Point" (1); -1 Cancel.
    virtual int AskDeleteConstraint() { return -1; }
    // Shows the context menu; the chosen item comes back as a command.
    virtual void ShowContextMenu() {}
    // The application's northing-first option.
    virtual bool IsNorthingFirst() const { return false; }
    // Reloads the view's grading grids.
    virtual void ReloadGrids() {}
    // The grid pane shows the view's grid list (after a grid drag).
    virtual void UpdateGridPane() {}
    // The field pane is refreshed for that section.
    virtual void UpdateFieldPaneSection(int section) { (void)section; }
    // The job's other views follow (the profile window after the section
    // line moved, or a changed field or surface).
    virtual void UpdateOtherViews() {}
    // The sections are graded again by best fit and the design contours
    // rebuilt, when the Design Contours display is on.
    virtual bool IsDesignContoursShown() const { return false; }
    virtual void RegradeSections(const std::vector<std::uint16_t>& sections) { (void)sections; }
};

}  // namespace planview
