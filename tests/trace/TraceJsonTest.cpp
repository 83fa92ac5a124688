// `--format json` parsed back with Qt's JSON reader.

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

QJsonObject TraceJson(const std::vector<std::string>& args) {
  const TraceOutcome run = RunTraceCommand(args);
  EXPECT_EQ(run.status, 0) << run.err;
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

TEST(TraceJsonTest, HoldsTheSummaryAndTheIncidents) {
  TempDir folder;
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 1800;
  recipe.labels = {"Ärhus \"1\"", "B", "C", "D", "E", "F", "G"};
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 12},
                   {loggen::PlantKind::LocationOutage, 700, 4, 6},
                   {loggen::PlantKind::LatencySpike, 900, 10, 3, 500},
                   {loggen::PlantKind::Gap, 1000, 100}};
  const std::string path = (folder.Path() / "log.csv").string();
  WriteFile(path, loggen::LogText(recipe));
  const ReadLog log(path);

  const QJsonObject json = TraceJson({path, "--format", "json"});
  EXPECT_EQ(json["runs"].toInt(), 1);
  EXPECT_EQ(json["covered_s"].toInt(), 1700);
  EXPECT_EQ(json["gap_s"].toInt(), 100);
  EXPECT_EQ(json["local_outage_s"].toInt(), 12);
  EXPECT_EQ(json["skipped_lines"].toInt(), 0);
  EXPECT_TRUE(json["first_skipped_line"].isNull());
  EXPECT_EQ(json["from"].toString(), "2026-12-16T09:00:00");
  EXPECT_EQ(json["to"].toString(), "2026-12-16T09:29:59");

  const QJsonArray locations = json["locations"].toArray();
  ASSERT_EQ(locations.size(), 7);
  for (int r = 0; r < 7; ++r) {
    const QJsonObject l = locations[r].toObject();
    const trace::LocationSummary& expected = log.summary.locations[log.summary.byRank[r]];
    EXPECT_EQ(l["rank"].toInt(), r + 1);
    EXPECT_EQ(l["label"].toString().toStdString(), expected.label);
    EXPECT_EQ(l["seconds"].toInt(), static_cast<int>(expected.seconds));
    EXPECT_EQ(l["samples"].toInt(), static_cast<int>(expected.samples));
    EXPECT_EQ(l["median_ms"].toInt(), expected.medianMs);
    EXPECT_EQ(l["p95_ms"].toInt(), expected.p95Ms);
    EXPECT_EQ(l["max_ms"].toInt(), expected.maxMs);
    EXPECT_NEAR(l["jitter_ms"].toDouble(), expected.jitterMs, 0.01);
    EXPECT_EQ(l["drops"].toInt(), static_cast<int>(expected.drops));
    EXPECT_NEAR(l["drops_per_hour"].toDouble(), expected.dropsPerHour, 0.001);
    EXPECT_EQ(l["loss_seconds"].toInt(), static_cast<int>(expected.lossSeconds));
    EXPECT_EQ(l["longest_outage_s"].toInt(), static_cast<int>(expected.longestOutageS));
    EXPECT_EQ(l["stray_drops"].toInt(), static_cast<int>(expected.strayDrops));
    EXPECT_NEAR(l["probes_est"].toDouble(), expected.probesEst, 0.1);
    EXPECT_NEAR(l["loss_pct"].toDouble(), expected.lossPct, 0.0001);
    EXPECT_NEAR(l["r_factor"].toDouble(), expected.rFactor, 0.01);
    EXPECT_NEAR(l["mos"].toDouble(), expected.mos, 0.001);
  }
  // The local outage is the user's line: G's own four drops are the only loss charged.
  EXPECT_GT(locations[6].toObject()["loss_pct"].toDouble(), 0.0);
  EXPECT_EQ(locations[6].toObject()["label"].toString(), "G");
  for (int r = 0; r < 6; ++r) EXPECT_EQ(locations[r].toObject()["loss_pct"].toDouble(), 0.0);

  const QJsonArray hours = json["hours"].toArray();
  ASSERT_EQ(hours.size(), 1);
  const QJsonObject nine = hours[0].toObject();
  EXPECT_EQ(nine["hour"].toInt(), 9);
  EXPECT_EQ(nine["seconds"].toInt(), 1700);
  EXPECT_EQ(nine["local_outage_s"].toInt(), 12);
  const QJsonArray inNine = nine["locations"].toArray();
  ASSERT_EQ(inNine.size(), 7);
  EXPECT_EQ(inNine[6].toObject()["label"].toString(), "G");
  EXPECT_NEAR(inNine[6].toObject()["mos"].toDouble(), locations[6].toObject()["mos"].toDouble(),
              0.0005);
  EXPECT_EQ(json["best"].toString(), locations[0].toObject()["label"].toString());

  const QJsonArray incidents = json["incidents"].toArray();
  ASSERT_EQ(incidents.size(), 3);
  const QJsonObject local = incidents[0].toObject();
  EXPECT_EQ(local["kind"].toString(), "local_outage");
  EXPECT_EQ(local["start"].toString(), "2026-12-16T09:10:00");
  EXPECT_EQ(local["end"].toString(), "2026-12-16T09:10:12");
  EXPECT_EQ(local["duration_s"].toInt(), 12);
  EXPECT_EQ(local["locations"].toArray().size(), 6);
  EXPECT_EQ(local["locations"].toArray()[0].toString(), QString::fromUtf8("Ärhus \"1\""));
  EXPECT_TRUE(local["peak_ms"].isNull());
  const QJsonObject outage = incidents[1].toObject();
  EXPECT_EQ(outage["kind"].toString(), "location_outage");
  EXPECT_EQ(outage["locations"].toArray()[0].toString(), "G");
  const QJsonObject spike = incidents[2].toObject();
  EXPECT_EQ(spike["kind"].toString(), "latency_spike");
  EXPECT_EQ(spike["peak_ms"].toInt(), 500);
  EXPECT_EQ(spike["duration_s"].toInt(), 10);

  // A range: only its seconds and the incidents that touch it.
  const QJsonObject range =
      TraceJson({path, "--format=json", "--from", "2026-12-16T09:10:00", "--to=2026-12-16T09:11"});
  EXPECT_EQ(range["covered_s"].toInt(), 60);
  EXPECT_EQ(range["incidents"].toArray().size(), 1);
  EXPECT_EQ(range["local_outage_s"].toInt(), 12);
}

// The label reaches JSON as valid UTF-8 (the high bytes read as Windows-1252) and as the
// very same text, markup and quotes included.
TEST(TraceJsonTest, AHostileLabelComesOutAsTheSameTextInValidJson) {
  TempDir folder;
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T09:00:00");
  recipe.seconds = 60;
  recipe.labels = {HostileLabel(), "B", "C", "D", "E", "F", "G"};
  recipe.plants = {{loggen::PlantKind::LocalOutage, 20, 5}};
  const std::string path = (folder.Path() / "log.csv").string();
  WriteFile(path, loggen::LogText(recipe));

  const QJsonObject json = TraceJson({path, "--format", "json"});
  QString want = QString::fromLatin1("<script>document.title='pwned'</script>\"&amp]]><!--");
  want += QString::fromUtf8(
      "\u20AC\uFFFD\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
      "\u2039\u0152\uFFFD\u017D\uFFFD\uFFFD\u2018\u2019\u201C\u201D"
      "\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\uFFFD\u017E"
      "\u0178");
  for (int c = 0xA0; c <= 0xFF; ++c) want += QChar(c);
  bool found = false;
  for (const auto& entry : json["locations"].toArray()) {
    if (entry.toObject()["label"].toString() == want) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(json["incidents"].toArray()[0].toObject()["locations"].toArray()[0].toString(), want);
}

}  // namespace
}  // namespace vq::test
