#include "viewer/LanesPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <array>
#include <vector>

#include "text/Utf8.h"
#include "trace/draw/LossShade.h"
#include "viewer/Colours.h"

namespace vq::viewer {
namespace {

QRectF At(const trace::PixelBox& box, QPointF origin) {
  return {origin.x() + box.x, origin.y() + box.y, box.width, box.height};
}

// On whole pixels, without antialiasing: upright rectangles need neither, and the raster
// engine then fills them directly; otherwise each is rasterised as a polygon, which a long
// view's hundreds of translucent outages across the plot's height make slow.
void FillBoxes(QPainter& painter, const std::vector<trace::PixelBox>& boxes, QPointF origin,
               const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const trace::PixelBox& box : boxes) {
    const int left = qRound(origin.x() + box.x);
    const int top = qRound(origin.y() + box.y);
    const int right = std::max(left + 1, qRound(origin.x() + box.Right()));
    const int bottom = std::max(top + 1, qRound(origin.y() + box.Bottom()));
    painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
  }
  painter.restore();
}

// Each strength of loss as one batch, opaque over the lane: a faint mark for a stray second
// in a long column, a solid one for a cut.
void FillLossMarks(QPainter& painter, const trace::LaneDrawing& lane, QPointF origin) {
  std::array<std::vector<trace::PixelBox>, trace::LossShades + 1> byShade;
  for (std::size_t i = 0; i < lane.lossMarks.size(); ++i) {
    byShade[static_cast<std::size_t>(lane.lossShades[i])].push_back(lane.lossMarks[i]);
  }
  for (int shade = 1; shade <= trace::LossShades; ++shade) {
    if (byShade[shade].empty()) continue;
    FillBoxes(painter, byShade[shade], origin, ToQColor(trace::LossMarkColour(shade)));
  }
}

}  // namespace

void PaintLanes(QPainter& painter, const trace::LanesDrawing& drawing, QPointF origin,
                const std::array<bool, trace::SeriesCount>& visible) {
  painter.save();
  const QColor laneBackground = ToQColor(trace::palette::LaneBackground);
  for (const trace::LaneDrawing& lane : drawing.lanes) {
    painter.fillRect(At(lane.box, origin), laneBackground);
  }
  FillBoxes(painter, drawing.gaps, origin, GapColour());
  // Opaque, as the translucent shading looks over a lane: blending hundreds of bands the
  // plot's height is what would slow a long view down.
  const QColor shade = OutageColour();
  const double a = shade.alphaF();
  const auto over = [a](int top, int below) { return static_cast<int>(top * a + below * (1 - a)); };
  FillBoxes(
      painter, drawing.localOutages, origin,
      QColor(over(shade.red(), laneBackground.red()), over(shade.green(), laneBackground.green()),
             over(shade.blue(), laneBackground.blue())));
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
    // As separate segments: a stroke with joins costs a polygon the size of the whole line.
    std::vector<QPointF> segments;
    for (const auto& line : lane.medianLines) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        segments.emplace_back(origin.x() + line[i - 1].x, origin.y() + line[i - 1].y);
        segments.emplace_back(origin.x() + line[i].x, origin.y() + line[i].y);
      }
    }
    painter.drawLines(segments.data(), static_cast<int>(segments.size() / 2));
    FillLossMarks(painter, lane, origin);
    FillBoxes(painter, lane.clipMarks, origin, ToQColor(trace::palette::ClipMark));
    // The lane's name and scale in its top left corner, over what is drawn there.
    const QString text = QString::fromStdString(text::Utf8FromLogText(lane.label)) + "  0–" +
                         QString::number(lane.scaleMs) + " ms";
    const QRectF box = At(lane.box, origin);
    const QRectF label(box.left() + 3, box.top() + 1, metrics.horizontalAdvance(text) + 4,
                       metrics.height());
    painter.fillRect(label, ToQColor(trace::palette::LaneLabelBackground));
    painter.setPen(ToQColor(trace::palette::LaneLabelText));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
  }
  painter.restore();
}

}  // namespace vq::viewer
