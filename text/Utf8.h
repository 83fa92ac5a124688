#pragma once

#include <string>
#include <string_view>

namespace vq::text {

// Well-formed UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool IsUtf8(std::string_view bytes);

// A text from the log as valid UTF-8. The log is 8-bit text in its writer's code page: a text
// that already is valid UTF-8 (the Linux program writes it so) stays as it is; otherwise every
// byte above 127 is read as Windows-1252, and the five bytes that code page leaves undefined
// become U+FFFD.
std::string Utf8FromLogText(std::string_view bytes);

// A text from a log or a path log as it may go to a terminal: valid UTF-8 as Utf8FromLogText
// makes it, with every control character (C0, DEL, C1) and every bidirectional control (the
// embeddings, overrides, isolates and marks) replaced by U+FFFD, so that no text can move the
// cursor, recolour the screen or reorder what follows it on the line.
std::string TerminalText(std::string_view bytes);

// U+FFFD, what stands for a character that cannot be shown.
inline constexpr std::string_view Utf8Replacement = "\xEF\xBF\xBD";

}  // namespace vq::text
