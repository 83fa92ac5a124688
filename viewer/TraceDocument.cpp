#include "viewer/TraceDocument.h"

#include "trace/log/SharedLogFile.h"

namespace vq::viewer {

TraceDocument::TraceDocument(std::string path, std::optional<trace::DateOrder> preferred,
                             std::optional<std::string> pathsFile)
    : log_(std::move(path), preferred, trace::OpenedLog::Drawn::Yes),
      paths_(pathsFile ? *pathsFile : trace::PathLogBeside(log_.Path())) {}

bool TraceDocument::ReadOn() {
  const bool rowsCame = log_.ReadOn();
  // The path log is an addition: one that cannot be read leaves the chart as it is.
  bool tracesCame = false;
  try {
    tracesCame = paths_.ReadOn();
  } catch (const trace::LogReadError&) {
  }
  if (tracesCame || rowsCame) {
    paths_.UpdateLatency(log_.Columns(), log_.Timeline(), Labels(), log_.Extent().to);
  }
  if (tracesCame) ++pathsGeneration_;
  return rowsCame;
}

trace::Decimated TraceDocument::Decimate(trace::TimeRange view, int columns) const {
  return trace::Decimate(log_.Columns(), log_.Timeline(), view, columns, log_.Pyramid());
}

trace::LaneFigures TraceDocument::FigureLanes(trace::TimeRange view, int columns) const {
  // Enough for a steady median; a view of a year still redraws in well under the goal.
  constexpr trace::RowIndex SamplesPerColumn = 48;
  return trace::FigureLanes(log_.Columns(), log_.Timeline(), view, columns, log_.Pyramid(),
                            SamplesPerColumn);
}

}  // namespace vq::viewer
