#include "viewer/LanesPainter.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <vector>

#include "trace/SafeText.h"
#include "viewer/TraceChart.h"

namespace vq::viewer {
namespace {

QRectF At(const trace::PixelBox& box, QPointF origin) {
  return {origin.x() + box.x, origin.y() + box.y, box.width, box.height};
}

void FillBoxes(QPainter& painter, const std::vector<trace::PixelBox>& boxes, QPointF origin,
               const QColor& colour) {
  QList<QRectF> rects;
  rects.reserve(static_cast<qsizetype>(boxes.size()));
  for (const trace::PixelBox& box : boxes) rects << At(box, origin);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRects(rects);
}

}  // namespace

void PaintLanes(QPainter& painter, const trace::LanesDrawing& drawing, QPointF origin,
                const std::array<bool, trace::SeriesCount>& visible) {
  painter.save();
  const QColor laneBackground(0xF5, 0xF6, 0xF8);
  for (const trace::LaneDrawing& lane : drawing.lanes) {
    painter.fillRect(At(lane.box, origin), laneBackground);
  }
  FillBoxes(painter, drawing.gaps, origin, GapColour());
  FillBoxes(painter, drawing.localOutages, origin, OutageColour());
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  for (const trace::LaneDrawing& lane : drawing.lanes) {
    if (!visible[lane.series]) continue;
    FillBoxes(painter, lane.bands, origin, LocationColour(lane.series).lighter(170));
    QPen median(LocationColour(lane.series));
    median.setWidthF(1.2);
    painter.setPen(median);
    painter.setBrush(Qt::NoBrush);
    for (const auto& line : lane.medianLines) {
      std::vector<QPointF> points;
      points.reserve(line.size());
      for (const trace::PixelPoint& p : line)
        points.emplace_back(origin.x() + p.x, origin.y() + p.y);
      painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    FillBoxes(painter, lane.lossMarks, origin, QColor(0xD6, 0x27, 0x28));
    FillBoxes(painter, lane.clipMarks, origin, QColor(0x7B, 0x1F, 0xA2));
    // The lane's name and scale in its top left corner, over what is drawn there.
    const QString text = QString::fromStdString(trace::Utf8FromLogText(lane.label)) + "  0–" +
                         QString::number(lane.scaleMs) + " ms";
    const QRectF box = At(lane.box, origin);
    const QRectF label(box.left() + 3, box.top() + 1, metrics.horizontalAdvance(text) + 4,
                       metrics.height());
    painter.fillRect(label, QColor(255, 255, 255, 200));
    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  painter.restore();
}

}  // namespace vq::viewer
