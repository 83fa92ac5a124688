#pragma once

#include <string>
#include <string_view>

#include "toolkit/Control.h"

namespace vq {

// A multi-line text area the user can edit. Lines are separated by CR LF, both ways.
class TMemo final : public TControl {
 public:
  TMemo(TForm& parent, std::string_view name);

  // Replaces the whole text.
  void SetText(const std::string& text);
  std::string Text() const;
  void SetWordWrap(bool wrap);
  void SetScrollBars(bool shown);
};

}  // namespace vq
