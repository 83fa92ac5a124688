// What one tick costs (status report plus log row), beside an empty log and beside a 1 GiB
// log. Rows are appended, never rewritten, so the two should cost the same. The two logs take
// turns tick by tick, so that whatever else loads the machine falls on both alike. Beside
// them, what the metrics export adds to a tick: building its text, and one replacement of the
// metrics file; and what the alerts' detector adds, on a quiet line with a stray drop now and
// then (the tick the program runs every second, whether notifications show or not).
//
//   bench_tick_cost [ticks per log, default 500]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "alerts/AlertDetector.h"
#include "live/AnalyticsLog.h"
#include "live/MetricsExport.h"
#include "live/ReportTick.h"
#include "measure/LocationTable.h"
#include "measure/MeasurementBoard.h"
#include "measure/ProbeRules.h"
#include "platform/Clock.h"
#include "platform/RegionalSettings.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t BigLogBytes = std::int64_t{1} << 30;
constexpr int WarmUpTicks = 20;
constexpr int MetricsGapMs = 20;
// What a worker completes between two ticks at a few tens of milliseconds.
constexpr int ProbesPerTick = 11;
constexpr int DropEvery = 97;
constexpr int NoteBatch = 100;

// Gives the log its size: allocated blocks when the filesystem can, a sparse file otherwise.
const char* MakeBigLog(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror("open");
    std::exit(1);
  }
  const char* how = "fallocate";
  if (::posix_fallocate(fd, 0, BigLogBytes) != 0) {
    how = "sparse";
    if (::ftruncate(fd, BigLogBytes) != 0) {
      std::perror("ftruncate");
      std::exit(1);
    }
  }
  ::close(fd);
  return how;
}

struct Figures {
  double medianUs;
  double p99Us;
};

Figures Summarise(std::vector<double> microseconds) {
  std::sort(microseconds.begin(), microseconds.end());
  const std::size_t n = microseconds.size();
  const std::size_t p99 = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1;
  return {microseconds[n / 2], microseconds[p99]};
}

struct Scene {
  vq::test::TempDir folder;
  vq::MeasurementBoard board;
  vq::DocumentsPathFn documents;
  std::vector<double> tickUs;
  vq::LocationArray<vq::RunningAverage> averages;
  int probesRecorded = 0;

  Scene() {
    vq::FillLocationTable(board, vq::BuiltInLocationTable());
    for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
      board.PacketCount[k].store(123456);
      board.AvgLatency[k].store(42);
      board.LastLatency[k].store(37);
      board.DropCount[k].store(281);
    }
    documents = [text = folder.Path().string() + "/"] { return text; };
  }
  fs::path Log() const { return vq::AnalyticsLogPath(documents); }

  // The workers' second before a tick, untimed: varied latencies and now and then a drop.
  void Probe() {
    for (int i = 0; i < ProbesPerTick; ++i, ++probesRecorded) {
      for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
        std::optional<vq::ProbeMeasurement> probe;
        if ((probesRecorded + k) % DropEvery != 0) {
          probe = vq::ProbeMeasurement{.answered = true,
                                       .elapsed = 20 + 5 * k + (probesRecorded * 7 + k) % 13};
        }
        vq::RecordProbe(board, k, probe, averages[k]);
      }
    }
  }

  void Tick(const vq::RegionalSettings& regional, bool timed) {
    Probe();
    board.DropFlag[3].store(true);
    const std::int64_t start = vq::MonotonicNowNs();
    vq::RunReportTick(board, documents, regional);
    const std::int64_t end = vq::MonotonicNowNs();
    if (timed) tickUs.push_back(static_cast<double>(end - start) / 1000.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  const vq::RegionalSettings regional = vq::RegionalSettings::FromUser();

  Scene empty;
  Scene big;
  const char* how = MakeBigLog(big.Log());
  const auto bigBefore = fs::file_size(big.Log());

  for (int i = 0; i < WarmUpTicks + ticks; ++i) {
    const bool timed = i >= WarmUpTicks;
    empty.Tick(regional, timed);
    big.Tick(regional, timed);
  }

  // The tick's note of every row for the metrics' last minute, on its own: part of the tick
  // above, too small to see there on a loaded machine. Timed in batches, past the clock's cost.
  Scene ring;
  std::vector<double> noteUs;
  for (int i = 0; i < WarmUpTicks + ticks; ++i) {
    ring.Probe();
    const std::int64_t start = vq::MonotonicNowNs();
    for (int j = 0; j < NoteBatch; ++j) vq::RecordRecentTick(ring.board);
    const std::int64_t end = vq::MonotonicNowNs();
    if (i >= WarmUpTicks) noteUs.push_back(static_cast<double>(end - start) / 1000.0 / NoteBatch);
  }

  // The alerts' detector on its own: every location answering, a stray drop every 97 ticks.
  vq::LocationArray<std::string> labels;
  for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
    labels[k] = "Location L-" + std::to_string(k);
  }
  vq::AlertDetector detector(labels);
  vq::AlertTick alertTick;
  std::vector<double> alertUs;
  std::size_t alertEvents = 0;
  for (int i = 0; i < WarmUpTicks + ticks; ++i) {
    alertTick.nowNs = std::int64_t{i} * 1'000'000'000;
    alertTick.time = 1'800'000'000 + i;
    for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
      alertTick.probes[k] += ProbesPerTick;
      if ((i + k) % 97 == 0) ++alertTick.drops[k];
      alertTick.mos[k] = 4.3;
    }
    const std::int64_t start = vq::MonotonicNowNs();
    alertEvents += detector.Tick(alertTick).size();
    const std::int64_t end = vq::MonotonicNowNs();
    if (i >= WarmUpTicks) alertUs.push_back(static_cast<double>(end - start) / 1000.0);
  }
  if (alertEvents != 0) {
    std::fprintf(stderr, "stray drops made %zu alert events\n", alertEvents);
    return 1;
  }

  // The text alone, without the file: what the export computes, apart from the disk.
  const vq::MetricsState state{.measuring = true, .startTimeMs = 0, .version = "1.0", .alerts = {}};
  std::vector<double> textUs;
  std::size_t textBytes = 0;
  for (int i = 0; i < WarmUpTicks + ticks; ++i) {
    const std::int64_t start = vq::MonotonicNowNs();
    const std::string text = vq::BuildMetricsText(empty.board, state);
    const std::int64_t end = vq::MonotonicNowNs();
    textBytes = text.size();
    if (i >= WarmUpTicks) textUs.push_back(static_cast<double>(end - start) / 1000.0);
  }

  // Then on their own, with a pause between them: the program writes once a second, and back
  // to back each rename would wait for the write-back that the filesystem starts for the file
  // it replaces.
  vq::test::TempDir textfile;
  vq::MetricsExport metrics(textfile.Path().string());
  std::vector<double> metricsUs;
  for (int i = 0; i < WarmUpTicks + ticks; ++i) {
    const std::int64_t start = vq::MonotonicNowNs();
    metrics.Write(empty.board, state);
    const std::int64_t end = vq::MonotonicNowNs();
    if (i >= WarmUpTicks) metricsUs.push_back(static_cast<double>(end - start) / 1000.0);
    vq::SleepMs(MetricsGapMs);
  }
  if (!fs::exists(metrics.FilePath())) {
    std::fprintf(stderr, "no metrics file was written\n");
    return 1;
  }

  const auto emptyAfter = fs::file_size(empty.Log());
  const auto bigAfter = fs::file_size(big.Log());
  const auto rowBytes = emptyAfter / static_cast<std::uintmax_t>(WarmUpTicks + ticks);
  if (bigAfter - bigBefore != emptyAfter) {
    std::fprintf(stderr, "the 1 GiB log grew by %ju bytes, the empty one by %ju\n",
                 bigAfter - bigBefore, emptyAfter);
    return 1;
  }

  const Figures e = Summarise(empty.tickUs);
  const Figures b = Summarise(big.tickUs);
  std::printf("tick cost over %d ticks per log (report + one %ju-byte row)\n", ticks, rowBytes);
  std::printf("  empty log:            median %8.1f us   p99 %8.1f us\n", e.medianUs, e.p99Us);
  std::printf("  1 GiB log (%s): median %8.1f us   p99 %8.1f us   (%ju -> %ju bytes)\n", how,
              b.medianUs, b.p99Us, bigBefore, bigAfter);
  std::printf("  ratio 1 GiB / empty:  median %8.2f      p99 %8.2f\n", b.medianUs / e.medianUs,
              b.p99Us / e.p99Us);
  const Figures r = Summarise(noteUs);
  std::printf("  of which the rows noted for the last minute: median %8.3f us   p99 %8.3f us\n",
              r.medianUs, r.p99Us);
  const Figures a = Summarise(alertUs);
  std::printf("alerts' detector per tick (no event):   median %8.3f us   p99 %8.3f us\n",
              a.medianUs, a.p99Us);
  const Figures t = Summarise(textUs);
  std::printf("metrics text built (%zu bytes, in memory):  median %8.1f us   p99 %8.1f us\n",
              textBytes, t.medianUs, t.p99Us);
  const Figures m = Summarise(metricsUs);
  std::printf("metrics file replaced (%ju bytes, %d ms apart): median %8.1f us   p99 %8.1f us\n",
              fs::file_size(metrics.FilePath()), MetricsGapMs, m.medianUs, m.p99Us);
  return 0;
}
