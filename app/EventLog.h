#pragma once

#include <functional>
#include <string>

#include "live/DocumentsPath.h"

namespace vq {

// The documents folder followed by the event log's file name, looked up afresh.
std::string EventLogPath(const DocumentsPathFn& documents);

// Appends lines to vq_events.jsonl beside the analytics log: opened, written whole and closed
// per line, a failed write cut back. Only a plain file is written: a link, a pipe or a device
// at its name is refused. A failure never reaches the caller: it is told once through
// `complain` (and again only after a write has succeeded since).
class EventLog {
 public:
  using Complaint = std::function<void(const std::string&)>;

  // `complain` defaults to one line on standard error.
  explicit EventLog(DocumentsPathFn documents, Complaint complain = {});

  // `line` without its line end.
  void Append(const std::string& line) noexcept;

 private:
  DocumentsPathFn documents_;
  Complaint complain_;
  bool told_ = false;
};

}  // namespace vq
