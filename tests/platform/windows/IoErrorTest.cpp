/*
 * Checks that EInOutError keeps the system code it was built with and gives a fixed text for each
 * code in the table. Codes without their own text, such as 0, 6, 32 and 112, fall back to "I/O
 * error " followed by the number.
 */
#include "platform/IoError.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(EInOutError, CarriesTheSystemCodeAndItsFixedText) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {222, "Not a plain file"},
      {32, "I/O error 32"},
      {112, "I/O error 112"},
      {0, "I/O error 0"},
      {6, "I/O error 6"},
  };
  // SCOPED_TRACE labels any failure with its code, because every case runs through the same loop
  // body.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const EInOutError error(c.code);
    EXPECT_EQ(error.ErrorCode(), c.code);
    EXPECT_STREQ(error.what(), c.message);
  }
}

}  // namespace
}  // namespace vq
