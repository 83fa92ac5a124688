#pragma once

#include <optional>
#include <string>

// PathSeparator, the character that joins a folder and a file name on this platform; the build
// puts the platform's own header folder on the include path.
#include "platform_choice/PathSeparator.h"

namespace vq {

// The user's documents folder, without a trailing separator, created when it is missing;
// nothing when it cannot be determined.
std::optional<std::string> UserDocumentsFolder();

}  // namespace vq
