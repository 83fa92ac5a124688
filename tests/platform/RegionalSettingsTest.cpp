/*
 * Tests RegionalSettings in two parts: FromPattern with an explicit date pattern and separator,
 * and FromUser, which reads the time locale from LC_ALL, LC_TIME and LANG. In date patterns, d and
 * M give unpadded numbers, dd and MM give two digits, and yy and yyyy give the short and full
 * year. Text in single quotes is copied literally, and '' gives one quote. Times always come out
 * in 24-hour form, hours, minutes and seconds.
 */
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vq {
namespace {

// Fields in order: year, month, day, hour, minute, second, then a last field. A one-digit day and
// month make padding visible; shorter braced values, such as {1999, 12, 31}, leave the remaining
// fields zero.
constexpr LocalDateTime FifthOfMarch{2024, 3, 5, 14, 7, 9, 0};

TEST(RegionalSettings, ShortDateFollowsThePattern) {
  const struct {
    const char* pattern;
    LocalDateTime when;
    const char* expected;
  } cases[] = {
      {"dd.MM.yyyy", FifthOfMarch, "05.03.2024"}, {"M/d/yyyy", FifthOfMarch, "3/5/2024"},
      {"yyyy-MM-dd", FifthOfMarch, "2024-03-05"}, {"d.M.yy", {1999, 12, 31}, "31.12.99"},
      {"dd;MM;yyyy", FifthOfMarch, "05;03;2024"}, {"d.MM.yy 'г'.", FifthOfMarch, "5.03.24 г."},
      {"yyyy''MM", FifthOfMarch, "2024'03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The ":" separator plays no part in dates; e.g. "d.M.yy" on 1999-12-31 gives "31.12.99", with
    // yy keeping the last two digits.
    EXPECT_EQ(RegionalSettings::FromPattern(c.pattern, ":").FormatShortDate(c.when), c.expected);
  }
}

TEST(RegionalSettings, TimeIsTwentyFourHourJoinedByOneSeparatorCharacter) {
  const struct {
    const char* separator;
    LocalDateTime when;
    const char* expected;
  } cases[] = {
      {":", FifthOfMarch, "14:07:09"},
      {".", FifthOfMarch, "14.07.09"},
      {"", FifthOfMarch, "140709"},
      {"::", FifthOfMarch, "14:07:09"},
      {" h ", FifthOfMarch, "14:07:09"},
      {"\u2236", FifthOfMarch, "14\u223607\u223609"},
      {":", {2024, 3, 6, 0, 0, 0}, "00:00:00"},
      {":", {2024, 3, 6, 23, 59, 59}, "23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.separator);
    // An empty separator joins the fields directly, and both longer separators shown give ":". A
    // single character, even one of several UTF-8 bytes, is used as it is.
    EXPECT_EQ(RegionalSettings::FromPattern("dd.MM.yyyy", c.separator).FormatTime24(c.when),
              c.expected);
  }
}

// Sets the locale variables for one test and puts the caller's back afterwards.
class UserLocaleTest : public ::testing::Test {
 protected:
  // The three variables that decide the time locale; saved_ is indexed in step with this array.
  static constexpr const char* Variables[] = {"LC_ALL", "LC_TIME", "LANG"};

  UserLocaleTest() {
    // 3 is the length of Variables and saved_.
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(Variables[i]);
      if (value != nullptr) saved_[i] = value;
    }
  }
  // Variables that were unset at the start are unset again, not left empty.
  ~UserLocaleTest() override {
    for (int i = 0; i < 3; ++i) Set(Variables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

  static void Set(const char* variable, const char* value) {
    if (value == nullptr) {
      unsetenv(variable);
    } else {
      setenv(variable, value, 1);
    }
  }
  static void SetAll(const char* all, const char* time, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_TIME", time);
    Set("LANG", lang);
  }

 private:
  // An empty optional means the variable was unset when the test began.
  std::optional<std::string> saved_[3];
};

TEST_F(UserLocaleTest, ReadsTheTimeLocaleByPosixPrecedence) {
  const struct {
    const char* all;
    const char* time;
    const char* lang;
    const char* pattern;
    const char* separator;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, "dd.MM.yy", ":"},
      {nullptr, nullptr, "en_US.UTF-8", "M/d/yy", ":"},
      {"fi_FI.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "d.M.yyyy", "."},
      {nullptr, "fi_FI.UTF-8", "en_US.UTF-8", "d.M.yyyy", "."},
      {"", "de_DE.UTF-8", "en_US.UTF-8", "dd.MM.yy", ":"},
      {nullptr, nullptr, "fr_CA.UTF-8", "yyyy-MM-dd", " h "},
      // The bare C/POSIX locale, however it is named or reached, writes ISO dates.
      {nullptr, nullptr, nullptr, "yyyy-MM-dd", ":"},
      {"C", nullptr, "de_DE.UTF-8", "yyyy-MM-dd", ":"},
      {"POSIX", nullptr, nullptr, "yyyy-MM-dd", ":"},
      {nullptr, "C.UTF-8", "de_DE.UTF-8", "yyyy-MM-dd", ":"},
  };
  // The rows trace the precedence: a non-empty LC_ALL wins, then LC_TIME, then LANG, and an empty
  // LC_ALL counts as unset. No variables at all, or C, POSIX or C.UTF-8, give yyyy-MM-dd with ":".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.time ? c.time : "-") + " " +
                 (c.lang ? c.lang : "-"));
    // All three variables are set on every pass, so nothing from an earlier row carries over.
    SetAll(c.all, c.time, c.lang);
    const RegionalSettings settings = RegionalSettings::FromUser();
    EXPECT_EQ(settings.ShortDatePattern(), c.pattern);
    EXPECT_EQ(settings.TimeSeparator(), c.separator);
  }
}

TEST_F(UserLocaleTest, ATwelveHourUserFormatStillGivesATwentyFourHourTime) {
  SetAll("en_US.UTF-8", nullptr, nullptr);
  const RegionalSettings settings = RegionalSettings::FromUser();
  // en_US gives the pattern M/d/yy, hence "3/5/24", yet the time below stays "14", not a 12-hour
  // value.
  EXPECT_EQ(settings.FormatShortDate(FifthOfMarch), "3/5/24");
  EXPECT_EQ(settings.FormatTime24(FifthOfMarch), "14:07:09");
}

}  // namespace
}  // namespace vq
