/*
 * Formats a time of day as two-digit hour, minute and second joined by the stored time separator.
 */
#include "platform/RegionalSettings.h"

#include "platform/common/PlatformText.h"

namespace vq {
namespace {

void AppendTwoDigits(std::string& text, int value) {
  // Only the last two digits are kept: 7 gives "07", 123 gives "23".
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

RegionalSettings RegionalSettings::FromPattern(const std::string& shortDatePattern,
                                               const std::string& timeSeparator) {
  RegionalSettings settings;
  settings.shortDatePattern_ = shortDatePattern;
  settings.timeSeparator_ = timeSeparator;
  return settings;
}

std::string RegionalSettings::FormatTime24(const LocalDateTime& when) const {
  // Counted in characters, not bytes, so a one-character separator of several bytes is kept;
  // anything longer falls back to a colon.
  const std::string separator = CharacterCount(timeSeparator_) > 1 ? ":" : timeSeparator_;
  std::string text;
  AppendTwoDigits(text, when.hour);
  text += separator;
  AppendTwoDigits(text, when.minute);
  text += separator;
  AppendTwoDigits(text, when.second);
  return text;
}

}  // namespace vq
