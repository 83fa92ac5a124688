#pragma once

#include <QTreeWidget>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/log/TraceColumns.h"

namespace vq::viewer {

bool SameIncident(const trace::Incident& x, const trace::Incident& y);

// Every incident of the file in time order; choosing one asks to see it.
class IncidentList : public QTreeWidget {
  Q_OBJECT

 public:
  explicit IncidentList(QWidget* parent = nullptr);
  // Shows the incidents; of a list found again as rows came in, only the entries from the
  // first that changed are made anew (a big file has tens of thousands).
  void ShowIncidents(const std::vector<trace::Incident>& incidents,
                     const trace::SeriesLabels& labels);
  void Clear();

 signals:
  void IncidentChosen(vq::trace::LocalSeconds start, vq::trace::LocalSeconds end);

 private:
  std::vector<trace::Incident> shown_;
  trace::SeriesLabels labels_;
};

}  // namespace vq::viewer
