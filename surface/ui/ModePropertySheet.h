// The surface property sheet: the surface page, the point selection page and
// the surface colours page over the job's surface list.
//
// The sheet edits the surfaces in place and keeps a snapshot of the list
// from when it opened: OK keeps the changes; Cancel asks whether to keep
// them and, unless the answer is Yes, puts the list back exactly as it was
// (values, added and deleted surfaces, modified flags).
#pragma once

#include <wx/panel.h>
#include <wx/bookctrl.h>
#include <wx/propdlg.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "surface/SurfaceParamsList.h"

class CBrantlowDoc;
class CSurfPge;
class CSurfPointSelPge;
class CSurfaceColorsParameters;
class wxDialog;
class wxView;

namespace surfaceui {

// What the sheet needs of the plan view that opened it.
class SheetView {
public:
    virtual ~SheetView() = default;
    virtual int GetCurrentSurface() const = 0;
    virtual void SetCurrentSurface(int number) = 0;
    virtual bool GetInterpolateContours() const = 0;
    virtual void SetInterpolateContours(bool on) = 0;
    virtual void Invalidate() {}
};

// A stand-in when no plan view is at hand: the document's current surface
// and a flag of its own.
class DocumentSheetView : public SheetView {
public:
    explicit DocumentSheetView(CBrantlowDoc& doc) : m_doc(doc) {}
    int GetCurrentSurface() const override;
    void SetCurrentSurface(int number) override;
    bool GetInterpolateContours() const override { return m_interpolate; }
    void SetInterpolateContours(bool on) override { m_interpolate = on; }

private:
    CBrantlowDoc& m_doc;
    bool m_interpolate = false;
};

// Runs a modal dialog; tests install a runner that answers instead.
using DialogRunner = std::function<int(wxDialog& dialog)>;
void SetDialogRunnerForTesting(DialogRunner runner);
int RunDialog(wxDialog& dialog);

// The colour dialog, started with the colour; the colour it holds when it
// closes with OK (unchanged otherwise). True when OK.
bool ChooseColour(wxWindow* parent, std::uint32_t& colour);

// A small panel filled with one colour (0x00BBGGRR).
class CColourSwatch : public wxPanel {
public:
    CColourSwatch(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(32, 18));
    void SetColour(std::uint32_t colour);
    std::uint32_t GetColour() const { return m_colour; }

private:
    void OnPaint(wxPaintEvent& event);
    std::uint32_t m_colour = 0;
};

// The text of the dialogs' number boxes (shown without padding); they are
// read with the kit's number boxes.
std::string Trimmed(const std::string& text);
std::string FormatLength(double value, int unit, int precision);

}  // namespace surfaceui

class CModePropertySheet : public wxPropertySheetDialog {
public:
    static constexpr const char* kCaption = "Layers, Modes, Surface Parameters";

    // Builds the three pages and opens on the first page given (0 surface,
    // 1 point selection, 2 colours). `selectedPoints` is the plan's list of
    // selected point numbers (may be null: none).
    CModePropertySheet(CBrantlowDoc& doc, surfaceui::SheetView& view, const std::string& caption,
                       wxWindow* parent, int firstPage,
                       std::vector<std::int32_t>* selectedPoints = nullptr);
    ~CModePropertySheet() override;

    // Shows the sheet modally and applies its result; the result (wxID_OK or
    // wxID_CANCEL).
    int Run();
    // The result steps, also for tests that drive the sheet without a modal loop.
    void FinishOk();
    void FinishCancel();

    CSurfPge* GetSurfacePage() const { return m_surfacePage; }
    CSurfPointSelPge* GetPointSelectionPage() const { return m_pointPage; }
    CSurfaceColorsParameters* GetColoursPage() const { return m_coloursPage; }
    void ShowPage(int page);

    CBrantlowDoc& GetDoc() const { return m_doc; }
    CSurfaceParamsList* GetList() const { return m_list; }
    std::int16_t m_surfaceNumber = 1;

private:
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnOkButton(wxCommandEvent& event);
    void OnCancelButton(wxCommandEvent& event);
    void InitPage(int page);
    void InitPageBoxes(int page);

    CBrantlowDoc& m_doc;
    surfaceui::SheetView& m_view;
    CSurfaceParamsList* m_list = nullptr;
    CSurfaceParamsList::Snapshot m_snapshot;
    bool m_haveSnapshot = false;
    // The surfaces' stream as the pages first showed them.
    std::vector<std::uint8_t> m_openedBytes;
    CSurfPge* m_surfacePage = nullptr;
    CSurfPointSelPge* m_pointPage = nullptr;
    CSurfaceColorsParameters* m_coloursPage = nullptr;
    std::vector<std::int32_t> m_noSelection;
};
