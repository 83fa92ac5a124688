/*
 * Tests how an alert event becomes words, a JSON line, and a listing. AlertTextOf builds the
 * summary and body, and EventJsonLine writes both into one line along with a notified flag.
 * ParseEventLine reads a line back or returns nothing for anything that is not an event.
 * ReadEventLog and EventsAsText then turn a log file into text that marks unnotified events and
 * counts the lines it skipped. OutageEnd is the event every test starts from or alters.
 */
#include "output/EventJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/AlertWords.h"
#include "output/EventsText.h"
#include "tests/support/TempDir.h"

namespace vq::output {
namespace {

// A finished location outage at UTC+1, lasting 148 s from 10:33:08 to 10:35:36, which the words
// render as 2 min 28 s. Where names the server at hop 3, seen in 2 traces.
AlertEvent OutageEnd() {
  AlertEvent event;
  event.kind = AlertKind::LocationOutage;
  event.phase = AlertPhase::End;
  event.id = 7;
  event.location = 3;
  event.label = "Location CEU-5";
  event.time = *trace::ParseIso("2026-12-17T10:35:36");
  event.utcOffsetMinutes = 60;
  event.started = *trace::ParseIso("2026-12-17T10:33:08");
  event.durationS = 148;
  event.lossPct = 87.25;
  event.mos = 1.0;
  trace::PathVerdict verdict;
  verdict.kind = trace::PathVerdictKind::Server;
  verdict.hop = 3;
  verdict.address = "203.0.113.10";
  event.where = AlertWhere{verdict, 2};
  return event;
}

TEST(AlertWords, TellWhatWhenHowLongHowBadAndWhere) {
  AlertEvent event = OutageEnd();
  const AlertText end = AlertTextOf(event);
  EXPECT_EQ(end.summary, "Location outage: CEU-5 \u2014 over");
  EXPECT_EQ(end.body,
            "Back to normal after 2 min 28 s. 87 % of probes lost, estimated call quality 1.0. "
            "Where: the server (hop 3, 203.0.113.10).");

  // The same figures become the start of a local outage with no known place. The extra argument 3
  // appears as "(and 3 more)" in the summary.
  event.phase = AlertPhase::Start;
  event.where.reset();
  event.location = 0;
  event.kind = AlertKind::LocalOutage;
  const AlertText start = AlertTextOf(event, 3);
  EXPECT_EQ(start.summary, "Local outage: every location at once (and 3 more)");
  EXPECT_EQ(start.body,
            "Since 10:33:08. 87 % of probes lost, estimated call quality 1.0. Where: not yet "
            "known.");
}

TEST(EventJson, ALineReadsBackAsWritten) {
  const AlertEvent event = OutageEnd();
  const AlertText text = AlertTextOf(event);
  // In the line, loss 87.25 is written as 87.3 and MOS with two decimals. Both times carry the
  // +01:00 offset that comes from utcOffsetMinutes 60.
  const std::string line = EventJsonLine(event, text, true);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find(R"("time":"2026-12-17T10:35:36+01:00","id":7,"event":"end",)"
                      R"("kind":"location_outage","location":"Location CEU-5",)"
                      R"("started":"2026-12-17T10:33:08+01:00","duration_s":148,)"
                      R"("loss_pct":87.3,"mos":1.00,"path":{"verdict":"server","hop":3,)"
                      R"("address":"203.0.113.10","traces":2},"notified":true,)"),
            std::string::npos)
      << line;
  const std::optional<EventEntry> entry = ParseEventLine(line);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->time, event.time);
  EXPECT_EQ(entry->utcOffsetMinutes, 60);
  EXPECT_EQ(entry->id, 7u);
  EXPECT_EQ(entry->phase, "end");
  EXPECT_EQ(entry->kind, "location_outage");
  EXPECT_EQ(entry->location, "Location CEU-5");
  EXPECT_EQ(entry->durationS, 148);
  EXPECT_TRUE(entry->notified);
  EXPECT_EQ(entry->summary, text.summary);
  EXPECT_EQ(entry->body, text.body);
}

TEST(EventJson, WhatIsNoEventIsNone) {
  const std::string good = EventJsonLine(OutageEnd(), AlertTextOf(OutageEnd()), false);
  // Each is rejected: an empty line, text that is not JSON, a truncated event, one missing its
  // required fields, one whose time cannot be parsed, and an array instead of an object.
  for (const std::string& line :
       {std::string(), std::string("garbage"), good.substr(0, good.size() / 2),
        std::string(R"({"time":"2026-12-17T10:35:36+01:00","event":"end"})"),
        std::string(R"({"time":"yesterday","started":"2026-12-17T10:35:36+01:00","event":"end",)"
                    R"("kind":"heavy_loss","summary":"","body":""})"),
        std::string("[1,2]")}) {
    EXPECT_FALSE(ParseEventLine(line)) << line;
  }
}

TEST(EventsText, ListsTheRangeWithWhatWasNotShownAndSkippedLines) {
  test::TempDir folder;
  const std::string path = (folder.Path() / "vq_events.jsonl").string();
  AlertEvent first = OutageEnd();
  first.phase = AlertPhase::Start;
  first.time = first.started;
  first.durationS.reset();
  {
    // The file holds a notified start, a torn line, an unnotified end, and a last line with no
    // newline. The asserts below expect two events and one skipped line, so the unfinished last
    // line is not counted as skipped.
    std::ofstream out(path, std::ios::binary);
    out << EventJsonLine(first, AlertTextOf(first), true) << "\n"
        << "torn {\n"
        << EventJsonLine(OutageEnd(), AlertTextOf(OutageEnd()), false) << "\n"
        << R"({"time":"2026-12-17T10:36:00+01:00")";  // still being written
  }
  std::uint64_t skipped = 0;
  const std::vector<EventEntry> entries = ReadEventLog(path, skipped);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(skipped, 1u);

  // An empty range lists every entry. "(not shown)" marks the end event, which was written with
  // notified false.
  EXPECT_EQ(EventsAsText(entries, path, skipped, {}),
            "Events: " + path +
                "\n"
                "2026-12-17 10:33:08  start   Location outage: CEU-5\n"
                "                             Since 10:33:08. 87 % of probes lost, estimated "
                "call quality 1.0. Where: the server (hop 3, 203.0.113.10).\n"
                "2026-12-17 10:35:36  end     Location outage: CEU-5 \u2014 over  (not shown)\n"
                "                             Back to normal after 2 min 28 s. 87 % of probes "
                "lost, estimated call quality 1.0. Where: the server (hop 3, 203.0.113.10).\n"
                "1 line of the event log skipped (not an event).\n");
  // A range starting at 11:00, after both events, leaves nothing to list.
  trace::TimeRange late;
  late.from = *trace::ParseIso("2026-12-17T11:00:00");
  EXPECT_NE(EventsAsText(entries, path, 0, late).find("No events in the range.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vq::output
