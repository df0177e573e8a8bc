/*
 * Asks for the options of a georeferenced image of the plan view and writes that image. The
 * command's handler builds the dialog, StartFrom puts the starting coordinates into its members,
 * TransferDataToWindow copies the members to the controls, and TransferDataFromWindow copies them
 * back when OK is pressed. ExportGeoBitmap then reads only the members, so a value still sitting
 * in a control is not exported. The browse answer and the runner are process-wide functions that
 * can take the place of the file dialog and of ShowModal.
 */
#include "export/ui/GeoreferencedImageDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "coords/StatePlane.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "export/GeoreferencedImage.h"
#include "planview/PointLayer.h"
#include "kit/ui/PlanView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/CoordinateStart.h"

using kit::PlanViewOf;

namespace exportui {

namespace {

constexpr int kCmdExportGeoBitmap = 32942;

// The function is held in a local static, built on the first call, so it is ready whatever the
// order of static initialisation. One answer serves all dialogs until it is replaced; Runner works
// the same way.
std::function<std::string()>& BrowseAnswer()
{
    static std::function<std::string()> answer;
    return answer;
}

std::function<int(CExportBitmap&)>& Runner()
{
    static std::function<int(CExportBitmap&)> runner;
    return runner;
}

}  // namespace

void CExportBitmap::SetBrowseAnswerForTesting(std::function<std::string()> answer)
{
    BrowseAnswer() = std::move(answer);
}

CExportBitmap::CExportBitmap(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Bitmap or JPeg", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* path = new wxBoxSizer(wxHORIZONTAL);
    path->Add(new wxStaticText(this, wxID_ANY, "Path"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    path->Add(new wxTextCtrl(this, kPath, "", wxDefaultPosition, wxSize(320, -1)), 1, wxRIGHT, 6);
    auto* browse = new wxButton(this, kBrowse, "Browse");
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    path->Add(browse);
    top->Add(path, 0, wxEXPAND | wxALL, 8);

    auto* coordinates = new wxCheckBox(this, kCoordinates, "Coordinates");
    coordinates->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCoordinates(); });
    auto* latLon = new wxCheckBox(this, kLatLon, "Lat/Lon");
    latLon->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLatLon(); });
    top->Add(coordinates, 0, wxLEFT | wxRIGHT, 8);
    top->Add(latLon, 0, wxLEFT | wxRIGHT | wxTOP, 8);

    auto* grid = new wxFlexGridSizer(5, wxSize(8, 6));
    auto* utm = new wxRadioButton(this, kUtm, "UTM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    utm->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUtm(); });
    grid->Add(utm, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 16);
    grid->Add(new wxStaticText(this, wxID_ANY, "Zone"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, kZone, "", wxDefaultPosition, wxSize(70, -1)));
    grid->Add(
        new wxRadioButton(this, kSouth, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
        wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxRadioButton(this, kNorth, "North"), 0, wxALIGN_CENTER_VERTICAL);
    auto* sp = new wxRadioButton(this, kStatePlane, "State Plane");
    sp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStatePlane(); });
    grid->Add(sp, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 16);
    // Fills the column under "Zone" in the five-column grid, so that the zone list lands under the
    // zone box.
    grid->AddSpacer(1);
    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    wxArrayString names;
    for (const std::string& z : zones) names.Add(wxString::FromUTF8(z));
    grid->Add(new wxChoice(this, kZoneList, wxDefaultPosition, wxSize(260, -1), names), 0, 0);
    top->Add(grid, 0, wxALL, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    // The zone of the settings is the list's first choice.
    const std::string current =
        platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane", "");
    // Only an exact match with a list entry is taken. Otherwise m_statePlaneZone stays empty, and
    // StartFrom may still set it.
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (!current.empty() && zones[i] == current) m_statePlaneZone = zones[i];
    // Skip lets the default handler run TransferDataToWindow. CallAfter puts OnCoordinates behind
    // it, so the dialog opens with Coordinates ticked and the georeference controls closed,
    // whatever m_latLon was. Calling it directly here would let the transfer run after it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        CallAfter([this] { OnCoordinates(); });
    });
}

// Must run before the dialog is shown, because most of it only sets members that
// TransferDataToWindow copies to the controls later. An unknown start leaves the constructor's
// values, and a UTM zone below 1 leaves m_zone as it was.
void CExportBitmap::StartFrom(const kit::CoordinateStart& start)
{
    if (!start.known) return;
    m_coordinateChoice = start.system == kit::CoordinateStart::kStatePlane ? 1 : 0;
    if (start.utmZone >= 1) m_zone = start.utmZone;
    m_hemisphere = start.northern ? 1 : 0;
    if (!start.statePlaneZone.empty()) {
        wxChoice* list = static_cast<wxChoice*>(FindWindow(kZoneList));
        // The member takes the list's own full text, not the given prefix, so that
        // SetStringSelection finds it again in TransferDataToWindow.
        if (kit::SelectZoneByPrefix(list, start.statePlaneZone))
            m_statePlaneZone = list->GetStringSelection().utf8_string();
    }
}

int CExportBitmap::StatePlaneZoneNumber() const
{
    // atoi reads the leading digits and stops at the first other character: "1234 Name" gives
    // 1234. Text without leading digits, or an empty string, gives 0, and so does a number above
    // 9999.
    const int n = std::atoi(m_statePlaneZone.c_str());
    return n > 0 && n <= 9999 ? n : 0;
}

// ChangeValue is used for the text boxes because, unlike SetValue, it sends no text event.
bool CExportBitmap::TransferDataToWindow()
{
    static_cast<wxTextCtrl*>(FindWindow(kPath))->ChangeValue(wxString::FromUTF8(m_path));
    static_cast<wxRadioButton*>(FindWindow(kUtm))->SetValue(m_coordinateChoice == 0);
    static_cast<wxRadioButton*>(FindWindow(kStatePlane))->SetValue(m_coordinateChoice == 1);
    static_cast<wxRadioButton*>(FindWindow(kSouth))->SetValue(m_hemisphere == 0);
    static_cast<wxRadioButton*>(FindWindow(kNorth))->SetValue(m_hemisphere == 1);
    static_cast<wxTextCtrl*>(FindWindow(kZone))->ChangeValue(wxString::Format("%d", m_zone));
    static_cast<wxCheckBox*>(FindWindow(kCoordinates))->SetValue(m_coordinates);
    static_cast<wxCheckBox*>(FindWindow(kLatLon))->SetValue(m_latLon);
    auto* list = static_cast<wxChoice*>(FindWindow(kZoneList));
    list->SetStringSelection(wxString::FromUTF8(m_statePlaneZone));
    // Setting a radio button or check box from code sends no event, so the handlers have not run
    // and the enabled state must be set here. It comes last because EnableChoice reads the UTM
    // button set above.
    EnableGeoreference(m_latLon);
    return true;
}

// Runs when OK is pressed; a false result keeps the dialog open. The zone is dealt with first, so
// a refused zone leaves the other options in the members untouched.
bool CExportBitmap::TransferDataFromWindow()
{
    // The UTM zone counts only while its box is open for typing.
    auto* zoneBox = static_cast<wxTextCtrl*>(FindWindow(kZone));
    // A closed box is read with the range 0 to 60, since 0 is the member's starting value and no
    // UTM zone is needed then. An open box must hold 1 to 60.
    if (!zoneBox->IsEnabled()) {
        kit::TakeInteger(zoneBox, m_zone, 0, 60);
    } else {
        const std::optional<int> zone =
            kit::CheckInteger(kit::BoxText(zoneBox), "UTM zone", 1, 60, m_lastRefusal);
        if (!zone) return kit::Refuse(zoneBox, m_lastRefusal);
        m_zone = *zone;
    }
    m_path = static_cast<wxTextCtrl*>(FindWindow(kPath))->GetValue().utf8_string();
    m_coordinateChoice = static_cast<wxRadioButton*>(FindWindow(kStatePlane))->GetValue() ? 1 : 0;
    m_hemisphere = static_cast<wxRadioButton*>(FindWindow(kNorth))->GetValue() ? 1 : 0;
    m_coordinates = static_cast<wxCheckBox*>(FindWindow(kCoordinates))->GetValue();
    m_latLon = static_cast<wxCheckBox*>(FindWindow(kLatLon))->GetValue();
    auto* list = static_cast<wxChoice*>(FindWindow(kZoneList));
    // With nothing selected the earlier zone text is kept rather than replaced by an empty one.
    if (list->GetSelection() != wxNOT_FOUND)
        m_statePlaneZone = list->GetStringSelection().utf8_string();
    m_lastRefusal.clear();
    return true;
}

// Switches the six georeference controls together. When they are opened, EnableChoice must follow,
// since it closes again the ones that do not belong to the selected system.
void CExportBitmap::EnableGeoreference(bool on)
{
    for (int id : {kUtm, kStatePlane, kSouth, kNorth, kZone, kZoneList}) FindWindow(id)->Enable(on);
    if (on) EnableChoice();
}

void CExportBitmap::EnableChoice()
{
    const bool utm = static_cast<wxRadioButton*>(FindWindow(kUtm))->GetValue();
    for (int id : {kZone, kSouth, kNorth}) FindWindow(id)->Enable(utm);
    FindWindow(kZoneList)->Enable(!utm);
}

// Sets the tick instead of reading it, so clicking a ticked Coordinates box cannot clear it: one
// of the two boxes stays ticked. The members change at once, without waiting for OK.
void CExportBitmap::OnCoordinates()
{
    // The typed values are kept; only the two ticks change.
    static_cast<wxCheckBox*>(FindWindow(kCoordinates))->SetValue(true);
    static_cast<wxCheckBox*>(FindWindow(kLatLon))->SetValue(false);
    m_coordinates = true;
    m_latLon = false;
    EnableGeoreference(false);
}

// The counterpart of OnCoordinates. It opens all six controls whichever system is selected; OnUtm
// and OnStatePlane narrow them at the next click. An open zone box also means that
// TransferDataFromWindow checks its text.
void CExportBitmap::OnLatLon()
{
    static_cast<wxCheckBox*>(FindWindow(kCoordinates))->SetValue(false);
    static_cast<wxCheckBox*>(FindWindow(kLatLon))->SetValue(true);
    m_coordinates = false;
    m_latLon = true;
    for (int id : {kUtm, kStatePlane, kSouth, kNorth, kZone, kZoneList})
        FindWindow(id)->Enable(true);
}

// Changes only what can be typed or picked; m_coordinateChoice follows in TransferDataFromWindow.
// The hemisphere buttons go with the zone box because they belong to UTM.
void CExportBitmap::OnUtm()
{
    for (int id : {kZone, kSouth, kNorth}) FindWindow(id)->Enable(true);
    FindWindow(kZoneList)->Enable(false);
}

void CExportBitmap::OnStatePlane()
{
    for (int id : {kZone, kSouth, kNorth}) FindWindow(id)->Enable(false);
    FindWindow(kZoneList)->Enable(true);
}

void CExportBitmap::OnBrowse()
{
    std::string chosen;
    if (BrowseAnswer()) {
        chosen = BrowseAnswer()();
    } else {
        wxFileDialog dialog(this, "Export Bitmap or JPeg", "", "*.png",
                            "png files (*.png)|*.png|jpeg files (*.jpg)|*.jpg|bmp files "
                            "(*.bmp)|*.bmp",
                            wxFD_SAVE);
        if (dialog.ShowModal() == wxID_OK) chosen = dialog.GetPath().utf8_string();
    }
    // An empty path means the choice was cancelled, and the path already in the box stays.
    if (chosen.empty()) return;
    // Only the path changes: what is typed in the other boxes stays.
    m_path = chosen;
    static_cast<wxTextCtrl*>(FindWindow(kPath))->ChangeValue(wxString::FromUTF8(m_path));
}

void SetExportBitmapRunner(std::function<int(CExportBitmap&)> runner)
{
    Runner() = std::move(runner);
}

void ExportGeoBitmap(kit::IPlanView& view, const CExportBitmap& dialog)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return;
    exportfmt::GeoImageOptions options;
    options.path = dialog.m_path;
    options.coordinates = dialog.m_coordinates;
    options.projection = dialog.m_coordinateChoice;
    options.hemisphere = dialog.m_hemisphere;
    options.zone = dialog.m_zone;
    options.statePlaneZone = dialog.StatePlaneZoneNumber();
    exportfmt::GeoImageView geo;
    // The transform is updated before the conversion is read, so that the image does not use one
    // from before the last change of the view.
    view.UpdateViewTransform();
    geo.conversion = view.GetViewConversion();
    // Client size times the DPI scale, with the fraction cut off: 801 by 600 at 1.25 gives 1001 by
    // 750. Without a window, width and height keep the defaults of GeoImageView.
    if (wxWindow* w = view.GetWindow()) {
        const wxSize size = w->GetClientSize();
        const double s = view.GetDpiScale();
        geo.width = static_cast<int>(size.x * s);
        geo.height = static_cast<int>(size.y * s);
    }
    planview::PlanPageContent content;
    content.flags = view.GetDisplayFlags();
    content.currentSurface = view.GetCurrentSurface();
    content.textHeight = planview::ReadTextHeight();
    // The content only points at the view, which the caller keeps alive for the whole export.
    content.view = &view;
    const exportfmt::GeoImageResult result =
        exportfmt::ExportGeoreferencedImage(*job, options, geo, content);
    platform::CurrentPrompt().Message(result.message);
    view.InvalidateScene();
}

void RegisterGeoreferencedImageCommand()
{
    kit::Register(
        kCmdExportGeoBitmap,
        [](const kit::Context& c, int) {
            kit::IPlanView* view = PlanViewOf(c);
            if (!view) return;
            CExportBitmap dialog(c.frame);
            dialog.StartFrom(kit::StartingCoordinates(view->GetJob()));
            // A runner replaces ShowModal, so neither the init event nor the transfers happen by
            // themselves. The code below reads the members as the runner left them.
            const int answer = Runner() ? Runner()(dialog) : dialog.ShowModal();
            if (answer != wxID_OK) return;
            // Starts from the current coordinates so that fields the dialog does not set keep
            // their values; an empty state plane zone also leaves the earlier one.
            kit::CoordinateStart chosen = kit::StartingCoordinates(view->GetJob());
            chosen.system = dialog.m_coordinateChoice;
            chosen.utmZone = dialog.m_zone;
            chosen.northern = dialog.m_hemisphere == 1;
            if (!dialog.m_statePlaneZone.empty()) chosen.statePlaneZone = dialog.m_statePlaneZone;
            // The coordinate choice is remembered only for a Lat/Lon export, as the controls for
            // it are closed under Coordinates.
            if (dialog.m_latLon) kit::RememberCoordinates(chosen);
            ExportGeoBitmap(*view, dialog);
        },
        [](const kit::Context& c, int) {
            kit::IPlanView* view = PlanViewOf(c);
            return view && view->GetJob();
        });
}

}  // namespace exportui

namespace {

// The georeferenced image export register their commands with the export commands.
const kit::DeclareFormatWindow kGeoreferencedImageDialogWindow(
    kit::FormatKind::Export, exportui::RegisterGeoreferencedImageCommand);

}  // namespace
