// What the profile windows share: the page in the job notebook with the
// view's drawing on the left and a bar of buttons and readouts on its
// right, and the drawing itself, which the view paints on white and which
// hands the mouse to the view. The section profile window (`CProfileFrame`)
// is built on it; the drain and pipe profile windows (`CDrainageFrame`,
// `CPipeFrame`) on `CProfileEditFrame`, which adds the Add, Delete and Move
// modes their lines are edited in, the plot's scale fitted to the drawing
// and the grips of the edited nodes.
#pragma once

#include <wx/window.h>

#include <functional>

#include <vector>

#include "drains/DrainProfile.h"
#include "kit/ui/ChildFrame.h"

class wxBoxSizer;
class wxDC;
class wxDocument;
class wxView;

namespace drainsui {

// The mouse in the drawing's pixels; a handler left empty ignores it.
struct ProfileMouse {
    std::function<void(int x, int y)> move, down, up;
};

class CProfileDrawing : public wxWindow {
public:
    CProfileDrawing(wxWindow* parent, wxView* view, ProfileMouse mouse);
    // The view goes: nothing is drawn or handed on any more.
    void DetachView();

private:
    wxView* m_view;
    ProfileMouse m_mouse;
};

class CProfileFrameBase : public CChildFrame {
public:
    CProfileFrameBase(wxWindow* notebook, wxView* view, int barId);

    // Makes the view's drawing, puts it beside the bar, makes this the
    // view's frame and adds the page to the job notebook with the job's name
    // and `title` ("<job> - <title>"). False without the main frame.
    bool Open(wxView& view, wxDocument& doc, ProfileMouse mouse, const wxString& title);
    // The view closes: the drawing and the page no longer refer to it, and
    // with `deleteWindow` the page leaves the notebook.
    void Close(wxView& view, bool deleteWindow);

    CProfileDrawing* GetDrawing() const { return m_drawing; }
    wxWindow* GetBar() const { return m_bar; }
    // The bar's readouts (text boxes) by id.
    void SetReadout(int id, const wxString& text);
    wxString GetReadout(int id) const;

protected:
    void AddButton(int id, const char* text);
    // A box under its label; only an editable one takes typing.
    void AddReadout(int id, const char* label, bool editable = false);
    void AddNote(const char* text);

private:
    wxWindow* m_bar = nullptr;
    wxBoxSizer* m_column = nullptr;
    CProfileDrawing* m_drawing = nullptr;
};

// A profile window whose line is edited with the mouse: Add, Delete and
// Move head its bar, one mode at a time, each dropping the picked node.
class CProfileEditFrame : public CProfileFrameBase {
public:
    enum {
        IDC_ADD = 1211,
        IDC_DELETE = 1212,
        IDC_MOVE = 1213,
    };
    CProfileEditFrame(wxWindow* notebook, wxView* view, int barId);

    void OnAdd();
    void OnDelete();
    void OnMove();
    // The button is let go: a Move drags once. True when a drag ended.
    bool EndDrag();
    // The scale's size is the drawing's; false before it is made.
    bool FitScale(drains::ProfileScale& scale) const;

    bool m_bAdd = false;
    bool m_bDelete = false;
    bool m_bMove = false;
    int m_nPicked = -1;

private:
    void SetMode(bool add, bool del, bool move);
};

// The grips of a line's nodes: a white square 11 pixels wide at each, the
// chainages lying `shift` past the plot's.
void DrawNodeGrips(wxDC& dc, const drains::ProfileScale& scale, const std::vector<double>& c,
                   const std::vector<double>& h, double shift);

}  // namespace drainsui
