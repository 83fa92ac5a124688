#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "trace/analysis/Summary.h"
#include "trace/log/DateText.h"
#include "viewer/BackgroundTask.h"
#include "viewer/ChartLayout.h"
#include "viewer/TraceDocument.h"

class QLabel;
class QMenu;

namespace vq::viewer {

class ChartView;
class HourView;
class IncidentList;
class PathDetails;
class SummaryTable;
class TraceChart;

// The trace window: the chart of a log with, beside it, the summary of the visible range and
// the file's incidents. It reads on every second what the measuring program has appended; a
// view that shows the end follows it.
class TraceWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `documentsFolder`: where the file dialog starts.
  TraceWindow(std::optional<trace::DateOrder> preferred, QString documentsFolder);
  ~TraceWindow() override;

  // Opens a log and shows all of it (or `view` when given); the reason when it cannot be read.
  // Its path log is the one beside it unless `pathsFile` names another.
  std::optional<QString> Open(const QString& path,
                              std::optional<trace::TimeRange> view = std::nullopt,
                              std::optional<std::string> pathsFile = std::nullopt);

  // Asks for a view; it is drawn once the events in hand are handled, so a fast drag or a
  // spinning wheel draws only the latest.
  void RequestView(trace::TimeRange view);
  trace::TimeRange View() const;
  // Lanes or overlaid lines, redrawn at once; what View > Lanes and View > Overlay choose.
  void SetLayout(ChartLayout layout);
  // Writes the HTML report of the whole log, the file `velquor-trace --report` writes; the
  // reason when it cannot.
  std::optional<QString> SaveReport(const QString& path) const;
  // Reads on what was appended to the log; what the timer does every second. The incidents
  // are found again on a thread of their own, now and then rather than on every read.
  void ReadOn();
  // The summary of the view now, rather than when the view has settled.
  void RefreshSummary();
  // True while a summary is being worked out on its own thread.
  bool SummaryPending() const { return summarySearch_.Busy(); }

  // True from opening a log until its incidents are found, just after its first picture.
  bool IncidentsPending() const { return incidentsPending_; }
  const TraceDocument* Document() const { return document_.get(); }
  TraceChart* Chart() const { return chart_; }
  ChartView* View_() const { return view_; }
  SummaryTable* Summary() const { return summary_; }
  IncidentList* Incidents() const { return incidents_; }
  HourView* Hours() const { return hours_; }
  PathDetails* Path() const { return path_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void ChooseAndOpen();
  void OpenAndTell(const QString& path);
  void Export(const QString& format);
  void ChooseAndSaveReport();
  void Redraw();
  void Remember(const QString& path);
  void FillRecent();
  void Preset(trace::LocalSeconds seconds);
  // The path of the incident of that span in the details.
  void ShowPath(trace::LocalSeconds start, trace::LocalSeconds end);
  void FindIncidents();
  void TakeIncidents(std::uint64_t generation, std::vector<trace::Incident> found);
  // The incidents found and the path log's route changes, in the list.
  void ShowIncidentList();
  // The summary of the view once it has settled, worked out on a thread of its own.
  void SummarizeInBackground();
  // The summary of a range and its hours of the day: what the side of the window shows.
  struct RangeFigures {
    trace::TraceSummary summary;
    std::vector<trace::HourSummary> hours;
  };
  RangeFigures FiguresOf(trace::TimeRange range) const;
  void ShowSummary(RangeFigures figures);

  std::optional<trace::DateOrder> preferred_;
  QString documentsFolder_;
  // Shared with the searches: while one is busy, they only read its columns and clock, and
  // the window's thread only reads them too (it reads on, and so writes, once both are done;
  // the incidents it sets are ones the searches do not read: the summary takes a copy).
  std::unique_ptr<TraceDocument> document_;
  TraceChart* chart_;
  ChartView* view_;
  SummaryTable* summary_;
  QLabel* coverage_;
  IncidentList* incidents_;
  HourView* hours_;
  PathDetails* path_;
  // The path log's read that the chart and the details show.
  std::uint64_t pathsShown_ = 0;
  std::optional<trace::Incident> chosen_;
  QMenu* recent_ = nullptr;
  trace::TimeRange pending_{0, 1};
  bool incidentsPending_ = false;
  bool incidentsQueued_ = false;
  // Rows came in since the incidents were last looked for.
  bool incidentsStale_ = false;
  // Counts the logs opened, so a search of the last one does not land on the next.
  std::uint64_t generation_ = 0;
  QElapsedTimer sinceSearch_;  // since the last search started or ended
  qint64 lastSearchMs_ = 0;
  // The view changed while its summary was being worked out.
  bool summaryAgain_ = false;
  // The view shown follows the end of the file as rows come in, rather than being asked for.
  bool following_ = false;
  QElapsedTimer sinceSummary_;  // since the last summary started or ended
  qint64 lastSummaryMs_ = 0;
  QTimer redraw_;
  QTimer summarize_;
  QTimer live_;
  // Last, so they are gone, and their threads joined, before the document they read.
  BackgroundTask incidentSearch_{this};
  BackgroundTask summarySearch_{this};
};

}  // namespace vq::viewer
