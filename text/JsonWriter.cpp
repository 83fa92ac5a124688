/*
 * Streams JSON onto a caller's string. AppendJsonString turns any bytes into a quoted, escaped
 * UTF-8 string. JsonWriter places commas with just two flags: every value goes through
 * BeforeValue, and Key writes its own comma and sets afterKey_ so the value after it adds none.
 * Begin calls clear needComma_ so a container's first member gets no comma. End calls set it so
 * the next sibling does.
 */
#include "text/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/Numbers.h"
#include "text/Utf8.h"

namespace vq::text {
namespace {

bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

void AppendEscaped(std::string& out, std::string_view utf8) {
  constexpr char Hex[] = "0123456789abcdef";
  std::size_t plain = 0;  // the start of the run not yet appended
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (!NeedsEscape(byte)) continue;
    // Bytes are copied in runs between escapes rather than one at a time; plain marks where the
    // pending run begins.
    out.append(utf8, plain, i - plain);
    plain = i + 1;
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else {
      const char escaped[] = {'\\', 'u', '0', '0', Hex[byte >> 4], Hex[byte & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
  out.append(utf8, plain);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  if (IsUtf8(bytes)) {
    AppendEscaped(out, bytes);
  } else {
    AppendEscaped(out, Utf8FromLogText(bytes));
  }
  out += '"';
}

void JsonWriter::BeforeValue() {
  // A key has already written any comma it needed, so the value after it adds none.
  if (afterKey_) {
    afterKey_ = false;
  } else if (needComma_) {
    out_ += ',';
  }
  needComma_ = true;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  needComma_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  needComma_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  needComma_ = true;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  if (needComma_) out_ += ',';
  AppendJsonString(out_, name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view bytes) {
  BeforeValue();
  AppendJsonString(out_, bytes);
  return *this;
}

JsonWriter& JsonWriter::Encoded(std::string_view json) {
  BeforeValue();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Signed(std::int64_t value) {
  BeforeValue();
  char text[24];
  // 24 chars hold any 64-bit integer, sign included; to_chars returns the end of what it wrote.
  out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  return *this;
}

JsonWriter& JsonWriter::Unsigned(std::uint64_t value) {
  BeforeValue();
  char text[24];
  out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  return *this;
}

JsonWriter& JsonWriter::Fixed(double value, int decimals) {
  // JSON has no number for these.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  AppendFixed(out_, value, decimals);
  return *this;
}

}  // namespace vq::text
