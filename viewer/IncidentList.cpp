#include "viewer/IncidentList.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "output/IncidentWords.h"
#include "trace/log/LocalTime.h"

namespace vq::viewer {
namespace {

enum Role { StartRole = Qt::UserRole, EndRole };

QString KindText(trace::IncidentKind kind) {
  return output::IncidentKindTitle(kind);
}

}  // namespace

IncidentList::IncidentList(QWidget* parent) : QTreeWidget(parent) {
  setHeaderLabels({"Start", "What", "Duration", "Where"});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  // Widths from the widest text each column can hold, once: sizing them to their contents
  // would measure every row again whenever a row comes in, and a live log's list only grows.
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setStretchLastSection(true);
  const QStringList widest = {"2026-12-31 23:59:59", KindText(trace::IncidentKind::LocationOutage),
                              "999999 s"};
  for (int column = 0; column < widest.size(); ++column) {
    const int text = fontMetrics().horizontalAdvance(widest[column]);
    const int title = fontMetrics().horizontalAdvance(headerItem()->text(column));
    setColumnWidth(column,
                   std::max(text, title) + 4 * style()->pixelMetric(QStyle::PM_HeaderMargin));
  }
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    emit IncidentChosen(item->data(0, StartRole).toLongLong(), item->data(0, EndRole).toLongLong());
  });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    emit IncidentChosen(item->data(0, StartRole).toLongLong(), item->data(0, EndRole).toLongLong());
  });
}

bool SameIncident(const trace::Incident& x, const trace::Incident& y) {
  return x.kind == y.kind && x.start == y.start && x.end == y.end && x.peakMs == y.peakMs &&
         x.locations == y.locations;
}

void IncidentList::Clear() {
  clear();
  shown_.clear();
}

void IncidentList::ShowIncidents(const std::vector<trace::Incident>& incidents,
                                 const trace::SeriesLabels& labels) {
  std::size_t same = 0;
  if (labels == labels_ && static_cast<std::size_t>(topLevelItemCount()) == shown_.size()) {
    const std::size_t common = std::min(shown_.size(), incidents.size());
    while (same < common && SameIncident(shown_[same], incidents[same])) ++same;
  }
  if (same == 0) {
    clear();
  } else {
    while (static_cast<std::size_t>(topLevelItemCount()) > same) {
      delete takeTopLevelItem(topLevelItemCount() - 1);
    }
  }
  shown_ = incidents;
  labels_ = labels;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(incidents.size() - same));
  for (std::size_t i = same; i < incidents.size(); ++i) {
    const trace::Incident& incident = incidents[i];
    QString where;
    if (incident.kind == trace::IncidentKind::LocalOutage) {
      where = QString("%1 locations").arg(incident.locations.size());
    } else {
      for (const int k : incident.locations) {
        if (!where.isEmpty()) where += ", ";
        where += QString::fromStdString(labels[k]);
      }
    }
    if (incident.kind == trace::IncidentKind::LatencySpike) {
      where += QString(", peak %1 ms").arg(incident.peakMs);
    }
    QString start = QString::fromStdString(trace::FormatIso(incident.start));
    start.replace('T', ' ');
    auto* item = new QTreeWidgetItem(
        {start, KindText(incident.kind), QString("%1 s").arg(incident.Duration()), where});
    item->setData(0, StartRole, static_cast<qlonglong>(incident.start));
    item->setData(0, EndRole, static_cast<qlonglong>(incident.end));
    items << item;
  }
  addTopLevelItems(items);
}

}  // namespace vq::viewer
