// The date and time recognisers over any text: no crash, and every reading they give is a
// real date or time that writes back as what was read.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "trace/log/DateText.h"
#include "trace/log/LocalTime.h"

namespace {

using namespace vq::trace;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto date = RecognizeDate(text)) {
    bool any = false;
    for (const std::int64_t day : date->days) {
      if (day == NoDay) continue;
      any = true;
      // Years 1 to 9999: the day goes back to a valid date with the same day number.
      const CivilTime civil = CivilFromLocalSeconds(day * SecondsPerDay);
      Check(IsValidDate(civil.year, civil.month, civil.day));
      Check(DaysFromCivil(civil.year, civil.month, civil.day) == day);
    }
    Check(any);
    Check(!date->shape.empty());
  }

  if (const auto second = ParseTimeOfDay(text)) Check(*second >= 0 && *second < SecondsPerDay);

  if (const auto when = ParseIso(text)) {
    // What is read writes back as the same time, and that text reads as it again.
    const std::string iso = FormatIso(*when);
    Check(ParseIso(iso) == when);
    Check(text.size() <= iso.size() && iso.starts_with(text.substr(0, 10)));
  }

  (void)DateOrderFromPattern(text);
  return 0;
}
