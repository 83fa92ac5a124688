#pragma once

#include <cstddef>
#include <string>

namespace vq {

// How many characters an 8-bit text holds in the platform's encoding: a character may take
// several bytes (UTF-8, double-byte code pages). Each platform defines it.
std::size_t CharacterCount(const std::string& text);

}  // namespace vq
