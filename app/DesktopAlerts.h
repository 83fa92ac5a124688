#pragma once

#include <memory>
#include <vector>

#include "alerts/AlertEvent.h"
#include "alerts/NotificationRate.h"
#include "app/EventLog.h"
#include "live/DocumentsPath.h"
#include "toolkit/Notifier.h"

namespace vq {

class TForm;

// Tells the user of the session's events: each one in the desktop's notifications at the
// rate NotificationRate allows (none when `notify` is off) and, told or not, as a line of the
// event log with the words the desktop was given.
class DesktopAlerts {
 public:
  DesktopAlerts(TForm& form, DocumentsPathFn documents, bool notify);

  void Tell(const std::vector<AlertEvent>& events) noexcept;

 private:
  std::unique_ptr<TNotifier> notifier_;
  NotificationRate rate_;
  EventLog log_;
};

}  // namespace vq
