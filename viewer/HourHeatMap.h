#pragma once

#include <QWidget>
#include <vector>

#include "trace/draw/HeatScale.h"
#include "trace/analysis/Summary.h"

class QComboBox;

namespace vq::viewer {

// When it goes bad: one cell per clock hour (across) and location (down), coloured by the
// figure chosen, its numbers on hover. Hours without rows stay blank.
class HourHeatMap : public QWidget {
  Q_OBJECT

 public:
  explicit HourHeatMap(QWidget* parent = nullptr);
  void ShowHours(std::vector<trace::HourSummary> hours);
  void SetFigure(trace::HeatFigure figure);
  trace::HeatFigure Figure() const { return figure_; }

  // What a cell shows: its colour (none for an hour without a figure) and its hover text.
  std::optional<QColor> CellColour(int location, int hour) const;
  QString CellText(int location, int hour) const;
  // The cell under a point of the widget, as (location, hour).
  std::optional<std::pair<int, int>> CellAt(QPoint point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const trace::HourSummary* Hour(int hour) const;
  QRect GridRect() const;
  QRect CellRect(int location, int hour) const;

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
