#pragma once

#include <QColor>

#include "trace/draw/Palette.h"

namespace vq::viewer {

QColor ToQColor(trace::Rgb colour);
// The colour of a location's line: seven that colour-blind readers tell apart.
QColor LocationColour(int k);
// The shading of a local outage, and the covering of a stretch without rows.
QColor OutageColour();
QColor GapColour();

}  // namespace vq::viewer
