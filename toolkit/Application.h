#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ErrorPresenter.h"
#include "toolkit/MessageBoxPresenter.h"

namespace vq {

class TForm;

// The application object: its title, the message loop, and the one place where an exception
// that escapes an event handler is caught and shown to the user. One per process.
class TApplication {
 public:
  // argc and argv must outlive the object.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Names the program to the user: the caption of every error box.
  void SetTitle(std::string title);
  const std::string& Title() const;
  // The id of the program's desktop entry (its file name without ".desktop"), by which a
  // window system that asks, such as Wayland's, shows the windows with the entry's name and
  // icon. The Windows program's icon is in its resources, so there it changes nothing.
  void SetDesktopEntry(std::string_view id);

  // The first form created; closing it ends the application.
  TForm* MainForm() const;

  // Shows the main form and runs the message loop until Terminate.
  void Run();
  // Handles the messages that are waiting, then returns.
  void ProcessMessages();
  // Ends the message loop; Run returns once the current handler has returned.
  void Terminate();
  bool Terminated() const;

  // Runs one event handler. An exception that escapes it is shown to the user and the
  // handler's remaining work is skipped; returns whether the handler ran to its end.
  bool RunHandler(const std::function<void()>& handler) noexcept;
  // Reports a failure in the error box. While one box is open, further failures are dropped
  // rather than stacked into more boxes.
  void ShowException(std::string_view message);
  // nullptr restores the modal message box.
  void SetErrorPresenter(ErrorPresenter* presenter);

 private:
  friend class TForm;
  void AddForm(TForm& form);
  void RemoveForm(TForm& form);

  // What the platform's toolkit keeps for the application; Application.cpp holds what every
  // platform shares.
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string title_;
  std::vector<TForm*> forms_;
  MessageBoxPresenter messageBox_{*this};
  ErrorPresenter* presenter_ = &messageBox_;
  bool errorBoxOpen_ = false;
  bool terminated_ = false;
};

}  // namespace vq
