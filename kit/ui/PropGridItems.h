// Property-grid rows with the program's own behaviour:
//   CMyPropertyGridProperty     an editable value that selects its whole text
//                               and raises the on-screen keyboard when clicked;
//   CPropertyGridColorProperty  a read-only row painted in a colour of its own;
//   CPropertyGridProgress       a number in the name cell and a coloured bar;
//   CPropertyGridTickBox        a name cell ticked green or red; clicking the
//                               name, or changing the value, tells the owner.
// HookPropertyGridItems wires a grid's clicks and changes to the rows.
#pragma once

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include <functional>

class CMyPropertyGridProperty : public wxStringProperty {
public:
    CMyPropertyGridProperty(const wxString& name, const wxString& value = wxString());
    // Selects the editor's text and raises the keyboard.
    bool OnClickValue(wxPropertyGrid* grid);
};

class CPropertyGridColorProperty : public wxStringProperty {
public:
    CPropertyGridColorProperty(const wxColour& colour, const wxString& name,
                               const wxString& value = wxString());
    wxPGCellRenderer* GetCellRenderer(int column) const override;
    wxColour m_colour;
};

class CPropertyGridProgress : public wxStringProperty {
public:
    CPropertyGridProgress(const wxString& name, const wxString& value = wxString());
    wxPGCellRenderer* GetCellRenderer(int column) const override;

    // The bar inside a value cell and its colour.
    static wxRect BarRect(const wxRect& cell, int percentage);
    static wxColour BarColour(int percentage);

    int m_nLabel = 0;       // shown in the name cell when above 0
    int m_nPercentage = 0;  // 0 to 100
};

class CPropertyGridTickBox : public wxStringProperty {
public:
    // `owner` is the pane's property-change handler.
    CPropertyGridTickBox(std::function<void()> owner, const wxString& name,
                         const wxString& value = wxString());
    wxPGCellRenderer* GetCellRenderer(int column) const override;

    void OnClickName();
    void OnEdit();     // editing starts: the value is remembered
    void OnEndEdit();  // editing ended: ticked and told when the value changed

    static wxColour NameColour(bool ticked);

    bool m_bTicked = false;
    wxString m_strValueAtEdit;
    std::function<void()> m_owner;
};

namespace kit {

// Clicks on names, editor start and value changes of the grid reach the rows.
void HookPropertyGridItems(wxPropertyGrid* grid);

}  // namespace kit
