// The companion programs: QRV, which takes the open job over and sends job
// paths to open, and the on-screen keyboard Tapboard, whose keys the ribbon's
// Keyboard category also sends to the focused window.
//
// The main frame calls:
//   - SetKeyboardOption(app.m_nKeyboard) at start and from its Keyboard option
//     command (OnKeyboardOption toggles it and writes "Options"/"Keyboard");
//   - ShowKeyboard()/HideKeyboard() as its own ShowKeyboard/HideKeyboard;
//   - OnKeyCommand(id) for the commands 36000-36015;
//   - OpenInQrv(path, saveAndClose) for command 32874;
//   - CQrvReceiver::Start(openJob) once it is up, with a callback that opens
//     the job (OpenDocumentFile), raises the frame and builds the job ribbon.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/KeepClear.h"
#include "platform/Messenger.h"

namespace kit {

// ---- keyboard ----------------------------------------------------------------
// The keyboard option (the application's m_nKeyboard): 1 = on.
void SetKeyboardOption(int option);
int KeyboardOption();
// Toggles the option and writes it to "Options"/"Keyboard"; returns it.
int ToggleKeyboardOption();

// Raises the keyboard when the option is exactly 1: starts Tapboard unless
// one runs already (it listens on the messenger, or a process of this user
// named Tapboard exists). Returns whether it started one. `window` is the
// window that takes the typing (by default the dialog shown last, when one
// is up): the keyboard is placed clear of it and of the main frame's menu
// bar and ribbon (one that runs moves only when it covers them, once the
// window is shown).
bool ShowKeyboard(const wxWindow* window = nullptr);
// A keyboard that runs moves off `window` (and the menu bar and ribbon) once
// the window is shown, when it covers them; nothing is started.
void KeepKeyboardClearOf(const wxWindow* window);
// What the keyboard is asked to leave clear for `window` (null: only the
// main frame's menu bar and ribbon), in screen pixels: the window's top-level
// window first, where it stands once shown (a dialog still opening is taken
// centred on its parent).
std::vector<platform::ScreenRect> KeyboardKeepClear(const wxWindow* window);
// Nothing to do: the keyboard stays where the user put it.
void HideKeyboard();
bool IsKeyboardRunning();
// The keyboard program beside this one; tests may point it elsewhere.
std::string KeyboardProgram();
void SetKeyboardProgramForTesting(const std::string& path);

// The virtual key of a key command (36000-36015), 0 for others.
int KeyForCommand(int command);
// One press and release of a virtual key, to the window with the keyboard focus.
bool SendKey(int virtualKey);
// Sends the key of a key command; false for other commands.
bool OnKeyCommand(int command);

// ---- QRV ---------------------------------------------------------------------
enum class HandOffResult {
    NoJob,         // no path: nothing happens
    PathTooLong,   // the quoted path does not fit the block; the job stays open
    NotClosed,     // saving or closing the job failed; nothing was sent
    Sent,          // QRV took the job
    Refused,       // QRV would not take it (text 2343)
    Denied,        // QRV runs as another user (text 2342)
    Started,       // QRV was started on the job
    NotInstalled,  // no QRV; the job stays open
    StartFailed    // QRV could not be started
};

// Hands the job to QRV: checks that the path fits and that QRV runs or is
// installed, then saves and closes the job through `saveAndClose` and sends
// its path, or starts QRV with it. Messages go through platform::CurrentPrompt.
HandOffResult OpenInQrv(const std::string& jobPath, const std::function<bool()>& saveAndClose,
                        const std::string& programFilesFolder = std::string());

// Receives job paths from QRV: listens on the messenger and, for every
// message 20 from a program of this user naming an existing job file, calls
// the callback (on the UI thread, after answering the sender).
class CQrvReceiver : public wxEvtHandler {
public:
    using OpenJob = std::function<void(const std::string& path)>;

    CQrvReceiver();
    ~CQrvReceiver() override;

    bool Start(OpenJob openJob, std::string* error = nullptr);
    void Stop();
    bool IsListening() const { return m_messenger.IsListening(); }
    // Handles what waits now (the timer does this every 100 ms).
    int Poll(int timeoutMs = 0);
    int IgnoredCount() const { return m_ignored; }

    // The decision on one message: true when taken (the path is queued).
    bool OnMessage(const platform::MessengerMessage& message);

private:
    platform::Messenger m_messenger;
    wxTimer m_timer;
    OpenJob m_openJob;
    int m_ignored = 0;
};

}  // namespace kit
