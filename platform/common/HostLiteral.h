#pragma once

#include <string>

namespace vq {

// The text to read as a dotted address before any lookup: "localhost" in any letter case
// stands for 127.0.0.1, any other host for itself.
std::string LiteralAddressOf(const std::string& host);

}  // namespace vq
