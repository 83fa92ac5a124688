// The names of incident kinds: one word for each in each form, the forms agreeing.

#include "output/IncidentWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace vq::output {
namespace {

TEST(IncidentWordsTest, EachKindHasItsOwnNameAndTheFormsAgree) {
  const trace::IncidentKind kinds[] = {trace::IncidentKind::LocalOutage,
                                       trace::IncidentKind::LocationOutage,
                                       trace::IncidentKind::LatencySpike};
  std::set<std::string> names;
  // For each kind, the name must equal the text with spaces turned into underscores, and the title
  // must equal the text with its first letter upper-cased.
  for (const trace::IncidentKind kind : kinds) {
    const std::string name = IncidentKindName(kind);
    std::string text = IncidentKindText(kind);
    ASSERT_FALSE(text.empty());
    names.insert(name);
    std::string fromText = text;
    std::replace(fromText.begin(), fromText.end(), ' ', '_');
    EXPECT_EQ(name, fromText);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    EXPECT_EQ(IncidentKindTitle(kind), text);
  }
  // The set holds as many names as there are kinds only if no two kinds share a name.
  EXPECT_EQ(names.size(), std::size(kinds));
  EXPECT_STREQ(IncidentKindName(trace::IncidentKind::LatencySpike), "latency_spike");
  EXPECT_STREQ(IncidentKindTitle(trace::IncidentKind::LocationOutage), "Location outage");
}

}  // namespace
}  // namespace vq::output
