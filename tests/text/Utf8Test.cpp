// Text from the log on its way into HTML, SVG, JSON and the terminal.

#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "text/JsonWriter.h"
#include "text/Markup.h"

namespace vq::text {
namespace {

// Every byte a code page can put into a label.
std::string AllHighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Utf8Test, BytesAboveAsciiAreReadAsWindows1252UnlessTheTextIsUtf8) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Location CEU-5", "Location CEU-5"},
      {"\xC4rhus", "\xC3\x84rhus"},                          // Ä in the code page
      {"\x80 \x9F \xFF", "\xE2\x82\xAC \xC5\xB8 \xC3\xBF"},  // € Ÿ ÿ
      {"\x81\x8D\x8F\x90\x9D", std::string(5, '?')},         // undefined: U+FFFD each
      {"\xC3\x84rhus", "\xC3\x84rhus"},                      // already UTF-8: kept
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xC3", "\xC3\x83"},                              // a sequence cut off is not UTF-8
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // nor an overlong one
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // nor a surrogate
  };
  for (const auto& c : cases) {
    std::string want = c.utf8;
    if (want == std::string(5, '?')) {
      want.clear();
      for (int i = 0; i < 5; ++i) want += "\xEF\xBF\xBD";
    }
    EXPECT_EQ(Utf8FromLogText(c.bytes), want) << c.bytes;
    EXPECT_EQ(IsUtf8(c.bytes), c.bytes == c.utf8) << c.bytes;
  }
}

// What comes out is always valid UTF-8, and reading it again changes nothing.
TEST(Utf8Test, TheResultIsValidUtf8AndStable) {
  std::string everything;
  for (int b = 1; b <= 0xFF; ++b) everything += static_cast<char>(b);
  const std::string once = Utf8FromLogText(everything);
  EXPECT_EQ(Utf8FromLogText(once), once);
  // Each of the 128 high bytes became a character of its own.
  std::size_t characters = 0;
  for (const char c : once) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 255u);
  EXPECT_EQ(Utf8FromLogText(AllHighBytes()).find("\xE2\x82\xAC"), 0u);
}

TEST(TerminalTextTest, ControlAndBidiControlCharactersBecomeTheReplacement) {
  const std::string r(Utf8Replacement);
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain text", "Location CEU-5", "Location CEU-5"},
      {"UTF-8 kept", "Z\xC3\xBCrich \xE2\x82\xAC", "Z\xC3\xBCrich \xE2\x82\xAC"},
      {"Windows-1252 converted", "Z\xFCrich \x80", "Z\xC3\xBCrich \xE2\x82\xAC"},
      {"escape and bell", "a\x1B[31mb\x07", "a" + r + "[31mb" + r},
      {"tab, line feed, carriage return, NUL", std::string("a\tb\nc\rd\0e", 9),
       "a" + r + "b" + r + "c" + r + "d" + r + "e"},
      {"DEL", "a\x7F", "a" + r},
      {"C1 CSI and NEL",
       "a\xC2\x9B"
       "2Jb\xC2\x85",
       "a" + r + "2Jb" + r},
      {"right-to-left override",
       "a\xE2\x80\xAE"
       "cba",
       "a" + r + "cba"},
      {"every embedding and override", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       r + r + r + r},
      {"isolates", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", r + r + r + r},
      {"marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", r + r + r},
      {"neighbours of the controls stay", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xAA\xC2\xA0",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xAA\xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TerminalText(c.bytes), c.shown);
  }
}

TEST(TerminalTextTest, RandomBytesBecomeValidUtf8WithoutAnyControl) {
  std::mt19937 random(24);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    const std::string shown = TerminalText(bytes);
    ASSERT_TRUE(IsUtf8(shown));
    for (const char c : shown) ASSERT_GE(static_cast<unsigned char>(c), 0x20u);
    ASSERT_EQ(shown.find('\x7F'), std::string::npos);
    ASSERT_EQ(shown.find("\xC2\x9B"), std::string::npos);
    ASSERT_EQ(TerminalText(shown), shown);
  }
}

TEST(MarkupTest, EscapingLeavesNothingThatOpensOrClosesMarkup) {
  const struct {
    std::string text;
    std::string markup;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a \"b\" & 'c'", "a &quot;b&quot; &amp; &#39;c&#39;"},
      {"]]><!-- -->", "]]&gt;&lt;!-- --&gt;"},
      {"&amp;", "&amp;amp;"},
      {std::string("tab\tnul") + '\0' + "\x01\x7F", "tab\tnul\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeMarkup(c.text), c.markup) << c.text;
  EXPECT_EQ(MarkupFromLogText("<\xE9>"), "&lt;\xC3\xA9&gt;");
}

// Random bytes, as a damaged or hostile log holds them: whatever comes in, what goes into
// markup is valid UTF-8 and holds no character that could open or close markup.
TEST(MarkupTest, RandomBytesBecomeValidUtf8WithoutMarkup) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes += static_cast<char>(byte(random));
    const std::string utf8 = Utf8FromLogText(bytes);
    ASSERT_EQ(Utf8FromLogText(utf8), utf8);  // valid UTF-8 is kept as it is
    const std::string markup = EscapeMarkup(utf8);
    for (const char c : {'<', '>', '"', '\'', '\0'}) {
      ASSERT_EQ(markup.find(c), std::string::npos) << static_cast<int>(c);
    }
    for (std::size_t at = markup.find('&'); at != std::string::npos;
         at = markup.find('&', at + 1)) {
      const std::string_view rest = std::string_view(markup).substr(at);
      ASSERT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                  rest.starts_with("&gt;") || rest.starts_with("&quot;") ||
                  rest.starts_with("&#39;"));
    }
  }
}

TEST(JsonStringTest, JsonEscapesWhatJsonNeedsAndReadsWhatIsNotUtf8AsWindows1252) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("tab\tnew\nline\x01", 13), "\"tab\\u0009new\\u000aline\\u0001\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"Zürich – 東京 🎧", "\"Zürich – 東京 🎧\""},
      // Not UTF-8: a sequence cut short, an overlong one, a surrogate, one past U+10FFFF, each
      // read byte by byte as Windows-1252 (0x90 is undefined there).
      {"\xC3", "\"\xC3\x83\""},
      {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},
      {"\xF4\x90\x80\x80x", "\"\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xACx\""},
      {"\x7F", "\"\x7F\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace vq::text
