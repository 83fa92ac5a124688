#pragma once

#include <memory>
#include <string>

#include "toolkit/Object.h"

namespace vq {

class TApplication;

// The buttons in a form's title bar besides Close.
struct TBorderIcons {
  bool minimize = true;
  bool maximize = true;
};

// A top-level window. The first form created is the application's main form.
class TForm : public TObject {
 public:
  explicit TForm(TApplication& application);
  ~TForm() override;

  TApplication& Application() const;

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // The size of the area inside the frame, at 96 pixels per inch.
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetBorderIcons(TBorderIcons icons);
  // The platform's default user-interface font, this many pixels high; controls inherit it.
  void SetFontHeight(int pixels);
  // An image from the program's resources, e.g. ":/vq/Icon.png".
  void SetIcon(const std::string& resourcePath);

  // Runs OnShow, then makes the form visible (also when OnShow failed).
  void Show();
  void Hide();
  bool Visible() const;
  // Asks the form to close, as the user does with the title bar's Close: runs OnClose, then
  // acts on the close action.
  void Close();

  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  // The system announced new regional settings.
  TNotifyEvent OnLocaleChange;

  // The toolkit's own view of the form; opaque outside the toolkit.
  struct Impl;
  Impl& Native() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
