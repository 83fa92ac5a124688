#include "viewer/SummaryTable.h"

#include <QHeaderView>

namespace vq::viewer {
namespace {

const QStringList Headers = {"#",      "Location", "Median", "p95",    "Max",
                             "Jitter", "Drops/h",  "Loss s", "Longest"};

QTableWidgetItem* Cell(const QString& text, bool number = true) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                : Qt::AlignLeft | Qt::AlignVCenter);
  return item;
}

QString Duration(std::uint64_t seconds) {
  if (seconds >= 86400) {
    return QString("%1 d %2 h").arg(seconds / 86400).arg(seconds % 86400 / 3600);
  }
  if (seconds >= 3600) return QString("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
  if (seconds >= 60) return QString("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QString("%1 s").arg(seconds);
}

}  // namespace

SummaryTable::SummaryTable(QWidget* parent)
    : QTableWidget(0, static_cast<int>(Headers.size()), parent) {
  setHorizontalHeaderLabels(Headers);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeaderItem(2)->setToolTip("Median latency in ms");
  horizontalHeaderItem(3)->setToolTip("95th percentile of the latency in ms");
  horizontalHeaderItem(8)->setToolTip("The longest outage, in seconds");
}

void SummaryTable::ShowSummary(const trace::TraceSummary& summary) {
  setRowCount(trace::SeriesCount);
  for (int r = 0; r < trace::SeriesCount; ++r) {
    const trace::LocationSummary& l = summary.locations[summary.byRank[r]];
    const bool answered = l.samples > 0;
    setItem(r, 0, Cell(QString::number(l.rank)));
    setItem(r, 1, Cell(QString::fromStdString(l.label), false));
    setItem(r, 2, Cell(answered ? QString::number(l.medianMs) : "–"));
    setItem(r, 3, Cell(answered ? QString::number(l.p95Ms) : "–"));
    setItem(r, 4, Cell(answered ? QString::number(l.maxMs) : "–"));
    setItem(r, 5, Cell(answered ? QString::number(l.jitterMs, 'f', 1) : "–"));
    setItem(r, 6, Cell(QString::number(l.dropsPerHour, 'f', 1)));
    setItem(r, 7, Cell(QString::number(l.lossSeconds)));
    setItem(r, 8, Cell(QString::number(l.longestOutageS)));
  }
}

QString CoverageText(const trace::TraceSummary& summary) {
  QString text = QString("Measured %1, not measuring %2; %3 local outages (%4 s)")
                     .arg(Duration(summary.coveredS), Duration(summary.gapS))
                     .arg(summary.localOutages)
                     .arg(summary.localOutageS);
  if (summary.skippedLines > 0) {
    text += QString("; %1 lines skipped, the first is line %2")
                .arg(summary.skippedLines)
                .arg(summary.firstSkippedLine.value_or(0));
  }
  return text;
}

}  // namespace vq::viewer
