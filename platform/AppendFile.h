#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// A regular file opened for appending whole lines, created when it is missing, never through
// a link nor waiting on a pipe (OpenPlainFile). Every step throws
// EInOutError with the system's code at its first failure, and the file is closed on every
// path, so that the next attempt can succeed.
class AppendFile {
 public:
  static AppendFile Open(const std::string& path);
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  AppendFile& operator=(AppendFile&&) = delete;

  // Writes the line in one piece. When the write fails or is short, the file is cut back to
  // its size before the line, so it never holds a partial line, and closed.
  void WriteWholeLine(std::string_view line);
  // Hands everything to the system and closes the file. Where the system reports a write
  // error only at the close, the line written last is cut back as after a failed write.
  void Close();

 private:
  explicit AppendFile(int fd) : fd_(fd) {}
  int fd_;
  // The file's size before the line written last; -1 before any line.
  std::int64_t lineStart_ = -1;
};

}  // namespace vq
