/*
 * Runs two shapefile export dialogs and registers the commands that open them. Each DoModal copies
 * the members into the controls before the dialog shows; OK copies them back, checks them, asks
 * before existing files are replaced, and only then calls the export code, which reports through
 * the current prompt. When a check, the question or a write fails, the handler returns without
 * closing, so the user can correct the entry and press OK again. The command handlers build their
 * dialog on the active job and drop it when it closes.
 */
#include "export/ui/ExportEsriShp.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

#include "document/ui/BrantlowDocument.h"
#include "export/ShapefileExport.h"
#include "export/ui/ExportUiSupport.h"
#include "fields/SectionGrading.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using kit::W;

// Asks before files that exist are replaced; true to go on.
bool MayReplace(const std::vector<std::string>& files)
{
    if (files.empty()) return true;
    // Only a Yes goes on; after another answer the OK handlers return before they have written
    // anything.
    return platform::CurrentPrompt().Question(exportfmt::ReplaceQuestion(files),
                                              platform::QuestionButtons::YesNo,
                                              platform::Answer::No) == platform::Answer::Yes;
}

// A file name is typed or chosen with Browse; false (told) when there is none.
bool RequireFileName(wxTextCtrl* box)
{
    if (!kit::BoxText(box).empty()) return true;
    return kit::Refuse(box, "Choose the file to export to: type its name or press Browse.");
}

// The buttons carry the standard ids. The dialogs bind only wxID_OK themselves; wxDialog handles
// wxID_CANCEL and closes. The caller must add the returned sizer to its own, which then owns it.
wxBoxSizer* OkCancel(wxWindow* parent, const char* okText)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(parent, wxID_OK, okText);
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(parent, wxID_CANCEL, "Cancel"));
    ok->SetDefault();
    return buttons;
}

}  // namespace

// ---- CExportEsriShp -------------------------------------------------------------------------

CExportEsriShp::CExportEsriShp(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Esri Shape File"), m_Document(doc)
{
    // Creation order is also the tab order: the five boxes, the file name, Browse, then OK and
    // Cancel.
    m_pPoints = new wxCheckBox(this, IDC_POINTS, "Points");
    m_pStrings = new wxCheckBox(this, IDC_STRINGS, "Strings");
    m_pStrings2d = new wxCheckBox(this, IDC_STRINGS2D, "Strings 2D lat/lon");
    m_pTriangles = new wxCheckBox(this, IDC_TRIANGLES, "Export Surface Triangles");
    m_pContours = new wxCheckBox(this, IDC_CONTOURS, "Export Contours");
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(320, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxCheckBox* box : {m_pPoints, m_pStrings, m_pStrings2d, m_pTriangles, m_pContours})
        sizer->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, wxID_ANY, "File Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              6);
    file->Add(m_pFile, 1, wxEXPAND | wxRIGHT, 6);
    file->Add(new wxButton(this, IDC_BROWSE, "Browse..."));
    sizer->Add(file, 0, wxEXPAND | wxALL, 10);
    sizer->Add(OkCancel(this, "OK"), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    // This handler takes the place of wxDialog's own, which would close at once. The dialog
    // therefore closes on OK only where OnBnClickedOk calls EndModal.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); }, wxID_OK);
}

// The members go to the controls here and not in the constructor, so values a caller sets between
// the two are shown.
int CExportEsriShp::DoModal()
{
    DoDataExchange(false);
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

void CExportEsriShp::DoDataExchange(bool save)
{
    const std::pair<wxCheckBox*, int*> boxes[] = {{m_pPoints, &m_Points},
                                                  {m_pStrings, &m_Strings},
                                                  {m_pStrings2d, &m_Strings2d},
                                                  {m_pTriangles, &m_Triangles},
                                                  {m_pContours, &m_Contours}};
    for (const auto& [box, value] : boxes) {
        // Saving gives exactly 1 or 0, which lets OnBnClickedOk add the flags up; showing ticks
        // the box for any nonzero value.
        if (save)
            *value = box->GetValue() ? 1 : 0;
        else
            box->SetValue(*value != 0);
    }
    if (save)
        m_FileName = m_pFile->GetValue().utf8_string();
    else
        m_pFile->ChangeValue(W(m_FileName));
}

void CExportEsriShp::OnBrowse()
{
    // Saves the ticks first, because the exchange below rewrites every control from the members
    // and would undo what was ticked since the dialog opened.
    DoDataExchange(true);
    const std::string path = exportui::ChooseExportFile(this, "shp", "*.shp");
    if (path.empty()) return;
    m_FileName = path;
    DoDataExchange(false);
}

// Works in a fixed order: read the controls, check that something is ticked, check the name, ask
// about existing files, write, and close last. Each early return leaves the dialog open with the
// entries as they are.
void CExportEsriShp::OnBnClickedOk()
{
    DoDataExchange(true);
    // Nothing is written (nor said to be) before there is a file and
    // something to put in it.
    if (!m_Points && !m_Strings && !m_Strings2d && !m_Triangles && !m_Contours) {
        platform::CurrentPrompt().Message(
            "Tick what to export: points, strings, triangles or contours.");
        m_pPoints->SetFocus();
        return;
    }
    if (!RequireFileName(m_pFile)) return;
    m_FileName = kit::BoxText(m_pFile);
    exportfmt::EsriShapeOptions options;
    options.fileName = m_FileName;
    options.points = m_Points;
    options.strings = m_Strings;
    options.triangles = m_Triangles;
    options.contours = m_Contours;
    options.strings2d = m_Strings2d;
    // No control shows the surface; the command sets it before DoModal.
    options.surface = m_Surface;
    if (m_Document) {
        if (!MayReplace(exportfmt::EsriFilesThatExist(*m_Document, options)))
            return;  // the dialog stays open for another name
        // Each flag is 1 or 0 here, so the sum is the number of kinds asked for. With points and
        // contours ticked it is 2, and a result listing only one kind keeps the dialog open.
        const int ticked = m_Points + m_Strings + m_Strings2d + m_Triangles + m_Contours;
        const std::vector<exportfmt::EsriKind> written =
            exportfmt::RunEsriShapeExport(*m_Document, options, platform::CurrentPrompt());
        // A kind that could not be written has been told (with the files
        // that were): the dialog stays open for another name or choice.
        if (static_cast<int>(written.size()) != ticked) return;
    }
    // EndModal is valid only for a dialog shown with ShowModal, so a direct call of this handler
    // skips it.
    if (IsModal()) EndModal(wxID_OK);
}

// ---- CExportShapeSmartLevel -----------------------------------------------------------------

CExportShapeSmartLevel::CExportShapeSmartLevel(CBrantlowDoc* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Shape File (Smart Level)"), m_Document(doc)
{
    // It opens with the grid size the grading commands offer (10 m, 30 ft),
    // one its own check takes as it stands.
    if (m_Document) m_GridSize = fields::DefaultGridSize(m_Document->m_nLengthUnit2);
    m_pFile = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(320, -1));
    m_pGridSize = new wxTextCtrl(this, IDC_GRID_SIZE, "", wxDefaultPosition, wxSize(100, -1));
    auto* grid = new wxFlexGridSizer(2, 3, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "File Name"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pFile, 1, wxEXPAND);
    grid->Add(new wxButton(this, IDC_FILE_BUTTON, "Browse..."));
    grid->Add(new wxStaticText(this, wxID_ANY, "Grid Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pGridSize);
    grid->AddSpacer(1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 10);
    sizer->Add(OkCancel(this, "Export"), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFileButton(); }, IDC_FILE_BUTTON);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); }, wxID_OK);
}

int CExportShapeSmartLevel::DoModal()
{
    DoDataExchange(false);
    return ShowModal() == wxID_OK ? IDOK_RESULT : IDCANCEL_RESULT;
}

// Filling the controls cannot fail. Reading stops at the first box refused, so a bad grid size
// returns false after m_FileName has already taken the new name.
bool CExportShapeSmartLevel::DoDataExchange(bool save)
{
    if (!save) {
        m_pFile->ChangeValue(W(m_FileName));
        kit::ShowPlainNumber(m_pGridSize, m_GridSize);
        return true;
    }
    if (!RequireFileName(m_pFile)) return false;
    m_FileName = kit::BoxText(m_pFile);
    return kit::ReadNumber(m_pGridSize, "grid size", m_GridSize, kit::Positive());
}

// Does not read through DoDataExchange(true), which refuses an empty file name, the usual state
// when Browse is pressed. Only the name member changes; the typed size is carried over as text,
// unchecked until Export.
void CExportShapeSmartLevel::OnFileButton()
{
    const std::string size = m_pGridSize->GetValue().utf8_string();
    const std::string path = exportui::ChooseExportFile(this, "shp", "*.shp");
    if (path.empty()) return;
    m_FileName = path;
    m_pFile->ChangeValue(W(m_FileName));
    m_pGridSize->ChangeValue(W(size));  // a size already typed stays
}

// Works from m_FileName and m_GridSize, not from the controls, so DoDataExchange(true) has to
// succeed first. Without a document it gives a default result.
exportfmt::SmartLevelResult CExportShapeSmartLevel::WriteGridShapefile()
{
    if (!m_Document) return {};
    return exportfmt::WriteGridShapefile(*m_Document, m_FileName, m_GridSize,
                                         platform::CurrentPrompt());
}

// Reads, asks, then writes; the result is kept in m_result, where it can still be read after the
// dialog closes.
void CExportShapeSmartLevel::OnBnClickedOk()
{
    if (!DoDataExchange(true)) return;
    if (!MayReplace(exportfmt::SmartLevelFilesThatExist(m_FileName))) return;
    m_result = WriteGridShapefile();
    // The writer has told why nothing was written; the dialog stays open.
    if (!m_result.written) return;
    if (IsModal()) EndModal(wxID_OK);
}

// ---- commands -------------------------------------------------------------------------------

void exportui::RegisterShapefileExportCommands()
{
    kit::Register(
        exportfmt::kCommandExportEsriShape,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            // Declared before the dialog, so it is destroyed after it and covers the whole modal
            // run.
            const exportui::KeepShownSurface keep(context);
            CExportEsriShp dialog(&context.document->GetJob(), context.frame);
            // Shown() can be negative; the surface index is then 0, as max(-1, 0) gives.
            dialog.m_Surface = std::max(keep.Shown(), 0);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
    kit::Register(
        exportfmt::kCommandExportShapeSmartLevel,
        [](const kit::Context& context, int) {
            if (!context.document) return;
            const exportui::KeepShownSurface keep(context);
            CExportShapeSmartLevel dialog(&context.document->GetJob(), context.frame);
            dialog.DoModal();
        },
        {}, kit::Needs::Job);
}

namespace {

// The shapefile exports register their commands with the export commands.
const kit::DeclareFormatWindow kExportEsriShpWindow(kit::FormatKind::Export,
                                                    exportui::RegisterShapefileExportCommands);

}  // namespace
