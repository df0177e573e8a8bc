// Commands that a subsystem answers without a view or document class of its
// own to carry them: the subsystem registers the command number with a
// handler and an enabler, and the main frame offers such a command after the
// Field pane, the active view and its document have declined it. A command
// nobody answers shows disabled.
#pragma once

#include <functional>

class wxWindow;
class wxView;
class CBrantlowDocument;

namespace kit {

struct Context {
    wxWindow* frame = nullptr;              // the main frame (parent for dialogs)
    CBrantlowDocument* document = nullptr;  // the active job, or null
    wxView* view = nullptr;                 // the active view, or null
};

using Handler = std::function<void(const Context&, int id)>;
// Whether the command is enabled now; an empty enabler means "whenever its
// job requirement is met".
using Enabler = std::function<bool(const Context&, int id)>;

enum class Needs { Job, Nothing };

// Registers (or replaces) the handler of one command number.
void Register(int id, Handler handler, Enabler enabler = {}, Needs needs = Needs::Job);
void Unregister(int id);
bool IsRegistered(int id);

// Runs a registered command; false when it is not registered or not enabled.
bool Run(int id, const Context& context);
// Whether a registered command is enabled; false when it is not registered.
bool IsEnabled(int id, const Context& context);

// Called once at start-up: every subsystem's registration function.
void RegisterAll();

}  // namespace kit
