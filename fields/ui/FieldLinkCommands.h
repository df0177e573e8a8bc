// The plan view's commands on the field's links and sections (fence toggle,
// select all links, remove all sections and links, sections to strings,
// strings to links, redefine the section boundary), the field defaults
// dialog, and the field's plan layer.
#pragma once

namespace fieldsui {

// Registers the commands and the field's layer painter (once at start-up).
void RegisterFieldLinkCommands();

}  // namespace fieldsui
