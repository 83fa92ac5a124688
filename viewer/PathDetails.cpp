/*
 * Fills a side panel with a wrapping verdict label over a tree: ShowIncident puts one top-level
 * line per trace that the incident's judgement picks, each with its hops as child rows, and
 * ShowRouteChange puts the old and new route the same way. Each Show call clears the tree first
 * and ends with SpanAndExpand, which only touches items already added. The WrappingLines delegate
 * sizes the top-level lines from the viewport's current width, and the event filter re-lays out
 * the tree whenever that viewport is resized, so row heights follow the width.
 */
#include "viewer/PathDetails.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "output/PlaceWords.h"
#include "output/RouteChangeText.h"
#include "output/VerdictWords.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathVerdict.h"
#include "viewer/WindowWords.h"

namespace vq::viewer {
namespace {

// Maps each trigger to the phrase used in a trace's line.
QString TriggerText(trace::PathTrigger trigger) {
  switch (trigger) {
    case trace::PathTrigger::Schedule:
      return "scheduled";
    case trace::PathTrigger::LocationLoss:
      return "on the location's loss";
    case trace::PathTrigger::LocalOutage:
      return "on a local outage";
  }
  // Reached only for a value outside the listed cases, which then adds nothing to the line.
  return {};
}

// A trace's line spans the row and is too long for a narrow side: it wraps there, as many
// lines tall as it needs at the width the view has now, rather than being cut.
class WrappingLines : public QStyledItemDelegate {
 public:
  explicit WrappingLines(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

  // Hop rows keep the default size; a top-level line is measured with wrapping switched on and the
  // viewport's width as the rect, so its height is the number of wrapped lines it needs.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.parent().isValid()) return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem wrapped = option;
    initStyleOption(&wrapped, index);
    // At least 1, so a viewport not yet laid out (width 0) still gives a usable rect.
    const int width = std::max(1, view_->viewport()->width());
    wrapped.rect = QRect(0, 0, width, 1);
    wrapped.features |= QStyleOptionViewItem::WrapText;
    const QSize size = QStyledItemDelegate::sizeHint(wrapped, index);
    // No width of its own: the hops alone set the columns' widths.
    return {1, std::max(size.height(), option.fontMetrics.height())};
  }

 private:
  QTreeView* view_;
};

// The file's text goes into plain-text cells only: nothing in it is read as markup.
QTreeWidgetItem* TraceItem(const trace::PathTrace& trace, const trace::PathVerdict& verdict) {
  // The 'T' between date and time in the ISO form becomes a space for reading.
  QString time = QString::fromStdString(trace::FormatIso(trace.time));
  time.replace('T', ' ');
  const QString line =
      QString("%1  %2, %3, %4: %5")
          .arg(time, QString::fromStdString(trace.location), TriggerText(trace.trigger),
               trace.reached ? "reached the server" : "did not reach the server",
               QString::fromStdString(output::PathVerdictText(verdict)));
  // The whole line sits in column 0 and the tooltip repeats it, since the row may be wrapped.
  auto* item = new QTreeWidgetItem({line});
  item->setToolTip(0, line);
  for (const trace::HopFigures& hop : trace::HopsOf(trace)) {
    QStringList addresses;
    for (const std::string& address : hop.addresses) {
      addresses << QString::fromStdString(address);
    }
    // Columns follow the header: hop number, addresses or "*" when none answered, loss to one
    // decimal, and the median or "-" when the hop has no round-trip times.
    item->addChild(new QTreeWidgetItem(
        {QString::number(hop.ttl), addresses.isEmpty() ? "*" : addresses.join(", "),
         FigureText(hop.LossPct(), 1) + " %",
         hop.rttMs.empty() ? "-" : FigureText(hop.MedianMs(), 1) + " ms"}));
  }
  return item;
}

// Same shape as a trace's item, but the hop rows fill only the Hop and Address columns.
QTreeWidgetItem* RouteItem(const QString& title, const std::vector<trace::RouteHop>& route) {
  const QString line = title + QString::fromStdString(output::RouteText(route));
  auto* item = new QTreeWidgetItem({line});
  item->setToolTip(0, line);
  for (const trace::RouteHop& hop : route) {
    QStringList addresses;
    for (const std::string& address : hop.addresses) addresses << QString::fromStdString(address);
    item->addChild(new QTreeWidgetItem(
        {QString::number(hop.ttl), addresses.isEmpty() ? "*" : addresses.join(", ")}));
  }
  return item;
}

}  // namespace

PathDetails::PathDetails(QWidget* parent)
    : QWidget(parent), verdict_(new QLabel), traces_(new QTreeWidget) {
  // Plain text, so text taken from the file is never read as markup.
  verdict_->setTextFormat(Qt::PlainText);
  verdict_->setWordWrap(true);
  traces_->setHeaderLabels({"Hop", "Address", "Loss", "Median"});
  traces_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  traces_->setWordWrap(true);
  // Parented to the tree, which then owns and deletes it.
  traces_->setItemDelegate(new WrappingLines(traces_));
  // The viewport, not the tree, receives the Resize that changes the width sizeHint reads.
  traces_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(verdict_);
  layout->addWidget(traces_, 1);
  // Leaves the panel in its initial "choose an incident" state.
  Clear();
}

bool PathDetails::eventFilter(QObject* watched, QEvent* event) {
  // The lines wrap at the view's width: their heights are measured again when it changes.
  if (watched == traces_->viewport() && event->type() == QEvent::Resize) {
    // Forces every row's sizeHint to be asked again at the new width.
    traces_->doItemsLayout();
  }
  return QWidget::eventFilter(watched, event);
}

void PathDetails::Clear() {
  verdict_->setText("Path: choose an incident.");
  traces_->clear();
}

QString PathDetails::Verdict() const {
  return verdict_->text();
}

// The indices in path.traces point into history.Traces().
void PathDetails::ShowIncident(const trace::Incident& incident, const TraceDocument& document) {
  traces_->clear();
  const trace::PathHistory& history = document.Paths().History();
  const trace::IncidentPath path = trace::JudgeIncident(incident, history, document.Labels());
  // With no traces at all, only this message shows and the tree stays empty.
  if (history.Traces().empty()) {
    verdict_->setText("Path: no path log beside the log.");
    return;
  }
  verdict_->setText("Where: " + QString::fromStdString(output::WhereText(incident, path, history)));
  // A latency spike is judged by delay; every other kind by loss.
  const bool byDelay = incident.kind == trace::IncidentKind::LatencySpike;
  for (const std::size_t i : path.traces) {
    const trace::PathTrace& trace = history.Traces()[i];
    traces_->addTopLevelItem(
        TraceItem(trace, byDelay ? history.DelayVerdict(i) : history.LossVerdict(i)));
  }
  SpanAndExpand();
}

// The old route is stamped with the change's start and the new one with its end.
void PathDetails::ShowRouteChange(const trace::RouteChange& change) {
  traces_->clear();
  verdict_->setText(QString("Route change of %1: %2")
                        .arg(QString::fromStdString(change.location),
                             QString::fromStdString(output::RouteChangeWhere(change))));
  traces_->addTopLevelItem(
      RouteItem("Old route, " +
                    QString::fromStdString(trace::FormatIso(change.start)).replace('T', ' ') + ": ",
                change.before));
  traces_->addTopLevelItem(RouteItem(
      "New route, " + QString::fromStdString(trace::FormatIso(change.end)).replace('T', ' ') + ": ",
      change.after));
  SpanAndExpand();
}

// Has to run after the items are added: spanning and expanding apply only to items that already
// exist.
void PathDetails::SpanAndExpand() {
  for (int i = 0; i < traces_->topLevelItemCount(); ++i) {
    traces_->topLevelItem(i)->setFirstColumnSpanned(true);
  }
  traces_->expandAll();
}

}  // namespace vq::viewer
