#pragma once

// The toolkit's Win32 side, shared by its own sources and never included by a public header.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Form.h"

namespace vq {

struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct TControl::Impl {
  // Places the window for the form's new client size.
  void Follow(int formWidth, int formHeight);

  TForm* form = nullptr;
  UniqueWindow window;
  // The style the window was created with, beyond WS_CHILD and WS_VISIBLE.
  DWORD style = 0;
  TRect designed;
  int designedFormWidth = 0;
  int designedFormHeight = 0;
  TAnchors anchors;
  // What a command from the control (a button's press) runs.
  std::function<void()> onCommand;
  // What runs once the control has been moved or sized to follow its form.
  std::function<void()> afterFollow;
  // A font of the control's own, in place of its form's.
  UniqueFont font;
};

struct TForm::Impl {
  TApplication& application;
  UniqueWindow window;
  UniqueFont font;
  UniqueIcon bigIcon;
  UniqueIcon smallIcon;
  std::vector<TControl::Impl*> controls;
  // The form's window timers by their identifiers.
  std::map<UINT_PTR, std::function<void()>> timers;
  // The control that had the keyboard focus when the form was last deactivated.
  HWND lastFocus = nullptr;
};

// The style of a form's window with the given title-bar buttons: sizeable, with a system menu.
DWORD FormStyle(TBorderIcons icons);

// Creates a child window of the form in its font; throws when the system refuses.
UniqueWindow CreateChildWindow(TForm& form, const char* className, DWORD style, int id,
                               DWORD extendedStyle = 0);

// A fresh identifier for a child control or a timer of a form.
int NextControlId();

}  // namespace vq
