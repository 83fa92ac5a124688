#include "toolkit/MessageBoxPresenter.h"

#include "toolkit/Application.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

void MessageBoxPresenter::ShowError(const std::string& caption, const std::string& text) {
  // Owned by the main form, whichever program is active: the form is disabled while the box
  // is open, so no Stop or close can run nested inside it. Before the form is on screen (a
  // failure while it is being shown) the box stands alone, modal for every window of the
  // program, and the form opens when it is dismissed.
  const TForm* main = application_.MainForm();
  const HWND owner = main != nullptr && main->Visible() ? main->Native().window.get() : nullptr;
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK | modality);
}

}  // namespace vq
