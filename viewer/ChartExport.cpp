#include "viewer/ChartExport.h"

#include <QApplication>
#include <QPainter>
#include <QSvgGenerator>

#include "viewer/ChartView.h"
#include "viewer/TraceChart.h"

namespace vq::viewer {

bool SavePng(QWidget* chartView, const QString& path) {
  return chartView->grab().save(path, "PNG");
}

bool SaveSvg(QWidget* chartView, const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(chartView->size());
  svg.setViewBox(QRect(QPoint(0, 0), chartView->size()));
  svg.setTitle("Velquor Trace");
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  chartView->render(&painter);
  return painter.end();
}

QImage RenderChart(const TraceDocument& document, trace::TimeRange view, QSize size) {
  auto* chart = new TraceChart;
  ChartView chartView(chart);
  chartView.setFrameShape(QFrame::NoFrame);
  chartView.setAttribute(Qt::WA_DontShowOnScreen);
  chartView.resize(size);
  chartView.show();
  // The plot area is known once the chart is laid out at the size.
  QApplication::processEvents();
  chart->Show(document, view);
  QApplication::processEvents();
  return chartView.grab().toImage();
}

}  // namespace vq::viewer
