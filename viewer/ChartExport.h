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

// What a picture sent on its own says above its chart: whose log it is, the time it shows and
// the answer for that time, so that it needs no message beside it.
struct ChartCaption {
  QString title;
  QString range;
  QString answer;
};
ChartCaption CaptionFor(const TraceDocument& document, trace::TimeRange view);

// The chart under its caption; the whole picture is `size`.
QImage RenderCaptionedChart(const TraceDocument& document, trace::TimeRange view, QSize size,
                            const ChartCaption& caption);

}  // namespace vq::viewer
