// Figures with a fixed number of decimals, rounded as printf or as Qt rounds them.

#include "text/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace vq::text {
namespace {

TEST(NumbersTest, HalfWayValuesRoundEachWayAndOthersToTheNearest) {
  const struct {
    double value;
    int decimals;
    const char* toEven;
    const char* awayFromZero;
  } cases[] = {
      {0.25, 1, "0.2", "0.3"},  // exactly half-way
      {6.25, 1, "6.2", "6.3"},
      {0.125, 2, "0.12", "0.13"},
      {-0.25, 1, "-0.2", "-0.3"},
      {2.5, 0, "2", "3"},
      {3.5, 0, "4", "4"},
      {0.35, 1, "0.3", "0.3"},  // just below half-way as a double
      {0.05, 1, "0.1", "0.1"},  // just above
      {1.45, 1, "1.4", "1.4"},
      {999.95, 1, "1000.0", "1000.0"},
      {4.3925, 3, "4.393", "4.393"},
      {0.0, 2, "0.00", "0.00"},
      {-0.0, 1, "-0.0", "0.0"},
      {-0.04, 1, "-0.0", "-0.0"},
      {0.25, 0, "0", "0"},
      {12.5, 1, "12.5", "12.5"},
      {1e20, 1, "100000000000000000000.0", "100000000000000000000.0"},
      {std::numeric_limits<double>::denorm_min(), 3, "0.000", "0.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.value, c.decimals, HalfWay::ToEven), c.toEven) << c.value;
    EXPECT_EQ(FixedText(c.value, c.decimals, HalfWay::AwayFromZero), c.awayFromZero) << c.value;
  }
  EXPECT_EQ(FixedText(std::numeric_limits<double>::max(), 0).size(), 309u);
}

// What the text, the JSON and the report printed with printf (the tests run in the C locale),
// for dyadic values (where half-way ones are), random ones and large ones.
TEST(NumbersTest, ToEvenIsWhatPrintfPrints) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> figure(-1000, 1000);
  std::uniform_real_distribution<double> exponent(-30, 30);
  std::string text;
  const auto check = [&](double value) {
    for (int decimals = 0; decimals <= 6; ++decimals) {
      char printed[512];
      std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
      text.clear();
      AppendFixed(text, value, decimals);
      ASSERT_EQ(text, printed) << value << " with " << decimals;
    }
  };
  for (int k = -4096; k <= 4096; ++k) check(k / 256.0);
  for (int i = 0; i < 20000; ++i) check(figure(random));
  for (int i = 0; i < 2000; ++i) check(std::pow(10.0, exponent(random)));
}

TEST(NumbersTest, AppendingKeepsWhatWasThere) {
  std::string text = "loss ";
  AppendFixed(text, 12.34567, 2);
  EXPECT_EQ(text, "loss 12.35");
}

}  // namespace
}  // namespace vq::text
