#pragma once

#include <memory>
#include <string_view>

#include "toolkit/Object.h"

namespace vq {

class TForm;

struct TRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TRect&) const = default;
};

// The edges of its form that a control keeps its distance to when the form is resized; a
// control anchored on both opposite edges stretches.
struct TAnchors {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;
};

// Where a control goes when its form's client area changes from `designed` to `now`.
TRect AnchoredBounds(const TRect& bounds, TAnchors anchors, int designedWidth, int designedHeight,
                     int nowWidth, int nowHeight);

// A control placed on a form; it lives as long as this object.
class TControl : public TObject {
 public:
  ~TControl() override;

  // Bounds as designed for the form's current client size.
  void SetBounds(int left, int top, int width, int height);
  void SetAnchors(TAnchors anchors);
  TRect Bounds() const;
  // Text reads left to right whatever the reading order of the form.
  void SetLeftToRight();

  // The toolkit's own view of the control; opaque outside the toolkit.
  struct Impl;
  Impl& Native() const { return *impl_; }

 protected:
  TControl(TForm& parent, std::unique_ptr<Impl> impl);

 private:
  TForm& parent_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
