#pragma once

#include <string>
#include <string_view>

namespace vq::trace {

// A text from the log as valid UTF-8. The log is 8-bit text in its writer's code page: a text
// that already is valid UTF-8 (the Linux program writes it so) stays as it is; otherwise every
// byte above 127 is read as Windows-1252, and the five bytes that code page leaves undefined
// become U+FFFD.
std::string Utf8FromLogText(std::string_view bytes);

// Valid UTF-8 made safe as HTML or XML text and attribute value: & < > " ' as references, and
// the control characters neither allows (all below 0x20 but tab, line feed and carriage
// return, and 0x7F) as U+FFFD. Nothing in it can end a CDATA section, a comment or a tag.
std::string EscapeMarkup(std::string_view utf8);

// Appends a text from the log, or any other outside text, as a JSON string, quotes included:
// made valid UTF-8 as above, then quotes, backslashes and control characters escaped.
void AppendJsonString(std::string& out, std::string_view bytes);

// The two together, for a text from the log that goes into HTML or SVG.
inline std::string MarkupFromLogText(std::string_view bytes) {
  return EscapeMarkup(Utf8FromLogText(bytes));
}

}  // namespace vq::trace
