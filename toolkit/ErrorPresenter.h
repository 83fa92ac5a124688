#pragma once

#include <string>

namespace vq {

// Shows the user one error and returns once the user has dismissed it. The application's
// own presenter is a modal message box; a test puts a recorder in its place.
class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};

}  // namespace vq
