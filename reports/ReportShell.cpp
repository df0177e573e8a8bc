/*
 * Passes a finished report's path to a replaceable opener, and to the desktop's default
 * application while the shared slot is empty.
 */
#include "reports/ReportShell.h"

#include "platform/Shell.h"

namespace reports {

namespace {

ReportOpener& Slot()
{
    static ReportOpener opener;
    return opener;
}

}  // namespace

void OpenReport(const std::string& path)
{
    if (Slot())
        Slot()(path);
    else
        platform::OpenWithDefaultApp(path);
}

void SetReportOpenerForTesting(ReportOpener opener)
{
    Slot() = std::move(opener);
}

}  // namespace reports
