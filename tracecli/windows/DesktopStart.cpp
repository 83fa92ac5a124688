/*
 * Handles a start from the Windows desktop. It detects a console created just for this process,
 * drops that console, and runs the report mode on the default log. The report is written into the
 * log's folder and opened with its associated program. Any failure is shown in a message box
 * instead of on the console.
 */
#include "tracecli/windows/DesktopStart.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace vq::tracecli {

bool StartedWithConsoleOfItsOwn() {
  DWORD processes[2] = {};
  // The count of processes attached to the console is 1 only when no shell shares it, that is,
  // when Windows opened the console for this program alone.
  return GetConsoleProcessList(processes, 2) == 1;
}

int RunDesktopReport(const TraceEnvironment& environment) {
  // The console Windows opened for the program has nothing to show: away with it at once.
  FreeConsole();
  std::string log;
  try {
    log = environment.defaultLogPath();
  } catch (const std::exception& error) {
    MessageBoxA(nullptr, (std::string("Cannot find the log: ") + error.what()).c_str(),
                "Velquor Trace report", MB_OK | MB_ICONERROR);
    return 2;
  }
  // The report goes into the log's folder. A path without a separator leaves just the bare report
  // name.
  const std::size_t folderEnd = log.find_last_of("\\/");
  const std::string report =
      (folderEnd == std::string::npos ? std::string() : log.substr(0, folderEnd + 1)) +
      DesktopReportName;
  std::ostringstream out;
  std::ostringstream err;
  if (const int status = RunTrace({log, "--report", report}, environment, out, err); status != 0) {
    std::string message = err.str();
    // Strips the 15-character "velquor-trace: " prefix so the box shows only the reason.
    if (message.rfind("velquor-trace: ", 0) == 0) message.erase(0, 15);
    MessageBoxA(nullptr, message.c_str(), "Velquor Trace report", MB_OK | MB_ICONERROR);
    return status;
  }
  // Setting the environment variable keeps the report from being opened.
  if (std::getenv("VQ_REPORT_NO_OPEN") == nullptr) {
    ShellExecuteA(nullptr, "open", report.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  return 0;
}

}  // namespace vq::tracecli
