#pragma once

#include <QTreeWidget>
#include <vector>

#include "trace/Incidents.h"
#include "trace/TraceColumns.h"

namespace vq::viewer {

// Every incident of the file in time order; choosing one asks to see it.
class IncidentList : public QTreeWidget {
  Q_OBJECT

 public:
  explicit IncidentList(QWidget* parent = nullptr);
  void ShowIncidents(const std::vector<trace::Incident>& incidents,
                     const trace::SeriesLabels& labels);

 signals:
  void IncidentChosen(vq::trace::LocalSeconds start, vq::trace::LocalSeconds end);
};

}  // namespace vq::viewer
