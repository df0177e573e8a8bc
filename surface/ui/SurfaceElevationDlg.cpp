/*
 * Shows a fixed number of rows, each with a height and a colour, and edits them on behalf of a
 * caller. Values travel from the caller's two arrays into the row members and then into the
 * controls when the dialog is initialised, and back the same way on OK. Heights are read from
 * their boxes only at OK, while a chosen colour goes into its row member at once. The arrays are
 * written last, after every height has been accepted, so a refused entry or a cancel leaves them
 * untouched.
 */
#include "surface/ui/SurfaceElevationDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "core/Ddx.h"
#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"
#include "surface/ui/ModePropertySheet.h"

using core::DdxDirection;

namespace {

// Control ids of the rows, top to bottom: height edit, "Color" button, swatch.
constexpr int kRowIds[CSurfaceElevation::kRows][3] = {
    {1010, 1011, 1005}, {1031, 1032, 1027}, {1007, 1008, 1028}, {1013, 1014, 1029},
    {1016, 1017, 1033}, {1019, 1020, 1034}, {1022, 1023, 1035}, {1025, 1026, 1036},
};

}  // namespace

CSurfaceElevation::CSurfaceElevation(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Surface Colors")
{
    // Four columns, filled row by row: label, height box, colour button, swatch. The Add calls in
    // the loop must keep this order.
    auto* grid = new wxFlexGridSizer(4, 4, 6);
    for (int r = 0; r < kRows; ++r) {
        grid->Add(new wxStaticText(this, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
        m_edits[static_cast<std::size_t>(r)] =
            new wxTextCtrl(this, kRowIds[r][0], wxString(), wxDefaultPosition, wxSize(100, -1));
        grid->Add(m_edits[static_cast<std::size_t>(r)]);
        auto* button = new wxButton(this, kRowIds[r][1], "Color");
        // The row number is captured by value, since the loop variable is gone by the time the
        // button is pressed.
        button->Bind(wxEVT_BUTTON, [this, r](wxCommandEvent&) { OnColorButton(r); });
        grid->Add(button);
        m_swatches[static_cast<std::size_t>(r)] = new surfaceui::CColourSwatch(this, kRowIds[r][2]);
        grid->Add(m_swatches[static_cast<std::size_t>(r)], 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* ok = new wxButton(this, wxID_OK, "OK");
    // The handler does not call Skip, so wxDialog's own OK handling does not run after it; closing
    // is left to OnOK, which can refuse.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
    // This handler also takes the place of the default one, which would transfer the data itself;
    // OnInitDialog therefore does the transfer at its end.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
}

void CSurfaceElevation::OnInitDialog()
{
    // Each array is taken whole or not at all: with ten heights the first eight are used, with
    // five the row members keep what they held. A short height array does not stop the colours
    // from being taken.
    if (m_heightArray.size() >= kRows)
        for (int r = 0; r < kRows; ++r)
            m_heights[static_cast<std::size_t>(r)] = m_heightArray[static_cast<std::size_t>(r)];
    if (m_colourArray.size() >= kRows)
        for (int r = 0; r < kRows; ++r)
            m_colours[static_cast<std::size_t>(r)] = m_colourArray[static_cast<std::size_t>(r)];
    TransferDataToWindow();
}

bool CSurfaceElevation::TransferDataToWindow()
{
    for (int r = 0; r < kRows; ++r) {
        std::string text;
        double v = m_heights[static_cast<std::size_t>(r)];
        DDX_DoubleNull(DdxDirection::ToText, text, v, 3);
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        m_edits[static_cast<std::size_t>(r)]->ChangeValue(
            wxString::FromUTF8(surfaceui::Trimmed(text)));
        m_swatches[static_cast<std::size_t>(r)]->SetColour(m_colours[static_cast<std::size_t>(r)]);
    }
    return true;
}

bool CSurfaceElevation::TransferDataFromWindow()
{
    // Everything is read into copies first: a refused box changes nothing.
    std::array<double, kRows> heights{};
    for (int r = 0; r < kRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        // Starts from the stored height, so the reader works on a copy that already holds the
        // row's present value.
        heights[k] = m_heights[k];
        // Rows are named from 1 in the message: index 0 is reported as "height of row 1".
        if (!kit::ReadNumberOrNull(m_edits[k], "height of row " + std::to_string(r + 1),
                                   heights[k]))
            return false;
    }
    for (int r = 0; r < kRows; ++r)
        m_heights[static_cast<std::size_t>(r)] = heights[static_cast<std::size_t>(r)];
    return true;
}

// The picker works on a copy, which is then written back and shown. The caller's array does not
// see the new colour until OK.
void CSurfaceElevation::OnColorButton(int row)
{
    std::uint32_t colour = m_colours[static_cast<std::size_t>(row)];
    surfaceui::ChooseColour(this, colour);
    m_colours[static_cast<std::size_t>(row)] = colour;
    m_swatches[static_cast<std::size_t>(row)]->SetColour(colour);
    Refresh();
}

void CSurfaceElevation::OnOK()
{
    // A bad edit is reported and the dialog stays open with what was typed.
    if (!TransferDataFromWindow()) return;
    // assign also sets the length, so an array that came in with ten entries leaves with eight.
    m_heightArray.assign(m_heights.begin(), m_heights.end());
    m_colourArray.assign(m_colours.begin(), m_colours.end());
    // EndModal may be called only while the dialog runs modally; otherwise just the return code is
    // recorded.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
