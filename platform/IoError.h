#pragma once

#include <stdexcept>
#include <string>

namespace vq {

// A failed file operation. The code is the operating system's error code of the step that
// failed; the message is the fixed text for that code (IoErrorMessage).
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code);
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// The text shown for a system error code: "File not found", "Invalid filename",
// "File access denied", "Not a plain file", "Too many open files", "Disk full", or
// "I/O error N".
std::string IoErrorMessage(int code);

}  // namespace vq
