// Entry point of the brantlow program.
#include "shell/ui/BrantlowApp.h"

wxIMPLEMENT_APP(CBrantlowApp);
