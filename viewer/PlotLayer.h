#pragma once

#include <QGraphicsItem>
#include <functional>

namespace vq::viewer {

// A layer of the chart painted by its owner, over the chart's whole rectangle: what the chart
// draws itself rather than as a series, because a series lays out an item, a stroke or a
// polygon per point and a view of a big file would take seconds to draw.
class PlotLayer : public QGraphicsItem {
 public:
  using Painter = std::function<void(QPainter&)>;
  PlotLayer(QGraphicsItem* chart, qreal z, Painter paint);

  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // The chart was resized or moved its plot.
  void Fit(const QRectF& rect);

 private:
  Painter paint_;
  QRectF rect_;
};

}  // namespace vq::viewer
