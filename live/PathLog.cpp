/*
 * Appends each trace record as one line to the path log, looking the path up again and reopening
 * the file on every call. Every exception is caught. told_ lets only the first failure after a
 * success reach complain_, and a complaint that throws is ignored.
 */
#include "live/PathLog.h"

#include <cstdio>
#include <exception>

#include "platform/AppendFile.h"
#include "platform/IoError.h"
#include "trace/log/LogNames.h"

namespace vq {
namespace {

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string PathLogPath(const DocumentsPathFn& documents) {
  return documents() + trace::PathLogFileName;
}

PathLog::PathLog(DocumentsPathFn documents, Complaint complain)
    : documents_(std::move(documents)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void PathLog::Append(const trace::PathRecord& record) noexcept {
  // Declared outside the try so the complaint can name the path; it is empty when the lookup
  // itself threw.
  std::string path;
  try {
    path = PathLogPath(documents_);
    AppendFile file = AppendFile::Open(path);
    file.WriteWholeLine(trace::WritePathLine(record) + "\n");
    file.Close();
    told_ = false;
  } catch (const std::exception& error) {
    if (told_) return;
    told_ = true;
    try {
      complain_("velquor-location-optimizer: cannot write the path log " + path + ": " +
                error.what() + " (the measuring and its log go on)");
    } catch (...) {
    }
  }
}

}  // namespace vq
