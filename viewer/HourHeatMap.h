#pragma once

#include <QWidget>
#include <vector>

#include "trace/analysis/Summary.h"
#include "trace/draw/HeatScale.h"

class QComboBox;

namespace vq::viewer {

// When it goes bad: one cell per clock hour (across) and location (down), coloured by the
// figure chosen, its numbers on hover, and under them a row of the user's own line: the
// seconds of local outage in each hour. Hours without rows stay blank. A key of the colour
// scale, with the figure at its ends, sits at the foot.
class HourHeatMap : public QWidget {
  Q_OBJECT

 public:
  explicit HourHeatMap(QWidget* parent = nullptr);
  void ShowHours(std::vector<trace::HourSummary> hours);
  void SetFigure(trace::HeatFigure figure);
  trace::HeatFigure Figure() const { return figure_; }

  // The row of the user's own line, under the locations' rows.
  static constexpr int OwnLineRow = trace::SeriesCount;
  static constexpr int RowCount = trace::SeriesCount + 1;

  // What a cell shows: its colour (none for an hour without a figure) and its hover text.
  std::optional<QColor> CellColour(int location, int hour) const;
  QString CellText(int location, int hour) const;
  // The cell under a point of the widget, as (location, hour).
  std::optional<std::pair<int, int>> CellAt(QPoint point) const;
  // Where the key's colour strip is drawn, good at its left end.
  QRect KeyRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const trace::HourSummary* Hour(int hour) const;
  QRect GridRect() const;
  QRect CellRect(int location, int hour) const;
  void PaintKey(QPainter& painter) const;

  std::vector<trace::HourSummary> hours_;
  trace::HeatFigure figure_ = trace::HeatFigure::Mos;
};

// The heat map with its choice of figure above it.
class HourView : public QWidget {
  Q_OBJECT

 public:
  explicit HourView(QWidget* parent = nullptr);
  HourHeatMap* Map() const { return map_; }
  void ShowHours(std::vector<trace::HourSummary> hours) { map_->ShowHours(std::move(hours)); }

 private:
  HourHeatMap* map_;
  QComboBox* figure_;
};

}  // namespace vq::viewer
