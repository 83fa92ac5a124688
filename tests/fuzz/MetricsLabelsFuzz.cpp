// The metrics text with any location labels and host names: every sample line must still read
// back, in the exposition format's own grammar, as the labels and hosts that went in. A label
// that breaks out of its quotes or its line is a finding.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "live/MetricsText.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The label value at `text` (just after its opening quote) unescaped; `text` moves past the
// closing quote. Nothing where the value is not well formed.
std::optional<std::string> ReadValue(std::string_view& text) {
  std::string value;
  while (!text.empty()) {
    const char c = text.front();
    text.remove_prefix(1);
    if (c == '"') return value;
    if (c == '\n') return std::nullopt;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (text.empty()) return std::nullopt;
    const char escaped = text.front();
    text.remove_prefix(1);
    if (escaped == 'n') {
      value += '\n';
    } else if (escaped == '\\' || escaped == '"') {
      value += escaped;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The location and host of a sample line (name{location="…",host="…"[,le="…"]} value);
// nothing for a sample of no location (the build's version).
std::optional<std::pair<std::string, std::string>> ReadSample(std::string_view line) {
  const std::size_t brace = line.find('{');
  Check(brace != std::string_view::npos);
  line.remove_prefix(brace + 1);
  std::optional<std::string> location;
  std::string host;
  while (true) {
    const std::size_t equals = line.find("=\"");
    Check(equals != std::string_view::npos);
    const std::string_view key = line.substr(0, equals);
    line.remove_prefix(equals + 2);
    const std::optional<std::string> value = ReadValue(line);
    Check(value.has_value());
    if (key == "location") location = *value;
    if (key == "host") host = *value;
    Check(!line.empty());
    if (line.front() == '}') break;
    Check(line.front() == ',');
    line.remove_prefix(1);
  }
  Check(line.size() > 2 && line[1] == ' ' && line.find_first_of("\n\"") == std::string::npos);
  if (!location) return std::nullopt;
  return std::pair(*location, host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input's parts, split at NUL, are the labels and hosts in turn.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  const auto board = std::make_unique<vq::MeasurementBoard>();
  std::set<std::pair<std::string, std::string>> expected;
  for (vq::LocationIndex k = 1; k <= vq::LocationCount; ++k) {
    const auto part = static_cast<std::size_t>(2 * (k - 1));
    board->LocationLabel[k] = part < parts.size() ? parts[part] : "";
    board->ServerHost[k] = part + 1 < parts.size() ? parts[part + 1] : "";
    std::string_view location = board->LocationLabel[k];
    if (location.starts_with("Location ")) location.remove_prefix(9);
    expected.emplace(location, board->ServerHost[k]);
  }
  const std::string text = vq::BuildMetricsText(*board, {true, 0, "1.0", {}});

  std::set<std::pair<std::string, std::string>> seen;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    Check(end != std::string_view::npos);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.starts_with('#') || line.find('{') == std::string_view::npos) continue;
    if (const auto sample = ReadSample(line)) seen.insert(*sample);
  }
  Check(seen == expected);
  return 0;
}
