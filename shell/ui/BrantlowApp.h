// The application object of brantlow: start-up, the job templates, the
// command line, the opening of jobs and foreign files, and a few services
// used program-wide (folders, printer defaults, the number of open jobs).
#pragma once

#include <wx/app.h>
#include <wx/docview.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/CommandLine.h"
#include "shell/JobOpening.h"

class CMainFrame;
class wxDocTemplate;

// The document manager: ten recent files kept in "Recent File List".
class CBrantlowDocManager : public wxDocManager {
public:
    static constexpr int kRecentFiles = 10;

    CBrantlowDocManager();
    wxFileHistory* OnCreateFileHistory() override;
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    // Reads and writes "Recent File List"/"File1".."File10".
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    std::vector<std::string> RecentFiles() const;
};

class CBrantlowApp : public wxApp {
public:
    // Chooses a file in the open or new job dialog; empty on Cancel.
    struct JobDialogRequest {
        bool forNew = false;      // New: the job filter only, the file need not exist
        std::string initialFile;  // GetDefaultJobFolder
        std::string filter;
    };
    using JobFileChooser = std::function<std::string(const JobDialogRequest&)>;

    CBrantlowApp();
    ~CBrantlowApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Start-up after the settings and the prompt are bound: options, main
    // frame, recent files, templates, command line, the first import.
    // False when the program cannot run. UI tests call it with their own
    // settings store and arguments.
    bool StartUp(const std::vector<std::string>& args);
    // The subsystems' docking panes the main frame makes (UI tests that
    // drive the frame register their own, or none).
    static void RegisterProgramPanes();
    // Closes every job and the main frame, and forgets the run's state.
    void ShutDown();

    // Builds the main frame; the program and the UI tests share this path.
    CMainFrame* CreateMainFrame();
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    // The main frame tells the application that it is going away.
    void MainFrameDestroyed(CMainFrame* frame)
    {
        if (m_pMainFrame == frame) m_pMainFrame = nullptr;
    }
    CBrantlowDocManager* GetDocManager() const { return m_docManager.get(); }

    // ---- opening jobs -------------------------------------------------------------
    std::string GetDefaultJobFolder() const;
    bool PromptForJobFile(std::string& path);
    bool OpenForeignFile(std::string& path);
    bool CreateEmptyJobFile(const std::string& path);
    void OnFileNew(wxCommandEvent&);
    void CreateNewJob();
    void OnFileOpen(wxCommandEvent&);
    void OnOpenRecentFile(wxCommandEvent& event);
    void OpenFromCommandLine(std::string path);
    void PromptAndOpen();
    // The framework's open: opens the job in a plan window, or activates it
    // when it is open already, and adds it to the recent files.
    wxDocument* OpenDocumentFile(const std::string& path);
    void GetCommandLineLists(std::vector<std::string>& params,
                             std::vector<std::string>& flags) const;

    // Dialog hooks (tests script them; the program shows dialogs).
    void SetJobFileChooser(JobFileChooser chooser) { m_jobFileChooser = std::move(chooser); }
    void SetNameClashChooser(shell::NameClashChooser chooser)
    {
        m_nameClashChooser = std::move(chooser);
    }

    // ---- services --------------------------------------------------------------------
    int CountOpenDocuments() const;
    // Folder of the running program, without a trailing '/'.
    std::string GetProgramFolder() const;
    std::string GetCommonAppDataFolder() const;
    std::string GetPipesFolder() const;
    std::string GetHelpFilePath() const { return m_strHelpFilePath; }
    void PrinterSetup();
    void OnAppAbout(wxCommandEvent&);
    void OnPrintSetup(wxCommandEvent&);
    wxDocTemplate* GetPlanTemplate() const { return m_pPlanTemplate; }

    // ---- state read by other parts ---------------------------------------------------------
    int m_nDisplayMode = 0;  // 0 Desktop, 1 Tablet, 2 Tablet Small ("Options"/"Display")
    int m_nKeyboard = 0;     // 1 on ("Options"/"Keyboard")
    CPendingImport m_pendingImport;
    // The pending-import flags and the foreign file's path.
    std::array<std::uint8_t, import::kPendingImportKinds>& m_bPendingImport = m_pendingImport.flags;
    std::string& m_strPendingImportPath = m_pendingImport.path;
    std::uint8_t m_bStartedWithImports = 0;
    wxDocTemplate* m_pProfileTemplate = nullptr;
    wxDocTemplate* m_pDrainageTemplate = nullptr;
    wxDocTemplate* m_pPipeTemplate = nullptr;
    std::uint32_t m_crPlanBackground = 0xFFFFFF;
    CBrantlowCommandLine m_cmdInfo;
    std::vector<std::string> m_importFiles;
    std::uint8_t m_bStartedByGuidance = 0;
    unsigned m_nAppLook = 0;
    bool m_bHiColorIcons = true;

private:
    void ResetRunState();

    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<CBrantlowDocManager> m_docManager;
    wxDocTemplate* m_pPlanTemplate = nullptr;
    std::string m_strHelpFilePath;
    JobFileChooser m_jobFileChooser;
    shell::NameClashChooser m_nameClashChooser;
};

wxDECLARE_APP(CBrantlowApp);
