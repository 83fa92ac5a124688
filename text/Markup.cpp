/*
 * Escapes text for HTML or XML byte by byte. The five markup characters become references, and
 * control bytes other than tab, line feed and carriage return, plus DEL, become U+FFFD. Every
 * other byte, UTF-8 continuations included, is copied unchanged.
 */
#include "text/Markup.h"

#include <cstdint>

namespace vq::text {

std::string EscapeMarkup(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  for (const char c : utf8) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F) {
          out += Utf8Replacement;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace vq::text
