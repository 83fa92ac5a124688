#include "viewer/TraceChart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "trace/draw/LossShade.h"
#include "trace/draw/TimeAxis.h"
#include "viewer/Colours.h"
#include "viewer/LanesPainter.h"
#include "viewer/PlotLayer.h"

namespace vq::viewer {
namespace {

constexpr int PixelsPerTimeLabel = 110;
constexpr qreal LineWidth = 1.5;
constexpr qreal TickSize = 3;
constexpr qreal RouteMarkSize = 5;
// Behind every item of the chart (the grid, the axes, the legend keys), and over them all.
constexpr qreal BehindZ = -100;
constexpr qreal OverZ = 1000;

// Bands in time order, drawn at least `minimum` seconds wide so a short outage stays in sight
// when a pixel spans minutes; bands less than `join` seconds (a pixel) apart are drawn as one,
// so a view never holds more bands than it has pixels.
std::vector<Band> JoinBands(const std::vector<trace::TimeRange>& spans, qreal minimum, qreal join) {
  std::vector<Band> bands;
  std::size_t i = 0;
  while (i < spans.size()) {
    const auto from = static_cast<qreal>(spans[i].from);
    auto to = std::max(static_cast<qreal>(spans[i].to), from + minimum);
    for (++i; i < spans.size() && static_cast<qreal>(spans[i].from) < to + join; ++i) {
      to = std::max(
          {to, static_cast<qreal>(spans[i].to), static_cast<qreal>(spans[i].from) + minimum});
    }
    bands.push_back({from, to});
  }
  return bands;
}
// A column's samples as a stroke from its lowest to its highest, ending at its last, so the
// line goes on from where the column really ended.
void AppendColumn(QList<QPointF>& points, qreal x, const trace::ColumnValue& v) {
  if (v.min == v.max) {
    points << QPointF(x, v.last);
  } else if (v.last == v.min) {
    points << QPointF(x, v.max) << QPointF(x, v.min);
  } else if (v.last == v.max) {
    points << QPointF(x, v.min) << QPointF(x, v.max);
  } else {
    points << QPointF(x, v.min) << QPointF(x, v.max) << QPointF(x, v.last);
  }
}

// A latency axis from 0 to a round top, in four to ten round steps.
struct NiceScale {
  double top;
  int ticks;
  static NiceScale Above(double value) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(value / 5)));
    double step = magnitude;
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
      step = f * magnitude;
      if (value / step <= 10) break;
    }
    const double steps = std::ceil(value / step);
    return {steps * step, static_cast<int>(steps) + 1};
  }
};

}  // namespace

TraceChart::TraceChart() {
  timeAxis_ = new QCategoryAxis;
  timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  latencyAxis_ = new QValueAxis;
  latencyAxis_->setTitleText("Latency (ms)");
  latencyAxis_->setLabelFormat("%d");
  addAxis(timeAxis_, Qt::AlignBottom);
  addAxis(latencyAxis_, Qt::AlignLeft);

  // The series stay empty: they give the legend its entries, which name the bands and marks
  // and, where no lane carries a name, hide and show a location.
  AddKey("Local outage", OutageColour());
  for (int k = 0; k < trace::SeriesCount; ++k) {
    lines_[k] = new QLineSeries;
    QPen pen(LocationColour(k));
    pen.setWidthF(LineWidth);
    lines_[k]->setPen(pen);
    addSeries(lines_[k]);
  }
  AddKey("Not measuring", GapColour());
  lossKey_ = AddKey("Lost probes", ToQColor(trace::palette::LossMark));
  routeKey_ = new QScatterSeries;
  routeKey_->setName("Route change");
  routeKey_->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  routeKey_->setPen(QPen(Qt::black, 1));
  routeKey_->setBrush(Qt::white);
  addSeries(routeKey_);
  for (QAbstractSeries* series : this->series()) {
    series->attachAxis(timeAxis_);
    series->attachAxis(latencyAxis_);
  }
  legend()->markers(routeKey_).front()->setShape(QLegend::MarkerShapeFromSeries);
  for (int k = 0; k < trace::SeriesCount; ++k) {
    QLegendMarker* marker = legend()->markers(lines_[k]).front();
    connect(marker, &QLegendMarker::clicked, this,
            [this, k] { SetLocationVisible(k, !lines_[k]->isVisible()); });
  }
  // The layer behind paints the chart's white, so the chart's own background stays off.
  setBackgroundVisible(false);
  behind_ = new PlotLayer(this, BehindZ, [this](QPainter& painter) { PaintBehind(painter); });
  over_ = new PlotLayer(this, OverZ, [this](QPainter& painter) { PaintOver(painter); });
  connect(this, &QChart::plotAreaChanged, this, &TraceChart::FitLayers);
  connect(this, &QGraphicsWidget::geometryChanged, this, &TraceChart::FitLayers);
  SetLabels(trace::BuiltInSeriesLabels());
  SetLayout(ChartLayout::Lanes);
}

QAreaSeries* TraceChart::AddKey(const QString& name, const QColor& colour) {
  auto* key = new QAreaSeries(new QLineSeries(this));
  key->setName(name);
  key->setBrush(colour);
  key->setPen(Qt::NoPen);
  addSeries(key);
  return key;
}

void TraceChart::SetLabels(const trace::SeriesLabels& labels) {
  for (int k = 0; k < trace::SeriesCount; ++k) {
    const QString name = QString::fromStdString(labels[k]);
    if (lines_[k]->name() != name) lines_[k]->setName(name);
  }
  FitLegend();
}

void TraceChart::FitLegend() {
  // Qt Charts gives a legend beside the plot too little width for names this long and cuts
  // them: it is asked for the widest name's width, with room for its key.
  qreal width = 0;
  if (layout_ == ChartLayout::Overlay) {
    const QFontMetricsF metrics(legend()->font());
    for (const QLegendMarker* marker : legend()->markers()) {
      width = std::max(width, metrics.horizontalAdvance(marker->label()));
    }
    width += 3 * metrics.height() + 16;
  }
  legend()->setMinimumWidth(width);
}

void TraceChart::SetLocationVisible(int k, bool visible) {
  lines_[k]->setVisible(visible);
  // Hiding a series hides its legend entry; it stays, greyed, so it can be clicked back.
  QLegendMarker* marker = legend()->markers(lines_[k]).front();
  marker->setVisible(layout_ == ChartLayout::Overlay);
  QColor label = legend()->labelColor();
  label.setAlphaF(visible ? 1.0 : 0.4);
  marker->setLabelBrush(label);
  over_->update();
}

void TraceChart::FitLayers() {
  behind_->Fit(rect());
  over_->Fit(rect());
}

std::size_t TraceChart::Show(const TraceDocument& document, trace::TimeRange view) {
  return Show(document, view, std::max(1, static_cast<int>(plotArea().width())));
}

void TraceChart::SetLayout(ChartLayout layout) {
  layout_ = layout;
  latencyAxis_->setVisible(layout == ChartLayout::Overlay);
  latencyAxis_->setGridLineVisible(layout == ChartLayout::Overlay);
  // The lanes carry their names, so the legend under them keys only the bands and marks: all
  // seven names would not fit beside them. The overlaid lines are named in a column beside
  // the plot, where every name fits whole.
  const bool overlay = layout == ChartLayout::Overlay;
  for (QLineSeries* line : lines_) legend()->markers(line).front()->setVisible(overlay);
  legend()->setAlignment(overlay ? Qt::AlignRight : Qt::AlignBottom);
  lossKey_->setBrush(ToQColor(overlay ? trace::palette::LossTick : trace::palette::LossMark));
  FitLegend();
}

// The lanes fill the plot area; the time axis below stays Qt Charts'.
std::size_t TraceChart::ShowLanes(const TraceDocument& document, int columns) {
  trace::LanesLayout layout;
  layout.labelWidth = 0;
  layout.width = columns + 8;
  layout.axisHeight = 0;
  layout.height = static_cast<int>(plotArea().height()) + 4;
  layout.laneGap = 4;
  std::array<int, trace::SeriesCount> order{};
  for (int k = 0; k < trace::SeriesCount; ++k) order[k] = k;
  const trace::LaneFigures figures = document.FigureLanes(view_, columns);
  MarkRouteChanges(document, figures.decimated);
  lanes_ = trace::DrawLanes(figures, document.Timeline(), document.Incidents(), document.Labels(),
                            order, layout);
  std::size_t total = 0;
  for (const trace::LaneDrawing& lane : lanes_.lanes) {
    total += lane.bands.size() + lane.lossMarks.size();
    for (const auto& line : lane.medianLines) total += line.size();
  }
  return total;
}

std::size_t TraceChart::Show(const TraceDocument& document, trace::TimeRange view, int columns) {
  view_ = view;
  SetLabels(document.Labels());
  const trace::LocalSeconds span = view.to - view.from;
  lanes_ = {};
  if (layout_ == ChartLayout::Lanes) {
    for (auto& line : points_) line.clear();
    for (auto& ticks : ticks_) ticks.clear();
    for (auto& shades : tickShades_) shades.clear();
    const std::size_t total = ShowLanes(document, columns > 0 ? columns : static_cast<int>(span));
    ShowTimeAxis();
    FitLayers();
    return total;
  }
  const trace::Decimated d =
      document.Decimate(view, columns > 0 ? columns : static_cast<int>(span));
  std::size_t total = 0;
  std::uint16_t highest = 0;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    QList<QPointF>& line = points_[k];
    QList<QPointF>& ticks = ticks_[k];
    QList<int>& shades = tickShades_[k];
    line.clear();
    ticks.clear();
    shades.clear();
    line.reserve(d.columns * 2);
    for (int c = 0; c < d.columns; ++c) {
      const trace::ColumnValue& v = d.series[k][c];
      const auto x = static_cast<qreal>(d.ColumnStart(c));
      if (v.HasSample()) AppendColumn(line, x, v);
      // Nothing measured before the loss: no tick, rather than a fake zero.
      if (v.Loss() && v.lossLatency > 0) {
        ticks << QPointF(x, v.lossLatency);
        shades << trace::LossShade(trace::LossShare(v, d.rows[c]));
      }
      if (lines_[k]->isVisible()) highest = std::max({highest, v.max, v.lossLatency});
    }
    total += static_cast<std::size_t>(line.size() + ticks.size());
  }
  MarkRouteChanges(document, d);
  std::vector<trace::TimeRange> outages;
  for (const trace::Incident& incident : document.Incidents()) {
    if (incident.kind == trace::IncidentKind::LocalOutage &&
        view.Overlaps(incident.start, incident.end)) {
      outages.push_back({incident.start, incident.end});
    }
  }
  const NiceScale scale = NiceScale::Above(std::max(10.0, highest * 1.1));
  top_ = scale.top;
  latencyAxis_->setRange(0, scale.top);
  latencyAxis_->setTickCount(scale.ticks);
  ShowTimeAxis();
  const qreal pixel = static_cast<qreal>(span) / std::max(1, d.columns);
  outages_ = JoinBands(outages, 2 * pixel, pixel);
  gaps_ = JoinBands(trace::GapsIn(document.Timeline(), view), 0, pixel);
  FitLayers();
  return total;
}

void TraceChart::MarkRouteChanges(const TraceDocument& document, const trace::Decimated& d) {
  for (QList<QPointF>& marks : routeMarks_) marks.clear();
  if (d.columns <= 0) return;
  for (const trace::RouteChange& change : document.Paths().RouteChanges()) {
    if (change.end < d.from || change.end >= d.to) continue;
    const std::optional<int> k = trace::SeriesOfLabel(document.Labels(), change.location);
    if (!k) continue;
    // On the line where it has a sample there, at its foot where it has none.
    const trace::ColumnValue& v = d.series[*k][d.ColumnOf(change.end)];
    routeMarks_[*k] << QPointF(static_cast<qreal>(change.end), v.HasSample() ? v.last : 0);
  }
}

void TraceChart::PaintRouteMarks(QPainter& painter) const {
  const AxisMap map = Mapping();
  for (int k = 0; k < trace::SeriesCount; ++k) {
    if (!lines_[k]->isVisible() || routeMarks_[k].isEmpty()) continue;
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(LocationColour(k));
    for (const QPointF& mark : routeMarks_[k]) {
      // A triangle pointing down at the line, so the line itself stays visible.
      const QPointF at = map(mark);
      const QPointF corners[] = {at,
                                 {at.x() - RouteMarkSize, at.y() - 2 * RouteMarkSize},
                                 {at.x() + RouteMarkSize, at.y() - 2 * RouteMarkSize}};
      painter.drawPolygon(corners, 3);
    }
  }
}

TraceChart::AxisMap TraceChart::Mapping() const {
  const QRectF plot = plotArea();
  const auto span = static_cast<qreal>(std::max<trace::LocalSeconds>(1, view_.to - view_.from));
  const qreal sx = plot.width() / span;
  const qreal sy = -plot.height() / top_;
  return {plot.left() - static_cast<qreal>(view_.from) * sx, sx, plot.bottom(), sy};
}

void TraceChart::PaintBands(QPainter& painter, const std::vector<Band>& bands,
                            const QColor& colour) const {
  const QRectF plot = plotArea();
  const AxisMap map = Mapping();
  QList<QRectF> rects;
  for (const Band& band : bands) {
    const qreal left = std::max(plot.left(), map.X(band.from));
    const qreal right = std::min(plot.right(), map.X(band.to));
    if (right > left) rects << QRectF(left, plot.top(), right - left, plot.height());
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRects(rects);
}

void TraceChart::PaintBehind(QPainter& painter) const {
  painter.fillRect(rect(), Qt::white);
  if (layout_ == ChartLayout::Overlay) PaintBands(painter, outages_, OutageColour());
}

void TraceChart::PaintOver(QPainter& painter) const {
  if (view_.to <= view_.from) return;
  if (layout_ == ChartLayout::Lanes) {
    std::array<bool, trace::SeriesCount> visible{};
    for (int k = 0; k < trace::SeriesCount; ++k) visible[k] = lines_[k]->isVisible();
    const QRectF plot = plotArea();
    PaintLanes(painter, lanes_, QPointF(plot.left(), plot.top() - 4), visible);
    // Route changes at the top of their lane, pointing down into it.
    const AxisMap map = Mapping();
    for (const trace::LaneDrawing& lane : lanes_.lanes) {
      if (!visible[lane.series]) continue;
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(LocationColour(lane.series));
      for (const QPointF& mark : routeMarks_[lane.series]) {
        const QPointF at(map.X(mark.x()), plot.top() - 4 + lane.box.y + 2 * RouteMarkSize);
        const QPointF corners[] = {at,
                                   {at.x() - RouteMarkSize, at.y() - 2 * RouteMarkSize},
                                   {at.x() + RouteMarkSize, at.y() - 2 * RouteMarkSize}};
        painter.drawPolygon(corners, 3);
      }
    }
    return;
  }
  painter.save();
  painter.setClipRect(plotArea());
  const AxisMap map = Mapping();
  // As separate segments: a stroke with joins costs a polygon the size of the whole line.
  std::vector<QPointF> segments;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    const QList<QPointF>& points = points_[k];
    if (!lines_[k]->isVisible() || points.size() < 2) continue;
    segments.resize(2 * static_cast<std::size_t>(points.size() - 1));
    QPointF from = map(points[0]);
    for (qsizetype i = 1; i < points.size(); ++i) {
      const QPointF to = map(points[i]);
      segments[2 * static_cast<std::size_t>(i - 1)] = from;
      segments[2 * static_cast<std::size_t>(i - 1) + 1] = to;
      from = to;
    }
    painter.setPen(lines_[k]->pen());
    painter.drawLines(segments.data(), static_cast<int>(segments.size() / 2));
  }
  // Translucent by how much of its column was lost, over the lines: each strength one batch.
  std::array<QList<QRectF>, trace::LossShades + 1> ticks;
  for (int k = 0; k < trace::SeriesCount; ++k) {
    if (!lines_[k]->isVisible()) continue;
    for (qsizetype i = 0; i < ticks_[k].size(); ++i) {
      const QPointF at = map(ticks_[k][i]);
      ticks[static_cast<std::size_t>(tickShades_[k][i])]
          << QRectF(at.x() - TickSize / 2, at.y() - TickSize / 2, TickSize, TickSize);
    }
  }
  painter.setPen(Qt::NoPen);
  for (int shade = 1; shade <= trace::LossShades; ++shade) {
    if (ticks[shade].isEmpty()) continue;
    QColor colour = ToQColor(trace::palette::LossTick);
    colour.setAlphaF(static_cast<float>(trace::LossOpacity(shade)));
    painter.setBrush(colour);
    painter.drawRects(ticks[shade]);
  }
  PaintBands(painter, gaps_, GapColour());
  PaintRouteMarks(painter);
  painter.restore();
}

void TraceChart::ShowTimeAxis() {
  const int maxTicks = std::max(2, static_cast<int>(plotArea().width()) / PixelsPerTimeLabel);
  for (const QString& label : timeAxis_->categoriesLabels()) timeAxis_->remove(label);
  timeAxis_->setStartValue(static_cast<qreal>(view_.from));
  for (const trace::TimeTick& tick : trace::TimeTicks(view_.from, view_.to, maxTicks)) {
    timeAxis_->append(QString::fromStdString(tick.label), static_cast<qreal>(tick.at));
  }
  timeAxis_->setRange(static_cast<qreal>(view_.from), static_cast<qreal>(view_.to));
}

trace::LocalSeconds TraceChart::TimeAt(qreal x) const {
  const QRectF plot = plotArea();
  const double share = plot.width() > 0 ? (x - plot.left()) / plot.width() : 0;
  return view_.from + static_cast<trace::LocalSeconds>(
                          std::llround(share * static_cast<double>(view_.to - view_.from)));
}

}  // namespace vq::viewer
