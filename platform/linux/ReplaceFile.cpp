#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace vq {
namespace {

// The error code of a write that did not take the whole content; 0 when it did.
int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A regular file takes nothing only when its filesystem has run out of room.
    if (written == 0) return ENOSPC;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Closes the descriptor on every path and removes the unfinished temporary file.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EReplaceFileError(ReplaceStep::Create, errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content) {
    if (const int error = WriteAll(fd_, content); error != 0) {
      throw EReplaceFileError(ReplaceStep::Write, error);
    }
  }
  void Close() {
    // Linux releases the descriptor even when close fails, so it must not be closed again.
    if (::close(std::exchange(fd_, -1)) != 0) throw EReplaceFileError(ReplaceStep::Close, errno);
  }
  void RenameTo(const std::string& target) {
    // rename replaces the target in one step: a reader opens the old file or the new one.
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      throw EReplaceFileError(ReplaceStep::Rename, errno);
    }
    renamed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view content) {
  TemporaryFile temporary(path + ".tmp");
  temporary.Write(content);
  // Handing the bytes to the system is enough for a reader on this machine; forcing them to
  // the disk every second would only add disk writes.
  temporary.Close();
  temporary.RenameTo(path);
}

}  // namespace vq
