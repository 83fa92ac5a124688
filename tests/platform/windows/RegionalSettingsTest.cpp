/*
 * Tests RegionalSettings in two ways. Settings built with FromPattern must format fixed dates and
 * times exactly as the tables expect. The settings read with FromUser must give the same short
 * date as the system's own GetDateFormatEx for the same day, and must show the hour in 24-hour
 * form.
 */
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/AnsiText.h"

namespace vq {
namespace {

// The brace lists give year, month, day, hour, minute and second, with a seventh field left at 0.
// The case {1999, 12, 31} leaves every time field at its default.
constexpr LocalDateTime FifthOfMarch{2024, 3, 5, 14, 7, 9, 0};

TEST(RegionalSettings, ShortDateFollowsThePattern) {
  const struct {
    const char* pattern;
    LocalDateTime when;
    const char* expected;
  } cases[] = {
      {"dd.MM.yyyy", FifthOfMarch, "05.03.2024"}, {"M/d/yyyy", FifthOfMarch, "3/5/2024"},
      {"yyyy-MM-dd", FifthOfMarch, "2024-03-05"}, {"d.M.yy", {1999, 12, 31}, "31.12.99"},
      {"dd;MM;yyyy", FifthOfMarch, "05;03;2024"}, {"d.MM.yy 'r'.", FifthOfMarch, "5.03.24 r."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The time separator stays fixed here, so only the date pattern varies. The cases show that d
    // and M print without a leading zero while dd and MM pad to two digits, that yy keeps the last
    // two digits (1999 gives 99), and that quoted 'r' and the ';' separators pass through as
    // literal text.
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
      {":", {2024, 3, 6, 0, 0, 0}, "00:00:00"},
      {":", {2024, 3, 6, 23, 59, 59}, "23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.separator);
    // The cases show the separator rules: an empty separator joins the fields with nothing, and
    // the two- and three-character separators ("::" and " h ") both come out as a colon.
    EXPECT_EQ(RegionalSettings::FromPattern("dd.MM.yyyy", c.separator).FormatTime24(c.when),
              c.expected);
  }
}

TEST(RegionalSettings, TheUsersSettingsGiveTheSystemsOwnShortDate) {
  const RegionalSettings user = RegionalSettings::FromUser();
  ASSERT_FALSE(user.ShortDatePattern().empty());
  SYSTEMTIME date{};
  date.wYear = 2024;
  date.wMonth = 3;
  date.wDay = 5;
  wchar_t expected[128] = {};
  // The expected text is the system's own formatting of the same day with the user's short-date
  // format, converted with AnsiFromWide so that both sides compare as std::string.
  ASSERT_GT(GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, expected, 128,
                            nullptr),
            0);
  EXPECT_EQ(user.FormatShortDate(FifthOfMarch), AnsiFromWide(expected));
  // The hour 21 is past noon, so a twelve-hour user format would show 09 if FormatTime24 followed
  // it.
  EXPECT_EQ(user.FormatTime24({2024, 3, 5, 21, 7, 9}).substr(0, 2), "21")
      << "a twelve-hour user format still gives the hour from 00 to 23";
}

}  // namespace
}  // namespace vq
