#include "platform/TemporaryFile.h"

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

constexpr std::intptr_t Closed = -1;

}  // namespace

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)) {
  handle_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle_ < 0) throw EReplaceFileError(ReplaceStep::Create, errno);
}

TemporaryFile::~TemporaryFile() {
  if (handle_ != Closed) ::close(static_cast<int>(handle_));
  if (!renamed_) ::unlink(path_.c_str());
}

void TemporaryFile::Write(std::string_view content) {
  if (const int error = WriteAll(static_cast<int>(handle_), content); error != 0) {
    throw EReplaceFileError(ReplaceStep::Write, error);
  }
}

void TemporaryFile::Close() {
  // Linux releases the descriptor even when close fails, so it must not be closed again.
  if (::close(static_cast<int>(std::exchange(handle_, Closed))) != 0) {
    throw EReplaceFileError(ReplaceStep::Close, errno);
  }
}

void TemporaryFile::RenameTo(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    throw EReplaceFileError(ReplaceStep::Rename, errno);
  }
  renamed_ = true;
}

}  // namespace vq
