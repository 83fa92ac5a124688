#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "measure/MeasurementBoard.h"
#include "live/MetricsText.h"

namespace vq {

inline constexpr const char* MetricsFileName = "velquor.prom";

// Publishes the board for a Prometheus textfile collector: every Write replaces
// FOLDER/velquor.prom as a whole. A failure never reaches the caller: it is told once per kind
// (the step and the system's code) through `complain`, and the next Write tries again. After a
// write succeeds, a failure that comes back is told again.
class MetricsExport {
 public:
  using Complaint = std::function<void(const std::string&)>;

  // `complain` defaults to one line on standard error.
  explicit MetricsExport(std::string folder, Complaint complain = {});

  void Write(const MeasurementBoard& board, const MetricsState& state) noexcept;

  const std::string& FilePath() const { return path_; }

 private:
  void Fail(int step, int code, const std::string& what) noexcept;

  std::string path_;
  Complaint complain_;
  std::set<std::pair<int, int>> told_;
};

}  // namespace vq
