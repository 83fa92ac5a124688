#pragma once

#include <optional>
#include <string>

namespace vq {

// The user's documents folder, without a trailing separator, created when it is missing;
// nothing when it cannot be determined.
std::optional<std::string> UserDocumentsFolder();

// The separator that joins a folder and a file name on this platform.
inline constexpr char PathSeparator = '/';

}  // namespace vq
