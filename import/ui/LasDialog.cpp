/*
 * Takes a LAS file from its header to points in the job, as a chain of states that runs from
 * Header through Running to Adding or StopRequested and ends in Finished. The import button starts
 * a worker that uses only the reader and the list of kept points. The progress timer polls the
 * reader's finished flag, and the window's own thread then joins the worker and adds the points
 * batch by batch. Because the job is touched only after that join, a stopped read has nothing to
 * undo. Button and timer handlers check the state first, since they can arrive at any moment, even
 * while a message box is open.
 */
#include "import/ui/LasDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "document/ui/BrantlowDocument.h"
#include "import/ImportReader.h"
#include "import/PointBatch.h"
#include "import/ui/ImportCommands.h"
#include "platform/Prompt.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

namespace {

using kit::W;

// Fifteen significant digits keep the text short but can lose the last bits: 0.1 + 0.2 is held as
// 0.30000000000000004 and shown as 0.3. DoDataExchange therefore compares a box with this same
// text before it parses the box, so both sides must go on using this function.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A read-only edit showing a header value.
wxTextCtrl* Shown(wxWindow* parent, int id, int width = 110)
{
    return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(width, -1), wxTE_READONLY);
}

}  // namespace

CImportLas::CImportLas(CBrantlowDoc* doc, const std::string& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Reading LAS file"),
      m_pDoc(doc),
      m_strFileName(path),
      m_progressTimer(this, kProgressTimer),
      m_closeTimer(this, kCloseTimer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(new wxStaticText(this, wxID_ANY, "Version"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
               6);
    first->Add(Shown(this, IDC_VERSION_MAJOR, 36), 0, wxALIGN_CENTER_VERTICAL);
    first->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
               3);
    first->Add(Shown(this, IDC_VERSION_MINOR, 36), 0, wxALIGN_CENTER_VERTICAL);
    first->Add(new wxStaticText(this, wxID_ANY, "From"), 0,
               wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 12);
    first->Add(Shown(this, IDC_SOFTWARE, 220), 1, wxALIGN_CENTER_VERTICAL);
    top->Add(first, 0, wxEXPAND | wxALL, 10);

    // The header values: one row each of scale, offset, minimum and maximum.
    auto* grid = new wxFlexGridSizer(4, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, ""));
    for (const char* axis : {"X", "Y", "Z"})
        grid->Add(new wxStaticText(this, wxID_ANY, axis), 0, wxALIGN_CENTER);
    // The rows follow the order of the labels below, and each row runs X, Y, Z like the column
    // heads.
    const int rows[4][3] = {{IDC_SCALE_X, IDC_SCALE_Y, IDC_SCALE_Z},
                            {IDC_OFFSET_X, IDC_OFFSET_Y, IDC_OFFSET_Z},
                            {IDC_MIN_X, IDC_MIN_Y, IDC_MIN_Z},
                            {IDC_MAX_X, IDC_MAX_Y, IDC_MAX_Z}};
    const char* labels[4] = {"Scale", "Offset", "Min", "Max"};
    for (int r = 0; r < 4; ++r) {
        grid->Add(new wxStaticText(this, wxID_ANY, labels[r]), 0, wxALIGN_CENTER_VERTICAL);
        for (int id : rows[r]) grid->Add(Shown(this, id), 0);
    }
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Set a minimum andmaximum extents");
    auto* window = new wxFlexGridSizer(3, 6, 6);
    window->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, ""));
    window->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "X"), 0, wxALIGN_CENTER);
    window->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Y"), 0, wxALIGN_CENTER);
    // The order is min X, min Y, max X, max Y, and the box at row r and column c has index 2 * r +
    // c; row 1, column 0 gives 2, the max X. DoDataExchange and BoxesHoldNumbers index m_pWindow
    // in the same order.
    const int windowIds[4] = {IDC_WINDOW_MIN_X, IDC_WINDOW_MIN_Y, IDC_WINDOW_MAX_X,
                              IDC_WINDOW_MAX_Y};
    for (int r = 0; r < 2; ++r) {
        window->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, r == 0 ? "Min" : "Max"), 0,
                    wxALIGN_CENTER_VERTICAL);
        for (int c = 0; c < 2; ++c) {
            m_pWindow[2 * r + c] = new wxTextCtrl(box->GetStaticBox(), windowIds[2 * r + c], "",
                                                  wxDefaultPosition, wxSize(130, -1));
            window->Add(m_pWindow[2 * r + c], 0);
        }
    }
    box->Add(window, 0, wxALL, 6);
    top->Add(box, 0, wxEXPAND | wxALL, 10);

    auto* sampling = new wxBoxSizer(wxHORIZONTAL);
    sampling->Add(new wxStaticText(this, wxID_ANY, "Sampling Dist"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pSampling = new wxTextCtrl(this, IDC_SAMPLING, "", wxDefaultPosition, wxSize(70, -1));
    sampling->Add(m_pSampling, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    m_pCount = Shown(this, IDC_POINT_COUNT, 120);
    sampling->Add(m_pCount, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* check = new wxButton(this, IDC_CHECK_NUMBER, "Check Number Points");
    sampling->Add(check, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(sampling, 0, wxLEFT | wxRIGHT, 10);

    // Without wxST_NO_AUTORESIZE the label would resize itself at every new progress text.
    m_pProgress = new wxStaticText(this, IDC_PROGRESS, "", wxDefaultPosition, wxSize(380, -1),
                                   wxST_NO_AUTORESIZE);
    top->Add(m_pProgress, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pImport = new wxButton(this, wxID_OK, "Import Points");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_pImport, 0, wxRIGHT, 8);
    buttons->Add(cancel, 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    m_pImport->SetDefault();
    SetEscapeId(wxID_CANCEL);

    // These handlers do not skip their events, so the usual closing of a dialog by its OK and
    // Cancel buttons does not take place. The import button leaves the window open, and Cancel,
    // Escape and the close box all end in OnCancelImport, which decides by state.
    check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheckNumberPoints(); });
    m_pImport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImportPoints(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelImport(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelImport(); });
    Bind(wxEVT_TIMER, &CImportLas::OnTimer, this);
}

// The worker uses m_reader and m_kept, so it must have ended before the members go; destroying a
// std::thread that is still joinable would also end the program. Clearing m_bRunning first asks
// the reader to stop, which keeps the join short.
CImportLas::~CImportLas()
{
    m_progressTimer.Stop();
    m_closeTimer.Stop();
    if (m_worker.joinable()) {
        m_reader.m_bRunning = false;
        m_worker.join();
    }
}

// Timer events still arrive while the box is open. The count tells OnTimer to put off closing the
// window until every box over it has gone.
void CImportLas::Message(const std::string& text)
{
    ++m_nMessages;
    platform::CurrentPrompt().Message(text);
    --m_nMessages;
}

// On success the header values go straight into the controls, including the extents and sampling
// distance the reader holds at that point.
bool CImportLas::ReadHeader()
{
    if (!m_reader.ReadHeader(m_strFileName)) {
        Message(m_reader.Error());
        return false;
    }
    DoDataExchange(false);
    return true;
}

int CImportLas::DoModal()
{
    if (!ReadHeader()) return wxID_CANCEL;
    // The result of ShowModal is dropped; what a run did is told by GetState and PointsAdded.
    ShowModal();
    return wxID_CANCEL;
}

// With save set, the extent boxes and the sampling distance go into the reader; otherwise all the
// reader's values go to the controls. The second direction also runs at each progress tick, so the
// boxes keep showing the values that the run uses.
void CImportLas::DoDataExchange(bool save)
{
    import::CLasReader& r = m_reader;
    double* window[4] = {&r.m_dWindowMinX, &r.m_dWindowMinY, &r.m_dWindowMaxX, &r.m_dWindowMaxY};
    if (save) {
        // An edit showing a value as this window writes it (the last one, or
        // a header extent) takes that exact value, so that points on the
        // extents stay in (BoxesHoldNumbers has refused any that is no number).
        const double extents[4][2] = {{r.m_dMinX, r.m_dMaxX},
                                      {r.m_dMinY, r.m_dMaxY},
                                      {r.m_dMinX, r.m_dMaxX},
                                      {r.m_dMinY, r.m_dMaxY}};
        // Each row of extents holds the header's least and greatest value on the axis of box i. If
        // a greatest X of 0.30000000000000004 is shown as 0.3, parsing that text would give a
        // slightly smaller limit and drop the points lying on the edge. Matching the text first
        // keeps the stored value, and only other text is parsed.
        for (int i = 0; i < 4; ++i) {
            const wxString text = m_pWindow[i]->GetValue();
            double v = 0;
            if (text == W(Number(*window[i]))) continue;
            if (text == W(Number(extents[i][0])))
                *window[i] = extents[i][0];
            else if (text == W(Number(extents[i][1])))
                *window[i] = extents[i][1];
            else if (text.ToCDouble(&v))
                *window[i] = v;
        }
        double d = 0;
        if (m_pSampling->GetValue().ToCDouble(&d)) r.m_dSamplingDist = d;
        return;
    }
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    auto set = [this](int id, const std::string& text) {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(id))) edit->ChangeValue(W(text));
    };
    set(IDC_VERSION_MAJOR, std::to_string(r.m_nVersionMajor));
    set(IDC_VERSION_MINOR, std::to_string(r.m_nVersionMinor));
    set(IDC_SOFTWARE, r.m_strSoftware);
    // The values here and the ids below are paired by position, so a change in one array needs the
    // same change in the other.
    const double header[12] = {r.m_dScaleX,  r.m_dScaleY,  r.m_dScaleZ, r.m_dOffsetX,
                               r.m_dOffsetY, r.m_dOffsetZ, r.m_dMinX,   r.m_dMinY,
                               r.m_dMinZ,    r.m_dMaxX,    r.m_dMaxY,   r.m_dMaxZ};
    const int ids[12] = {IDC_SCALE_X,  IDC_SCALE_Y,  IDC_SCALE_Z, IDC_OFFSET_X,
                         IDC_OFFSET_Y, IDC_OFFSET_Z, IDC_MIN_X,   IDC_MIN_Y,
                         IDC_MIN_Z,    IDC_MAX_X,    IDC_MAX_Y,   IDC_MAX_Z};
    for (int i = 0; i < 12; ++i) set(ids[i], Number(header[i]));
    for (int i = 0; i < 4; ++i) m_pWindow[i]->ChangeValue(W(Number(*window[i])));
    m_pSampling->ChangeValue(W(Number(r.m_dSamplingDist)));
    m_pCount->ChangeValue(W(std::to_string(r.m_nPointCount)));
    m_pProgress->SetLabel(W(m_strProgress));
}

// The numbers read here are thrown away; this only decides whether DoDataExchange(true) may run.
// That call passes over text it cannot parse and keeps the old value, so without this check a
// mistyped box would go unnoticed.
bool CImportLas::BoxesHoldNumbers()
{
    const char* names[4] = {"least X of the extents", "least Y of the extents",
                            "greatest X of the extents", "greatest Y of the extents"};
    double v = 0;
    for (int i = 0; i < 4; ++i)
        if (!kit::ReadNumber(m_pWindow[i], names[i], v)) return false;
    return kit::ReadNumber(m_pSampling, "sampling distance", v, kit::NotNegative());
}

void CImportLas::OnCheckNumberPoints()
{
    // Once a run has started the reader belongs to the worker, so an estimate is made only in the
    // Header state.
    if (m_state != State::Header || !BoxesHoldNumbers()) return;
    DoDataExchange(true);
    m_reader.m_nPointCount = m_reader.EstimatePoints();
    DoDataExchange(false);
}

// Starts one run. The limits and flags of the reader are set before the thread exists, so the
// worker finds them ready, and the state leaves Header, so that a second press does nothing.
void CImportLas::OnImportPoints()
{
    if (m_state != State::Header || !m_pDoc || !BoxesHoldNumbers()) return;
    DoDataExchange(true);
    const std::int64_t held = m_pDoc->m_points.GetCount();
    // Point counts in the job are 32-bit, so the reader may keep only what still fits. With
    // 1,000,000 points held the limit is 2147483647 - 1 - 1000000 = 2146483646.
    m_reader.m_nMaxKept =
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() - 1 - held);
    m_reader.m_nPointCount = 0;
    m_reader.m_bFinished = false;
    // A false m_bRunning is the request to stop, so it has to be true before the worker starts.
    m_reader.m_bRunning = true;
    m_state = State::Running;
    m_pImport->Disable();
    m_strProgress = m_reader.ProgressText();
    DoDataExchange(false);
    m_progressTimer.Start(100);
    // From here until WorkerEnded has joined the thread, m_kept belongs to the worker and must not
    // be touched by the window.
    m_worker = std::thread([this] { m_reader.ReadPoints(m_kept); });
}

void CImportLas::OnCancelImport()
{
    switch (m_state) {
    case State::Running:
        m_reader.m_bRunning = false;
        // The state changes before the message opens, because timer ticks go on beneath it and
        // WorkerEnded may run before the user has answered.
        m_state = State::StopRequested;
        Message(import::kLasStopping);
        break;
    case State::StopRequested:  // the worker is still ending
    case State::Adding:         // the points are going into the job
        break;
    case State::Header:
    case State::Finished:
        // Stopping both timers keeps a pending automatic close from firing after the window has
        // been ended by hand.
        m_progressTimer.Stop();
        m_closeTimer.Stop();
        if (IsModal()) EndModal(wxID_CANCEL);
        break;
    }
}

void CImportLas::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kCloseTimer) {
        // Not under a message box: its loop would be the one ended.
        if (m_nMessages > 0) {
            // The close timer fires once per start, so it is started again and tries every 200 ms
            // until no message box is open.
            m_closeTimer.StartOnce(200);
            return;
        }
        m_progressTimer.Stop();
        if (IsModal()) EndModal(wxID_CANCEL);
        return;
    }
    // Ticks go on after a stop request too, since the worker still has to be seen to finish and be
    // joined.
    if (m_state == State::Running || m_state == State::StopRequested) {
        m_strProgress = m_reader.ProgressText();
        DoDataExchange(false);
        if (m_reader.m_bFinished) WorkerEnded();
    }
}

// Runs once per read, on the window's thread, and either drops the kept points or begins adding
// them.
void CImportLas::WorkerEnded()
{
    m_progressTimer.Stop();
    // After the join the worker can no longer write, so m_kept and the reader's results may be
    // read freely.
    if (m_worker.joinable()) m_worker.join();
    m_strProgress = m_reader.ProgressText();
    // A Cancel that comes after the worker has finished but before the next tick also counts as a
    // stop, and nothing is imported. Swapping with an empty vector gives the memory back, which
    // clear() need not do.
    if (m_state == State::StopRequested || m_reader.m_bStopped) {
        // A stopped read leaves the job as it was.
        std::vector<import::LasPoint>().swap(m_kept);
        m_strProgress += " - stopped; no points were imported";
        m_nAdded = 0;
        Finish();
        return;
    }
    m_state = State::Adding;
    m_nNextBatch = 0;
    m_nAdded = 0;
    m_nNextNumber = 1;
    m_refused = import::ImportSummary{};
    if (!m_pDoc) {
        Finish();
        return;
    }
    if (!m_kept.empty())
        import::CPointBatch(m_pDoc->m_points).Reserve(static_cast<std::int64_t>(m_kept.size()));
    AddBatch();
}

// Adds at most kBatch points, then queues itself again so that the window can repaint between
// steps. With 250,000 kept points the calls take 0 to 99,999, 100,000 to 199,999 and 200,000 to
// 249,999, and the third goes on to the closing work. An empty list goes there at once.
void CImportLas::AddBatch()
{
    const std::size_t last = std::min(m_kept.size(), m_nNextBatch + kBatch);
    if (m_nNextBatch < last) {
        m_nNextNumber =
            import::AddLasPoints(*m_pDoc, m_kept, m_nNextBatch, last, m_nNextNumber, &m_refused);
        // Numbering starts at 1, so the next free number less one is the count added so far: a
        // next number of 100001 means 100000 points.
        m_nAdded = static_cast<std::size_t>(m_nNextNumber - 1);
        m_nNextBatch = last;
    }
    if (m_nNextBatch < m_kept.size()) {
        // Cancel and the close box do nothing in the Adding state, so the user cannot end the
        // window between two batches.
        CallAfter(&CImportLas::AddBatch);
        return;
    }
    // The new points are taken to lie after the old ones. A count of 800 with 300 added gives 500,
    // so the points at index 0 to 499 were there before.
    const std::int32_t before = m_pDoc->m_points.GetCount() - static_cast<std::int32_t>(m_nAdded);
    // The kept points go before the indexes are built, so that both never
    // take memory at once.
    std::vector<import::LasPoint>().swap(m_kept);
    if (m_nAdded > 0) {
        m_pDoc->m_points.RebuildIndexes(nullptr);
        m_pDoc->SetModifiedFlag(true);
    }
    // The points are numbered from 1 whatever the job held: say which numbers repeat.
    import::ImportSummary summary;
    summary.status = m_nAdded ? import::ReadStatus::Imported : import::ReadStatus::NothingImported;
    summary.pointsAdded = static_cast<std::int64_t>(m_nAdded);
    summary.place = import::SourcePlace::Point;
    summary.MergeSkipped(m_refused);
    // Only the older points are looked at, and one repeats a number if its own lies from 1 to
    // m_nAdded. With 300 added and old numbers 5, 250 and 900, two repeat and the first is 5.
    for (std::int32_t i = 0; i < before; ++i) {
        const std::int32_t n = m_pDoc->m_points.GetPointNumber(i);
        if (n > 0 && static_cast<std::size_t>(n) <= m_nAdded) {
            ++summary.duplicateNumbers;
            if (summary.firstDuplicateNumber == 0 || n < summary.firstDuplicateNumber)
                summary.firstDuplicateNumber = n;
        }
    }
    // The closing timer starts before the messages are shown; OnTimer holds the close back while
    // one of them is open.
    Finish();
    if (m_reader.m_bFull)
        Message("The job can hold no more points: only the first " + std::to_string(m_nAdded) +
                " points in the window were imported.");
    const std::string text = import::SummaryText(summary);
    if (!text.empty()) Message(text);
}

// Every run ends here, whether complete, stopped or without a job. The Finished state lets Cancel
// close the window at once, and the count box changes to the number of points added.
void CImportLas::Finish()
{
    m_state = State::Finished;
    m_reader.m_nPointCount = m_nAdded;
    DoDataExchange(false);
    m_closeTimer.StartOnce(2000);
}

namespace importui {

void RunLasCommand(wxWindow* frame, CBrantlowDocument& doc)
{
    std::string path;
    if (!ChooseImportPath(frame, import::kLasInitialName, import::kLasFilter, path)) return;
    // The window has no parent: it is the job's, not the frame's.
    CImportLas dialog(&doc.GetJob(), path, nullptr);
    dialog.DoModal();
    // The views are told whatever happened in the window, because DoModal returns wxID_CANCEL in
    // every case.
    document::NotifyViewsImported(doc.GetJob());
}

void RegisterLasCommand()
{
    kit::Register(
        32951,
        [](const kit::Context& context, int) {
            // Without an open document the command does nothing.
            if (context.document) RunLasCommand(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
}

}  // namespace importui

namespace {

// Set up with the import commands: the LAS command runs this dialog.
const kit::DeclareFormatWindow kLasDialogWindow(kit::FormatKind::Import,
                                                importui::RegisterLasCommand);

}  // namespace
