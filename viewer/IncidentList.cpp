/*
 * Lists incidents and route changes merged by start time. Each row's item stores its index into
 * shown_, which keeps a copy of every shown entry, so a click maps back to its entry.
 * ShowIncidents can be called again as the log grows: it keeps the longest unchanged run of
 * leading rows, drops the rows after it and builds only the new ones. When the number of traces
 * has changed, it also judges the Where text of the kept incidents again. Clear resets this state.
 * Choosing a row emits the incident's span or the route change.
 */
#include "viewer/IncidentList.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "output/HarmWords.h"
#include "output/IncidentWords.h"
#include "output/PlaceWords.h"
#include "output/RouteChangeText.h"
#include "output/VerdictWords.h"
#include "trace/log/LocalTime.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::viewer {
namespace {

// The item data role that holds the row's index into shown_.
enum Role { EntryRole = Qt::UserRole };

const QString RouteChangeTitle = QStringLiteral("Route change");

QString KindText(trace::IncidentKind kind) {
  return output::IncidentKindTitle(kind);
}

QString StartText(trace::LocalSeconds when) {
  // The ISO form with its 'T' replaced by a space, for reading.
  QString start = QString::fromStdString(trace::FormatIso(when));
  return start.replace('T', ' ');
}

bool SameChange(const trace::RouteChange& x, const trace::RouteChange& y) {
  // The medians come in later than the change, and change its words.
  return x.location == y.location && x.start == y.start && x.end == y.end &&
         x.medianBeforeMs == y.medianBeforeMs && x.medianAfterMs == y.medianAfterMs;
}

// Entries match only when they hold the same alternative and that alternative's comparison agrees.
bool SameEntry(const std::variant<trace::Incident, trace::RouteChange>& x,
               const std::variant<trace::Incident, trace::RouteChange>& y) {
  if (x.index() != y.index()) return false;
  if (const auto* incident = std::get_if<trace::Incident>(&x)) {
    return SameIncident(*incident, std::get<trace::Incident>(y));
  }
  return SameChange(std::get<trace::RouteChange>(x), std::get<trace::RouteChange>(y));
}

QString WhereOf(const trace::Incident& incident, const trace::SeriesLabels& labels,
                const trace::PathHistory& history) {
  // Without traces nothing is judged, and Where stays empty.
  if (history.Traces().empty()) return {};
  return QString::fromStdString(
      output::WhereText(incident, trace::JudgeIncident(incident, history, labels), history));
}

}  // namespace

IncidentList::IncidentList(QWidget* parent) : QTreeWidget(parent) {
  setHeaderLabels({"Start", "What", "Duration", "Locations", "How bad", "Where"});
  headerItem()->setToolTip(HowBadColumn,
                           "What it meant for a call: the share of probes lost or the added "
                           "delay, and the estimated call quality (MOS) during it");
  headerItem()->setToolTip(WhereColumn,
                           "Where on the way to the servers it happened, from the "
                           "traces of the path log");
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setColumnHidden(WhereColumn, true);
  // Widths from the widest text each column can hold, once: sizing them to their contents
  // would measure every row again whenever a row comes in, and a live log's list only grows.
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setStretchLastSection(true);
  // Sample texts, one list per column, for the widest each column should hold. Where is not listed
  // because the last section stretches. Each width is the wider of the header and its samples,
  // plus four header margins.
  const QList<QStringList> widest = {
      {"2026-12-31 23:59:59"},
      {KindText(trace::IncidentKind::LocationOutage), KindText(trace::IncidentKind::LatencySpike),
       RouteChangeTitle},
      {"999999 s"},
      {"7 locations"},
      {"100 % of probes lost: calls break up (MOS 1.00)"}};
  for (int column = 0; column < widest.size(); ++column) {
    int width = fontMetrics().horizontalAdvance(headerItem()->text(column));
    for (const QString& text : widest[column]) {
      width = std::max(width, fontMetrics().horizontalAdvance(text));
    }
    setColumnWidth(column, width + 4 * style()->pixelMetric(QStyle::PM_HeaderMargin));
  }
  // A click and an activation both choose the row.
  connect(this, &QTreeWidget::itemClicked, this, &IncidentList::Choose);
  connect(this, &QTreeWidget::itemActivated, this, &IncidentList::Choose);
}

// Incidents are compared by kind, span, peak and locations only, so a difference elsewhere keeps
// the old row.
bool SameIncident(const trace::Incident& x, const trace::Incident& y) {
  return x.kind == y.kind && x.start == y.start && x.end == y.end && x.peakMs == y.peakMs &&
         x.locations == y.locations;
}

void IncidentList::Clear() {
  clear();
  shown_.clear();
  // Zeroing the count makes the next ShowIncidents judge Where again, and the column stays hidden
  // until there are traces.
  tracesJudged_ = 0;
  setColumnHidden(WhereColumn, true);
}

void IncidentList::Choose(const QTreeWidgetItem* item) {
  const auto i = item->data(0, EntryRole).value<qulonglong>();
  // An index past shown_ chooses nothing.
  if (i >= shown_.size()) return;
  if (const auto* incident = std::get_if<trace::Incident>(&shown_[i])) {
    emit IncidentChosen(incident->start, incident->end);
  } else {
    emit RouteChangeChosen(std::get<trace::RouteChange>(shown_[i]));
  }
}

QTreeWidgetItem* IncidentList::ItemOf(const Entry& entry, const trace::PathHistory& history,
                                      trace::IncidentMeter* meter) const {
  if (const auto* change = std::get_if<trace::RouteChange>(&entry)) {
    // A route change shows no How bad; its duration is end minus start.
    return new QTreeWidgetItem({StartText(change->start), RouteChangeTitle,
                                QString("%1 s").arg(change->end - change->start),
                                QString::fromStdString(trace::LabelOfChange(*change, labels_)),
                                QString(),
                                QString::fromStdString(output::RouteChangeWhere(*change))});
  }
  const auto& incident = std::get<trace::Incident>(entry);
  QString locations;
  // A local outage gives only a count of locations; other kinds name each location through
  // labels_, and a latency spike adds its peak.
  if (incident.kind == trace::IncidentKind::LocalOutage) {
    locations = QString("%1 locations").arg(incident.locations.size());
  } else {
    for (const int k : incident.locations) {
      if (!locations.isEmpty()) locations += ", ";
      locations += QString::fromStdString(labels_[k]);
    }
  }
  if (incident.kind == trace::IncidentKind::LatencySpike) {
    locations += QString(", peak %1 ms").arg(incident.peakMs);
  }
  return new QTreeWidgetItem(
      {StartText(incident.start), KindText(incident.kind), QString("%1 s").arg(incident.Duration()),
       locations, meter ? QString::fromStdString(output::HowBadText(incident, *meter)) : QString(),
       WhereOf(incident, labels_, history)});
}

void IncidentList::ShowIncidents(const std::vector<trace::Incident>& incidents,
                                 const trace::SeriesLabels& labels, trace::IncidentMeter* meter) {
  // A static empty history gives a reference that outlives the call; having no traces hides Where.
  static const trace::PathHistory noTraces;
  ShowIncidents(incidents, labels, noTraces, {}, meter);
}

void IncidentList::ShowIncidents(const std::vector<trace::Incident>& incidents,
                                 const trace::SeriesLabels& labels,
                                 const trace::PathHistory& history,
                                 const std::vector<trace::RouteChange>& routeChanges,
                                 trace::IncidentMeter* meter) {
  // In the text's order: a route change before the first incident that starts after it.
  std::vector<Entry> entries;
  entries.reserve(incidents.size() + routeChanges.size());
  std::size_t change = 0;
  for (const trace::Incident& incident : incidents) {
    // Assumes both lists are in start order. A change that starts with an incident goes after it,
    // because the test is strictly less: a change at 100 comes after an incident at 100.
    for (; change < routeChanges.size() && routeChanges[change].start < incident.start; ++change) {
      entries.emplace_back(routeChanges[change]);
    }
    entries.emplace_back(incident);
  }
  for (; change < routeChanges.size(); ++change) entries.emplace_back(routeChanges[change]);

  std::size_t same = 0;
  // Rows are reused only when the labels are the same and the tree still holds exactly the rows of
  // shown_; otherwise same stays 0 and every row is rebuilt.
  if (labels == labels_ && static_cast<std::size_t>(topLevelItemCount()) == shown_.size()) {
    const std::size_t common = std::min(shown_.size(), entries.size());
    while (same < common && SameEntry(shown_[same], entries[same])) ++same;
  }
  if (same == 0) {
    clear();
  } else {
    // Rows are removed from the end until only the unchanged leading rows remain.
    while (static_cast<std::size_t>(topLevelItemCount()) > same) {
      delete takeTopLevelItem(topLevelItemCount() - 1);
    }
  }
  labels_ = labels;
  if (history.Traces().size() != tracesJudged_) {
    // New traces may tell where an incident already listed happened.
    for (std::size_t i = 0; i < same; ++i) {
      if (const auto* incident = std::get_if<trace::Incident>(&entries[i])) {
        const QString where = WhereOf(*incident, labels_, history);
        QTreeWidgetItem* item = topLevelItem(static_cast<int>(i));
        // Text is set only when it differs, which spares work on rows that stay the same.
        if (item->text(WhereColumn) != where) item->setText(WhereColumn, where);
      }
    }
    tracesJudged_ = history.Traces().size();
  }
  setColumnHidden(WhereColumn, history.Traces().empty());
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(entries.size() - same));
  for (std::size_t i = same; i < entries.size(); ++i) {
    QTreeWidgetItem* item = ItemOf(entries[i], history, meter);
    // Each new row stores its index in entries, which becomes shown_ just below.
    item->setData(0, EntryRole, static_cast<qulonglong>(i));
    items << item;
  }
  shown_ = std::move(entries);
  addTopLevelItems(items);
}

}  // namespace vq::viewer
