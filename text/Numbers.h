#pragma once

#include <string>

namespace vq::text {

// How a figure is rounded where its value lies exactly half-way between two texts. Printed
// figures (the text, the JSON, the report) have always followed printf and the window's
// Qt, which only differ there: 6.25 with one decimal is "6.2" printed and "6.3" in the window.
enum class HalfWay {
  ToEven,        // printf's rule; a negative zero keeps its sign ("-0.0")
  AwayFromZero,  // QString::number(value, 'f', decimals); zero is never signed
};

// `value` with `decimals` digits (0 to 17) after a point, whatever the process's locale:
// JSON and the report's SVG need the point, and the window shows it too.
std::string FixedText(double value, int decimals, HalfWay halfWay = HalfWay::ToEven);
void AppendFixed(std::string& out, double value, int decimals, HalfWay halfWay = HalfWay::ToEven);

}  // namespace vq::text
