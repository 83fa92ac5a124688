#pragma once

#include <functional>
#include <string>

#include "live/DocumentsPath.h"
#include "trace/paths/PathRecord.h"

namespace vq {

// The documents folder followed by the path log's file name, looked up afresh.
std::string PathLogPath(const DocumentsPathFn& documents);

// Appends traces to vq_paths.jsonl beside the analytics log: opened, written whole, flushed and
// closed per trace, a failed write cut back. A failure never reaches the caller: it is told once
// through `complain` (and again only after a write has succeeded since).
class PathLog {
 public:
  using Complaint = std::function<void(const std::string&)>;

  // `complain` defaults to one line on standard error.
  explicit PathLog(DocumentsPathFn documents, Complaint complain = {});

  void Append(const trace::PathRecord& record) noexcept;

 private:
  DocumentsPathFn documents_;
  Complaint complain_;
  bool told_ = false;
};

}  // namespace vq
