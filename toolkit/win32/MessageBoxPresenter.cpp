#include "toolkit/MessageBoxPresenter.h"

#include <windows.h>

namespace vq {

void MessageBoxPresenter::ShowError(const std::string& caption, const std::string& text) {
  // The active window is the main form once it is visible; before that (a failure while the
  // form is being shown) the box stands alone, and the form opens when it is dismissed.
  MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace vq
