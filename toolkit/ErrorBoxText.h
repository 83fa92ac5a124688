#pragma once

#include <string>
#include <string_view>

namespace vq {

// The text of the box that reports an exception: its message, with "." added when the message
// is not empty and its last character's code is above that of "." (so "...", " ", "!" and "-"
// endings are left as they are).
std::string ErrorBoxText(std::string_view message);

}  // namespace vq
