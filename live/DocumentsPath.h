#pragma once

#include <functional>
#include <string>

namespace vq {

// Gives the user's documents folder followed by one path separator, or throws when it cannot
// be determined. Asked afresh at every use, so a moved or recreated folder is followed.
using DocumentsPathFn = std::function<std::string()>;

}  // namespace vq
