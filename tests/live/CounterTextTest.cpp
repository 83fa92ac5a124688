/*
 * Checks that CounterText writes a signed 64-bit count as plain decimal digits with no grouping,
 * from a single zero up to fifteen digits.
 */
#include "live/CounterText.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(CounterText, IsPlainDecimalWithALoneZero) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {999, "999"},
      {1000, "1000"},
      {123456, "123456"},
      {1234567, "1234567"},
      {999'999'999'999'999, "999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(CounterText(c.value), c.text);
}

}  // namespace
}  // namespace vq
