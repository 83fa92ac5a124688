#pragma once

#include <QWidget>

#include "trace/analysis/Incidents.h"
#include "trace/paths/RouteChanges.h"
#include "viewer/TraceDocument.h"

class QLabel;
class QTreeWidget;

namespace vq::viewer {

// The path of the traces taken during the incident chosen: where they say it happened, and
// each trace with its hops; or the routes before and after a route change.
class PathDetails : public QWidget {
  Q_OBJECT

 public:
  explicit PathDetails(QWidget* parent = nullptr);
  void ShowIncident(const trace::Incident& incident, const TraceDocument& document);
  // The route before and after a change, hop by hop.
  void ShowRouteChange(const trace::RouteChange& change);
  void Clear();

  QString Verdict() const;
  // One entry per trace, its hops below it.
  QTreeWidget* Traces() const { return traces_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SpanAndExpand();

  QLabel* verdict_;
  QTreeWidget* traces_;
};

}  // namespace vq::viewer
