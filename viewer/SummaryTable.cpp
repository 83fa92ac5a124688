/*
 * Shows a read-only table with one row per location in rank order and no selection, under short
 * headers whose tooltips carry the full meaning. ShowSummary refills every row and then FitWidth,
 * which sets a minimum width so all columns show without sideways scrolling. CoverageText builds
 * the line that goes above the table.
 */
#include "viewer/SummaryTable.h"

#include <QHeaderView>
#include <QStyle>

#include "viewer/WindowWords.h"

namespace vq::viewer {
namespace {

// Short, so every column fits beside the chart; the tooltips say the rest.
const QStringList Headers = {"#",   "Location", "MOS",     "Loss %", "Median", "p95",
                             "Max", "Jitter",   "Drops/h", "Loss s", "Longest"};
// Indexed in parallel with Headers, so both lists have to keep the same order and length.
const QStringList HeaderTips = {
    "Rank by estimated call quality",
    "The location, as the log's header names it",
    "Estimated call quality (mean opinion score, 1 to 4.5) from the median, jitter and own loss",
    "Probes lost, in percent, outside local outages (those are your own line)",
    "Median latency in ms",
    "95th percentile of the latency in ms",
    "Highest latency in ms",
    "Jitter in ms: the mean difference between the latencies of seconds in a row",
    "Drops per hour measured",
    "Seconds in which a probe was lost",
    "The longest outage, in seconds"};

// Figures are right-aligned so their digits line up; text, such as the location name, is
// left-aligned.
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
  for (int column = 0; column < columnCount(); ++column) {
    horizontalHeaderItem(column)->setToolTip(HeaderTips[column]);
  }
  FitWidth();
}

void SummaryTable::FitWidth() {
  // The side is never narrower than every column needs: a table that scrolls sideways hides
  // the very figures it is there for. Room for a vertical scroll bar is kept, so a short
  // window does not make the columns scroll sideways.
  horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
  // Minimum width = the sum of the header sections + a frame on each side + one scroll bar's
  // width.
  setMinimumWidth(horizontalHeader()->length() + 2 * frameWidth() +
                  style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void SummaryTable::ShowSummary(const trace::TraceSummary& summary) {
  // Always SeriesCount rows; byRank[r] is the index of the location ranked at row r.
  setRowCount(trace::SeriesCount);
  for (int r = 0; r < trace::SeriesCount; ++r) {
    const trace::LocationSummary& l = summary.locations[summary.byRank[r]];
    const bool answered = l.Answered();
    setItem(r, 0, Cell(QString::number(l.rank)));
    setItem(r, 1, Cell(QString::fromStdString(l.label), false));
    // "–" replaces figures that need answered probes; loss needs only an estimated probe count
    // above zero.
    setItem(r, 2, Cell(answered ? FigureText(l.mos, 2) : "–"));
    setItem(r, 3, Cell(l.probesEst > 0 ? FigureText(l.lossPct, 2) : "–"));
    setItem(r, 4, Cell(answered ? QString::number(l.medianMs) : "–"));
    setItem(r, 5, Cell(answered ? QString::number(l.p95Ms) : "–"));
    setItem(r, 6, Cell(answered ? QString::number(l.maxMs) : "–"));
    setItem(r, 7, Cell(answered ? FigureText(l.jitterMs, 1) : "–"));
    // These three always show a number, even for a location that never answered.
    setItem(r, 8, Cell(FigureText(l.dropsPerHour, 1)));
    setItem(r, 9, Cell(QString::number(l.lossSeconds)));
    setItem(r, 10, Cell(QString::number(l.longestOutageS)));
  }
  FitWidth();
}

int SummaryTable::Column(const QString& header) const {
  // indexOf gives -1 when no header matches.
  return static_cast<int>(Headers.indexOf(header));
}

// For example, localOutages = 1 gives "1 local outage (… s)", while 0 or 2 gives "outages".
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
