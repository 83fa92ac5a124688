#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "alerts/AlertEvent.h"

namespace vq {

// At most one new notification per kind and location in this long.
inline constexpr std::int64_t NotificationIntervalS = 300;

// What the desktop is to do with one event.
struct NotificationStep {
  enum class Action : std::uint8_t {
    None,     // nothing: an event the notification has moved on from
    Show,     // a new notification
    Replace,  // the notification `notification` shows this event instead
  };
  Action action = Action::None;
  // The notification's own number: the id of the event that opened it.
  std::uint64_t notification = 0;
  // Events of its kind and location that came since it opened and were shown in it instead
  // of a notification of their own.
  std::size_t folded = 0;
  // Every location at once: the user's own line is down.
  bool critical = false;
};

// Keeps the desktop from a storm: the first event of a kind and location opens a notification;
// whatever follows of that kind and location within NotificationIntervalS of its opening
// replaces it in place, counted as folded, so a location that keeps flapping is one
// notification that goes on. An update or an end of anything but the latest event shown is
// left out.
class NotificationRate {
 public:
  NotificationStep Take(const AlertEvent& event);

 private:
  struct Shown {
    std::uint64_t notification = 0;
    std::int64_t openedNs = 0;
    std::uint64_t latestEvent = 0;
    std::size_t folded = 0;
  };
  std::map<std::pair<AlertKind, LocationIndex>, Shown> shown_;
};

}  // namespace vq
