/*
 * Produces pictures of the trace chart. It can save the shown chart widget as PNG or SVG, or
 * render a chart off screen for a document and view range. It can also build a caption (file name,
 * range and duration, best location) and compose that caption in a band above a rendered chart.
 * RenderCaptionedChart relies on CaptionFor's text and RenderChart's image.
 */
#include "viewer/ChartExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>

#include "output/SummaryText.h"
#include "text/Durations.h"
#include "trace/log/LocalTime.h"
#include "viewer/ChartView.h"
#include "viewer/TraceChart.h"
#include "viewer/TraceDocument.h"

namespace vq::viewer {

bool SavePng(QWidget* chartView, const QString& path) {
  // grab paints the widget into a pixmap at its current size, and save reports whether writing
  // succeeded.
  return chartView->grab().save(path, "PNG");
}

bool SaveSvg(QWidget* chartView, const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(chartView->size());
  // The view box equals the widget size, so one SVG unit is one widget pixel.
  svg.setViewBox(QRect(QPoint(0, 0), chartView->size()));
  svg.setTitle("Velquor Trace");
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  chartView->render(&painter);
  // The painter's end result serves as the success of the whole export.
  return painter.end();
}

QImage RenderChart(const TraceDocument& document, trace::TimeRange view, QSize size) {
  auto* chart = new TraceChart;
  ChartView chartView(chart);
  chartView.setFrameShape(QFrame::NoFrame);
  // The widget can be shown, and therefore laid out and painted, without ever appearing on screen.
  chartView.setAttribute(Qt::WA_DontShowOnScreen);
  chartView.resize(size);
  chartView.show();
  // The plot area is known once the chart is laid out at the size.
  QApplication::processEvents();
  chart->Show(document, view);
  QApplication::processEvents();
  return chartView.grab().toImage();
}

namespace {

QString DayAndTime(trace::LocalSeconds when) {
  QString iso = QString::fromStdString(trace::FormatIso(when));
  // Gives the ISO text with its 'T' replaced by a space between day and time.
  return iso.replace('T', ' ');
}

}  // namespace

ChartCaption CaptionFor(const TraceDocument& document, trace::TimeRange view) {
  ChartCaption caption;
  caption.title = "Velquor Trace: " + QFileInfo(QString::fromStdString(document.Path())).fileName();
  caption.range = DayAndTime(view.from) + " to " + DayAndTime(view.to) + " (" +
                  QString::fromStdString(
                      text::DurationText(view.to - view.from, text::DurationStyle::DropZeroPart)) +
                  ")";
  // The ranking is recomputed for the view only, so the caption's best location can differ from
  // the whole file's.
  const trace::TraceSummary summary =
      trace::Summarize(document.Columns(), document.Timeline(), document.Incidents(), view);
  // The best location is named only when summary.first is set and the top-ranked location
  // (byRank[0]) answered.
  caption.answer = summary.first && summary.locations[summary.byRank[0]].Answered()
                       ? "Best location (ranked by estimated call quality): " +
                             QString::fromStdString(output::BestLocationInWords(summary)) + "."
                       : QStringLiteral("No location answered in this range.");
  return caption;
}

QImage RenderCaptionedChart(const TraceDocument& document, trace::TimeRange view, QSize size,
                            const ChartCaption& caption) {
  QFont titleFont = QApplication::font();
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  QFont lineFont = QApplication::font();
  lineFont.setPixelSize(13);
  const int margin = 8;
  const int titleHeight = QFontMetrics(titleFont).height();
  const int lineHeight = QFontMetrics(lineFont).height();
  // With an 8-pixel margin, a 20-pixel title and 16-pixel lines, for example, the band is 8 + 20 +
  // 32 + 8 = 68 pixels.
  const int band = margin + titleHeight + 2 * lineHeight + margin;
  // A picture too small for its caption keeps the chart: the caption would hide it.
  if (size.height() - band < size.height() / 2) return RenderChart(document, view, size);

  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const int width = size.width() - 2 * margin;
  painter.setPen(Qt::black);
  painter.setFont(titleFont);
  const QFontMetrics titleMetrics(titleFont);
  // The baseline sits one ascent below the margin so the text's top meets the margin. Eliding in
  // the middle keeps both ends of a long file name.
  painter.drawText(margin, margin + titleMetrics.ascent(),
                   titleMetrics.elidedText(caption.title, Qt::ElideMiddle, width));
  painter.setFont(lineFont);
  const QFontMetrics lineMetrics(lineFont);
  // The two caption lines start on the first line's baseline below the title.
  int y = margin + titleHeight + lineMetrics.ascent();
  for (const QString& line : {caption.range, caption.answer}) {
    painter.drawText(margin, y, lineMetrics.elidedText(line, Qt::ElideRight, width));
    y += lineHeight;
  }
  // The chart is rendered at the height left under the band and placed directly beneath it.
  painter.drawImage(0, band,
                    RenderChart(document, view, QSize(size.width(), size.height() - band)));
  return image;
}

}  // namespace vq::viewer
