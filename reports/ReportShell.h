// Opening a finished report with the desktop's default application. Tests put
// an opener of their own in its place and see which files would have opened.
#pragma once

#include <functional>
#include <string>

namespace reports {

using ReportOpener = std::function<void(const std::string& path)>;

// Hands the file to the opener in force (the desktop's default application
// unless a test set one); never through a shell command line.
void OpenReport(const std::string& path);

// nullptr restores the desktop's opener.
void SetReportOpenerForTesting(ReportOpener opener);

}  // namespace reports
