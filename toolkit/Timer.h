#pragma once

#include <memory>

#include "toolkit/Object.h"

namespace vq {

class TForm;

// Raises OnTimer on the main thread every Interval milliseconds while enabled. Enabling it,
// or changing the interval of an enabled timer, starts the interval anew.
class TTimer final : public TObject {
 public:
  explicit TTimer(TForm& owner);
  ~TTimer() override;

  // Throws "Not enough timers available" when the system has no timer left.
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetInterval(int milliseconds);
  int Interval() const;

  TNotifyEvent OnTimer;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
