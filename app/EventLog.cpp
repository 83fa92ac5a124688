#include "app/EventLog.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/AppendFile.h"
#include "trace/log/LogNames.h"

namespace vq {
namespace {

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Never through a link, never blocking on a pipe or a device, only into a plain file, and
// never a partial line (AppendFile).
void AppendWholeLine(const std::string& path, const std::string& line) {
  AppendFile file = AppendFile::Open(path);
  file.WriteWholeLine(line);
  file.Close();
}

}  // namespace

std::string EventLogPath(const DocumentsPathFn& documents) {
  return documents() + trace::EventLogFileName;
}

EventLog::EventLog(DocumentsPathFn documents, Complaint complain)
    : documents_(std::move(documents)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void EventLog::Append(const std::string& line) noexcept {
  std::string path;
  try {
    path = EventLogPath(documents_);
    AppendWholeLine(path, line + "\n");
    told_ = false;
  } catch (const std::exception& error) {
    if (told_) return;
    told_ = true;
    try {
      complain_("velquor-location-optimizer: cannot write the event log " + path + ": " +
                error.what() + " (the measuring and its log go on)");
    } catch (...) {
    }
  }
}

}  // namespace vq
