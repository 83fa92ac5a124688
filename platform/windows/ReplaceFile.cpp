#include "platform/ReplaceFile.h"

#include <windows.h>

#include <utility>

namespace vq {
namespace {

int LastError() {
  return static_cast<int>(GetLastError());
}

// Closes the handle on every path and removes the unfinished temporary file.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {
    file_ = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) throw EReplaceFileError(ReplaceStep::Create, LastError());
  }
  ~TemporaryFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!renamed_) DeleteFileA(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content) {
    while (!content.empty()) {
      DWORD written = 0;
      if (!WriteFile(file_, content.data(), static_cast<DWORD>(content.size()), &written,
                     nullptr)) {
        throw EReplaceFileError(ReplaceStep::Write, LastError());
      }
      // A file takes nothing only when its disk has run out of room.
      if (written == 0) throw EReplaceFileError(ReplaceStep::Write, ERROR_DISK_FULL);
      content.remove_prefix(written);
    }
  }
  void Close() {
    if (!CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE))) {
      throw EReplaceFileError(ReplaceStep::Close, LastError());
    }
  }
  void RenameTo(const std::string& target) {
    // MoveFileEx with REPLACE_EXISTING swaps the file in one step; it fails while a reader
    // holds the old file open without delete sharing, and the next tick tries again.
    if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      throw EReplaceFileError(ReplaceStep::Rename, LastError());
    }
    renamed_ = true;
  }

 private:
  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool renamed_ = false;
};

}  // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view content) {
  TemporaryFile temporary(path + ".tmp");
  temporary.Write(content);
  // WriteFile has handed the bytes to the system; forcing them to the disk every second would
  // only add disk writes.
  temporary.Close();
  temporary.RenameTo(path);
}

}  // namespace vq
