#pragma once

#include <QTableWidget>

#include "trace/analysis/Summary.h"

namespace vq::viewer {

// The summary of the visible range, one row per location, the one to use first.
class SummaryTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit SummaryTable(QWidget* parent = nullptr);
  void ShowSummary(const trace::TraceSummary& summary);
  // The column under a header ("MOS", "Loss s"...), -1 for none.
  int Column(const QString& header) const;

 private:
  void FitWidth();
};

// One line over the table: what the range covers.
QString CoverageText(const trace::TraceSummary& summary);

}  // namespace vq::viewer
