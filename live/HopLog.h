#pragma once

#include <functional>
#include <string>

#include "live/DocumentsPath.h"
#include "measure/MeasurementBoard.h"
#include "trace/hops/HopLine.h"

namespace vq {

// The documents folder followed by the hop history's file name, looked up afresh.
std::string HopLogPath(const DocumentsPathFn& documents);

// Gathers the hop watch's rounds into minutes per location and appends each minute, once it
// has passed, to vq_hops.csv beside the path log: opened, written whole, flushed and closed per
// line, a failed write cut back. A failure never reaches the caller: it is told once through
// `complain` (and again only after a write has succeeded since).
class HopLog {
 public:
  using Complaint = std::function<void(const std::string&)>;

  // `complain` defaults to one line on standard error.
  explicit HopLog(DocumentsPathFn documents, Complaint complain = {});

  // A round: a minute of its location that it does not belong to is written first.
  void Add(const trace::HopRound& round) noexcept;
  // Writes every minute that started before `minute` (local seconds); all of them with none.
  void WritePassed(trace::LocalSeconds minute) noexcept;
  void WriteAll() noexcept;

 private:
  void Write(trace::HopMinuteBuilder& builder) noexcept;

  DocumentsPathFn documents_;
  Complaint complain_;
  bool told_ = false;
  LocationArray<trace::HopMinuteBuilder> minutes_;
};

}  // namespace vq
