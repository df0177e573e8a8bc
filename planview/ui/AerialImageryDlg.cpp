/*
 * Lets the user download an aerial picture of the plan window and enter it in the job's background
 * image list. Show reads the controls, converts the world corners to latitude and longitude and
 * runs the download on a worker thread; its result is queued back to the window's own thread,
 * where OnDownloadDone stores the picture and takes over its geographic box. Add then converts
 * that box back to world corners and records the image. The thread shares m_progress and m_cancel
 * with the dialog, and StopWorker has to join it before those members go.
 */
#include "planview/ui/AerialImageryDlg.h"

#include <wx/button.h>
#include <cmath>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cairo.h>

#include <cstdlib>

#include "coords/StatePlane.h"
#include "document/BrantlowDoc.h"
#include "planview/BackgroundImage.h"
#include "planview/PlanCommandMap.h"
#include "planview/ui/BrantlowView.h"
#include "platform/PictureDecode.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/CoordinateStart.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;
using planview::WorldWindow;

using namespace planview;

namespace {

void Tell(const std::string& text)
{
    platform::CurrentPrompt().Message(text);
}

// Eight decimals of a degree resolve about a millimetre on the ground: 1e-8 x 111 km is 1.1 mm.
wxString Number(double v, const char* format = "%.8f")
{
    return wxString::Format(format, v);
}

// A geographic corner not known yet.
constexpr double kAerialImageryNoCorner = 1e15;

// The 1e15 of an unknown corner gives an empty field, and so does NaN, for which the comparison is
// false.
wxString AerialImageryCornerText(double v)
{
    return std::fabs(v) < 1e10 ? Number(v) : wxString();
}

constexpr int kCommandBackground = 33429;

// Window ids stop at 32767: the controls numbered above go without theirs.
int Id(int id)
{
    // A control that gets wxID_ANY cannot be found by its own number later; use the member pointer
    // to it.
    return id < 32767 ? id : wxID_ANY;
}

}  // namespace

// ---- preview -----------------------------------------------------------------------

CBrantlowPictureBox::CBrantlowPictureBox(wxWindow* parent, int id, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN)
{
    // OnPaint covers the whole client area itself, so the system need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
}

// The box borrows the picture: the dialog owns it in m_preview and has to change both within one
// handler. Refresh merely queues a paint, so none can run between the two steps.
void CBrantlowPictureBox::SetPicture(const platform::ImageSurface* picture)
{
    m_picture = picture;
    Refresh();
}

void CBrantlowPictureBox::OnPaint()
{
    wxPaintDC dc(this);
    // The graphics context owns the cairo context that the canvas draws on, so it is declared
    // first and outlives the canvas. The cast holds where wxGraphicsContext is backed by cairo, as
    // on GTK.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return;
    const wxSize size = GetClientSize();
    platform::Canvas canvas(cr, size.x, size.y, GetContentScaleFactor());
    canvas.Clear(platform::MakeColour(255, 255, 255));
    if (m_picture && m_picture->Ok()) canvas.DrawImage(*m_picture, 0, 0, size.x, size.y);
}

// ---- dialog ------------------------------------------------------------------------

CBingMaps::CBingMaps(CBrantlowDoc* doc, double llX, double llY, double urX, double urY,
                     int viewWidth, int viewHeight, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kAerialImageryCaption),
      lowerLeftX(llX),
      lowerLeftY(llY),
      upperRightX(urX),
      upperRightY(urY),
      m_doc(doc),
      m_viewWidth(viewWidth),
      m_viewHeight(viewHeight),
      m_timer(this)
{
    // Comes first because the steps below write into the controls; likewise the zone list has to
    // be filled before SelectZoneByPrefix searches it.
    BuildControls();

    std::vector<std::string> zones;
    FillStatePlaneZones(zones);
    for (const std::string& z : zones) m_stateZone->Append(wxString::FromUTF8(z));

    // The job's georeference, else the last choice, else UTM 55 South.
    const kit::CoordinateStart start = kit::StartingCoordinates(m_doc);
    if (start.known) {
        georef.type = start.system;
        // A zone below 1 leaves the zone that the georeference started with.
        if (start.utmZone >= 1) georef.zone = start.utmZone;
        georef.hemisphere = start.northern ? 1 : 0;
        georef.statePlaneZone = start.statePlaneZone;
        // Trimble FL2 data lie about the master bench in its UTM zone.
        georef.trimbleData = start.system == kit::CoordinateStart::kUtm && start.trimble;
        // Trimble data replace the UTM type just taken from the start, while the zone and
        // hemisphere read above are kept.
        if (georef.trimbleData) georef.type = kGeorefLatLonOfMb;
        if (start.system == kit::CoordinateStart::kMasterBench) {
            benchLat = start.benchLatitude;
            benchLon = start.benchLongitude;
            benchRotation = start.rotation;
        }
    }
    kit::SelectZoneByPrefix(m_stateZone, georef.statePlaneZone);
    // The geographic fields show the plan's corners in latitude and
    // longitude when the georeference converts them, and stay empty until
    // Show converts them otherwise (eastings and northings are no degrees).
    if (!m_doc || !CornersToLatLon(*m_doc, georef, lowerLeftX, lowerLeftY, upperRightX, upperRightY,
                                   corners, nullptr))
        corners = {kAerialImageryNoCorner, kAerialImageryNoCorner, kAerialImageryNoCorner,
                   kAerialImageryNoCorner};
    // The name list is filled before OnSelchangeFileName looks at the selected name. For a listed
    // image that call replaces the corners and pixel sizes; for another name it just empties the
    // preview.
    FillNames();
    SetRadioStates(georef.type);
    ShowValues();
    OnSelchangeFileName();

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnExit(); });
}

// Clearing the flag first makes a result that is still queued do nothing. The worker uses
// m_progress and m_cancel, so it has to be joined before the members are destroyed; destroying a
// joinable std::thread would also end the program. The child controls still exist here, which
// StopWorker relies on.
CBingMaps::~CBingMaps()
{
    *m_alive = false;
    m_timer.Stop();
    StopWorker();
}

void CBingMaps::BuildControls()
{
    m_previewBox = new CBrantlowPictureBox(this, Id(IDC_PREVIEW), wxSize(440, 220));
    m_name = new wxComboBox(this, IDC_FILE_NAME, "", wxDefaultPosition, wxSize(150, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_SORT);
    auto* del = new wxButton(this, IDC_DELETE, "Delete");
    auto* delAll = new wxButton(this, IDC_DELETE_ALL, "Delete All");
    m_radio[0] =
        new wxRadioButton(this, IDC_UTM, "UTM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_zoneCtrl = new wxTextCtrl(this, IDC_ZONE, "", wxDefaultPosition, wxSize(80, -1));
    m_south =
        new wxRadioButton(this, IDC_SOUTH, "South", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_north = new wxRadioButton(this, IDC_NORTH, "North");
    m_trimble = new wxCheckBox(this, IDC_TRIMBLE, "Trimble Data");
    m_radio[1] = new wxRadioButton(this, IDC_STATE_PLANE, "State Plane");
    m_stateZone = new wxComboBox(this, IDC_STATE_ZONE, "", wxDefaultPosition, wxSize(280, -1), 0,
                                 nullptr, wxCB_DROPDOWN | wxCB_SORT);
    m_radio[2] = new wxRadioButton(this, IDC_LATLON_MB, "Lat Lon of MB");
    m_mbLat = new wxTextCtrl(this, IDC_MB_LAT, "", wxDefaultPosition, wxSize(120, -1));
    m_mbLon = new wxTextCtrl(this, IDC_MB_LON, "", wxDefaultPosition, wxSize(120, -1));
    m_rotateManual = new wxCheckBox(this, IDC_ROTATE_MANUAL, "Rotate manual (dec degs)");
    m_rotation = new wxTextCtrl(this, IDC_ROTATION, "", wxDefaultPosition, wxSize(90, -1));
    const int geoIds[4] = {IDC_LL_LAT, IDC_LL_LON, IDC_UR_LAT, IDC_UR_LON};
    for (int i = 0; i < 4; ++i) {
        // The order is lower left latitude, lower left longitude, then the same for the upper
        // right; ShowValues and LatLonCtrl index by it. The fields are disabled because they
        // display the corners held by the dialog, and ReadControls does not read them.
        m_geo[i] = new wxTextCtrl(this, geoIds[i], "", wxDefaultPosition, wxSize(120, -1));
        m_geo[i]->Disable();
    }
    m_pixels[0] = new wxTextCtrl(this, Id(IDC_PIXELS_X), "", wxDefaultPosition, wxSize(70, -1));
    m_pixels[1] = new wxTextCtrl(this, Id(IDC_PIXELS_Y), "", wxDefaultPosition, wxSize(70, -1));
    m_pixels[0]->Disable();
    m_pixels[1]->Disable();
    m_show = new wxButton(this, Id(IDC_SHOW), "Show");
    auto* add = new wxButton(this, wxID_OK, "Add in Image");
    add->SetDefault();
    auto* exit = new wxButton(this, wxID_CANCEL, "Exit Dialog");
    m_cancelDownload = new wxButton(this, IDC_CANCEL_DOWNLOAD, "Cancel");
    m_cancelDownload->Disable();
    m_progressCtrl =
        new wxTextCtrl(this, IDC_PROGRESS, "", wxDefaultPosition, wxSize(140, -1), wxTE_READONLY);

    auto label = [this](const char* t) { return new wxStaticText(this, wxID_ANY, t); };
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_previewBox, 0, wxALL | wxEXPAND, 8);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(label("File Name (job directory)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    nameRow->Add(m_name, 0, wxRIGHT, 6);
    auto* delCol = new wxBoxSizer(wxVERTICAL);
    delCol->Add(del, 0, wxEXPAND);
    delCol->Add(delAll, 0, wxEXPAND | wxTOP, 2);
    nameRow->Add(delCol);
    top->Add(nameRow, 0, wxLEFT | wxRIGHT, 8);

    top->Add(m_radio[0], 0, wxLEFT | wxTOP, 8);
    auto* utmRow = new wxBoxSizer(wxHORIZONTAL);
    utmRow->Add(label("UTM zone"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    utmRow->Add(m_zoneCtrl, 0, wxRIGHT, 12);
    utmRow->Add(m_south, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    utmRow->Add(m_north, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(utmRow, 0, wxLEFT, 28);
    top->Add(m_trimble, 0, wxLEFT | wxTOP, 28);
    top->Add(m_radio[1], 0, wxLEFT | wxTOP, 8);
    top->Add(m_stateZone, 0, wxLEFT | wxTOP, 28);
    top->Add(m_radio[2], 0, wxLEFT | wxTOP, 8);
    auto* mbRow = new wxBoxSizer(wxHORIZONTAL);
    mbRow->Add(label("Lat"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    mbRow->Add(m_mbLat, 0, wxRIGHT, 8);
    mbRow->Add(label("Lon"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    mbRow->Add(m_mbLon, 0, wxRIGHT, 4);
    mbRow->Add(label("dec degs"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(mbRow, 0, wxLEFT | wxTOP, 28);
    auto* rotRow = new wxBoxSizer(wxHORIZONTAL);
    rotRow->Add(m_rotateManual, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    rotRow->Add(m_rotation);
    top->Add(rotRow, 0, wxLEFT | wxTOP, 28);

    // The grid fills row by row in three columns, starting with an empty cell above the labels.
    // Latitudes therefore take fields 0 and 2, and longitudes 1 and 3.
    auto* geo = new wxFlexGridSizer(3, 6, 6);
    geo->Add(0, 0);
    geo->Add(label("lower left"));
    geo->Add(label("upper right"));
    geo->Add(label("latitude (dec degrees)"), 0, wxALIGN_CENTER_VERTICAL);
    geo->Add(m_geo[0]);
    geo->Add(m_geo[2]);
    geo->Add(label("longitude (dec degrees)"), 0, wxALIGN_CENTER_VERTICAL);
    geo->Add(m_geo[1]);
    geo->Add(m_geo[3]);
    top->Add(geo, 0, wxALL, 8);

    auto* bottom = new wxFlexGridSizer(3, 6, 8);
    bottom->Add(label("Pixels X (1280 max)"), 0, wxALIGN_CENTER_VERTICAL);
    bottom->Add(m_pixels[0]);
    bottom->Add(m_show, 0, wxEXPAND);
    bottom->Add(label("Pixels Y (1280 max)"), 0, wxALIGN_CENTER_VERTICAL);
    bottom->Add(m_pixels[1]);
    bottom->Add(add, 0, wxEXPAND);
    bottom->Add(label("Progress Message"), 0, wxALIGN_CENTER_VERTICAL);
    auto* progressRow = new wxBoxSizer(wxHORIZONTAL);
    progressRow->Add(m_progressCtrl, 0, wxRIGHT, 4);
    progressRow->Add(m_cancelDownload);
    bottom->Add(progressRow);
    bottom->Add(exit, 0, wxEXPAND);
    top->Add(bottom, 0, wxALL, 8);
    SetSizerAndFit(top);
    kit::FitToTitle(this);

    del->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
    delAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAll(); });
    m_show->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShow(); });
    // The handlers on the OK and Cancel buttons do not skip the event, so wxDialog's own closing
    // does not follow. That is what keeps the dialog open when OnAddImage refuses the input.
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddImage(); });
    exit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExit(); });
    // Only raises the flag; the buttons go back to their idle state in OnDownloadDone, once the
    // worker has returned.
    m_cancelDownload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_cancel = true; });
    m_name->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelchangeFileName(); });
    for (int i = 0; i < 3; ++i)
        m_radio[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { SetRadioStates(i); });
}

int CBingMaps::DoModal()
{
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

CBackgroundImageList* CBingMaps::Images() const
{
    return m_doc ? GetBackgroundImages(*m_doc) : nullptr;
}

wxTextCtrl* CBingMaps::LatLonCtrl(int id) const
{
    switch (id) {
    case IDC_LL_LAT:
        return m_geo[0];
    case IDC_LL_LON:
        return m_geo[1];
    case IDC_UR_LAT:
        return m_geo[2];
    case IDC_UR_LON:
        return m_geo[3];
    default:
        return nullptr;
    }
}

std::vector<std::string> CBingMaps::GetNameList() const
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < m_name->GetCount(); ++i)
        names.push_back(m_name->GetString(i).utf8_string());
    return names;
}

// The georeference type doubles as the index into m_radio, here and in ReadControls, so the
// kGeoref constants have to keep the order of the buttons: UTM, State Plane, Lat Lon of MB.
void CBingMaps::SetRadioStates(int type)
{
    georef.type = type;
    for (int i = 0; i < 3; ++i) m_radio[i]->SetValue(i == type);
    const bool utm = type == kGeorefUtm, sp = type == kGeorefStatePlane,
               mb = type == kGeorefLatLonOfMb;
    m_zoneCtrl->Enable(utm);
    m_south->Enable(utm);
    m_north->Enable(utm);
    m_stateZone->Enable(sp);
    m_rotateManual->Enable(mb);
    m_rotation->Enable(mb);
    m_mbLat->Enable(mb);
    m_mbLon->Enable(mb);
}

void CBingMaps::FillNames()
{
    std::vector<std::string> names;
    if (CBackgroundImageList* list = Images()) list->GetNames(names);
    m_name->Clear();
    for (const std::string& n : names) m_name->Append(wxString::FromUTF8(n));
    const wxString next = ImageNameFor(NextImageNumber(names));
    m_name->Append(next);
    // The box sorts its entries, so the new name need not be the last one and is looked up.
    m_name->SetSelection(m_name->FindString(next));
}

// Writes the fields with ChangeValue, which unlike SetValue sends no text event. The image name,
// the type buttons and the state plane zone are not touched here.
void CBingMaps::ShowValues()
{
    m_zoneCtrl->ChangeValue(wxString::Format("%d", georef.zone));
    m_south->SetValue(georef.hemisphere == 0);
    m_north->SetValue(georef.hemisphere == 1);
    m_trimble->SetValue(georef.trimbleData);
    m_mbLat->ChangeValue(Number(benchLat));
    m_mbLon->ChangeValue(Number(benchLon));
    m_rotation->ChangeValue(Number(benchRotation, "%.6f"));
    m_geo[0]->ChangeValue(AerialImageryCornerText(corners.lowerLeftLat));
    m_geo[1]->ChangeValue(AerialImageryCornerText(corners.lowerLeftLon));
    m_geo[2]->ChangeValue(AerialImageryCornerText(corners.upperRightLat));
    m_geo[3]->ChangeValue(AerialImageryCornerText(corners.upperRightLon));
    m_pixels[0]->ChangeValue(wxString::Format("%d", pixelsX));
    m_pixels[1]->ChangeValue(wxString::Format("%d", pixelsY));
}

// False when the zone is open for typing and is not a number from 1 to 60; the remaining controls
// are then not read and no choice is remembered. Callers stop at false.
bool CBingMaps::ReadControls()
{
    // The UTM zone counts only while its box is open for typing.
    if (!m_zoneCtrl->IsEnabled())
        kit::TakeInteger(m_zoneCtrl, georef.zone, 0, 60);
    else if (!kit::ReadInteger(m_zoneCtrl, "UTM zone", georef.zone, 1, 60))
        return false;
    georef.hemisphere = m_north->GetValue() ? 1 : 0;
    georef.trimbleData = m_trimble->GetValue();
    for (int i = 0; i < 3; ++i)
        if (m_radio[i]->GetValue()) georef.type = i;
    // Text typed into the box that is not a selected entry counts as no zone.
    georef.statePlaneZone = m_stateZone->GetSelection() == wxNOT_FOUND
                                ? std::string()
                                : m_stateZone->GetStringSelection().utf8_string();
    // Starts from the stored choice so that values not set below, such as the bench position,
    // carry over. An empty state plane zone also leaves the stored one in place. The choice is
    // remembered even if the download or the adding fails afterwards.
    kit::CoordinateStart chosen = kit::StartingCoordinates(m_doc);
    chosen.system = georef.type;
    chosen.utmZone = georef.zone;
    chosen.northern = georef.hemisphere == 1;
    if (!georef.statePlaneZone.empty()) chosen.statePlaneZone = georef.statePlaneZone;
    kit::RememberCoordinates(chosen);
    return true;
}

void CBingMaps::LoadPreviewFrom(const std::string& name)
{
    // The box lets go of the picture before it is freed, so each early return below leaves an
    // empty preview and no dangling pointer.
    m_previewBox->SetPicture(nullptr);
    m_preview.reset();
    platform::Storage* root = m_doc ? m_doc->GetJobStorage() : nullptr;
    if (!root) return;
    auto images = root->OpenStorage(kImagesStorage);
    if (!images) images = root->CreateStorage(kImagesStorage);
    if (!images) {
        Tell(kImagesStorageMessage);
        return;
    }
    // An image without a stored picture is no error: the preview just stays empty.
    auto stream = images->OpenStream(PictureStreamName(name));
    if (!stream) return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    // Trims the buffer to what was really read, so a short read does not pass trailing zeros to
    // the decoder.
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
    m_preview = platform::DecodePicture(bytes);
    m_previewBox->SetPicture(m_preview.get());
}

void CBingMaps::OnSelchangeFileName()
{
    const std::string name = m_name->GetValue().utf8_string();
    CBackgroundImageList* list = Images();
    CBackgroundImage* image = list ? list->Find(name) : nullptr;
    if (!image) {
        m_preview.reset();
        m_previewBox->SetPicture(nullptr);
        return;
    }
    // Taking over the stored corners lets OnAddImage accept a listed image without a new download.
    corners = {image->lowerLeftLat, image->lowerLeftLon, image->upperRightLat,
               image->upperRightLon};
    pixelsX = image->pixelsX;
    pixelsY = image->pixelsY;
    LoadPreviewFrom(image->name);
    ShowValues();
}

void CBingMaps::OnShow()
{
    // Assigning a new thread to m_worker while it still holds a joinable one would end the
    // program, so a second Show during a download is ignored.
    if (IsDownloading()) return;
    if (!ReadControls()) return;
    const ImageryService service = ReadImageryService();
    const std::string problem = ImageryServiceProblem(service);
    if (!problem.empty()) {
        Tell(problem);
        return;
    }
    const std::string name = SafeImageName(m_name->GetValue().utf8_string());
    if (name.empty()) {
        Tell("Give the image a name of letters, digits, \"_\" or \"-\".");
        return;
    }
    // OnDownloadDone takes the name from the box again, so the cleaned form has to be put back
    // there before the download starts.
    m_name->SetValue(wxString::FromUTF8(name));
    if (m_viewWidth == 0 || m_viewHeight == 0) {
        Tell("Active view is size zero");
        return;
    }
    std::string error, note;
    const bool converted =
        m_doc && CornersToLatLon(*m_doc, georef, lowerLeftX, lowerLeftY, upperRightX, upperRightY,
                                 corners, &error, &note);
    // A note is told whether or not the conversion worked, whereas an error is told just for a
    // failure.
    if (!note.empty()) Tell(note);
    if (!converted) {
        if (!error.empty()) Tell(error);
        return;
    }
    ShowValues();

    // The worker gets its own copy of the request, so later changes to the dialog's fields cannot
    // reach a running download.
    ShowRequest request;
    request.service = service;
    request.name = name;
    request.lowerLeftLat = corners.lowerLeftLat;
    request.lowerLeftLon = corners.lowerLeftLon;
    request.upperRightLat = corners.upperRightLat;
    request.upperRightLon = corners.upperRightLon;
    request.viewWidth = m_viewWidth;
    request.viewHeight = m_viewHeight;
    request.pixelsX = pixelsX;
    request.pixelsY = pixelsY;

    // Has to be lowered before the thread starts: a flag left up by an earlier Cancel would
    // otherwise stop the new download too.
    m_cancel = false;
    m_show->Disable();
    m_cancelDownload->Enable();
    // Ten times a second OnTimer copies the worker's progress text into its field, since the
    // worker itself may not touch controls.
    m_timer.Start(100);
    std::weak_ptr<bool> alive = m_alive;
    // CallAfter hands the result to the window's thread, where controls and the document may be
    // changed. The weak pointer and the flag behind it are checked there, because the dialog may
    // have been closed in the meantime.
    m_worker = std::thread([this, request, alive] {
        ShowResult result = DownloadImagery(request, &m_progress, &m_cancel);
        CallAfter([this, result = std::move(result), alive] {
            if (!alive.expired() && *alive.lock()) OnDownloadDone(result);
        });
    });
}

void CBingMaps::OnDownloadDone(const ShowResult& result)
{
    // The worker queues this call as its last step, so the join hardly waits. If StopWorker has
    // already joined it, there is nothing left to join.
    if (m_worker.joinable()) m_worker.join();
    m_timer.Stop();
    // One last look after the timer stops, as the final progress text may have come after the
    // latest tick.
    OnTimer();
    m_show->Enable();
    m_cancelDownload->Disable();
    if (result.cancelled) {
        m_progressCtrl->ChangeValue("Cancelled");
        return;
    }
    // Whatever went wrong is told in one box.
    if (!result.messages.empty()) {
        std::string text;
        for (const std::string& m : result.messages) text += (text.empty() ? "" : "\n\n") + m;
        // Told before the result is judged, so messages that come with a usable picture are seen
        // as well.
        Tell(text);
    }
    if (!result.ok) return;
    const std::string name = m_name->GetValue().utf8_string();
    platform::Storage* root = m_doc ? m_doc->GetJobStorage() : nullptr;
    // The picture goes into the job storage under the name in the box; the preview and corners
    // change only once that has worked.
    if (!root || !StorePicture(*root, name, result.picture)) return;
    m_doc->SetModifiedFlag(true);
    // The picture's own box replaces the corners that were asked for, so that OnAddImage places
    // the image by what it really covers.
    corners = result.box;
    m_preview = platform::DecodePicture(result.picture);
    m_previewBox->SetPicture(m_preview.get());
    ShowValues();
}

bool CBingMaps::OnAddImage()
{
    if (IsDownloading()) return false;
    if (!ReadControls()) return false;
    const std::string name = SafeImageName(m_name->GetValue().utf8_string());
    if (name.empty()) {
        Tell("Give the image a name of letters, digits, \"_\" or \"-\".");
        return false;
    }
    // The four values are always set together, so testing the two latitudes is enough to tell
    // whether the corners are known.
    if (std::fabs(corners.lowerLeftLat) >= 1e10 || std::fabs(corners.upperRightLat) >= 1e10) {
        Tell(kShowFirstText);
        return false;
    }
    WorldCorners c;
    std::string error;
    // Uses the georeference as the controls show it now, so a change made after Show also changes
    // where the image lands on the plan.
    if (!m_doc || !LatLonToCorners(*m_doc, georef, corners, c, &error)) {
        if (!error.empty()) Tell(error);
        return false;
    }
    // The dialog's world corners become those of the picture, and a further Show would start from
    // them.
    lowerLeftX = c.llX;
    lowerLeftY = c.llY;
    upperRightX = c.urX;
    upperRightY = c.urY;
    CBackgroundImageList* list = Images();
    if (!list) return false;
    // The arguments are plain doubles that the compiler cannot tell apart: latitude comes before
    // longitude and Y before X, with the world corners in the order lower left, upper left, upper
    // right, lower right.
    list->AddImage(name, c.rotation, corners.lowerLeftLat, corners.lowerLeftLon,
                   corners.upperRightLat, corners.upperRightLon, c.llY, c.llX, c.ulY, c.ulX, c.urY,
                   c.urX, c.lrY, c.lrX, pixelsX, pixelsY);
    m_doc->SetModifiedFlag(true);
    // EndModal is valid only for a dialog run by ShowModal; otherwise just the return code is set
    // and the window stays open.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
    return true;
}

void CBingMaps::OnDelete()
{
    CBackgroundImageList* list = Images();
    // A list exists only when there is a document, so m_doc needs no test of its own here.
    if (list && list->RemoveImage(m_name->GetValue().utf8_string())) m_doc->SetModifiedFlag(true);
    FillNames();
    // Overrides the choice made by FillNames with the first entry of the sorted list. SetSelection
    // sends no event, hence the direct call that loads its corners and preview.
    m_name->SetSelection(0);
    OnSelchangeFileName();
}

void CBingMaps::OnDeleteAll()
{
    if (CBackgroundImageList* list = Images()) {
        // Works from a copy of the names, because removing images changes the list being emptied.
        std::vector<std::string> names;
        list->GetNames(names);
        for (const std::string& n : names) list->RemoveImage(n);
        if (!names.empty()) m_doc->SetModifiedFlag(true);
    }
    m_name->Clear();
    m_name->Append(ImageNameFor(1));
    m_name->SetSelection(0);
    OnSelchangeFileName();
}

// Serves both the Exit button and the window's close box. It blocks until the worker has noticed
// the cancel flag and returned; a dialog that is not modal is hidden, not destroyed.
void CBingMaps::OnExit()
{
    StopWorker();
    m_timer.Stop();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void CBingMaps::OnTimer()
{
    // Only the progress field: whatever the user typed elsewhere stays.
    const wxString text = wxString::FromUTF8(m_progress.Text());
    // Writing only a changed text spares the field ten needless redraws a second and keeps a
    // selection made in it.
    if (m_progressCtrl->GetValue() != text) m_progressCtrl->ChangeValue(text);
}

// The flag has to go up before the join, or the join would wait for the whole download. The timer
// is left running; both callers stop it themselves.
void CBingMaps::StopWorker()
{
    if (!m_worker.joinable()) return;
    m_cancel = true;
    m_worker.join();
    m_show->Enable();
    m_cancelDownload->Disable();
}

// ---- command -----------------------------------------------------------------------

namespace {

// Only the view the command came from: the imagery fits its window.
CBrantlowView* ContextView(const kit::Context& context)
{
    // Gives null for another kind of view, which the command and its enabling test both treat as
    // not available.
    return dynamic_cast<CBrantlowView*>(context.view);
}

void RunBackground(const kit::Context& context, int)
{
    CBrantlowView* view = ContextView(context);
    CBrantlowDoc* job = view ? view->GetJob() : nullptr;
    if (!job) return;
    const WorldWindow& w = view->GetWorldWindow();
    // Pixels count from the top left of the client area, so the x of the right edge is the width
    // and the y of the lower edge is the height.
    const int width = view->WorldToScreen(w.xmax, w.ymax).x;
    const int height = view->WorldToScreen(w.xmax, w.ymin).y;
    CBingMaps dialog(job, w.xmin, w.ymin, w.xmax, w.ymax, width, height, context.frame);
    dialog.DoModal();
    // Redraws whatever the dialog returned, since images may have been deleted before it was left
    // through Exit.
    view->InvalidateScene();
}

}  // namespace

// The command is enabled only with job storage present, because the downloaded pictures are kept
// there; a job without it could list images but not hold their data.
void planviewui::RegisterBackgroundImageryCommand()
{
    kit::Register(
        kCommandBackground, RunBackground,
        [](const kit::Context& context, int) {
            CBrantlowView* view = ContextView(context);
            return view && view->GetJob() && view->GetJob()->HasJobStorage();
        },
        kit::Needs::Job);
}
