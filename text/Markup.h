#pragma once

#include <string>
#include <string_view>

#include "text/Utf8.h"

namespace vq::text {

// Valid UTF-8 made safe as HTML or XML text and attribute value: & < > " ' as references, and
// the control characters neither allows (all below 0x20 but tab, line feed and carriage
// return, and 0x7F) as U+FFFD. Nothing in it can end a CDATA section, a comment or a tag.
std::string EscapeMarkup(std::string_view utf8);

// The two together, for a text from the log that goes into HTML or SVG.
inline std::string MarkupFromLogText(std::string_view bytes) {
  return EscapeMarkup(Utf8FromLogText(bytes));
}

}  // namespace vq::text
