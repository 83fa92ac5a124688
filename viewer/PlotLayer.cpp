/*
 * A graphics item placed in the chart that hands painting to its owner's callback and reports the
 * rectangle last given to Fit as its bounds.
 */
#include "viewer/PlotLayer.h"

namespace vq::viewer {

PlotLayer::PlotLayer(QGraphicsItem* chart, qreal z, Painter paint)
    : QGraphicsItem(chart), paint_(std::move(paint)) {
  setZValue(z);
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
}

void PlotLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paint_(*painter);
}

void PlotLayer::Fit(const QRectF& rect) {
  if (rect != rect_) {
    prepareGeometryChange();
    rect_ = rect;
  }
  update();
}

}  // namespace vq::viewer
