/*
 * Builds the trace window, opens logs into it and keeps the chart, summary, hour view and incident
 * list current as the log grows. A requested view is stored in pending_ and drawn by a zero-delay
 * single-shot timer. Each draw restarts a delayed summary, which runs on a background task. The
 * first paint after opening queues the incident search, and its first result starts the
 * once-a-second live read. Reading on only happens while neither background task runs, and it
 * re-searches incidents at a throttled rate. A generation counter, bumped per opened log, lets
 * results of an earlier log be told apart and dropped.
 */
#include "viewer/TraceWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "htmlreport/HtmlReport.h"
#include "trace/log/SharedLogFile.h"
#include "viewer/ChartExport.h"
#include "viewer/ChartView.h"
#include "viewer/HourHeatMap.h"
#include "viewer/IncidentList.h"
#include "viewer/PathDetails.h"
#include "viewer/SummaryTable.h"
#include "viewer/TraceChart.h"
#include "viewer/ViewRange.h"

namespace vq::viewer {
namespace {

// Interval of live_; the timer is not started here but only once the first incident search of a
// log has reported back.
constexpr int LiveReadMs = 1000;
// The summary of a range is worked out once the view has stood still this long.
constexpr int SummaryDelayMs = 150;
// Remember trims the stored list to this many paths, newest first.
constexpr int RecentFiles = 8;
// The incidents are looked for again at most this often, and never more than a fifth of the
// time, so a big file's search (seconds) neither holds up reading on nor keeps a core busy.
constexpr qint64 MinSearchIntervalMs = 2000;
// With MinSearchIntervalMs this sets the wait before the next search. A 300 ms search waits the
// 2000 ms floor; a 1000 ms search waits max(2000, 5 × 1000) = 5000 ms.
constexpr qint64 SearchIntervalFactor = 5;

}  // namespace

TraceWindow::TraceWindow(std::optional<trace::DateOrder> preferred, QString documentsFolder)
    : preferred_(preferred),
      documentsFolder_(std::move(documentsFolder)),
      chart_(new TraceChart),
      view_(new ChartView(chart_)),
      summary_(new SummaryTable),
      coverage_(new QLabel),
      incidents_(new IncidentList),
      hours_(new HourView),
      path_(new PathDetails) {
  setWindowTitle("Velquor Trace");
  setAcceptDrops(true);
  coverage_->setWordWrap(true);

  auto* side = new QWidget;
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(coverage_);
  sideLayout->addWidget(summary_, 1);
  auto* incidentPage = new QWidget;
  auto* incidentLayout = new QVBoxLayout(incidentPage);
  incidentLayout->setContentsMargins(0, 0, 0, 0);
  incidentLayout->addWidget(new QLabel("Click one to see it:"));
  incidentLayout->addWidget(incidents_, 1);
  incidentLayout->addWidget(path_, 1);
  auto* tabs = new QTabWidget;
  tabs->addTab(incidentPage, "Incidents");
  tabs->addTab(hours_, "By hour");
  sideLayout->addWidget(tabs, 1);
  auto* split = new QSplitter;
  split->addWidget(view_);
  split->addWidget(side);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The side keeps the width its table needs.
  split->setCollapsible(1, false);
  split->setSizes({1000, 460});
  setCentralWidget(split);
  BuildMenus();

  // Every RequestView restarts this zero-interval single-shot timer, so a burst of requests in one
  // pass of the event loop ends in a single Redraw of the last pending_.
  redraw_.setSingleShot(true);
  redraw_.setInterval(0);
  connect(&redraw_, &QTimer::timeout, this, &TraceWindow::Redraw);
  // Redraw restarts this timer, so the summary only runs once the view has stopped changing for
  // SummaryDelayMs.
  summarize_.setSingleShot(true);
  summarize_.setInterval(SummaryDelayMs);
  connect(&summarize_, &QTimer::timeout, this, &TraceWindow::SummarizeInBackground);
  live_.setInterval(LiveReadMs);
  connect(&live_, &QTimer::timeout, this, &TraceWindow::ReadOn);
  connect(view_, &ChartView::ViewRequested, this, &TraceWindow::RequestView);
  // A resize redraws the pending view, since Show without a column count fits the plot area's new
  // width.
  connect(view_, &ChartView::Resized, &redraw_, qOverload<>(&QTimer::start));
  // Queues the incident search once per opened log, after a picture is painted. incidentsQueued_
  // stops a second queueing while the single shot waits. A busy search is skipped because its own
  // result handler starts the next one.
  connect(view_, &ChartView::Painted, this, [this] {
    if (!incidentsPending_ || incidentsQueued_ || incidentSearch_.Busy()) return;
    incidentsQueued_ = true;
    QTimer::singleShot(0, this, &TraceWindow::FindIncidents);
  });
  connect(incidents_, &IncidentList::IncidentChosen, this,
          [this](trace::LocalSeconds start, trace::LocalSeconds end) {
            // Frames the incident within the log's bounds, then looks it up again by its exact
            // start and end for the path details.
            RequestView(AroundSpan(start, end, view_->Bounds()));
            ShowPath(start, end);
          });
  connect(incidents_, &IncidentList::RouteChangeChosen, this,
          [this](const trace::RouteChange& change) {
            RequestView(AroundSpan(change.start, change.end, view_->Bounds()));
            // A route change is not an incident, so the chosen incident is dropped; otherwise a
            // later read would put its details back over the route change.
            chosen_.reset();
            path_->ShowRouteChange(change);
          });

  resize(1400, 800);
  // On first run the setting is empty, restoring fails, and the 1400×800 size set above stays.
  restoreGeometry(QSettings().value("window/geometry").toByteArray());
  view_->setFocus();
}

TraceWindow::~TraceWindow() = default;

void TraceWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open…", QKeySequence::Open, this, &TraceWindow::ChooseAndOpen);
  recent_ = file->addMenu("Open &Recent");
  FillRecent();
  file->addSeparator();
  file->addAction("Export as &PNG…", this, [this] { Export("PNG"); });
  file->addAction("Export as &SVG…", this, [this] { Export("SVG"); });
  file->addAction("Save &report…", this, &TraceWindow::ChooseAndSaveReport);
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);

  QMenu* layouts = menuBar()->addMenu("&View");
  auto* group = new QActionGroup(this);
  for (const auto& [name, layout] :
       {std::pair{"&Lanes", ChartLayout::Lanes}, std::pair{"&Overlay", ChartLayout::Overlay}}) {
    // The action group makes the two checkable entries exclusive; the initial check follows the
    // chart's current layout.
    QAction* action = layouts->addAction(name, this, [this, layout] { SetLayout(layout); });
    action->setCheckable(true);
    action->setChecked(layout == chart_->Layout());
    group->addAction(action);
  }

  QToolBar* presets = addToolBar("Range");
  presets->setObjectName("presets");
  // Presets pass a span in seconds; PresetSpan fits it to the current view and the log's bounds.
  presets->addAction("5 min", this, [this] { Preset(300); });
  presets->addAction("1 h", this, [this] { Preset(3600); });
  presets->addAction("1 day", this, [this] { Preset(trace::SecondsPerDay); });
  presets->addAction("All", this, [this] { RequestView(view_->Bounds()); });
}

std::optional<QString> TraceWindow::Open(const QString& path, std::optional<trace::TimeRange> view,
                                         std::optional<std::string> pathsFile) {
  // The new document is read before anything in the window changes, so a log that fails to read
  // leaves the current one shown.
  auto document =
      std::make_unique<TraceDocument>(path.toStdString(), preferred_, std::move(pathsFile));
  try {
    document->ReadOn();
  } catch (const trace::LogReadError& error) {
    return QString("cannot read %1: %2").arg(path, error.what());
  }
  // A search under way reads the document about to go.
  incidentSearch_.Wait();
  summarySearch_.Wait();
  // Bumped after both tasks are waited for; any result handler that still carries the old number
  // is then ignored by TakeIncidents and the summary callback.
  ++generation_;
  document_ = std::move(document);
  setWindowTitle(QString("Velquor Trace – %1").arg(QFileInfo(path).fileName()));
  Remember(QFileInfo(path).absoluteFilePath());
  const trace::TimeRange extent = document_->Extent();
  view_->SetBounds(extent);
  incidents_->Clear();
  path_->Clear();
  chosen_.reset();
  pathsShown_ = document_->PathsGeneration();
  // A given view is first cut to the extent, then clamped. For example, extent [0, 100] and view
  // [−50, 40] become [0, 40] before ClampView.
  pending_ =
      view ? ClampView({std::max(view->from, extent.from), std::min(view->to, extent.to)}, extent)
           : extent;
  if (document_->Columns().RowCount() == 0) statusBar()->showMessage("The log holds no data rows.");
  // Drawn at once, before any incidents are known; they are filled in by FindIncidents after the
  // paint.
  Redraw();
  // The picture first; the incidents, which take seconds on a big file, once it is painted.
  incidentsPending_ = true;
  incidentsQueued_ = false;
  incidentsStale_ = false;
  return std::nullopt;
}

void TraceWindow::FindIncidents() {
  // Cleared first so that a later paint can queue the search again if this call returns early.
  incidentsQueued_ = false;
  if (!document_ || incidentSearch_.Busy()) return;
  incidentsStale_ = false;
  // Restarted again when the result lands, so lastSearchMs_ holds the search's duration and the
  // ReadOn throttle counts from its end.
  sinceSearch_.start();
  const TraceDocument* document = document_.get();
  const std::uint64_t generation = generation_;
  // The raw document pointer stays valid while the task runs because Open waits for this task
  // before replacing document_.
  incidentSearch_.Start([document] { return document->FoundIncidents(); },
                        [this, generation](std::vector<trace::Incident> found) {
                          TakeIncidents(generation, std::move(found));
                        });
}

void TraceWindow::TakeIncidents(std::uint64_t generation, std::vector<trace::Incident> found) {
  // A result from a log opened earlier is thrown away; if the current log still waits for its
  // first search, that search starts now.
  if (generation != generation_ || !document_) {
    // Found in a log opened before this one: this one's turn.
    if (incidentsPending_) FindIncidents();
    return;
  }
  lastSearchMs_ = sinceSearch_.restart();
  const bool first = incidentsPending_;
  incidentsPending_ = false;
  const std::vector<trace::Incident>& before = document_->Incidents();
  // Passing both ends to std::equal also compares the lengths, so any added or removed incident
  // counts as a change.
  const bool changed =
      !std::equal(found.begin(), found.end(), before.begin(), before.end(), SameIncident);
  if (changed) document_->SetIncidents(std::move(found));
  // The first time also for a log without incidents: its route changes are listed too.
  if (changed || first) ShowIncidentList();
  // Redraws the pending view so the new outages are shaded.
  if (changed) RequestView(pending_);  // the outages shaded
  // Live reading starts only after the first search has reported back, so the first search never
  // sees rows change under it.
  if (!live_.isActive()) live_.start();
}

void TraceWindow::ShowIncidentList() {
  trace::IncidentMeter meter(document_->Columns(), document_->Timeline());
  incidents_->ShowIncidents(document_->Incidents(), document_->Labels(),
                            document_->Paths().History(), document_->Paths().RouteChanges(),
                            &meter);
}

void TraceWindow::OpenAndTell(const QString& path) {
  // Open returns a reason only on failure; success shows nothing.
  if (const auto error = Open(path)) QMessageBox::warning(this, "Velquor Trace", *error);
}

void TraceWindow::ChooseAndOpen() {
  const QString path = QFileDialog::getOpenFileName(this, "Open a log", documentsFolder_,
                                                    "Logs (*.csv);;All files (*)");
  if (!path.isEmpty()) OpenAndTell(path);
}

void TraceWindow::RequestView(trace::TimeRange view) {
  // Any view asked for stops following the end; ReadOn sets following_ again after it makes its
  // own request.
  following_ = false;
  pending_ = view;
  redraw_.start();
}

trace::TimeRange TraceWindow::View() const {
  return chart_->View();
}

void TraceWindow::Redraw() {
  if (!document_) return;
  chart_->Show(*document_, pending_);
  // Each draw pushes the summary back by SummaryDelayMs.
  summarize_.start(SummaryDelayMs);
}

TraceWindow::RangeFigures TraceWindow::FiguresOf(trace::TimeRange range) const {
  RangeFigures figures;
  figures.summary = trace::Summarize(document_->Columns(), document_->Timeline(),
                                     document_->Incidents(), range, &figures.hours);
  return figures;
}

void TraceWindow::RefreshSummary() {
  if (!document_) return;
  // Worked out on the window's thread, without waiting for the view to settle.
  ShowSummary(FiguresOf(chart_->View()));
}

void TraceWindow::SummarizeInBackground() {
  if (!document_) return;
  if (summarySearch_.Busy()) {
    // The running summary's handler sees this flag and schedules another run.
    summaryAgain_ = true;
    return;
  }
  // Following the end of a big file, the summary would be worked out again on every read:
  // now and then is enough. A view someone asked for gets it at once.
  const qint64 interval = std::max(MinSearchIntervalMs, SearchIntervalFactor * lastSummaryMs_);
  if (following_ && sinceSummary_.isValid() && sinceSummary_.elapsed() < interval) {
    summarize_.start(static_cast<int>(interval - sinceSummary_.elapsed()));
    return;
  }
  summaryAgain_ = false;
  sinceSummary_.start();
  const TraceDocument* document = document_.get();
  const std::uint64_t generation = generation_;
  // The range summarized is the view last drawn, not pending_, which may be ahead of it.
  const trace::TimeRange range = chart_->View();
  // The incidents are replaced when found again: the summary takes its own copy.
  summarySearch_.Start(
      [document, range, incidents = document_->Incidents()] {
        RangeFigures figures;
        figures.summary = trace::Summarize(document->Columns(), document->Timeline(), incidents,
                                           range, &figures.hours);
        return figures;
      },
      [this, generation, range](RangeFigures figures) {
        lastSummaryMs_ = sinceSummary_.restart();
        // Shown only for the log it was worked out for.
        if (generation == generation_) ShowSummary(std::move(figures));
        const trace::TimeRange now = chart_->View();
        // Runs again if another log was opened, the view moved meanwhile, or a request came in
        // while this summary was busy.
        if (generation != generation_ || summaryAgain_ || now.from != range.from ||
            now.to != range.to) {
          summarize_.start(SummaryDelayMs);
        }
      });
}

void TraceWindow::ShowSummary(RangeFigures figures) {
  summary_->ShowSummary(figures.summary);
  coverage_->setText(CoverageText(figures.summary));
  hours_->ShowHours(std::move(figures.hours));
}

void TraceWindow::ReadOn() {
  if (!document_) return;
  // The searches under way read the columns as they are: read on once they are done.
  if (incidentSearch_.Busy() || summarySearch_.Busy()) return;
  // The extent before reading, used to tell whether the view showed all of the log or its end.
  const trace::TimeRange before = document_->Extent();
  bool rowsCame = false;
  try {
    rowsCame = document_->ReadOn();
  } catch (const trace::LogReadError& error) {
    statusBar()->showMessage(QString("cannot read the log: %1").arg(error.what()));
    return;
  }
  if (rowsCame) {
    incidentsStale_ = true;
    const trace::TimeRange after = document_->Extent();
    view_->SetBounds(after);
    trace::TimeRange view = pending_;
    // A view covering all of the old extent grows with the log: view [0, 100] with the extent
    // going from [0, 100] to [0, 160] becomes [0, 160]. A view showing the end is panned by
    // after.to − view.to, here 60 seconds.
    if (view.from <= before.from && view.to >= before.to) {
      view = after;  // all of it stays all of it
    } else if (ShowsEnd(view, before)) {
      view = PanBy(view, after.to - view.to, after);
    }
    RequestView(view);
    // Set after RequestView, which clears it, so the summary throttle treats this as following.
    following_ = true;
  }
  if (document_->PathsGeneration() != pathsShown_) {
    // New traces: the route marks and the details of the incident chosen.
    pathsShown_ = document_->PathsGeneration();
    // When rows came, a redraw is already scheduled by RequestView.
    if (!rowsCame) redraw_.start();
    if (chosen_) path_->ShowIncident(*chosen_, *document_);
    // While the first search is pending, its handler shows the list with these traces.
    if (!incidentsPending_) ShowIncidentList();
  }
  // Searches again only when rows came since the last search and the wait after it, from its end,
  // has passed.
  if (incidentsStale_ && sinceSearch_.isValid() &&
      sinceSearch_.elapsed() >=
          std::max(MinSearchIntervalMs, SearchIntervalFactor * lastSearchMs_)) {
    FindIncidents();
  }
}

void TraceWindow::ShowPath(trace::LocalSeconds start, trace::LocalSeconds end) {
  chosen_.reset();
  // Matches on exact start and end; with no match the details are cleared.
  for (const trace::Incident& incident : document_->Incidents()) {
    if (incident.start == start && incident.end == end) {
      chosen_ = incident;
      break;
    }
  }
  if (chosen_) {
    path_->ShowIncident(*chosen_, *document_);
  } else {
    path_->Clear();
  }
}

void TraceWindow::Preset(trace::LocalSeconds seconds) {
  RequestView(PresetSpan(chart_->View(), seconds, view_->Bounds()));
}

void TraceWindow::Export(const QString& format) {
  const QString suffix = format.toLower();
  // The suggested file name only changes its suffix with the format.
  QString suggested = documentsFolder_ + "/velquor-trace." + suffix;
  const QString path = QFileDialog::getSaveFileName(this, "Export as " + format, suggested,
                                                    format + " (*." + suffix + ")");
  if (path.isEmpty()) return;
  // Any format other than "SVG" is written as PNG.
  const bool saved = format == "SVG" ? SaveSvg(view_, path) : SavePng(view_, path);
  if (!saved) QMessageBox::warning(this, "Velquor Trace", "Cannot write " + path);
}

void TraceWindow::SetLayout(ChartLayout layout) {
  chart_->SetLayout(layout);
  // Redraws the drawn view directly rather than through the redraw timer, so the new layout shows
  // at once.
  if (document_) chart_->Show(*document_, chart_->View());
  view_->viewport()->update();
}

std::optional<QString> TraceWindow::SaveReport(const QString& path) const {
  if (!document_) return QString("no log is open");
  // The path history is passed only when the path log holds traces; otherwise the report gets a
  // null pointer.
  const std::string html = htmlreport::ReportOfLog(
      document_->Columns(), document_->Timeline(), document_->Incidents(), {}, document_->Path(),
      nullptr,
      document_->Paths().History().Traces().empty() ? nullptr : &document_->Paths().History());
  if (const auto error = htmlreport::WriteReportFile(path.toStdString(), html)) {
    return QString::fromStdString(*error);
  }
  return std::nullopt;
}

void TraceWindow::ChooseAndSaveReport() {
  const QString path = QFileDialog::getSaveFileName(
      this, "Save report", documentsFolder_ + "/vq_live.html", "HTML (*.html)");
  if (path.isEmpty()) return;
  if (const auto error = SaveReport(path)) {
    QMessageBox::warning(this, "Velquor Trace", "Cannot write " + path + ": " + *error);
  }
}

void TraceWindow::Remember(const QString& path) {
  QSettings settings;
  QStringList files = settings.value("recentFiles").toStringList();
  // Removing the path before prepending it keeps each path once and moves a reopened one to the
  // front.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > RecentFiles) files.removeLast();
  settings.setValue("recentFiles", files);
  FillRecent();
}

void TraceWindow::FillRecent() {
  recent_->clear();
  const QStringList files = QSettings().value("recentFiles").toStringList();
  for (const QString& path : files) {
    // Each action captures its own copy of the path.
    recent_->addAction(path, this, [this, path] { OpenAndTell(path); });
  }
  recent_->setEnabled(!files.isEmpty());
}

void TraceWindow::closeEvent(QCloseEvent* event) {
  QSettings().setValue("window/geometry", saveGeometry());
  QMainWindow::closeEvent(event);
}

void TraceWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only the first URL is checked and, on drop, opened; other dropped files are ignored.
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void TraceWindow::dropEvent(QDropEvent* event) {
  OpenAndTell(event->mimeData()->urls().front().toLocalFile());
  event->acceptProposedAction();
}

}  // namespace vq::viewer
