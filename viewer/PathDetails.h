#pragma once

#include <QWidget>

#include "trace/analysis/Incidents.h"
#include "viewer/TraceDocument.h"

class QLabel;
class QTreeWidget;

namespace vq::viewer {

// The path of the traces taken during the incident chosen: where they say it happened, and
// each trace with its hops.
class PathDetails : public QWidget {
  Q_OBJECT

 public:
  explicit PathDetails(QWidget* parent = nullptr);
  void ShowIncident(const trace::Incident& incident, const TraceDocument& document);
  void Clear();

  QString Verdict() const;
  // One entry per trace, its hops below it.
  QTreeWidget* Traces() const { return traces_; }

 private:
  QLabel* verdict_;
  QTreeWidget* traces_;
};

}  // namespace vq::viewer
