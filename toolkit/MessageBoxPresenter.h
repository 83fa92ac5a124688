#pragma once

#include "toolkit/ErrorPresenter.h"

namespace vq {

class TApplication;

// The error box the user sees: modal for the application's main form (for the whole program
// while the form is not yet on screen), error icon, one OK button.
class MessageBoxPresenter final : public ErrorPresenter {
 public:
  explicit MessageBoxPresenter(const TApplication& application) : application_(application) {}
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  const TApplication& application_;
};

}  // namespace vq
