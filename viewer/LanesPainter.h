#pragma once

#include <QPointF>
#include <array>

#include "trace/draw/Lanes.h"

class QPainter;

namespace vq::viewer {

// The window's back end of the lanes chart: paints the drawing with its plot's top left at
// `origin`, leaving out the lanes of hidden locations.
void PaintLanes(QPainter& painter, const trace::LanesDrawing& drawing, QPointF origin,
                const std::array<bool, trace::SeriesCount>& visible);

}  // namespace vq::viewer
