// vq_bench_viewer LOG... : for each log, the time from start to the window's first picture of
// the whole file; for the first, the redraw of a zoom and of a pan at several spans, with
// decimation (min, max and last per pixel column) and without (a point per second).
//
// Generate the logs with velquor-loggen, e.g.
//   velquor-loggen /tmp/big.csv --bytes 1073741824
//   velquor-loggen /tmp/week.csv --seconds 604800

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/draw/RowPyramid.h"
#include "trace/log/SharedLogFile.h"
#include "viewer/ChartView.h"
#include "viewer/IncidentList.h"
#include "viewer/TraceChart.h"
#include "viewer/TraceWindow.h"
#include "viewer/ViewRange.h"

namespace {

using vq::trace::LocalSeconds;
using vq::trace::TimeRange;

constexpr int Repeats = 5;
// Beyond this many points a series without decimation is not even tried.
constexpr double RawPointLimit = 8e6;

double Ms(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Draws the view and paints the widget, as a zoom or a pan does; the time in ms and the
// points handed to the chart.
std::pair<double, std::size_t> Redraw(vq::viewer::TraceWindow& window, TimeRange view,
                                      bool decimate) {
  QElapsedTimer timer;
  timer.start();
  vq::viewer::TraceChart* chart = window.Chart();
  const std::size_t points =
      decimate ? chart->Show(*window.Document(), view) : chart->Show(*window.Document(), view, 0);
  window.View_()->grab();
  return {Ms(timer), points};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BenchRedraws(vq::viewer::TraceWindow& window) {
  const TimeRange all = window.Document()->Extent();
  const struct {
    const char* name;
    LocalSeconds span;
  } spans[] = {
      {"whole file", all.to - all.from}, {"1 week", 7 * 86400}, {"1 day", 86400}, {"1 hour", 3600}};
  std::printf(
      "\nredraw after a zoom (x0.8 around the middle) and a pan (10 %% of the span),\n"
      "median of %d (per second: one run), plot %d px wide:\n",
      Repeats, static_cast<int>(window.Chart()->plotArea().width()));
  std::printf("  %-11s %-5s %14s %12s %14s %12s\n", "view", "step", "decimated ms", "points",
              "per-second ms", "points");
  for (const auto& s : spans) {
    const LocalSeconds middle = all.from + (all.to - all.from) / 2;
    const TimeRange base =
        vq::viewer::ClampView({middle - s.span / 2, middle - s.span / 2 + s.span}, all);
    for (const char* step : {"zoom", "pan"}) {
      const TimeRange view = step[0] == 'z'
                                 ? vq::viewer::ZoomAround(base, middle, 0.8, all)
                                 : vq::viewer::PanBy(base, (base.to - base.from) / 10, all);
      std::vector<double> dec;
      std::size_t decPoints = 0;
      for (int i = 0; i < Repeats; ++i) {
        Redraw(window, base, true);
        const auto [ms, points] = Redraw(window, view, true);
        dec.push_back(ms);
        decPoints = points;
      }
      const double rawPoints = 7.0 * static_cast<double>(view.to - view.from);
      if (rawPoints > RawPointLimit) {
        std::printf("  %-11s %-5s %14.1f %12zu %14s %12.0f\n", s.name, step, Median(dec), decPoints,
                    "not tried", rawPoints);
        continue;
      }
      std::vector<double> raw;
      std::size_t rawCount = 0;
      for (int i = 0; i < 1; ++i) {  // seconds each: once is enough
        Redraw(window, base, true);
        const auto [ms, points] = Redraw(window, view, false);
        raw.push_back(ms);
        rawCount = points;
      }
      std::printf("  %-11s %-5s %14.1f %12zu %14.1f %12zu\n", s.name, step, Median(dec), decPoints,
                  Median(raw), rawCount);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --window-png OUT: a picture of the whole window on the last log, e.g. for the README.
  std::string windowPng;
  if (argc >= 3 && std::string(argv[argc - 2]) == "--window-png") {
    windowPng = argv[argc - 1];
    argc -= 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: vq_bench_viewer LOG [LOG...] [--window-png OUT.png]\n");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setOrganizationName("VelquorBench");
  for (int i = 1; i < argc; ++i) {
    const std::uint64_t bytes = std::filesystem::file_size(argv[i]);
    {
      // The core's share of opening, step by step.
      QElapsedTimer step;
      step.start();
      vq::trace::LogReader reader;
      vq::trace::ReadLogFile(argv[i], reader);
      const double read = Ms(step);
      step.restart();
      const auto timeline = vq::trace::PlaceOnClock(reader.Columns());
      const double placed = Ms(step);
      step.restart();
      const auto incidents = vq::trace::FindIncidents(reader.Columns(), timeline);
      const double found = Ms(step);
      step.restart();
      const vq::trace::TimeRange all = vq::trace::Extent(timeline);
      const auto plain = vq::trace::Decimate(reader.Columns(), timeline, all, 1200);
      const double plainMs = Ms(step);
      step.restart();
      vq::trace::RowPyramid pyramid;
      pyramid.Update(reader.Columns());
      const double built = Ms(step);
      step.restart();
      const auto folded = vq::trace::Decimate(reader.Columns(), timeline, all, 1200, &pyramid);
      std::printf(
          "%s: core alone: read %.0f ms, clock %.0f ms, incidents %.0f ms;\n"
          "  decimation of the whole file to 1200 columns: row by row %.0f ms, from the row "
          "pyramid %.1f ms (built in %.0f ms, %zu incidents)\n",
          argv[i], read, placed, found, plainMs, Ms(step), built, incidents.size());
      if (plain.series[0].size() != folded.series[0].size()) std::printf("  columns differ!\n");
    }
    QElapsedTimer timer;
    timer.start();
    vq::viewer::TraceWindow window(std::nullopt, "/tmp");
    window.resize(1600, 900);
    if (const auto error = window.Open(argv[i])) {
      std::fprintf(stderr, "%s\n", error->toUtf8().constData());
      return 2;
    }
    const double opened = Ms(timer);
    double first = 0;
    QObject::connect(window.View_(), &vq::viewer::ChartView::Painted, [&] {
      if (first == 0) first = Ms(timer);
    });
    window.show();
    // The incidents follow the first picture.
    while (window.IncidentsPending()) QApplication::processEvents();
    const double withIncidents = Ms(timer);
    std::printf("%s: %.1f MiB, %u rows, %zu incidents\n", argv[i],
                static_cast<double>(bytes) / (1 << 20), window.Document()->Columns().RowCount(),
                window.Document()->Incidents().size());
    std::printf(
        "  first picture of the whole file: %.0f ms (read in %.0f ms); with the incidents "
        "found and shown: %.0f ms\n",
        first, opened, withIncidents);
    timer.restart();
    window.RefreshSummary();
    std::printf(
        "  summary of the whole file for the table: %.0f ms (worked out on a thread of its own "
        "once a view settles)\n",
        Ms(timer));
    timer.restart();
    window.Incidents()->Clear();
    window.Incidents()->ShowIncidents(window.Document()->Incidents(), window.Document()->Labels());
    const double filled = Ms(timer);
    // As after a live read: one more incident at the end.
    std::vector<vq::trace::Incident> more = window.Document()->Incidents();
    more.push_back({vq::trace::IncidentKind::LatencySpike,
                    window.Document()->Extent().to - 1,
                    window.Document()->Extent().to,
                    {0},
                    999});
    timer.restart();
    window.Incidents()->ShowIncidents(more, window.Document()->Labels());
    std::printf("  incident list filled in %.0f ms; with one more at the end in %.1f ms\n", filled,
                Ms(timer));
    if (i == 1) {
      // Both layouts of the chart: the lanes (the default) and the overlaid lines.
      for (const auto& [name, layout] : {std::pair{"lanes", vq::viewer::ChartLayout::Lanes},
                                         std::pair{"overlay", vq::viewer::ChartLayout::Overlay}}) {
        window.SetLayout(layout);
        std::printf("\n%s:", name);
        BenchRedraws(window);
      }
      window.SetLayout(vq::viewer::ChartLayout::Lanes);
    }
    if (i == argc - 1 && !windowPng.empty()) {
      window.RequestView(window.Document()->Extent());
      QApplication::processEvents();
      window.RefreshSummary();
      window.grab().save(QString::fromStdString(windowPng), "PNG");
    }
  }
  return 0;
}
