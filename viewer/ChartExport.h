#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "trace/analysis/Summary.h"

class QWidget;

namespace vq::viewer {

class TraceDocument;

// What the chart view shows, as a picture or as scalable vector graphics.
bool SavePng(QWidget* chartView, const QString& path);
bool SaveSvg(QWidget* chartView, const QString& path);

// The chart of a view of the document at the given size, drawn without a window on screen.
QImage RenderChart(const TraceDocument& document, trace::TimeRange view, QSize size);

}  // namespace vq::viewer
