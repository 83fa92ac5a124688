#include "viewer/SummaryTable.h"

#include <QHeaderView>

#include "viewer/WindowWords.h"

namespace vq::viewer {
namespace {

const QStringList Headers = {"#",   "Location", "MOS",     "Loss %", "Median", "p95",
                             "Max", "Jitter",   "Drops/h", "Loss s", "Longest"};

QTableWidgetItem* Cell(const QString& text, bool number = true) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                : Qt::AlignLeft | Qt::AlignVCenter);
  return item;
}

}  // namespace

SummaryTable::SummaryTable(QWidget* parent)
    : QTableWidget(0, static_cast<int>(Headers.size()), parent) {
  setHorizontalHeaderLabels(Headers);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeaderItem(2)->setToolTip(
      "Estimated call quality (mean opinion score, 1 to 4.5) from the median, jitter and own "
      "loss");
  horizontalHeaderItem(3)->setToolTip(
      "Probes lost, in percent, outside local outages (those are your own line)");
  horizontalHeaderItem(4)->setToolTip("Median latency in ms");
  horizontalHeaderItem(5)->setToolTip("95th percentile of the latency in ms");
  horizontalHeaderItem(10)->setToolTip("The longest outage, in seconds");
}

void SummaryTable::ShowSummary(const trace::TraceSummary& summary) {
  setRowCount(trace::SeriesCount);
  for (int r = 0; r < trace::SeriesCount; ++r) {
    const trace::LocationSummary& l = summary.locations[summary.byRank[r]];
    const bool answered = l.Answered();
    setItem(r, 0, Cell(QString::number(l.rank)));
    setItem(r, 1, Cell(QString::fromStdString(l.label), false));
    setItem(r, 2, Cell(answered ? FigureText(l.mos, 2) : "–"));
    setItem(r, 3, Cell(l.probesEst > 0 ? FigureText(l.lossPct, 2) : "–"));
    setItem(r, 4, Cell(answered ? QString::number(l.medianMs) : "–"));
    setItem(r, 5, Cell(answered ? QString::number(l.p95Ms) : "–"));
    setItem(r, 6, Cell(answered ? QString::number(l.maxMs) : "–"));
    setItem(r, 7, Cell(answered ? FigureText(l.jitterMs, 1) : "–"));
    setItem(r, 8, Cell(FigureText(l.dropsPerHour, 1)));
    setItem(r, 9, Cell(QString::number(l.lossSeconds)));
    setItem(r, 10, Cell(QString::number(l.longestOutageS)));
  }
}

int SummaryTable::Column(const QString& header) const {
  return static_cast<int>(Headers.indexOf(header));
}

QString CoverageText(const trace::TraceSummary& summary) {
  QString text = QString("Measured %1, not measuring %2; %3 local %4 (%5 s)")
                     .arg(DurationText(summary.coveredS), DurationText(summary.gapS))
                     .arg(summary.localOutages)
                     .arg(summary.localOutages == 1 ? "outage" : "outages")
                     .arg(summary.localOutageS);
  if (summary.skippedLines > 0) {
    text += QString("; %1 lines skipped, the first is line %2")
                .arg(summary.skippedLines)
                .arg(summary.firstSkippedLine.value_or(0));
  }
  return text;
}

}  // namespace vq::viewer
