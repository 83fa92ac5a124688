#pragma once

#include <string>
#include <string_view>

#include "toolkit/Control.h"

namespace vq {

// A multi-line text area the user can edit. Lines are separated by CR LF, both ways.
class TMemo final : public TControl {
 public:
  TMemo(TForm& parent, std::string_view name);

  // The smallest font size that FitFontToLines chooses; below it the text scrolls instead.
  static constexpr int MinimumFontPixels = 9;

  // Replaces the whole text; where the user has scrolled to stays in view.
  void SetText(const std::string& text);
  std::string Text() const;
  void SetWordWrap(bool wrap);
  // Shown: a vertical scroll bar appears while the text is longer than the memo can show
  // (with word wrap on, no horizontal one is ever needed). Not shown: never a scroll bar.
  void SetScrollBars(bool shown);
  // Gives the memo the largest font, up to its form's and down to MinimumFontPixels, at
  // which `lines` lines fit its present height.
  void FitFontToLines(int lines);
};

}  // namespace vq
