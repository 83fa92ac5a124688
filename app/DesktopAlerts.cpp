/*
 * Passes each alert event through the notification rate, shows it on the desktop when allowed, and
 * logs it either way.
 */
#include "app/DesktopAlerts.h"

#include <exception>
#include <utility>

#include "output/AlertWords.h"
#include "output/EventJson.h"

namespace vq {

DesktopAlerts::DesktopAlerts(TForm& form, DocumentsPathFn documents, bool notify)
    : log_(std::move(documents)) {
  if (notify) notifier_ = std::make_unique<TNotifier>(form);
}

void DesktopAlerts::Tell(const std::vector<AlertEvent>& events) noexcept {
  for (const AlertEvent& event : events) {
    // Each event has its own try, so a failure loses only that event.
    try {
      NotificationStep step;
      // Without a notifier the step stays None, so Show is never reached and nothing is folded.
      if (notifier_) step = rate_.Take(event);
      const output::AlertText text = output::AlertTextOf(event, step.folded);
      const bool notified =
          step.action != NotificationStep::Action::None &&
          notifier_->Show({step.notification, text.summary, text.body, step.critical});
      log_.Append(output::EventJsonLine(event, text, notified));
    } catch (const std::exception&) {
      // Out of memory at worst: this event goes untold, the measuring goes on.
    }
  }
}

}  // namespace vq
