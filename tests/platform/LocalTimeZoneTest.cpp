// Linux only: there the zone comes from TZ or /etc/localtime, and a test can change TZ in its
// own process; Windows asks the system at every reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace vq {
namespace {

// Sets TZ for a test's length and puts back what was there.
class ScopedTimeZoneVariable {
 public:
  ScopedTimeZoneVariable() {
    if (const char* old = std::getenv("TZ")) old_ = old;
  }
  ~ScopedTimeZoneVariable() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZoneVariable(const ScopedTimeZoneVariable&) = delete;
  ScopedTimeZoneVariable& operator=(const ScopedTimeZoneVariable&) = delete;
  void Set(const char* zone) { setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> old_;
};

int MinuteOfDay(int hour, int minute) {
  return hour * 60 + minute;
}

TEST(LocalNow, FollowsAChangeOfTheTimeZoneWithoutARestart) {
  // POSIX zone rules, so that no zone database is needed; the sign is west of Greenwich.
  struct Case {
    const char* zone;
    int eastOfUtcMinutes;
  };
  const Case cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 330}, {"<-03>3", -180}, {"UTC0", 0}};
  ScopedTimeZoneVariable tz;
  for (const Case& c : cases) {
    tz.Set(c.zone);
    const std::time_t before = std::time(nullptr);
    const LocalDateTime local = LocalNow();
    std::tm utc{};
    gmtime_r(&before, &utc);
    const int expected = (MinuteOfDay(utc.tm_hour, utc.tm_min) + c.eastOfUtcMinutes + 1440) % 1440;
    const int shown = MinuteOfDay(local.hour, local.minute);
    // The minute may have turned between the two readings.
    EXPECT_TRUE(shown == expected || shown == (expected + 1) % 1440)
        << c.zone << ": shown " << shown << ", expected " << expected;
  }
}

}  // namespace
}  // namespace vq
