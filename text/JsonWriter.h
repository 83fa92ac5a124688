#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::text {

// Appends a text from the log, or any other outside text, as a JSON string, quotes included:
// made valid UTF-8 as Utf8FromLogText does, then quotes, backslashes and control characters
// escaped (these as \u00XX).
void AppendJsonString(std::string& out, std::string_view bytes);

// JSON written as it is made, onto the end of `out`: values, and the keys of objects, in the
// order they are given; the commas come by themselves, and nothing is spaced out. The writer
// keeps no text of its own, so the caller may pass `out` on and empty it between any two
// calls: a long document need not be held whole. Numbers never follow the locale.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The next value's name, inside an object.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view bytes);
  // A value already written as JSON (a string with its quotes, a number): what a long list
  // repeats, encoded once.
  JsonWriter& Encoded(std::string_view json);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  template <std::integral T>
  requires(!std::same_as<T, bool>) JsonWriter& Number(T value) {
    if constexpr (std::signed_integral<T>) {
      return Signed(value);
    } else {
      return Unsigned(value);
    }
  }
  // With `decimals` digits after the point, as printf's "%.*f" in the C locale has it; null
  // for what is not a finite number.
  JsonWriter& Fixed(double value, int decimals);

  // The value, or null without one.
  template <std::integral T>
  JsonWriter& NumberOrNull(const std::optional<T>& value) {
    return value ? Number(*value) : Null();
  }
  JsonWriter& StringOrNull(const std::optional<std::string>& value) {
    return value ? String(*value) : Null();
  }

 private:
  JsonWriter& Signed(std::int64_t value);
  JsonWriter& Unsigned(std::uint64_t value);
  void BeforeValue();

  std::string& out_;
  bool afterKey_ = false;
  bool needComma_ = false;
};

}  // namespace vq::text
