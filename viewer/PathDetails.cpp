#include "viewer/PathDetails.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "output/VerdictWords.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathVerdict.h"
#include "viewer/WindowWords.h"

namespace vq::viewer {
namespace {

QString TriggerText(trace::PathTrigger trigger) {
  switch (trigger) {
    case trace::PathTrigger::Schedule:
      return "scheduled";
    case trace::PathTrigger::LocationLoss:
      return "on the location's loss";
    case trace::PathTrigger::LocalOutage:
      return "on a local outage";
  }
  return {};
}

// The file's text goes into plain-text cells only: nothing in it is read as markup.
QTreeWidgetItem* TraceItem(const trace::PathTrace& trace, const trace::PathVerdict& verdict) {
  QString time = QString::fromStdString(trace::FormatIso(trace.time));
  time.replace('T', ' ');
  auto* item = new QTreeWidgetItem(
      {QString("%1  %2, %3, %4: %5")
           .arg(time, QString::fromStdString(trace.location), TriggerText(trace.trigger),
                trace.reached ? "reached the server" : "did not reach the server",
                QString::fromStdString(output::PathVerdictText(verdict)))});
  for (const trace::HopFigures& hop : trace::HopsOf(trace)) {
    QStringList addresses;
    for (const std::string& address : hop.addresses) {
      addresses << QString::fromStdString(address);
    }
    item->addChild(new QTreeWidgetItem(
        {QString::number(hop.ttl), addresses.isEmpty() ? "*" : addresses.join(", "),
         FigureText(hop.LossPct(), 1) + " %",
         hop.rttMs.empty() ? "-" : FigureText(hop.MedianMs(), 1) + " ms"}));
  }
  return item;
}

}  // namespace

PathDetails::PathDetails(QWidget* parent)
    : QWidget(parent), verdict_(new QLabel), traces_(new QTreeWidget) {
  verdict_->setTextFormat(Qt::PlainText);
  verdict_->setWordWrap(true);
  traces_->setHeaderLabels({"Hop", "Address", "Loss", "Median"});
  traces_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(verdict_);
  layout->addWidget(traces_, 1);
  Clear();
}

void PathDetails::Clear() {
  verdict_->setText("Path: choose an incident.");
  traces_->clear();
}

QString PathDetails::Verdict() const {
  return verdict_->text();
}

void PathDetails::ShowIncident(const trace::Incident& incident, const TraceDocument& document) {
  traces_->clear();
  const trace::PathHistory& history = document.Paths().History();
  const trace::IncidentPath path = trace::JudgeIncident(incident, history, document.Labels());
  if (history.Traces().empty()) {
    verdict_->setText("Path: no path log beside the log.");
    return;
  }
  verdict_->setText("Where: " + QString::fromStdString(output::WhereText(path)));
  const bool byDelay = incident.kind == trace::IncidentKind::LatencySpike;
  for (const std::size_t i : path.traces) {
    const trace::PathTrace& trace = history.Traces()[i];
    traces_->addTopLevelItem(
        TraceItem(trace, byDelay ? trace::JudgeDelay(trace, history.LastReachedBefore(i))
                                 : history.LossVerdict(i)));
  }
  for (int i = 0; i < traces_->topLevelItemCount(); ++i) {
    traces_->topLevelItem(i)->setFirstColumnSpanned(true);
  }
  traces_->expandAll();
}

}  // namespace vq::viewer
