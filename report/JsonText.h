#pragma once

#include <string>
#include <string_view>

namespace vq {

// Appends `text` as a JSON string, quotes included: control characters, quotes and backslashes
// escaped, and every byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that the
// line stays valid JSON and valid UTF-8 whatever a label or host name holds.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vq
