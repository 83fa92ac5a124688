#pragma once

#include <string>
#include <string_view>

#include "platform/IoError.h"

namespace vq {

// The step of a file replacement that failed.
enum class ReplaceStep { Create, Write, Close, Rename };

// A failed replacement: the step and the system's error code of that step.
class EReplaceFileError : public EInOutError {
 public:
  EReplaceFileError(ReplaceStep step, int code) : EInOutError(code), step_(step) {}
  ReplaceStep Step() const { return step_; }

 private:
  ReplaceStep step_;
};

// The name of a step, for messages: "create", "write", "close", "rename".
const char* ReplaceStepName(ReplaceStep step);

// Replaces the file at `path` with `content` so that a reader sees either the old file whole
// or the new one whole, never a part: the content goes into `path` + ".tmp" in the same folder
// (created or emptied), is handed to the system and closed, and the temporary file is then
// renamed over `path`. Throws EReplaceFileError at the first failing step; the temporary file
// is removed then, and `path` is left as it was.
void ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace vq
