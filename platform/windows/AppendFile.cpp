#include "platform/AppendFile.h"

#include <windows.h>

#include <utility>

#include "platform/IoError.h"
#include "platform/PlainFile.h"

namespace vq {
namespace {

// The object keeps its file in an int, as the Linux one keeps a descriptor. A kernel handle
// has only 32 significant bits, so it goes there and back unchanged, and
// INVALID_HANDLE_VALUE becomes -1.
HANDLE FileHandle(int fd) {
  return LongToHandle(fd);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

// The error code of a write that did not take the whole line.
int WriteWhole(HANDLE file, std::string_view line) {
  DWORD written = 0;
  if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    return LastError();
  }
  // A file takes fewer bytes than offered only when its disk has run out of room.
  if (written != line.size()) return ERROR_DISK_FULL;
  return 0;
}

}  // namespace

AppendFile AppendFile::Open(const std::string& path) {
  return AppendFile(OpenPlainFile(path, PlainFileUse::Append));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lineStart_(other.lineStart_) {}

AppendFile::~AppendFile() {
  if (fd_ >= 0) CloseHandle(FileHandle(fd_));
}

void AppendFile::WriteWholeLine(std::string_view line) {
  if (fd_ < 0) throw EInOutError(ERROR_INVALID_HANDLE);
  const HANDLE file = FileHandle(fd_);
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END)) {
    const int error = LastError();
    CloseHandle(FileHandle(std::exchange(fd_, -1)));
    throw EInOutError(error);
  }
  if (const int error = WriteWhole(file, line); error != 0) {
    // Best effort: the write's error is what the caller must hear, whatever the cut-back does.
    if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    CloseHandle(FileHandle(std::exchange(fd_, -1)));
    throw EInOutError(error);
  }
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  // Nothing is buffered here: WriteFile has handed the line to the system already, so closing
  // is all that is left. Forcing it to the disk every second would only slow the tick.
  if (!CloseHandle(FileHandle(std::exchange(fd_, -1)))) throw EInOutError(LastError());
}

}  // namespace vq
