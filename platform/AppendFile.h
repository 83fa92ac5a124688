#pragma once

#include <string>
#include <string_view>

namespace vq {

// Appends one whole line to a file, creating the file when it is missing. The file is opened,
// written and closed within the call and never held open. When the write fails or is short,
// the file is cut back to its size before the line, so it never holds a partial line; it is
// closed on every path. Throws EInOutError with the code of the failed step.
void AppendWholeLine(const std::string& path, std::string_view line);

}  // namespace vq
