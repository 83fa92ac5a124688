#pragma once

#include <string>

namespace vq {

// The user's documents folder followed by one path separator, so that a file name can be
// appended directly. Asks the system afresh at every call. Throws std::runtime_error("Could
// not determine My Documents path") when the folder cannot be determined.
std::string GetMyDocumentsPath();

}  // namespace vq
