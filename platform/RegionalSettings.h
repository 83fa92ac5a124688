#pragma once

#include <memory>
#include <string>

#include "platform/Clock.h"

namespace vq {

// The user's regional settings that log rows depend on: the short date format and the time
// separator. Copies are cheap and independent.
class RegionalSettings {
 public:
  // The settings of the locale the user runs under, read now.
  static RegionalSettings FromUser();
  // Settings given directly: a short date pattern (d, dd, M, MM, yy, yyyy, quoted text) and
  // the time separator as the user set it.
  static RegionalSettings FromPattern(const std::string& shortDatePattern,
                                      const std::string& timeSeparator);

  // The date in the short date format.
  std::string FormatShortDate(const LocalDateTime& when) const;
  // Hour 00-23, minutes and seconds, each two digits, joined by the time separator: one
  // character; a longer setting becomes ":" and an empty one writes nothing.
  std::string FormatTime24(const LocalDateTime& when) const;

  const std::string& ShortDatePattern() const { return shortDatePattern_; }
  const std::string& TimeSeparator() const { return timeSeparator_; }

 private:
  std::string shortDatePattern_;
  std::string timeSeparator_;
};

}  // namespace vq
