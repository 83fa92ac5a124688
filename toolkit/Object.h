#pragma once

#include <functional>

namespace vq {

// The common base of everything that raises events; handlers receive the raiser as Sender.
class TObject {
 public:
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

 protected:
  TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& Sender)>;

// What becomes of a form once its close handler has returned: caNone keeps it open, caHide
// hides it (and, for the main form, ends the application).
enum class TCloseAction { caNone, caHide };
using TCloseEvent = std::function<void(TObject& Sender, TCloseAction& Action)>;

}  // namespace vq
