// How exact is a probe's Elapsed, and how long is a worker's cycle?
//
// Seven workers probe seven loopback responders that answer after D ms, first on an idle
// machine, then with every core kept busy by a competing load. Each worker thread runs the
// probe loop's own steps (ProbeOnce, RecordProbe, the pause) and keeps every probe's Elapsed.
// The truth for a probe comes from the responder's side: the kernel's stamp of the request's
// arrival there and of the answer's departure, which no scheduling delay of the prober can
// touch. Loopback transit adds microseconds to it.
//
// With --path-watch the path prober runs beside the workers the whole time, as busy as the
// schedule ever lets it be: a trace, 2 s, the next, alternately of a server that answers and of
// one that stays silent (five TTLs in three rounds of full waits). With --hop-watch the path
// prober's own thread runs the hop watch beside them, over four servers that answer and three
// that stay silent (five TTLs and a full wait every round).
//
//   bench_probe_timing [probes per worker and delay, default 300] [--path-watch] [--hop-watch]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "measure/MeasurementBoard.h"
#include "measure/PathWatchSchedule.h"
#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "measure/RouteProber.h"
#include "measure/RouteTracer.h"
#include "platform/Clock.h"
#include "tests/support/IaxResponder.h"

namespace {

using vq::test::IaxResponder;

struct Probe {
  vq::ProbeMeasurement measured;
  std::int64_t startNs = 0;
};

struct Figures {
  std::vector<double> errorMs;         // Elapsed - truth
  std::vector<double> cycleOverMs;     // cycle - (D + pause)
  std::vector<double> ownCycleOverMs;  // cycle - (truth + pause): the worker's own share
  int kernelTimed = 0;
  int probes = 0;
  int withoutTruth = 0;
};

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t index =
      std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()));
  return values[index];
}

Figures Measure(int delayMs, int probesPerWorker) {
  std::vector<std::unique_ptr<IaxResponder>> responders;
  for (int k = 1; k <= vq::LocationCount; ++k)
    responders.push_back(std::make_unique<IaxResponder>(IaxResponder::Mode::Pong,
                                                        std::chrono::milliseconds(delayMs)));
  vq::MeasurementBoard board;
  std::vector<std::vector<Probe>> probes(vq::LocationCount);
  std::vector<std::thread> workers;
  for (int k = 1; k <= vq::LocationCount; ++k) {
    workers.emplace_back([&, k] {
      vq::TUdpClient client;
      vq::RunningAverage average;
      const std::string host = responders[k - 1]->Host();
      for (int i = 0; i < probesPerWorker; ++i) {
        Probe probe;
        probe.startNs = vq::MonotonicNowNs();
        std::optional<vq::ProbeMeasurement> measured;
        try {
          measured = vq::ProbeOnce(host, client);
          probe.measured = *measured;
        } catch (const std::exception&) {
        }
        vq::RecordProbe(board, k, measured, average);
        probes[k - 1].push_back(probe);
        vq::PauseAfterProbe(probe.startNs, measured);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  Figures figures;
  for (int k = 1; k <= vq::LocationCount; ++k) {
    const std::vector<IaxResponder::Exchange> exchanges = responders[k - 1]->Exchanges();
    const std::vector<Probe>& mine = probes[k - 1];
    for (std::size_t i = 0; i < mine.size(); ++i) {
      ++figures.probes;
      if (mine[i].measured.kernelTimed) ++figures.kernelTimed;
      if (i + 1 < mine.size()) {
        const double cycleMs = (mine[i + 1].startNs - mine[i].startNs) / 1e6;
        figures.cycleOverMs.push_back(cycleMs - delayMs - vq::ProbePauseMs);
      }
      if (i >= exchanges.size() || exchanges[i].answerDepartureNs == 0 ||
          !mine[i].measured.answered) {
        ++figures.withoutTruth;
        continue;
      }
      const double truthMs = (exchanges[i].answerDepartureNs - exchanges[i].requestArrivalNs) / 1e6;
      figures.errorMs.push_back(mine[i].measured.elapsed - truthMs);
      if (i + 1 < mine.size()) {
        const double cycleMs = (mine[i + 1].startNs - mine[i].startNs) / 1e6;
        figures.ownCycleOverMs.push_back(cycleMs - truthMs - vq::ProbePauseMs);
      }
    }
  }
  return figures;
}

void Print(const char* phase, int delayMs, const Figures& f) {
  const auto off = std::count_if(f.errorMs.begin(), f.errorMs.end(),
                                 [](double e) { return std::fabs(e) >= 1.0; });
  const auto longCycles = std::count_if(f.cycleOverMs.begin(), f.cycleOverMs.end(),
                                        [](double over) { return over > 1.0; });
  std::printf(
      "%-6s D=%3d ms  probes %5d  error ms: min %+.3f median %+.3f p99 %+.3f max %+.3f  "
      "off>=1ms %.4f%%  kernel-timed %.2f%%  no-truth %d  cycle-(D+70) ms: median %.3f p99 %.3f "
      "max %.3f  >1ms %.3f%%  cycle-(truth+70) ms: median %.3f p99 %.3f\n",
      phase, delayMs, f.probes, Quantile(f.errorMs, 0.0), Quantile(f.errorMs, 0.5),
      Quantile(f.errorMs, 0.99), Quantile(f.errorMs, 1.0),
      f.errorMs.empty() ? 0.0 : 100.0 * off / f.errorMs.size(),
      100.0 * f.kernelTimed / std::max(1, f.probes), f.withoutTruth, Quantile(f.cycleOverMs, 0.5),
      Quantile(f.cycleOverMs, 0.99), Quantile(f.cycleOverMs, 1.0),
      f.cycleOverMs.empty() ? 0.0 : 100.0 * longCycles / f.cycleOverMs.size(),
      Quantile(f.ownCycleOverMs, 0.5), Quantile(f.ownCycleOverMs, 0.99));
  std::fflush(stdout);
}

// The path prober tracing back to back, MinTraceGapS apart, until destroyed.
class BusyRouteProber {
 public:
  BusyRouteProber()
      : answering_(IaxResponder::Mode::Pong, std::chrono::milliseconds{5}),
        silent_(IaxResponder::Mode::Silent),
        thread_([this] { Run(); }) {}
  ~BusyRouteProber() {
    stop_.store(true);
    thread_.join();
    std::printf("path prober: %d traces beside the workers\n", traces_);
  }

 private:
  void Run() {
    for (bool silent = false; !stop_.load(); silent = !silent) {
      const std::uint32_t target = vq::ResolveIPv4((silent ? silent_ : answering_).Host());
      vq::PathProbeSocket socket(target, vq::IaxPort, vq::PokeFrame);
      vq::trace::PathRecord record;
      vq::TracePath(socket, target, stop_, record);
      ++traces_;
      for (int i = 0; i < vq::MinTraceGapS * 10 && !stop_.load(); ++i) vq::SleepMs(100);
    }
  }

  IaxResponder answering_;
  IaxResponder silent_;
  std::atomic<bool> stop_{false};
  int traces_ = 0;  // the prober's thread only, read after the join
  std::thread thread_;
};

// The path prober's thread with nothing but the hop watch to do, until destroyed.
class HopWatching {
 public:
  HopWatching()
      : answering_(IaxResponder::Mode::Pong, std::chrono::milliseconds{5}),
        silent_(IaxResponder::Mode::Silent) {
    vq::LocationArray<std::string> hosts;
    for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k)
      hosts[k] = (k <= 4 ? answering_ : silent_).Host();
    tracer_.WatchHops(hosts);
    tracer_.Launch();
  }
  ~HopWatching() {
    tracer_.StopAndTakeFinished();
    std::printf("hop watch: %zu rounds beside the workers\n", tracer_.TakeHopRounds().size());
  }

 private:
  IaxResponder answering_;
  IaxResponder silent_;
  vq::TRouteTracer tracer_;
};

}  // namespace

int main(int argc, char** argv) {
  bool pathWatch = false;
  bool hopWatch = false;
  int probesPerWorker = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--path-watch") {
      pathWatch = true;
    } else if (std::string_view(argv[i]) == "--hop-watch") {
      hopWatch = true;
    } else {
      probesPerWorker = std::max(2, std::atoi(argv[i]));
    }
  }
  const int delays[] = {0, 5, 50, 500};
  std::printf("path watch: %s\n", pathWatch ? "on, tracing back to back" : "off");
  std::unique_ptr<BusyRouteProber> prober;
  if (pathWatch) prober = std::make_unique<BusyRouteProber>();
  std::printf("hop watch: %s\n", hopWatch ? "on" : "off");
  std::unique_ptr<HopWatching> hops;
  if (hopWatch) hops = std::make_unique<HopWatching>();

  for (const bool loaded : {false, true}) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    if (loaded) {
      for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&] {
          volatile std::uint64_t spin = 0;
          while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    }
    for (const int delay : delays)
      Print(loaded ? "loaded" : "idle", delay, Measure(delay, probesPerWorker));
    stop.store(true);
    for (std::thread& t : load) t.join();
  }
  return 0;
}
