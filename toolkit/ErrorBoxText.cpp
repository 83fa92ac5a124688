#include "toolkit/ErrorBoxText.h"

namespace vq {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Compared as unsigned so that 8-bit characters (codes above 127) count as above ".".
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

}  // namespace vq
