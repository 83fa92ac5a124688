#include "programs/trace/windows/DesktopStart.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace vq::traceprogram {

bool StartedWithConsoleOfItsOwn() {
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

int RunDesktopReport(const tracecli::TraceEnvironment& environment) {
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
  const std::size_t folderEnd = log.find_last_of("\\/");
  const std::string report =
      (folderEnd == std::string::npos ? std::string() : log.substr(0, folderEnd + 1)) +
      DesktopReportName;
  tracecli::TraceOptions options;
  options.mode = tracecli::TraceMode::Report;
  options.file = log;
  options.report = report;
  std::ostringstream out;
  if (const tracecli::TraceResult result = tracecli::RunTrace(options, environment, out);
      result.status != 0) {
    // The line as the console would end it.
    MessageBoxA(nullptr, (result.message + "\n").c_str(), "Velquor Trace report",
                MB_OK | MB_ICONERROR);
    return result.status;
  }
  if (std::getenv("VQ_REPORT_NO_OPEN") == nullptr) {
    ShellExecuteA(nullptr, "open", report.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  return 0;
}

}  // namespace vq::traceprogram
