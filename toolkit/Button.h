#pragma once

#include <string>
#include <string_view>

#include "toolkit/Control.h"

namespace vq {

class TButton final : public TControl {
 public:
  TButton(TForm& parent, std::string_view name);

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Presses the button as the user does.
  void Click();

  TNotifyEvent OnClick;
};

}  // namespace vq
