/*
 * Turns wheel, mouse and key input into a requested view instead of changing the chart. Each
 * handler builds a new TimeRange from the chart's current view, or from the view when a drag
 * began, with ZoomAround, PanBy or ClampView kept within bounds_, and emits ViewRequested. A drag
 * spans press, move and release: drag_ chooses panning or a band, while pressedAt_ and
 * pressedView_ hold where and from which view it started. Resizes and paints are passed on as
 * signals after the base class has handled them.
 */
#include "viewer/ChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>

#include "viewer/TraceChart.h"
#include "viewer/ViewRange.h"

namespace vq::viewer {
namespace {

constexpr double WheelStepFactor = 0.8;  // one notch in shows 80 % of the span
// One arrow key pans by a tenth of the span: for a 600 s view the step is 60 s.
constexpr double KeyPanShare = 0.1;

}  // namespace

ChartView::ChartView(TraceChart* chart, QWidget* parent)
    : QChartView(chart, parent),
      chart_(chart),
      band_(new QRubberBand(QRubberBand::Rectangle, viewport())) {
  setRenderHint(QPainter::Antialiasing, false);
  setFocusPolicy(Qt::StrongFocus);
  // Qt's own drag and rubber-band zoom are off, so the handlers below alone decide what a drag
  // does.
  setDragMode(QGraphicsView::NoDrag);
  setRubberBand(QChartView::NoRubberBand);
}

// Maps the viewport pixel to scene and then to chart coordinates, then lets the chart turn that x
// into a time.
trace::LocalSeconds ChartView::TimeAt(QPoint pos) const {
  return chart_->TimeAt(chart_->mapFromScene(mapToScene(pos)).x());
}

void ChartView::wheelEvent(QWheelEvent* event) {
  // angleDelta is in eighths of a degree and 120 is one standard notch, so touchpads can give
  // fractions; a purely horizontal scroll gives 0 and is ignored. The factor is 0.8^notches: one
  // notch in shows 80 %, one out shows 125 %, two in show 64 %.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const trace::LocalSeconds anchor = TimeAt(event->position().toPoint());
  emit ViewRequested(
      ZoomAround(chart_->View(), anchor, std::pow(WheelStepFactor, notches), bounds_));
  event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  pressedAt_ = event->pos();
  pressedView_ = chart_->View();
  // Right button or Shift with left starts a band; any other button leaves drag_ as it was.
  const bool band = event->button() == Qt::RightButton ||
                    (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
  if (band) {
    drag_ = Drag::Band;
    // The band starts one pixel wide over the whole height, since only its horizontal extent is
    // turned into times.
    band_->setGeometry(QRect(QPoint(pressedAt_.x(), 0), QSize(1, viewport()->height())));
    band_->show();
  } else if (event->button() == Qt::LeftButton) {
    drag_ = Drag::Pan;
    setCursor(Qt::ClosedHandCursor);
  }
  event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::Band) {
    band_->setGeometry(
        QRect(QPoint(pressedAt_.x(), 0), QPoint(event->pos().x(), viewport()->height()))
            .normalized());
  } else if (drag_ == Drag::Pan) {
    // A zero-width plot would divide by zero below.
    const double width = chart_->plotArea().width();
    if (width <= 0) return;
    // Pixels become seconds in proportion to the view at press time: with a 3600 s view on a 720
    // px plot, moving the pointer 36 px left pans 180 s later. Each move measures from the press,
    // so rounding does not build up across moves.
    const double seconds = (pressedAt_.x() - event->pos().x()) *
                           static_cast<double>(pressedView_.to - pressedView_.from) / width;
    emit ViewRequested(
        PanBy(pressedView_, static_cast<trace::LocalSeconds>(std::llround(seconds)), bounds_));
  }
  event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::Band) {
    band_->hide();
    const trace::LocalSeconds a = TimeAt(pressedAt_);
    const trace::LocalSeconds b = TimeAt(event->pos());
    // A band of three pixels or less, such as a plain right click, asks for no zoom.
    if (std::abs(pressedAt_.x() - event->pos().x()) > 3) {
      emit ViewRequested(ClampView({std::min(a, b), std::max(a, b)}, bounds_));
    }
  }
  // Any release ends the drag, whichever button it was.
  drag_ = Drag::None;
  unsetCursor();
  event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  emit ViewRequested(bounds_);
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const trace::TimeRange view = chart_->View();
  // The keyboard zooms around the middle of the view; the pan step is 10 % of the span, rounded to
  // whole seconds.
  const trace::LocalSeconds middle = view.from + (view.to - view.from) / 2;
  const auto step =
      static_cast<trace::LocalSeconds>(std::llround((view.to - view.from) * KeyPanShare));
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      emit ViewRequested(ZoomAround(view, middle, WheelStepFactor, bounds_));
      break;
    case Qt::Key_Minus:
      emit ViewRequested(ZoomAround(view, middle, 1 / WheelStepFactor, bounds_));
      break;
    case Qt::Key_Left:
      emit ViewRequested(PanBy(view, -step, bounds_));
      break;
    case Qt::Key_Right:
      emit ViewRequested(PanBy(view, step, bounds_));
      break;
    case Qt::Key_Home:
      emit ViewRequested(bounds_);
      break;
    default:
      // Keys not handled here go to the base class and are not accepted.
      QChartView::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  // As many columns as the plot is now wide.
  emit Resized();
}

}  // namespace vq::viewer

namespace vq::viewer {

// Painted follows the base paint, so listeners see a finished frame.
void ChartView::paintEvent(QPaintEvent* event) {
  QChartView::paintEvent(event);
  emit Painted();
}

}  // namespace vq::viewer
