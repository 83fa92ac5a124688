#pragma once

#include <QChart>
#include <array>

#include "trace/Decimation.h"
#include "viewer/TraceDocument.h"

class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vq::viewer {

// The chart of a log: latency over local time, one line per location in colours that stay
// apart for colour-blind readers, loss seconds as red ticks on the line, local outages shaded
// over the whole height and stretches without rows covered, so no line seems to cross them.
// It holds only what one view can show: per pixel column min, max and last of each series.
class TraceChart : public QChart {
  Q_OBJECT

 public:
  TraceChart();

  // Draws `view` of the document in `columns` pixel columns, or one column per second (no
  // decimation) when `columns` is 0. Returns the number of points handed to the series.
  std::size_t Show(const TraceDocument& document, trace::TimeRange view, int columns);
  // Draws the view again in as many columns as the plot area is wide.
  std::size_t Show(const TraceDocument& document, trace::TimeRange view);

  trace::TimeRange View() const { return view_; }
  // The time under a point of the chart's own coordinates.
  trace::LocalSeconds TimeAt(qreal x) const;

  QLineSeries* Line(int k) const { return lines_[k]; }
  QScatterSeries* LossTicks(int k) const { return losses_[k]; }
  QAreaSeries* OutageBands() const { return outages_; }
  QAreaSeries* GapBands() const { return gaps_; }
  // Hides or shows a location's line and ticks; its legend entry stays, greyed out.
  void SetLocationVisible(int k, bool visible);

 private:
  void SetLabels(const trace::SeriesLabels& labels);
  void ShowTimeAxis();

  std::array<QLineSeries*, trace::SeriesCount> lines_{};
  std::array<QScatterSeries*, trace::SeriesCount> losses_{};
  QAreaSeries* outages_ = nullptr;
  QAreaSeries* gaps_ = nullptr;
  QCategoryAxis* timeAxis_ = nullptr;
  QValueAxis* latencyAxis_ = nullptr;
  trace::TimeRange view_{0, 1};
};

// The colour of a location's line: seven that colour-blind readers tell apart.
QColor LocationColour(int k);
// The shading of a local outage, and the covering of a stretch without rows.
QColor OutageColour();
QColor GapColour();

}  // namespace vq::viewer
