#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vq {

class TForm;

// One notification on the desktop, as the program numbers it: a later one with the same
// number replaces it in place.
struct TNotification {
  std::uint64_t number = 0;
  std::string summary;
  std::string body;
  bool critical = false;
};

// The desktop's own notifications: the freedesktop notification service over D-Bus on Linux,
// the notification area (the program's icon in the tray while it lives, with a balloon) on
// Windows. Where the desktop has no such service, nothing shows, it is said once on standard
// error and every call returns at once: the measuring goes on.
class TNotifier {
 public:
  // `form` gives the program's name and icon; the notifier must not outlive it.
  explicit TNotifier(TForm& form);
  ~TNotifier();
  TNotifier(const TNotifier&) = delete;
  TNotifier& operator=(const TNotifier&) = delete;

  // Shows the notification, or replaces the one shown under its number; false when there is
  // nowhere to show it. Never blocks on the service: what it answers is taken as it comes.
  bool Show(const TNotification& notification);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
