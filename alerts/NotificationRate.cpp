/*
 * Decides for each event whether the desktop opens a notification, replaces an open one, or does
 * nothing, keyed by kind and location.
 */
#include "alerts/NotificationRate.h"

namespace vq {
namespace {

constexpr std::int64_t NsPerS = 1'000'000'000;

}  // namespace

NotificationStep NotificationRate::Take(const AlertEvent& event) {
  NotificationStep step;
  step.critical = event.kind == AlertKind::LocalOutage;
  const auto key = std::make_pair(event.kind, event.location);
  const auto found = shown_.find(key);
  if (event.phase == AlertPhase::Start) {
    if (found == shown_.end() ||
        event.tickNs - found->second.openedNs >= NotificationIntervalS * NsPerS) {
      shown_.insert_or_assign(key, Shown{event.id, event.tickNs, event.id, 0});
      step.action = NotificationStep::Action::Show;
      step.notification = event.id;
      return step;
    }
    Shown& shown = found->second;
    shown.latestEvent = event.id;
    ++shown.folded;
    step.action = NotificationStep::Action::Replace;
    step.notification = shown.notification;
    step.folded = shown.folded;
    return step;
  }
  // An update or end of an event that was folded over, or of a key never shown, gets no action.
  if (found == shown_.end() || found->second.latestEvent != event.id) return step;
  step.action = NotificationStep::Action::Replace;
  step.notification = found->second.notification;
  step.folded = found->second.folded;
  return step;
}

}  // namespace vq
