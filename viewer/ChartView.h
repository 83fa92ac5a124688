#pragma once

#include <QChartView>
#include <QPoint>

#include "trace/analysis/Summary.h"

class QRubberBand;

namespace vq::viewer {

class TraceChart;

// The chart on screen and how one moves about it: the wheel zooms around the pointer, a drag
// pans, a drag with Shift (or the right button) zooms to the span it covers, a double click
// shows the whole file; +, -, the arrows and Home do the same from the keyboard. It only asks
// for a view; the window decides and draws it.
class ChartView : public QChartView {
  Q_OBJECT

 public:
  explicit ChartView(TraceChart* chart, QWidget* parent = nullptr);

  // The span views are kept in: the file, with a little room either side.
  void SetBounds(trace::TimeRange bounds) { bounds_ = bounds; }
  trace::TimeRange Bounds() const { return bounds_; }

 signals:
  void ViewRequested(vq::trace::TimeRange view);
  // The plot's width changed: the view wants drawing again in as many columns.
  void Resized();
  // The chart was painted on screen.
  void Painted();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  trace::LocalSeconds TimeAt(QPoint pos) const;

  TraceChart* chart_;
  trace::TimeRange bounds_{0, 1};
  enum class Drag { None, Pan, Band } drag_ = Drag::None;
  QPoint pressedAt_;
  trace::TimeRange pressedView_{0, 1};
  QRubberBand* band_;
};

}  // namespace vq::viewer
