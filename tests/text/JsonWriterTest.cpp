// The one JSON writer: structure, escaping, numbers, and text passed on as it is made.

#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "text/Utf8.h"

namespace vq::text {
namespace {

// The writer places the commas itself: every value after the first in an array, and every key
// after the first in an object, is preceded by one, while a container closed straight after it
// opens stays empty. Three levels of nesting check that each open container keeps its own count.
TEST(JsonWriterTest, CommasComeBetweenValuesAndKeysAtEveryDepth) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Key("empty").BeginObject().EndObject();
  json.Key("none").BeginArray().EndArray();
  json.Key("nested").BeginArray();
  json.BeginArray().Number(1).Number(2).EndArray();
  json.BeginObject().Key("a").Null().Key("b").Bool(true).EndObject();
  // The object closed just before opened at the array's level, so the array must still know that
  // it already holds values; false therefore gets a comma.
  json.Bool(false);
  json.EndArray();
  json.Key("last").String("x");
  json.EndObject();
  EXPECT_EQ(out, R"({"empty":{},"none":[],"nested":[[1,2],{"a":null,"b":true},false],"last":"x"})");
}

// A line of the path log, as its writer will make it.
TEST(JsonWriterTest, WritesAPathLogHop) {
  std::string out;
  JsonWriter json(out);
  const std::optional<std::string> silent;
  // StringOrNull with an empty optional writes the JSON null, not an empty string.
  json.BeginObject().Key("ttl").Number(1).Key("address").StringOrNull(silent);
  // Fixed pads to the decimals asked for (0.25 with three gives 0.250), and a Null inside an array
  // is separated like any other value.
  json.Key("rtt_ms").BeginArray().Fixed(0.25, 3).Null().EndArray().EndObject();
  EXPECT_EQ(out, R"({"ttl":1,"address":null,"rtt_ms":[0.250,null]})");
}

// Fixed rounds half-way values to even: 6670557.25 is exact as a double, so one decimal gives .2,
// while 4.3925 as a double lies just above half-way and gives 4.393. NaN and either infinity have
// no JSON form and are written as null.
TEST(JsonWriterTest, NumbersAreWrittenInFullAndNeverAsWhatJsonCannotRead) {
  // Each case is a plain function pointer, so its lambda must capture nothing.
  const struct {
    void (*write)(JsonWriter&);
    const char* text;
  } cases[] = {
      {[](JsonWriter& j) { j.Number(std::numeric_limits<std::int64_t>::min()); },
       "-9223372036854775808"},
      {[](JsonWriter& j) { j.Number(std::numeric_limits<std::uint64_t>::max()); },
       "18446744073709551615"},
      {[](JsonWriter& j) { j.Number(std::uint16_t{65535}); }, "65535"},
      {[](JsonWriter& j) { j.Number(-7); }, "-7"},
      {[](JsonWriter& j) { j.Fixed(4.3925, 3); }, "4.393"},
      {[](JsonWriter& j) { j.Fixed(6670557.25, 1); }, "6670557.2"},
      {[](JsonWriter& j) { j.Fixed(0, 4); }, "0.0000"},
      {[](JsonWriter& j) { j.Fixed(std::nan(""), 2); }, "null"},
      {[](JsonWriter& j) { j.Fixed(-std::numeric_limits<double>::infinity(), 2); }, "null"},
      {[](JsonWriter& j) { j.NumberOrNull(std::optional<int>()); }, "null"},
      {[](JsonWriter& j) { j.NumberOrNull(std::optional<int>(-3)); }, "-3"},
  };
  // A fresh output and writer per case keep one case's text and comma state out of the next.
  for (const auto& c : cases) {
    std::string out;
    JsonWriter json(out);
    c.write(json);
    EXPECT_EQ(out, c.text);
  }
}

// Every case is written once as a string value and once as a key, so keys are shown to get exactly
// the same escaping and conversion.
TEST(JsonWriterTest, StringsAndKeysAreEscapedAndMadeUtf8) {
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\" \\ back/slash", R"("say \"hi\" \\ back/slash")"},
      {std::string("tab\tline\nnul") + '\0' + "\x1F\x7F", R"("tab\u0009line\u000anul\u0000\u001f)"
                                                          "\x7F\""},
      {"\xC3\x84rhus \xE2\x82\xAC", "\"\xC3\x84rhus \xE2\x82\xAC\""},  // UTF-8 kept
      {"\xC4rhus \x80", "\"\xC3\x84rhus \xE2\x82\xAC\""},              // Windows-1252 read
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    std::string out;
    // The writer appends straight into the string it was given, so a temporary writer is enough
    // and its text outlives it.
    JsonWriter(out).String(c.bytes);
    EXPECT_EQ(out, c.json);
    // Cleared so the second check compares only the object around the key.
    out.clear();
    JsonWriter(out).BeginObject().Key(c.bytes).Null().EndObject();
    EXPECT_EQ(out, "{" + c.json + ":null}");
  }
}

// Whatever bytes come in, what comes out parses as JSON and reads back as the bytes made
// UTF-8.
TEST(JsonWriterTest, RandomBytesReadBackAsTheirUtf8) {
  // The fixed seed makes all 5000 rounds the same on every run, so a failure can be repeated.
  std::mt19937 random(23);
  std::uniform_int_distribution<int> byte(0, 255);
  // Lengths start at zero, so the empty key and the empty string are among the rounds.
  std::uniform_int_distribution<int> length(0, 30);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes += static_cast<char>(byte(random));
    std::string out;
    JsonWriter json(out);
    json.BeginObject().Key(bytes).BeginArray().String(bytes).EndArray().EndObject();
    // With no callback and exceptions off, a bad parse gives a discarded value instead of
    // throwing, and the assertion can then print the text that failed.
    const nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << out;
    // The expected key and value are the converter's output, not the raw bytes, so the writer must
    // convert exactly as Utf8FromLogText does.
    const std::string utf8 = Utf8FromLogText(bytes);
    ASSERT_TRUE(parsed.contains(utf8));
    ASSERT_EQ(parsed[utf8][0].get<std::string>(), utf8);
  }
}

// The writer holds no text: what it wrote may be passed on between any two calls.
TEST(JsonWriterTest, TheTextMayBePassedOnBetweenCalls) {
  std::string out;
  std::string passed;
  JsonWriter json(out);
  // pass moves what was written so far into passed and empties out, as a caller streaming the text
  // would.
  const auto pass = [&] {
    passed += out;
    out.clear();
  };
  json.BeginObject();
  pass();
  json.Key("list");
  pass();
  // After the clear, the writer must still know that 1 came first, because the comma before 2
  // comes from its own state, not from reading out.
  json.BeginArray().Number(1);
  pass();
  json.Number(2);
  pass();
  json.EndArray();
  pass();
  json.Key("end").Bool(true).EndObject();
  pass();
  EXPECT_EQ(passed, R"({"list":[1,2],"end":true})");
}

}  // namespace
}  // namespace vq::text
