#include "measure/RouteTracer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "measure/PingThread.h"
#include "measure/ProbeRules.h"
#include "measure/RouteFields.h"
#include "measure/RouteProber.h"
#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {

TRouteTracer::~TRouteTracer() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
}

void TRouteTracer::Start(RouteJob job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_all();
}

std::vector<FinishedRoute> TRouteTracer::TakeFinished() {
  const std::lock_guard lock(mutex_);
  std::vector<FinishedRoute> taken(std::make_move_iterator(finished_.begin()),
                                   std::make_move_iterator(finished_.end()));
  finished_.clear();
  return taken;
}

void TRouteTracer::WatchHops(const LocationArray<std::string>& hosts) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) watched_[k].host = hosts[k];
  watch_.emplace(MonotonicNowNs());
}

std::vector<trace::HopRound> TRouteTracer::TakeHopRounds() {
  const std::lock_guard lock(mutex_);
  std::vector<trace::HopRound> taken(std::make_move_iterator(hopRounds_.begin()),
                                     std::make_move_iterator(hopRounds_.end()));
  hopRounds_.clear();
  return taken;
}

std::vector<FinishedRoute> TRouteTracer::StopAndTakeFinished() {
  RequestStop();
  wake_.notify_all();
  WaitForEnd();
  return TakeFinished();
}

void TRouteTracer::Execute() {
  while (!StopRequested()) {
    std::optional<RouteJob> job;
    {
      std::unique_lock lock(mutex_);
      // The stop flag is the base class's atomic, set without the mutex: the wait looks again
      // every so often rather than miss it.
      const auto wait = std::chrono::nanoseconds{
          std::clamp<std::int64_t>(NextWatchNs() - MonotonicNowNs(), 0, 100'000'000)};
      wake_.wait_for(lock, wait, [&] { return job_.has_value() || StopRequested(); });
      job.swap(job_);
    }
    if (StopRequested()) continue;
    if (!job) {
      WatchIfDue();
      continue;
    }
    FinishedRoute finished = Run(*job);
    const std::lock_guard lock(mutex_);
    finished_.push_back(std::move(finished));
  }
}

FinishedRoute TRouteTracer::Run(const RouteJob& job) {
  FinishedRoute finished{job.request, std::nullopt, 0};
  trace::PathRecord record;
  record.location = job.label;
  record.host = job.host;
  record.trigger = job.request.trigger;
  StampRouteStart(record);
  try {
    const std::uint32_t address = ResolveIPv4(job.host);
    record.address = AddressText(address);
    PathProbeSocket socket(address, IaxPort, PokeFrame);
    TracePath(socket, address, StopFlag(), record, &budget_);
    finished.trace = std::move(record);
  } catch (const std::exception&) {
    // A name that does not resolve: the workers count that as drops already.
  }
  finished.endedMonoNs = MonotonicNowNs();
  return finished;
}

std::int64_t TRouteTracer::NextWatchNs() const {
  if (!watch_) return std::numeric_limits<std::int64_t>::max();
  return std::max(watch_->NextDueNs(), watchHeldUntilNs_);
}

void TRouteTracer::WatchIfDue() {
  // A name looked up again after this long, so that a server that moves is followed.
  constexpr std::int64_t ResolveEveryNs = 300'000'000'000;
  if (!watch_) return;
  const std::int64_t now = MonotonicNowNs();
  const std::optional<LocationIndex> due = watch_->Due(now);
  if (!due) return;
  Watched& watched = watched_[*due];
  const int maxTtl = HopRoundMaxTtl(watched.serverHop);
  // Not yet: the round waits for its room rather than be cut short, and is then taken late.
  watchHeldUntilNs_ = budget_.FreeAtNs(now, maxTtl);
  if (watchHeldUntilNs_ > now) return;
  watch_->Taken(*due, now);
  if (watched.host.empty()) return;
  try {
    if (!watched.address || now - watched.resolvedNs >= ResolveEveryNs) {
      watched.address.reset();
      watched.resolvedNs = now;
      watched.address = ResolveIPv4(watched.host);
    }
    trace::HopRound round;
    const LocalStamp started = LocalStampNow();
    round.time = started.time;
    round.utcOffsetMinutes = started.utcOffsetMinutes;
    round.location = *due;
    PathProbeSocket socket(*watched.address, IaxPort, PokeFrame);
    HopRoundResult result = ProbeHopRound(socket, *watched.address, StopFlag(), maxTtl, budget_);
    // A round cut short by the stop says nothing of the route.
    if (StopRequested()) return;
    watched.serverHop = result.serverHop;
    round.reach = result.reach;
    round.probes = std::move(result.probes);
    const std::lock_guard lock(mutex_);
    hopRounds_.push_back(std::move(round));
  } catch (const std::exception&) {
    // A name that does not resolve, or a socket the system refuses: the next round tries again.
  }
}

}  // namespace vq
