/*
 * Builds two option dialogs for recording points and moves their settings between members and
 * controls. The recording rules look the same in both, so shared helpers create, show and read
 * that part, finding controls by the CGpsOptions ids. wxWidgets calls TransferDataToWindow as a
 * dialog opens, so the members must hold the settings by then, and TransferDataFromWindow on OK.
 * Reading goes into copies that replace the members only after the checked boxes have been read,
 * so a refused OK changes no setting.
 */
#include "gps/ui/GpsOptionsDlg.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Ddx.h"
#include "platform/Prompt.h"
#include "kit/ui/DialogFit.h"

namespace gpsui {

namespace {

wxArrayString ZoomPanLabels()
{
    // The position in this list is the value stored in RecordingRules::zoomPan: 0 for None, 1 for
    // Auto Zoom, 2 for Auto Pan. Reordering the labels would change what saved numbers mean.
    wxArrayString a;
    for (const char* t : {"None", "Auto Zoom", "Auto Pan"}) a.Add(t);
    return a;
}

void SetBox(wxWindow* dialog, int id, const wxString& text)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling a box does not look like
    // typing. An id that is no text box is passed over.
    if (auto* box = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))) box->ChangeValue(text);
}

wxString Fixed(double v, int decimals)
{
    // The star takes the number of decimals from the argument before the value, so Fixed(1.5, 3)
    // gives "1.500".
    return wxString::Format("%.*f", decimals, v);
}

// A value through the "null" exchange, three decimals.
wxString NullText(double v)
{
    std::string text;
    DDX_DoubleNull(core::DdxDirection::ToText, text, v, 3);
    return wxString::FromUTF8(text).Strip(wxString::both);
}

double NullValue(wxTextCtrl* box, double current)
{
    std::string text = box->GetValue().utf8_string();
    // current is a copy that goes in as the old value and comes back as the result, so whatever
    // the exchange leaves alone stays as it was. No failure is reported to the caller, so these
    // boxes do not hold up OK.
    DDX_DoubleNull(core::DdxDirection::FromText, text, current, 3);
    return current;
}

// A labelled row: the label, then the control.
void Row(wxWindow* parent, wxFlexGridSizer* grid, const char* label, wxWindow* control)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

wxTextCtrl* Box(wxWindow* parent, int id)
{
    return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(110, -1));
}

// The recording rules' part of both dialogs: the two rules with their boxes
// and the zoom/pan choice.
wxRadioBox* AddRuleControls(wxWindow* d, wxSizer* into, int startNumberId)
{
    // Only the start number's id is passed in, as each dialog names its own. The other controls
    // carry the CGpsOptions ids in both dialogs, and ShowRules, EnableRuleBoxes and ReadRules
    // depend on that. The radio box is returned so the dialog can keep it and hand it to those
    // helpers.
    auto* rules = new wxFlexGridSizer(2, 4, 8);
    rules->AddGrowableCol(1);
    Row(d, rules, "Start Point Number", Box(d, startNumberId));
    rules->Add(new wxCheckBox(d, CGpsOptions::IDC_BY_TIME, "Time Interval (sec)"), 0,
               wxALIGN_CENTER_VERTICAL);
    rules->Add(Box(d, CGpsOptions::IDC_INTERVAL), 1, wxEXPAND);
    rules->Add(new wxCheckBox(d, CGpsOptions::IDC_BY_DISTANCE, "Position Change"), 0,
               wxALIGN_CENTER_VERTICAL);
    rules->Add(Box(d, CGpsOptions::IDC_DISTANCE), 1, wxEXPAND);
    into->Add(rules, 0, wxEXPAND | wxALL, 8);
    auto* zoomPan = new wxRadioBox(d, CGpsOptions::IDC_ZOOM_PAN, "", wxDefaultPosition,
                                   wxDefaultSize, ZoomPanLabels(), 3, wxRA_SPECIFY_COLS);
    into->Add(zoomPan, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    return zoomPan;
}

void ShowRules(wxWindow* d, wxRadioBox* zoomPan, const gps::RecordingRules& r)
{
    // The cast is used without a test, so AddRuleControls must have run on this dialog before.
    dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_TIME))->SetValue(r.byTime);
    SetBox(d, CGpsOptions::IDC_INTERVAL, wxString::Format("%d", r.interval));
    dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_DISTANCE))->SetValue(r.byDistance);
    SetBox(d, CGpsOptions::IDC_DISTANCE, Fixed(r.minDistance, 3));
    // A stored choice outside the three buttons falls back to None, since SetSelection must be
    // given an existing item: 2 stays 2, while 7 or -1 becomes 0.
    zoomPan->SetSelection(r.zoomPan >= 0 && r.zoomPan <= 2 ? r.zoomPan : 0);
}

// The two rule boxes are open only while their rule is ticked.
void EnableRuleBoxes(wxWindow* d)
{
    d->FindWindow(CGpsOptions::IDC_INTERVAL)
        ->Enable(dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_TIME))->GetValue());
    d->FindWindow(CGpsOptions::IDC_DISTANCE)
        ->Enable(
            dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_DISTANCE))->GetValue());
}

bool ReadRules(wxWindow* d, wxRadioBox* zoomPan, gps::RecordingRules& r)
{
    // Starts from a copy of r for two reasons: r stays untouched if a box cannot be read, and
    // members without a control here, such as local and beep, carry over.
    gps::RecordingRules read = r;
    read.byTime = dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_TIME))->GetValue();
    read.byDistance =
        dynamic_cast<wxCheckBox*>(d->FindWindow(CGpsOptions::IDC_BY_DISTANCE))->GetValue();
    // Both boxes are read whatever the ticks say. A greyed box therefore keeps its number for the
    // next time, but it must also hold a readable one. The first failure ends the reading.
    if (!kit::ReadAnyInteger(dynamic_cast<wxTextCtrl*>(d->FindWindow(CGpsOptions::IDC_INTERVAL)),
                             read.interval) ||
        !kit::ReadAnyNumber(dynamic_cast<wxTextCtrl*>(d->FindWindow(CGpsOptions::IDC_DISTANCE)),
                            read.minDistance))
        return false;
    read.zoomPan = zoomPan->GetSelection();
    r = read;
    return true;
}

}  // namespace

// ---- GPS Options ------------------------------------------------------------------------

CGpsOptions::CGpsOptions(wxWindow* parent) : wxDialog(parent, 344, "GPS Options")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* antenna = new wxFlexGridSizer(2, 4, 8);
    Row(this, antenna, "Antenna Height", Box(this, IDC_ANTENNA));
    top->Add(antenna, 0, wxALL, 8);
    m_zoomPan = AddRuleControls(this, top, IDC_START_NUMBER);

    auto* store = new wxBoxSizer(wxHORIZONTAL);
    store->Add(new wxCheckBox(this, IDC_STORE, "Store Collected Points"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    store->Add(new wxStaticText(this, wxID_ANY, "jobname_gpspickup.csv"), 0,
               wxALIGN_CENTER_VERTICAL);
    top->Add(store, 0, wxALL, 8);

    auto* local = new wxStaticBoxSizer(wxVERTICAL, this, "Local");
    local->Add(new wxCheckBox(this, IDC_LOCAL, "Local coords"), 0, wxALL, 4);
    auto* localGrid = new wxFlexGridSizer(2, 4, 8);
    Row(this, localGrid, "North", Box(this, IDC_LOCAL_NORTH));
    Row(this, localGrid, "East", Box(this, IDC_LOCAL_EAST));
    Row(this, localGrid, "Height", Box(this, IDC_LOCAL_HEIGHT));
    local->Add(localGrid, 0, wxALL, 4);

    auto* limits = new wxFlexGridSizer(3, 4, 8);
    // An empty cell above the row labels, so that the two headings stand over their own columns.
    limits->Add(new wxStaticText(this, wxID_ANY, ""));
    limits->Add(new wxStaticText(this, wxID_ANY, "Alarm"));
    limits->Add(new wxStaticText(this, wxID_ANY, "Warning"));
    // Each row gives the label, then the alarm box, then the warning box, in the order of the
    // headings above. A row with its ids swapped would exchange the two limits unnoticed.
    const std::tuple<const char*, int, int> rows[] = {
        {"Num sats", IDC_ALARM_SATS, IDC_WARNING_SATS},
        {"Hdop/deviation", IDC_ALARM_HDOP, IDC_WARNING_HDOP},
        {"Ht deviation", IDC_ALARM_HEIGHT, IDC_WARNING_HEIGHT},
    };
    for (auto [label, alarm, warning] : rows) {
        limits->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        limits->Add(Box(this, alarm));
        limits->Add(Box(this, warning));
    }
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(local, 0, wxRIGHT, 8);
    middle->Add(limits, 0);
    top->Add(middle, 0, wxALL, 8);

    auto* precision = new wxFlexGridSizer(2, 4, 8);
    precision->Add(new wxCheckBox(this, IDC_SHOW_PRECISION, "Show Precision"));
    // Fills the second cell beside the tick; without it the next label would move up into that
    // cell and shift the rows below.
    precision->Add(new wxStaticText(this, wxID_ANY, ""));
    Row(this, precision, "Single GPS precision (m's)", Box(this, IDC_SINGLE_PRECISION));
    Row(this, precision, "Differential Precision (m's)", Box(this, IDC_DIFFERENTIAL_PRECISION));
    Row(this, precision, "RTK Precision (m's)", Box(this, IDC_RTK_PRECISION));
    top->Add(precision, 0, wxALL, 8);

    auto* flags = new wxGridSizer(2, 4, 8);
    flags->Add(new wxCheckBox(this, IDC_ALARM_NOT_RTK, "Alarm if not RTK"));
    flags->Add(new wxCheckBox(this, IDC_BEEP, "Beep when point added"));
    flags->Add(new wxCheckBox(this, IDC_STOP_NOT_RTK, "Stop recording if not RTK"));
    flags->Add(new wxCheckBox(this, IDC_STOP_ALARM, "Stop recording if alarm"));
    top->Add(flags, 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    // The order matters: the sizer sets the size, FitToTitle may still adjust it, and centring
    // comes last because it depends on the final size.
    SetSizerAndFit(top);
    kit::FitToTitle(this);
    CentreOnParent();

    // These events come only from the user's clicks. SetValue on a check box sends none, so
    // TransferDataToWindow has to set the boxes' state itself.
    for (int id : {IDC_BY_TIME, IDC_BY_DISTANCE})
        Bind(
            wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableRuleEdits(); }, id);
}

wxTextCtrl* CGpsOptions::Edit(int id) const
{
    // Null when the id belongs to no text box; the transfers use the result untested, so each id
    // they name must be created in the constructor.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxCheckBox* CGpsOptions::Check(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

void CGpsOptions::EnableRuleEdits()
{
    EnableRuleBoxes(this);
}

bool CGpsOptions::TransferDataToWindow()
{
    Edit(IDC_ANTENNA)->ChangeValue(NullText(m_antennaHeight));
    Edit(IDC_START_NUMBER)->ChangeValue(wxString::Format("%d", m_startNumber));
    ShowRules(this, m_zoomPan, m_rules);
    Check(IDC_STORE)->SetValue(m_storeCollected);
    // The tick for local coordinates belongs to the recording rules, while the three coordinates
    // below belong to the guidance settings.
    Check(IDC_LOCAL)->SetValue(m_rules.local);
    Edit(IDC_LOCAL_NORTH)->ChangeValue(NullText(m_guidance.localNorth));
    Edit(IDC_LOCAL_EAST)->ChangeValue(NullText(m_guidance.localEast));
    Edit(IDC_LOCAL_HEIGHT)->ChangeValue(NullText(m_guidance.localHeight));
    Edit(IDC_ALARM_SATS)->ChangeValue(wxString::Format("%d", m_guidance.alarmSatellites));
    Edit(IDC_ALARM_HDOP)->ChangeValue(Fixed(m_guidance.alarmHdop, 3));
    Edit(IDC_ALARM_HEIGHT)->ChangeValue(Fixed(m_guidance.alarmHeightDeviation, 3));
    Edit(IDC_WARNING_SATS)->ChangeValue(wxString::Format("%d", m_guidance.warningSatellites));
    Edit(IDC_WARNING_HDOP)->ChangeValue(Fixed(m_guidance.warningHdop, 3));
    Edit(IDC_WARNING_HEIGHT)->ChangeValue(Fixed(m_guidance.warningHeightDeviation, 3));
    Check(IDC_SHOW_PRECISION)->SetValue(false);
    for (int id : {IDC_SINGLE_PRECISION, IDC_DIFFERENTIAL_PRECISION, IDC_RTK_PRECISION})
        Edit(id)->ChangeValue("0.000");
    Check(IDC_ALARM_NOT_RTK)->SetValue(m_guidance.alarmIfNotRtk);
    Check(IDC_BEEP)->SetValue(m_guidance.beepOnPointAdd);
    Check(IDC_STOP_NOT_RTK)->SetValue(m_guidance.stopRecordingIfNotRtk);
    Check(IDC_STOP_ALARM)->SetValue(m_guidance.stopRecordingOnAlarm);
    // Must follow ShowRules, because it looks at the ticks set there. Before that, the boxes would
    // open or close by the old state.
    EnableRuleEdits();
    return true;
}

bool CGpsOptions::TransferDataFromWindow()
{
    // Working copies: the reads below can fail halfway, and then the members must still hold what
    // they held when the dialog opened. Settings without a control in this dialog pass through
    // unchanged.
    gps::RecordingRules rules = m_rules;
    gps::GuidanceSettings g = m_guidance;
    int startNumber = m_startNumber;
    double alarmSats = 0, warningSats = 0, unused = 0;
    // The chain stops at the first box that cannot be read. Returning false makes wxWidgets keep
    // the dialog open, so the user can correct the entry.
    if (!kit::ReadAnyInteger(Edit(IDC_START_NUMBER), startNumber) ||
        !ReadRules(this, m_zoomPan, rules) ||
        !kit::ReadAnyNumber(Edit(IDC_ALARM_SATS), alarmSats) ||
        !kit::ReadAnyNumber(Edit(IDC_ALARM_HDOP), g.alarmHdop) ||
        !kit::ReadAnyNumber(Edit(IDC_ALARM_HEIGHT), g.alarmHeightDeviation) ||
        !kit::ReadAnyNumber(Edit(IDC_WARNING_SATS), warningSats) ||
        !kit::ReadAnyNumber(Edit(IDC_WARNING_HDOP), g.warningHdop) ||
        !kit::ReadAnyNumber(Edit(IDC_WARNING_HEIGHT), g.warningHeightDeviation))
        return false;
    for (int id : {IDC_SINGLE_PRECISION, IDC_DIFFERENTIAL_PRECISION, IDC_RTK_PRECISION})
        if (!kit::ReadAnyNumber(Edit(id), unused)) return false;
    // The satellite counts are whole numbers.
    g.alarmSatellites = static_cast<int>(alarmSats);
    // The cast cuts the fraction off and does not round: 5.7 becomes 5.
    g.warningSatellites = static_cast<int>(warningSats);
    // Nothing from here on can refuse, so the antenna height may go straight into its member. A
    // new check that can fail belongs above this line.
    m_antennaHeight = NullValue(Edit(IDC_ANTENNA), m_antennaHeight);
    g.localNorth = NullValue(Edit(IDC_LOCAL_NORTH), g.localNorth);
    g.localEast = NullValue(Edit(IDC_LOCAL_EAST), g.localEast);
    g.localHeight = NullValue(Edit(IDC_LOCAL_HEIGHT), g.localHeight);
    rules.local = Check(IDC_LOCAL)->GetValue();
    g.alarmIfNotRtk = Check(IDC_ALARM_NOT_RTK)->GetValue();
    g.beepOnPointAdd = Check(IDC_BEEP)->GetValue();
    // The beep setting is held in both the rules and the guidance settings; writing them together
    // keeps the two in step.
    rules.beep = g.beepOnPointAdd;
    g.stopRecordingIfNotRtk = Check(IDC_STOP_NOT_RTK)->GetValue();
    g.stopRecordingOnAlarm = Check(IDC_STOP_ALARM)->GetValue();
    m_storeCollected = Check(IDC_STORE)->GetValue();
    // The same holds for storing points: the member that fills the tick and the guidance copy are
    // set from one reading.
    g.storeCollectedPoints = m_storeCollected;
    m_startNumber = startNumber;
    m_rules = rules;
    m_guidance = g;
    return true;
}

// ---- Tillvane Options ---------------------------------------------------------------------

CTillvaneOptions::CTillvaneOptions(wxWindow* parent) : wxDialog(parent, 414, "Tillvane Options")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The same rule controls as in GPS Options, with this dialog's own id for the start number.
    // m_zoomPan must be kept, since both transfers pass it on.
    m_zoomPan = AddRuleControls(this, top, IDC_START_NUMBER);
    top->Add(new wxCheckBox(this, IDC_BEEP, "Beep when point added"), 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    kit::FitToTitle(this);
    CentreOnParent();
}

wxTextCtrl* CTillvaneOptions::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxCheckBox* CTillvaneOptions::Check(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

bool CTillvaneOptions::TransferDataToWindow()
{
    Edit(IDC_START_NUMBER)->ChangeValue("0");
    // Sets the two rule ticks, which EnableRuleBoxes reads below, so this has to come first.
    ShowRules(this, m_zoomPan, m_rules);
    Check(IDC_BEEP)->SetValue(true);
    // The boxes follow the ticks as the dialog opens only.
    EnableRuleBoxes(this);
    return true;
}

bool CTillvaneOptions::TransferDataFromWindow()
{
    // m_rules can be handed over directly, because ReadRules assigns it only after both boxes have
    // been read. On false it is unchanged and the dialog stays open.
    return ReadRules(this, m_zoomPan, m_rules);
}

}  // namespace gpsui
