#pragma once

#include <functional>
#include <string>

#include "measure/PathTrace.h"
#include "report/DocumentsPath.h"
#include "trace/PathLog.h"

namespace vq {

// The one name the writer and the reader share.
using trace::PathLogFileName;

// The documents folder followed by the path log's file name, looked up afresh.
std::string PathLogPath(const DocumentsPathFn& documents);

// One trace as one JSON object on one line, without the line end.
std::string PathTraceJson(const PathTrace& trace);

// `2026-12-17T10:33:08+01:00`: local time with its offset from UTC, worked out from the same
// moment read both ways.
std::string LocalTimeWithOffset(const LocalDateTime& local, std::int64_t realNs);

// Appends traces to vq_paths.jsonl beside the analytics log: opened, written whole, flushed and
// closed per trace, a failed write cut back. A failure never reaches the caller: it is told once
// through `complain` (and again only after a write has succeeded since).
class PathLog {
 public:
  using Complaint = std::function<void(const std::string&)>;

  // `complain` defaults to one line on standard error.
  explicit PathLog(DocumentsPathFn documents, Complaint complain = {});

  void Append(const PathTrace& trace) noexcept;

 private:
  DocumentsPathFn documents_;
  Complaint complain_;
  bool told_ = false;
};

}  // namespace vq
