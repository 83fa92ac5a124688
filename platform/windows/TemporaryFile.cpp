#include "platform/TemporaryFile.h"

#include <windows.h>

#include <utility>

namespace vq {
namespace {

int LastError() {
  return static_cast<int>(GetLastError());
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

const std::intptr_t Closed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)) {
  const HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EReplaceFileError(ReplaceStep::Create, LastError());
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

TemporaryFile::~TemporaryFile() {
  if (handle_ != Closed) CloseHandle(AsHandle(handle_));
  if (!renamed_) DeleteFileA(path_.c_str());
}

void TemporaryFile::Write(std::string_view content) {
  while (!content.empty()) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr)) {
      throw EReplaceFileError(ReplaceStep::Write, LastError());
    }
    // A file takes nothing only when its disk has run out of room.
    if (written == 0) throw EReplaceFileError(ReplaceStep::Write, ERROR_DISK_FULL);
    content.remove_prefix(written);
  }
}

void TemporaryFile::Close() {
  if (!CloseHandle(AsHandle(std::exchange(handle_, Closed)))) {
    throw EReplaceFileError(ReplaceStep::Close, LastError());
  }
}

void TemporaryFile::RenameTo(const std::string& target) {
  // MoveFileEx with REPLACE_EXISTING swaps the file in one step; it fails while a reader
  // holds the old file open without delete sharing, and the next tick tries again.
  if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw EReplaceFileError(ReplaceStep::Rename, LastError());
  }
  renamed_ = true;
}

}  // namespace vq
