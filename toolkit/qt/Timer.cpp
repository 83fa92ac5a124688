#include "toolkit/Timer.h"

#include <QMetaObject>
#include <QTimer>
#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/Form.h"

namespace vq {

struct TTimer::Impl {
  QTimer timer;
  bool enabled = false;
  // Counts the starts and stops, so that a tick queued before one of them is dropped.
  unsigned generation = 0;
};

TTimer::TTimer(TForm& owner) : impl_(std::make_unique<Impl>()) {
  // Precise, so that a tick never comes early: the first one is a whole interval after start.
  impl_->timer.setTimerType(Qt::PreciseTimer);
  impl_->timer.setInterval(1000);
  // Qt activates no timer again while its own timeout is still being handled, so a handler
  // that opened a modal box would hold every later tick back until the box closed. Handled
  // from the queue instead, ticks go on inside the box's message loop.
  QObject::connect(&impl_->timer, &QTimer::timeout, [this, &owner] {
    const unsigned generation = impl_->generation;
    QMetaObject::invokeMethod(
        &impl_->timer,
        [this, &owner, generation] {
          if (generation != impl_->generation || !OnTimer) return;
          owner.Application().RunHandler([this] { OnTimer(*this); });
        },
        Qt::QueuedConnection);
  });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
  ++impl_->generation;
  impl_->enabled = enabled;
  if (!enabled) {
    impl_->timer.stop();
    return;
  }
  impl_->timer.start();
  if (!impl_->timer.isActive()) {
    impl_->enabled = false;
    throw std::runtime_error("Not enough timers available");
  }
}

bool TTimer::Enabled() const {
  return impl_->enabled;
}

void TTimer::SetInterval(int milliseconds) {
  impl_->timer.setInterval(milliseconds);
  if (impl_->enabled) SetEnabled(true);
}

int TTimer::Interval() const {
  return impl_->timer.interval();
}

}  // namespace vq
