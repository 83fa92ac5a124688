#include "toolkit/Timer.h"

#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/Form.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

struct TTimer::Impl {
  TForm& owner;
  UINT_PTR id;
  int interval = 1000;
  bool enabled = false;
};

TTimer::TTimer(TForm& owner)
    : impl_(std::make_unique<Impl>(Impl{owner, static_cast<UINT_PTR>(NextControlId())})) {
  // A modal box runs its own message loop, which goes on dispatching WM_TIMER: ticks continue
  // while an error box is open, as they should.
  owner.Native().timers[impl_->id] = [this] {
    // A tick the system generated before the timer was stopped is not delivered.
    if (!impl_->enabled || !OnTimer) return;
    impl_->owner.Application().RunHandler([this] { OnTimer(*this); });
  };
}

TTimer::~TTimer() {
  KillTimer(impl_->owner.Native().window.get(), impl_->id);
  impl_->owner.Native().timers.erase(impl_->id);
}

void TTimer::SetEnabled(bool enabled) {
  const HWND window = impl_->owner.Native().window.get();
  impl_->enabled = enabled;
  if (!enabled) {
    KillTimer(window, impl_->id);
    return;
  }
  // Setting an existing timer again starts its interval anew.
  if (SetTimer(window, impl_->id, static_cast<UINT>(impl_->interval), nullptr) == 0) {
    impl_->enabled = false;
    throw std::runtime_error("Not enough timers available");
  }
}

bool TTimer::Enabled() const {
  return impl_->enabled;
}

void TTimer::SetInterval(int milliseconds) {
  impl_->interval = milliseconds;
  if (impl_->enabled) SetEnabled(true);
}

int TTimer::Interval() const {
  return impl_->interval;
}

}  // namespace vq
