#pragma once

#include <QTreeWidget>
#include <variant>
#include <vector>

#include "trace/analysis/IncidentFigures.h"
#include "trace/analysis/Incidents.h"
#include "trace/log/TraceColumns.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/RouteChanges.h"

namespace vq::viewer {

bool SameIncident(const trace::Incident& x, const trace::Incident& y);

// Every incident of the file in time order, the route changes of its path log among them
// where they start, as the text lists them; choosing one asks to see it. "Where" is what the
// path log says of it, and shows only when there is a path log.
class IncidentList : public QTreeWidget {
  Q_OBJECT

 public:
  enum Columns {
    StartColumn,
    WhatColumn,
    DurationColumn,
    LocationsColumn,
    HowBadColumn,
    WhereColumn
  };

  explicit IncidentList(QWidget* parent = nullptr);
  // Shows the incidents and route changes; of a list found again as rows or traces came in,
  // only the entries from the first that changed are made anew (a big file has tens of
  // thousands), and the places of the others are judged again when the traces changed.
  // `meter` measures each new one for "How bad" (left empty without).
  void ShowIncidents(const std::vector<trace::Incident>& incidents,
                     const trace::SeriesLabels& labels, const trace::PathHistory& history,
                     const std::vector<trace::RouteChange>& routeChanges,
                     trace::IncidentMeter* meter = nullptr);
  // Of a log without a path log.
  void ShowIncidents(const std::vector<trace::Incident>& incidents,
                     const trace::SeriesLabels& labels, trace::IncidentMeter* meter = nullptr);
  void Clear();

 signals:
  void IncidentChosen(vq::trace::LocalSeconds start, vq::trace::LocalSeconds end);
  void RouteChangeChosen(const vq::trace::RouteChange& change);

 private:
  using Entry = std::variant<trace::Incident, trace::RouteChange>;
  QTreeWidgetItem* ItemOf(const Entry& entry, const trace::PathHistory& history,
                          trace::IncidentMeter* meter) const;
  void Choose(const QTreeWidgetItem* item);

  std::vector<Entry> shown_;
  trace::SeriesLabels labels_;
  std::size_t tracesJudged_ = 0;
};

}  // namespace vq::viewer
