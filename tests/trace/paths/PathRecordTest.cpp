// One line of the path log: the record written as the measuring program writes it, read back
// as velquor-trace reads it, and the one through the other.

#include "trace/paths/PathRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "text/JsonWriter.h"
#include "text/Utf8.h"

namespace vq::test {
namespace {

using trace::HopAnswer;
using trace::ParsePathLine;
using trace::PathHop;
using trace::PathRecord;
using trace::PathTrigger;
using trace::ServerAnswer;
using trace::WritePathLine;

// The baseline record the tests below copy and vary. Its offset of 60 minutes is written as
// +01:00. icmp is left at its default, which writes as "udp". Hop 2 answered no probe at all, and
// hop 3 lost its middle probe, so one record covers both null forms. 12.346 already has three
// decimals, so writing and reading it back leaves it unchanged.
PathRecord SampleRecord() {
  PathRecord record;
  record.time = At("2026-12-17T10:33:08");
  record.utcOffsetMinutes = 60;
  record.location = "Location CEU-5";
  record.host = "ceu-5.iax.velquor.net";
  record.address = "203.0.113.10";
  record.trigger = PathTrigger::LocationLoss;
  record.reached = true;
  // Each hop is TTL, answering address or none, one round trip per probe (none for a lost probe),
  // then the hop's answer kind, unset here.
  record.hops = {{1, "192.168.7.1", {0.25, 0.5, 12.346}, std::nullopt},
                 {2, std::nullopt, {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
                 {3, "203.0.113.10", {20.0, std::nullopt, 21.5}, std::nullopt}};
  return record;
}

// Whether `text` is well-formed UTF-8 without any raw control character: what a JSON line
// must be.
bool IsCleanUtf8(const std::string& text) {
  // The lead byte sets the sequence length: below 0x80 one byte, 0xF0 and up four, 0xE0 and up
  // three, 0xC2 and up two. 0x80 to 0xC1 get zero and are rejected, since they are continuation
  // bytes or lead bytes that can only give an overlong form. For example, a lead byte 0xC3 asks
  // for one continuation byte in 0x80 to 0xBF.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // Rejects a bad lead byte, a sequence cut off by the end of the text, or a single byte below
    // 0x20. A raw newline or tab inside the line would break the one-record-per-line log.
    if (length == 0 || i + length > text.size() || (length == 1 && c < 0x20)) return false;
    for (std::size_t j = 1; j < length; ++j) {
      // Every byte after the lead must have the bit pattern 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The writer's exact text: fields in a fixed order, "protocol" from the icmp flag, and every round
// trip with exactly three decimals.
TEST(PathLineWriting, OneRecordIsOneObjectInTheAgreedFields) {
  PathRecord record = SampleRecord();
  // 12.3456 rounds to 12.346, the sample's own value, so the expected text is the same as for the
  // unmodified sample.
  record.hops[0].rttMs[2] = 12.3456;
  EXPECT_EQ(WritePathLine(record),
            "{\"time\":\"2026-12-17T10:33:08+01:00\",\"location\":\"Location CEU-5\","
            "\"host\":\"ceu-5.iax.velquor.net\",\"address\":\"203.0.113.10\","
            "\"trigger\":\"location_loss\",\"protocol\":\"udp\",\"reached\":true,\"hops\":["
            "{\"ttl\":1,\"address\":\"192.168.7.1\",\"rtt_ms\":[0.250,0.500,12.346]},"
            "{\"ttl\":2,\"address\":null,\"rtt_ms\":[null,null,null]},"
            "{\"ttl\":3,\"address\":\"203.0.113.10\",\"rtt_ms\":[20.000,null,21.500]}]}");
}

TEST(PathLineWriting, TriggersProtocolsAndAnEmptyPath) {
  struct Case {
    PathTrigger trigger;
    bool icmp;
    const char* expected;
  };
  // One case for each trigger. The icmp flag alternates, so both protocol names appear.
  const Case cases[] = {
      {PathTrigger::Schedule, false, "\"trigger\":\"schedule\",\"protocol\":\"udp\""},
      {PathTrigger::LocationLoss, true, "\"trigger\":\"location_loss\",\"protocol\":\"icmp\""},
      {PathTrigger::LocalOutage, false, "\"trigger\":\"local_outage\",\"protocol\":\"udp\""},
  };
  for (const Case& c : cases) {
    PathRecord record = SampleRecord();
    record.trigger = c.trigger;
    record.icmp = c.icmp;
    // With no hops and reached false, the line must end in an empty array that closes the object.
    record.reached = false;
    record.hops.clear();
    const std::string line = WritePathLine(record);
    EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    EXPECT_NE(line.find("\"reached\":false,\"hops\":[]}"), std::string::npos) << line;
    // A trigger's name maps back to the same trigger.
    EXPECT_EQ(trace::PathTriggerNamed(trace::PathTriggerName(c.trigger)), c.trigger);
  }
  // Names match exactly: an unknown trigger and a name that differs only in case both give none.
  EXPECT_EQ(trace::PathTriggerNamed("manual"), std::nullopt);
  EXPECT_EQ(trace::PathTriggerNamed("Schedule"), std::nullopt);
}

TEST(PathLineWriting, RoundTripsToTheMicrosecondAndNeverBelowZero) {
  PathRecord record = SampleRecord();
  // One hop with six probes, worked through three-decimal rounding: 0.0004 gives 0.000, 0.0006
  // gives 0.001, and 59999.9996 carries over to 60000.000. A negative -3.0 is written as 0.000
  // rather than below zero, and 1e-9 comes out as 0.000.
  record.hops = {{1, "192.168.7.1", {0.0, 0.0004, 0.0006, 59999.9996, -3.0, 1e-9}, std::nullopt}};
  const std::string line = WritePathLine(record);
  EXPECT_NE(line.find("\"rtt_ms\":[0.000,0.000,0.001,60000.000,0.000,0.000]"), std::string::npos)
      << line;
}

#ifndef _WIN32
// The measuring program runs under the user's locale (Qt sets it from the environment), where
// printf's "%f" would write "0,250": three round trips would read back as six.
TEST(PathLineWriting, APointForTheDecimalsWhateverTheLocale) {
  TempDir folder;
  // The locale is compiled into the temporary folder, so the test needs no locale installed on the
  // system.
  const std::string compiled = (folder.Path() / "de_DE.UTF-8").string();
  const std::string build = "localedef -i de_DE -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
  const bool built = std::system(build.c_str()) == 0;
  const char* ci = std::getenv("CI");
  // Where the locale cannot be built, the test is skipped, except when CI is "true". There, the
  // next assertion turns the failure into an error.
  if (!built && !(ci != nullptr && std::string(ci) == "true")) {
    GTEST_SKIP() << "localedef cannot build de_DE here (Debian's locales package)";
  }
  ASSERT_TRUE(built) << build;
  // The current numeric locale's name is copied into a string, so it can be restored after
  // setlocale changes it.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // LOCPATH makes the C library look for locales in the temporary folder first.
  ASSERT_EQ(setenv("LOCPATH", folder.Path().c_str(), 1), 0);
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::string line;
  // The line is written only while the comma locale is set. Both restores come before any ASSERT,
  // so a failed assertion cannot return early and leave the locale or LOCPATH in force for later
  // tests.
  if (comma) {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.3f", 0.25);
    EXPECT_STREQ(printed, "0,250");  // the locale is really in force
    line = WritePathLine(SampleRecord());
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  unsetenv("LOCPATH");
  ASSERT_TRUE(comma);
  EXPECT_NE(line.find("\"rtt_ms\":[0.250,0.500,12.346]"), std::string::npos) << line;
  // The line written under the comma locale must read back as the sample itself, not only contain
  // the right text.
  const std::optional<PathRecord> back = ParsePathLine(line);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, SampleRecord());
}
#endif

TEST(PathLineWriting, AnyBytesAtAllMakeOneCleanLine) {
  // A fixed seed makes every run draw the same 2000 strings. Each has 0 to 39 arbitrary bytes,
  // including NUL, quotes, backslashes and invalid UTF-8.
  std::mt19937 random(18);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    for (char& c : text) c = static_cast<char>(random() % 256);
    PathRecord record = SampleRecord();
    // The same bytes go into two string fields, so both pass through the writer's escaping.
    record.location = text;
    record.host = text;
    const std::string line = WritePathLine(record);
    ASSERT_TRUE(IsCleanUtf8(line)) << testing::PrintToString(text);
    // The string ends where its closing quote is: every quote inside is escaped.
    std::string label;
    // The string encoder is checked on its own as well. An unescaped quote inside its output would
    // end the JSON string early.
    text::AppendJsonString(label, text);
    ASSERT_EQ(label.front(), '"');
    // The scan runs from just after the opening quote to just before the last character. On a
    // backslash it skips the escaped character, so an escaped quote is not mistaken for the end.
    for (std::size_t i = 1; i + 1 < label.size(); ++i) {
      if (label[i] == '\\') {
        ++i;
      } else {
        ASSERT_NE(label[i], '"') << testing::PrintToString(text);
      }
    }
    // What the reader takes of it is the text as UTF-8, nothing else.
    if (const auto back = ParsePathLine(line)) {
      EXPECT_EQ(back->location, text::Utf8FromLogText(text)) << testing::PrintToString(text);
    }
  }
}

TEST(ZonedTime, LocalTimeCarriesItsOffsetFromUtc) {
  // The other offsets in this table are each relative to this same instant.
  const std::int64_t utc = 1'797'499'988'000'000'000;  // 2026-12-17T09:33:08Z
  struct Case {
    const char* local;
    std::int64_t unixNs;
    const char* expected;
  };
  // The offset is the local reading minus the UTC one. 10:33:08 against 09:33:08Z gives +60
  // minutes, and 04:03:08 gives -330, written -05:30. The cases with a second or 1.5 s between the
  // two readings still come out as whole minutes.
  const Case cases[] = {
      {"2026-12-17T09:33:08", utc, "2026-12-17T09:33:08+00:00"},
      {"2026-12-17T10:33:08", utc, "2026-12-17T10:33:08+01:00"},
      {"2026-12-17T04:03:08", utc, "2026-12-17T04:03:08-05:30"},
      {"2026-12-18T00:18:08", utc, "2026-12-18T00:18:08+14:45"},
      {"2026-12-16T22:33:08", utc, "2026-12-16T22:33:08-11:00"},
      {"2026-12-17T09:03:08", utc, "2026-12-17T09:03:08-00:30"},
      // The local reading a second after the Unix one, or before it, as two readings may be.
      {"2026-12-17T10:33:09", utc + 999'000'000, "2026-12-17T10:33:09+01:00"},
      {"2026-12-17T10:33:08", utc + 1'500'000'000, "2026-12-17T10:33:08+01:00"},
      {"2026-12-17T04:03:09", utc, "2026-12-17T04:03:09-05:30"},
      {"2027-01-01T00:00:00", 1'798'761'600'000'000'000 - 3600'000'000'000,
       "2027-01-01T00:00:00+01:00"},
      // Before 1970 the Unix second is the one the moment falls in, not the one nearer zero.
      {"1969-12-31T23:59:59", -1, "1969-12-31T23:59:59+00:00"},
      {"1970-01-01T00:59:59", -1, "1970-01-01T00:59:59+01:00"},
  };
  for (const Case& c : cases) {
    // At gives the local wall-clock reading as seconds. UtcOffsetMinutes compares it with the Unix
    // nanoseconds.
    const trace::LocalSeconds local = At(c.local);
    EXPECT_EQ(trace::FormatZonedIso(local, trace::UtcOffsetMinutes(local, c.unixNs)), c.expected)
        << c.local;
  }
}

TEST(ZonedTime, ReadBackWithFractionsZuluAndWithoutTheColon) {
  // Each text pairs with the offset it must give, or none where the text is to be rejected.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"2026-12-16T14:07:09+01:00", 60},
      {"2026-12-16T14:07:09-0800", -480},
      {"2026-12-16T14:07:09Z", 0},
      {"2026-12-16T14:07:09.123456+00:00", 0},
      {"2026-12-16T14:07:09,5+05:45", 345},
      {"2026-12-16T14:07:09", std::nullopt},
      {"2026-12-16 14:07:09+01:00", std::nullopt},
      {"2026-12-16T14:07:09.+01:00", std::nullopt},
      {"2026-12-16T14:07:09+1:00", std::nullopt},
      {"2026-12-16T14:07:09+01:00x", std::nullopt},
      {"2026-12-16T14:07:09Zz", std::nullopt},
      {"2026-12-16T24:07:09+01:00", std::nullopt},
      {"2026-12-16T14:07:09+15:00", std::nullopt},
      {"2026-12-16T14:07", std::nullopt},
  };
  for (const auto& [text, offset] : cases) {
    const auto parsed = trace::ParseZonedIso(text);
    ASSERT_EQ(parsed.has_value(), offset.has_value()) << text;
    if (parsed) {
      // Every accepted text reads as the same wall-clock second. Fractions are dropped, and the
      // offset is returned beside the time, not applied to it.
      EXPECT_EQ(parsed->first, At("2026-12-16T14:07:09")) << text;
      EXPECT_EQ(parsed->second, *offset) << text;
    }
  }
}

TEST(PathLineRoundTrip, EveryRecordComesBackAsItWasWritten) {
  // Copies the sample and applies one change to it. Each case then differs from the sample in just
  // that respect.
  const auto with = [](auto change) {
    PathRecord record = SampleRecord();
    change(record);
    return record;
  };
  std::vector<PathHop> longRoute;
  // 30 TTLs, each with two probes where the second is lost. Every third TTL has a second router
  // with one probe of its own, so the route has 40 hop entries.
  for (int ttl = 1; ttl <= 30; ++ttl) {
    longRoute.push_back(
        {ttl, "198.51.100." + std::to_string(ttl), {ttl * 1.5, std::nullopt}, std::nullopt});
    // Two routers sharing the load at every third TTL, each with the probes it answered.
    if (ttl % 3 == 0)
      longRoute.push_back({ttl, "198.51.101." + std::to_string(ttl), {2.125}, std::nullopt});
  }
  const std::pair<const char*, PathRecord> cases[] = {
      {"as sampled", SampleRecord()},
      {"nothing answered", with([](PathRecord& r) {
         r.reached = false;
         // TTL 2 has a single lost probe. The reader must keep how many probes each hop sent, not
         // assume three.
         r.hops = {{1, std::nullopt, {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
                   {2, std::nullopt, {std::nullopt}, std::nullopt}};
       })},
      {"no hops at all", with([](PathRecord& r) { r.hops.clear(); })},
      {"an address with no probe of its own", with([](PathRecord& r) {
         // An address with an empty round-trip list must round-trip as an empty array, not as no
         // hop.
         r.hops = {{1, "10.0.0.1", {}, std::nullopt}};
       })},
      {"thirty hops and shared TTLs", with([&](PathRecord& r) { r.hops = longRoute; })},
      {"the shortest and longest round trips", with([](PathRecord& r) {
         // TTL 255 and round trips of 0.000 and 60000.000 are the edges the reader accepts. TTL
         // 256 and 60000.001 are turned away by the reading tests below.
         r.hops = {{255, "203.0.113.10", {0.0, 60000.0, 0.001}, std::nullopt}};
       })},
      {"ICMP on a local outage", with([](PathRecord& r) {
         r.icmp = true;
         r.trigger = PathTrigger::LocalOutage;
       })},
      {"on schedule", with([](PathRecord& r) { r.trigger = PathTrigger::Schedule; })},
      {"a label JSON must escape",
       with([](PathRecord& r) { r.location = "Location \"Q\\\" \xC3\xBC / <i>Odd</i> & co"; })},
      {"names beyond ASCII", with([](PathRecord& r) {
         r.location = "Zürich – 東京 🎧";
         r.host = "xn--zrich-kva.example";
       })},
      {"a host named by its address", with([](PathRecord& r) { r.location = r.host = r.address; })},
      {"UTC", with([](PathRecord& r) { r.utcOffsetMinutes = 0; })},
      {"half an hour behind UTC", with([](PathRecord& r) { r.utcOffsetMinutes = -30; })},
      {"the farthest ahead", with([](PathRecord& r) { r.utcOffsetMinutes = 14 * 60 + 45; })},
      {"the farthest behind", with([](PathRecord& r) { r.utcOffsetMinutes = -12 * 60; })},
      {"a quarter hour off", with([](PathRecord& r) { r.utcOffsetMinutes = 5 * 60 + 45; })},
      {"the turn of a year", with([](PathRecord& r) { r.time = At("2026-12-31T23:59:59"); })},
      {"a leap day", with([](PathRecord& r) { r.time = At("2028-02-29T00:00:00"); })},
      {"the service answered", with([](PathRecord& r) { r.answer = ServerAnswer::Datagram; })},
      {"only the server's host answered", with([](PathRecord& r) {
         // A port-unreachable answer is set both on the record and on its last hop.
         r.answer = ServerAnswer::PortUnreachable;
         r.hops.back().answer = HopAnswer::PortUnreachable;
       })},
      {"a router that refused, answers that quoted no probe", with([](PathRecord& r) {
         r.reached = false;
         // Answer kinds on several hops, including two hops at TTL 2, plus a count of unmatched
         // answers, all must survive the round trip.
         r.hops = {{1, "192.168.7.1", {1.0}, std::nullopt},
                   {2, "198.51.100.2", {3.0, std::nullopt}, HopAnswer::AdminProhibited},
                   {2, "198.51.100.3", {4.0}, HopAnswer::HostUnreachable},
                   {3, "198.51.100.4", {5.0}, HopAnswer::NetUnreachable},
                   {4, "198.51.100.5", {6.0}, HopAnswer::Other}};
         r.unmatched = 17;
       })},
  };
  // Three checks: the line reads back, it equals the record written, and writing it again
  // reproduces the same bytes. Together they show that reading and writing are exact inverses.
  for (const auto& [name, record] : cases) {
    const std::string line = WritePathLine(record);
    const std::optional<PathRecord> back = ParsePathLine(line);
    ASSERT_TRUE(back) << name << ": " << line;
    EXPECT_EQ(*back, record) << name << ": " << line;
    EXPECT_EQ(WritePathLine(*back), line) << name;
  }
}

TEST(PathLineRoundTrip, LinesTheProberWroteAreWrittenBackByteForByte) {
  // Each line must be rewritten byte for byte. This fixes the field order, the three-decimal
  // numbers and null for silent probes as the prober writes them.
  const char* const lines[] = {
      // Real traces through the namespace network: a clean route, a cut one, loss on the way.
      R"({"time":"2026-12-17T20:35:11+00:00","location":"203.0.113.10","host":"203.0.113.10",)"
      R"("address":"203.0.113.10","trigger":"schedule","protocol":"udp","reached":true,"hops":[)"
      R"({"ttl":1,"address":"192.168.7.1","rtt_ms":[0.098,0.025,0.016]},)"
      R"({"ttl":2,"address":"198.51.100.2","rtt_ms":[0.048,0.027,0.019]},)"
      R"({"ttl":3,"address":"198.51.100.6","rtt_ms":[0.059,0.028,0.022]},)"
      R"({"ttl":4,"address":"203.0.113.10","rtt_ms":[0.393,0.079,0.080]}]})",
      R"({"time":"2026-12-17T20:35:34+00:00","location":"Location Nordic-1",)"
      R"("host":"nordic-1.iax.velquor.net","address":"203.0.113.10","trigger":"location_loss",)"
      R"("protocol":"udp","reached":false,"hops":[)"
      R"({"ttl":1,"address":"192.168.7.1","rtt_ms":[0.054,0.033,0.086]},)"
      R"({"ttl":2,"address":"198.51.100.2","rtt_ms":[0.049,0.030,0.067]},)"
      R"({"ttl":3,"address":"198.51.100.6","rtt_ms":[0.036,0.023,0.080]},)"
      R"({"ttl":4,"address":null,"rtt_ms":[null,null,null]},)"
      R"({"ttl":5,"address":null,"rtt_ms":[null,null,null]},)"
      R"({"ttl":6,"address":null,"rtt_ms":[null,null,null]},)"
      R"({"ttl":7,"address":null,"rtt_ms":[null,null,null]},)"
      R"({"ttl":8,"address":null,"rtt_ms":[null,null,null]}]})",
      R"({"time":"2026-12-17T20:35:11+00:00","location":"203.0.113.10","host":"203.0.113.10",)"
      R"("address":"203.0.113.10","trigger":"schedule","protocol":"udp","reached":true,"hops":[)"
      R"({"ttl":1,"address":"192.168.7.1","rtt_ms":[0.089,0.053,0.052]},)"
      R"({"ttl":2,"address":"198.51.100.2","rtt_ms":[0.050,0.035,0.037]},)"
      R"({"ttl":3,"address":"198.51.100.6","rtt_ms":[0.077,null,0.033]},)"
      R"({"ttl":4,"address":"203.0.113.10","rtt_ms":[null,0.137,null]}]})",
      // Windows' echoes, a zone west of UTC, a label with what JSON escapes.
      R"({"time":"2026-03-29T01:59:59-05:30","location":"Location \"Q\\\" )"
      "\xC3\xBC"
      R"(","host":"h",)"
      R"("address":"203.0.113.50","trigger":"local_outage","protocol":"icmp","reached":true,)"
      R"("hops":[{"ttl":1,"address":"203.0.113.50","rtt_ms":[1.000,0.500,59999.999]}]})",
      R"({"time":"2026-12-16T14:00:05+14:45","location":"L","host":"h","address":"a",)"
      R"("trigger":"schedule","protocol":"udp","reached":false,"hops":[]})",
  };
  // Reading and rewriting must reproduce each line exactly.
  for (const char* line : lines) {
    const std::optional<PathRecord> record = ParsePathLine(line);
    ASSERT_TRUE(record) << line;
    EXPECT_EQ(WritePathLine(*record), line);
  }
}

TEST(PathLineReading, FieldsAsWritten) {
  // The input departs from the written form: a fraction of a second, hops out of TTL order, a bare
  // 1 as a round trip, unequal probe counts, and an unknown trailing field. The unknown field is
  // ignored.
  const auto trace = ParsePathLine(
      R"({"time":"2026-12-16T14:07:09.250-05:30","location":"Location CEU-5","host":"h.example",)"
      R"("address":"203.0.113.50","trigger":"local_outage","protocol":"icmp","reached":false,)"
      R"("hops":[{"ttl":2,"address":null,"rtt_ms":[null,null]},)"
      R"({"ttl":1,"address":"192.168.1.1","rtt_ms":[0.5,null,1]}],"later_field":[1,2]})");
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time, At("2026-12-16T14:07:09"));
  // -05:30 gives -330 minutes; the .250 second is dropped from the time.
  EXPECT_EQ(trace->utcOffsetMinutes, -330);
  EXPECT_EQ(trace->trigger, PathTrigger::LocalOutage);
  EXPECT_TRUE(trace->icmp);
  EXPECT_FALSE(trace->reached);
  ASSERT_EQ(trace->hops.size(), 2u);
  EXPECT_EQ(trace->hops[0].ttl, 1);  // in TTL order whatever the file's
  EXPECT_EQ(trace->hops[0].address, "192.168.1.1");
  // The bare 1 reads as 1.0, and null stays an absent probe.
  EXPECT_EQ(trace->hops[0].rttMs, (std::vector<std::optional<double>>{0.5, std::nullopt, 1.0}));
  EXPECT_FALSE(trace->hops[1].address);
}

TEST(PathLineReading, LinesThatAreNotTraces) {
  // A valid line from the test support. Every swap below edits one piece of it.
  const std::string good = PathLine(MakeTrace(true, CleanRoute()), "2026-12-16T14:00:05+01:00");
  ASSERT_TRUE(ParsePathLine(good));
  // Each case replaces one piece of the good line.
  const std::pair<std::string, std::string> swaps[] = {
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":"2026-12-16T14:00:05")"},
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":"2026-02-30T14:00:05+01:00")"},
      {R"("time":"2026-12-16T14:00:05+01:00")", R"("time":1765890005)"},
      {R"("location":"Location CEU-5")", R"("location":"")"},
      {R"("location":"Location CEU-5")", R"("location":"Location\u0007CEU-5")"},
      {R"("location":"Location CEU-5")", R"("location":null)"},
      {R"("trigger":"schedule")", R"("trigger":"manual")"},
      {R"("protocol":"udp")", R"("protocol":"tcp")"},
      {R"("reached":true)", R"("reached":"yes")"},
      {R"("reached":true)", R"("reached":1)"},
      {R"("hops":[)", R"("hops":{"x":[)"},
      {R"({"ttl":1,)", R"({"ttl":0,)"},
      {R"({"ttl":1,)", R"({"ttl":1.5,)"},
      {R"({"ttl":1,)", R"({"ttl":256,)"},
      {R"({"ttl":1,)", R"({"ttl":"1",)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[-0.5,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":["0.5",)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[1e300,)"},
      {R"("address":"192.168.1.1")", R"("address":null)"},  // an answer from nobody
      {R"("address":"192.168.1.1",)", ""},                  // no address field at all
      {R"("host":"ceu5.example.net",)", ""},
      // A hop's address is a dotted IPv4 address as the prober writes it, nothing else.
      {R"("address":"192.168.1.1")", R"("address":"<script>alert(1)</script>")"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.1")"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.1.1.1")"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.1.256")"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.01.1")"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.1.1 ")"},
      {R"("address":"192.168.1.1")", R"("address":"2001:db8::1")"},
      {R"("address":"192.168.1.1")", std::string(R"("address":"\)") + "u202e1.1.861.291\""},
      {R"("reached":true,)", R"("reached":true,"answer":"echo",)"},
      {R"("reached":true,)", R"("reached":true,"answer":1,)"},
      {R"("reached":true,)", R"("reached":false,"answer":"datagram",)"},  // how, but not reached
      {R"("rtt_ms":[0.500,0.600,0.400])", R"("rtt_ms":[0.500,0.600,0.400],"answer":"refused")"},
      {R"({"ttl":2,"address":"100.64.0.1")",
       R"({"ttl":2,"address":null,"rtt_ms":[null],"answer":"admin_prohibited"},{"ttl":2,"address":"100.64.0.1")"},
      {R"("hops":[)", R"("unmatched":-1,"hops":[)"},
      {R"("hops":[)", R"("unmatched":"3","hops":[)"},
  };
  // Each swap must make the reader return none.
  for (const auto& [from, to] : swaps) {
    std::string line = good;
    const std::size_t at = line.find(from);
    // std::string::replace with npos as the position would throw. A piece that no longer appears
    // in the good line fails here by name instead.
    ASSERT_NE(at, std::string::npos) << from;
    line.replace(at, from.size(), to);
    EXPECT_FALSE(ParsePathLine(line)) << line;
  }
  // Empty text, JSON values that are not objects, an object without fields, a cut-off object and
  // two objects on one line are all rejected.
  for (const char* junk : {"", "null", "[]", "\"text\"", "{}", "{\"time\":", "{} {}"}) {
    EXPECT_FALSE(ParsePathLine(junk)) << junk;
  }
  // Characters after the closing brace make the whole line fail.
  EXPECT_FALSE(ParsePathLine(good + "x"));
  // The JSON parser would stop at a NUL and take the object before it.
  EXPECT_FALSE(ParsePathLine(good + std::string(1, '\0') + "garbage"));
  // A line that ends in a NUL is rejected too, even with nothing after it.
  EXPECT_FALSE(ParsePathLine(good + std::string(1, '\0')));
}

// The line as the prober writes it is read directly, without a JSON tree; any line it does
// not take whole goes to the JSON reader. Either way the record is the same.
TEST(PathLineReading, TheWrittenLineReadDirectlyAsJsonReadsIt) {
  const std::string good = PathLine(MakeTrace(true, CleanRoute()), "2026-12-16T14:00:05+01:00");
  // A record with a port-unreachable answer, edge round trips and an unmatched count. It covers
  // the optional fields the direct reader must take as well.
  PathRecord refused = SampleRecord();
  refused.answer = ServerAnswer::PortUnreachable;
  refused.hops.back().answer = HopAnswer::PortUnreachable;
  refused.hops.front().rttMs = {0.0, 60000.0, 0.001};
  refused.unmatched = 3;
  // All three lines are written by the writer, so the direct reader must accept each, and it must
  // give what the JSON reader gives.
  for (const std::string& line : {good, WritePathLine(SampleRecord()), WritePathLine(refused)}) {
    const auto direct = trace::ParseWrittenPathLine(line);
    ASSERT_TRUE(direct) << line;
    EXPECT_EQ(direct, trace::ParsePathLineAsJson(line)) << line;
  }
  // Each replaces one piece of the good line: JSON the writer does not write, or no trace.
  const std::pair<std::string, std::string> swaps[] = {
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[0.5,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[0.5000,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[00.500,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[5e-1,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[0.500e0,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[-0.500,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[60000.001,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[123456.000,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[ 0.500,)"},
      {R"("rtt_ms":[0.500,)", R"("rtt_ms":[null,)"},
      {R"({"ttl":1,)", R"({"ttl":01,)"},
      {R"({"ttl":1,)", R"({"ttl":0,)"},
      {R"({"ttl":1,)", R"({"ttl":256,)"},
      {R"({"ttl":1,)", R"({"ttl":1000,)"},
      {R"("location":"Location CEU-5")", R"("location":"Location\u0020CEU-5")"},
      {R"("location":"Location CEU-5")", R"("location":"Location \"CEU-5\"")"},
      {R"("location":"Location CEU-5")", R"("location":"Zürich")"},
      {R"("location":"Location CEU-5")", R"("location":"Location)"
                                         "\x7f"
                                         R"(CEU-5")"},
      {R"("location":"Location CEU-5")", R"("location":")" + std::string(256, 'x') + "\""},
      {R"("location":"Location CEU-5")", R"("location":"")"},
      {R"("location":"Location CEU-5",)", R"("location":"Location CEU-5","location":"Other",)"},
      {R"("trigger":"schedule")", R"("trigger" : "schedule")"},
      {R"("reached":true,)", R"("reached":true,"answer":"datagram",)"},
      {R"("reached":true,)", R"("reached":false,"answer":"datagram",)"},
      {R"("reached":true,)", R"("reached":true,"extra":[1,{"a":2}],)"},
      {R"("address":"192.168.1.1")", R"("address":"192.168.01.1")"},
      {R"("address":"192.168.1.1")", R"("address":null)"},
      {R"("hops":[)", R"("hops":[{"ttl":9,"address":null,"rtt_ms":[]},)"},
      {R"("hops":[)", R"("unmatched":2,"hops":[)"},
      {"]}]}", R"(]}],"unmatched":2})"},
      {"]}]}", R"(]}],"unmatched":0})"},
      {"]}]}", R"(]}],"unmatched":2147483648})"},
      {"]}]}", "]}]} "},
  };
  // Each swap takes the line off the written form. The direct reader may decline it; that is not
  // asserted. When it does accept, its record must equal the JSON reader's.
  for (const auto& [from, to] : swaps) {
    std::string line = good;
    const std::size_t at = line.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    line.replace(at, from.size(), to);
    const auto direct = trace::ParseWrittenPathLine(line);
    if (direct) {
      EXPECT_EQ(direct, trace::ParsePathLineAsJson(line)) << line;
    }
    // Whichever reader ends up handling the line, ParsePathLine must give what the JSON reader
    // gives, including none on both sides.
    EXPECT_EQ(trace::ParsePathLine(line), trace::ParsePathLineAsJson(line)) << line;
  }
}

TEST(PathLineReading, DottedAddressesReadOneToOne) {
  // Each address reads to a number and prints back as the same text.
  for (const char* text : {"0.0.0.0", "1.2.3.4", "192.168.7.1", "255.255.255.255", "10.0.0.10"}) {
    const std::optional<std::uint32_t> address = trace::DottedIPv4(text);
    ASSERT_TRUE(address) << text;
    EXPECT_EQ(trace::DottedIPv4Text(*address), text);
  }
  // The first octet is the high byte: 192, 168, 7, 1 give C0, A8, 07, 01.
  EXPECT_EQ(trace::DottedIPv4("192.168.7.1"), 0xC0A80701u);
  // Rejected: empty text, too few or too many octets, empty octets, a leading zero, values over
  // 255, a sign, trailing text and letters.
  for (const char* text : {"", "1.2.3", "1.2.3.4.", ".1.2.3", "1..2.3", "1.2.3.04", "1.2.3.1000",
                           "1.2.3.256", "+1.2.3.4", "1.2.3.4x", "a.b.c.d"}) {
    EXPECT_FALSE(trace::DottedIPv4(text)) << text;
  }
}

}  // namespace
}  // namespace vq::test
