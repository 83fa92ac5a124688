#pragma once

#include <QChart>
#include <QList>
#include <QPointF>
#include <array>
#include <vector>

#include "trace/draw/Decimation.h"
#include "trace/draw/Lanes.h"
#include "viewer/ChartLayout.h"
#include "viewer/TraceDocument.h"

class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QPainter;
class QScatterSeries;
class QValueAxis;

namespace vq::viewer {

class PlotLayer;

// A band over the chart's whole height, in seconds on the time axis.
struct Band {
  qreal from;
  qreal to;
  bool operator==(const Band&) const = default;
};

// The chart of a log: latency over local time, one line per location in colours that stay
// apart for colour-blind readers, loss seconds as red ticks on the line, local outages shaded
// over the whole height and stretches without rows covered, so no line seems to cross them.
// It holds only what one view can show: per pixel column min, max and last of each series.
// Qt Charts draws the axes, the grid and the legend; the chart paints the lines, ticks and
// bands itself, in two layers: the outages behind the grid and the lines, the rest over them.
class TraceChart : public QChart {
  Q_OBJECT

 public:
  TraceChart();

  // Draws `view` of the document in `columns` pixel columns, or one column per second (no
  // decimation) when `columns` is 0. Returns the number of points drawn.
  std::size_t Show(const TraceDocument& document, trace::TimeRange view, int columns);
  // Draws the view again in as many columns as the plot area is wide.
  std::size_t Show(const TraceDocument& document, trace::TimeRange view);

  trace::TimeRange View() const { return view_; }
  // Takes effect with the next Show.
  void SetLayout(ChartLayout layout);
  ChartLayout Layout() const { return layout_; }
  // What the lanes layout draws, its plot's top left at the plot area's (empty in Overlay).
  const trace::LanesDrawing& Lanes() const { return lanes_; }
  // The time under a point of the chart's own coordinates.
  trace::LocalSeconds TimeAt(qreal x) const;

  // The legend entry of a location; its line is drawn from LinePoints.
  QLineSeries* Line(int k) const { return lines_[k]; }
  // What is drawn, in axis units (seconds, ms): the line of a location through its columns,
  // the red ticks of its loss seconds, and the bands.
  const QList<QPointF>& LinePoints(int k) const { return points_[k]; }
  const QList<QPointF>& LossTicks(int k) const { return ticks_[k]; }
  // Of each loss tick, its trace::LossShade: how much of its column was lost.
  const QList<int>& LossTickShades(int k) const { return tickShades_[k]; }
  const std::vector<Band>& OutageBands() const { return outages_; }
  // Where a location's route changed, on its line: at the first trace of the new route.
  const QList<QPointF>& RouteChangeMarks(int k) const { return routeMarks_[k]; }
  const std::vector<Band>& GapBands() const { return gaps_; }
  // Hides or shows a location's line and ticks; its legend entry (in Overlay) stays, greyed out.
  void SetLocationVisible(int k, bool visible);

 private:
  QAreaSeries* AddKey(const QString& name, const QColor& colour);
  void SetLabels(const trace::SeriesLabels& labels);
  void FitLegend();
  void ShowTimeAxis();
  void FitLayers();
  // Axis units (seconds, ms) to the chart's coordinates, for the view drawn.
  struct AxisMap {
    qreal x0, sx, y0, sy;
    qreal X(qreal seconds) const { return x0 + seconds * sx; }
    QPointF operator()(const QPointF& p) const { return {x0 + p.x() * sx, y0 + p.y() * sy}; }
  };
  AxisMap Mapping() const;
  void PaintBehind(QPainter& painter) const;
  void PaintOver(QPainter& painter) const;
  void PaintBands(QPainter& painter, const std::vector<Band>& bands, const QColor& colour) const;
  std::size_t ShowLanes(const TraceDocument& document, int columns);
  void PaintRouteMarks(QPainter& painter) const;
  void MarkRouteChanges(const TraceDocument& document, const trace::Decimated& d);

  std::array<QLineSeries*, trace::SeriesCount> lines_{};
  // Empty series: their legend entries name the bands.
  QAreaSeries* lossKey_ = nullptr;
  QScatterSeries* routeKey_ = nullptr;
  QCategoryAxis* timeAxis_ = nullptr;
  QValueAxis* latencyAxis_ = nullptr;
  PlotLayer* behind_ = nullptr;
  PlotLayer* over_ = nullptr;
  trace::TimeRange view_{0, 1};
  qreal top_ = 10;
  std::array<QList<QPointF>, trace::SeriesCount> points_;
  std::array<QList<QPointF>, trace::SeriesCount> ticks_;
  std::array<QList<int>, trace::SeriesCount> tickShades_;
  std::array<QList<QPointF>, trace::SeriesCount> routeMarks_;
  std::vector<Band> outages_;
  std::vector<Band> gaps_;
  ChartLayout layout_ = ChartLayout::Lanes;
  trace::LanesDrawing lanes_;
};

}  // namespace vq::viewer
