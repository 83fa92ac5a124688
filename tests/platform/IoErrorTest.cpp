/*
 * Checks that EInOutError keeps the system code it was built from, and that its what() and
 * IoErrorMessage give the same fixed text. Several codes share one text. Codes without a text of
 * their own, zero included, give "I/O error" followed by the number, e.g. EIO gives "I/O error 5".
 */
#include "platform/IoError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace vq {
namespace {

struct ErrorText {
  int code;
  const char* message;
};

TEST(EInOutError, CarriesTheSystemCodeAndItsFixedText) {
  const ErrorText cases[] = {
      {ENOENT, "File not found"},
      {ENOTDIR, "Invalid filename"},
      {ENAMETOOLONG, "Invalid filename"},
      {EACCES, "File access denied"},
      {EPERM, "File access denied"},
      {EROFS, "File access denied"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EISDIR, "File access denied"},
      {ENXIO, "Not a plain file"},
      {ELOOP, "Not a plain file"},
      {EIO, "I/O error 5"},
      {EBADF, "I/O error 9"},
      {0, "I/O error 0"},
  };
  for (const ErrorText& c : cases) {
    SCOPED_TRACE(c.code);
    const EInOutError error(c.code);
    EXPECT_EQ(error.ErrorCode(), c.code);
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(IoErrorMessage(c.code), c.message);
  }
}

}  // namespace
}  // namespace vq
