#include "programs/trace/windows/DesktopStart.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "programs/trace/DesktopWords.h"

namespace vq::traceprogram {
namespace {

constexpr const char* BoxTitle = "Velquor Trace report";

// VQ_DESKTOP_MESSAGES names a file that gets the boxes' texts instead of the screen, so that
// an unattended check sees what a user would have read and nothing waits for a click.
void ShowBox(const std::string& text, UINT icon) {
  if (const char* sink = std::getenv("VQ_DESKTOP_MESSAGES"); sink != nullptr && *sink != 0) {
    if (std::FILE* file = std::fopen(sink, "ab")) {
      std::fputs(text.c_str(), file);
      std::fclose(file);
    }
    return;
  }
  MessageBoxA(nullptr, text.c_str(), BoxTitle, MB_OK | icon);
}

bool IsMissing(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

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
    ShowBox(std::string("Cannot find the log: ") + error.what() + "\n", MB_ICONERROR);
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
    ShowBox(ReportFailureText(result.message, IsMissing(log)), MB_ICONERROR);
    return result.status;
  }
  if (std::getenv("VQ_REPORT_NO_OPEN") != nullptr) return 0;
  // Anything up to 32 is a failure code: no browser, no program for .html, access denied.
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", report.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened <= 32) ShowBox(ReportNotOpenedText(report), MB_ICONINFORMATION);
  return 0;
}

}  // namespace vq::traceprogram
