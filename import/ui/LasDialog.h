// "Reading LAS file": the public header of a LAS point cloud, the extent
// window and the sampling distance, "Check Number Points" for an estimate,
// and "Import Points", which reads the records on a worker thread while a
// 100 ms timer shows the progress. The worker fills a list of its own; when
// it has read the whole file the window adds the kept points to the job in
// batches on its own thread and closes 2 seconds later. "Cancel" during the
// read asks the worker to stop and adds nothing; a second "Cancel" after the
// worker ended closes the window.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <thread>
#include <vector>

#include "import/LasReader.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class CImportLas : public wxDialog {
public:
    enum {
        IDC_VERSION_MAJOR = 1305,
        IDC_VERSION_MINOR = 1306,
        IDC_SOFTWARE = 1307,
        IDC_SCALE_X = 1308,
        IDC_SCALE_Y = 1309,
        IDC_SCALE_Z = 1310,
        IDC_OFFSET_X = 1311,
        IDC_OFFSET_Y = 1312,
        IDC_OFFSET_Z = 1313,
        IDC_MIN_X = 1018,
        IDC_MIN_Y = 1024,
        IDC_MIN_Z = 1316,
        IDC_MAX_X = 1023,
        IDC_MAX_Y = 1032,
        IDC_MAX_Z = 1317,
        IDC_WINDOW_MIN_X = 1019,
        IDC_WINDOW_MIN_Y = 1025,
        IDC_WINDOW_MAX_X = 1026,
        IDC_WINDOW_MAX_Y = 1033,
        IDC_POINT_COUNT = 1315,
        IDC_SAMPLING = 267,
        IDC_PROGRESS = 1318,
        IDC_CHECK_NUMBER = 1314,
    };
    // The phases of the window.
    enum class State { Header, Running, StopRequested, Adding, Finished };

    CImportLas(CBrantlowDoc* doc, const std::string& path, wxWindow* parent);
    ~CImportLas() override;

    // Reads the header and runs the window; a file that cannot be read is
    // told and the window is not shown. Cancel in every case.
    int DoModal();

    // Every extent box holds a number and the sampling distance one of 0 or
    // more; otherwise the first that does not is refused with a message.
    bool BoxesHoldNumbers();
    void OnCheckNumberPoints();
    void OnImportPoints();
    void OnCancelImport();

    State GetState() const { return m_state; }
    // How many points the last run added to the job.
    std::size_t PointsAdded() const { return m_nAdded; }

    // Points added to the job per step of the event loop.
    static constexpr std::size_t kBatch = 100000;
    // The timers: progress every 100 ms, the close 2 s after a run.
    static constexpr int kProgressTimer = 1, kCloseTimer = 2;

    CBrantlowDoc* m_pDoc;
    std::string m_strFileName;
    import::CLasReader m_reader;
    std::string m_strProgress;

private:
    bool ReadHeader();
    // Controls <-> the reader's values.
    void DoDataExchange(bool save);
    void OnTimer(wxTimerEvent& event);
    void WorkerEnded();
    void AddBatch();
    void Finish();
    void Message(const std::string& text);

    State m_state = State::Header;
    std::thread m_worker;
    std::vector<import::LasPoint> m_kept;
    std::size_t m_nAdded = 0;
    std::size_t m_nNextBatch = 0;
    std::int32_t m_nNextNumber = 1;
    import::ImportSummary m_refused;  // the points the job could not keep
    int m_nMessages = 0;              // message boxes open over the window
    wxTimer m_progressTimer, m_closeTimer;
    wxTextCtrl* m_pWindow[4] = {};
    wxTextCtrl* m_pSampling = nullptr;
    wxTextCtrl* m_pCount = nullptr;
    wxStaticText* m_pProgress = nullptr;
    wxButton* m_pImport = nullptr;
};

namespace importui {
// The job document's "Import LAS" command (32951): the pending path or a file
// chosen, the window, then the views zoom to the extents.
void RunLasCommand(wxWindow* frame, CBrantlowDocument& doc);
void RegisterLasCommand();
}  // namespace importui
