#pragma once

#include "toolkit/ErrorPresenter.h"

namespace vq {

// The error box the user sees: modal, error icon, one OK button.
class MessageBoxPresenter final : public ErrorPresenter {
 public:
  void ShowError(const std::string& caption, const std::string& text) override;
};

}  // namespace vq
