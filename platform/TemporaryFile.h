#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ReplaceFile.h"

namespace vq {

// The new content of a file being replaced, under a name of its own until it is whole. Closes
// its file on every path and removes it unless it was renamed over the target. Every step
// throws EReplaceFileError with its own step.
class TemporaryFile {
 public:
  // Created, or emptied when it is left over from an earlier attempt.
  explicit TemporaryFile(std::string path);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content);
  void Close();
  // Replaces `target` in one step: a reader opens the old file or the new one.
  void RenameTo(const std::string& target);

 private:
  std::string path_;
  std::intptr_t handle_;  // the system's descriptor or handle, until it is closed
  bool renamed_ = false;
};

}  // namespace vq
