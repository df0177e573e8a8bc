// What the profile windows share: the page in the job notebook with the
// view's drawing on the left and a bar of buttons and readouts on its
// right, and the drawing itself, which the view paints on white and which
// hands the mouse to the view. The drain profile window (`CDrainageFrame`)
// and the section profile window (`CProfileFrame`) are built on it.
#pragma once

#include <wx/window.h>

#include <functional>

#include "kit/ui/ChildFrame.h"

class wxBoxSizer;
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

}  // namespace drainsui
