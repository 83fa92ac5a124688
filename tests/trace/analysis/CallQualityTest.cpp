// The E-model's rating and opinion score, against the recommendation's anchor and hand-worked
// cases on both sides of its delay knee.

#include <gtest/gtest.h>

#include "trace/analysis/CallQuality.h"

namespace vq::test {
namespace {

TEST(CallQualityTest, NoImpairmentIsTheRecommendationsAnchor) {
  EXPECT_NEAR(trace::MosFromRating(93.2), 4.41, 0.005);
  EXPECT_EQ(trace::MosFromRating(0), 1);
  EXPECT_EQ(trace::MosFromRating(-5), 1);
  EXPECT_EQ(trace::MosFromRating(100), 4.5);
  EXPECT_EQ(trace::MosFromRating(120), 4.5);
}

TEST(CallQualityTest, DelayJitterAndLossAgainstHandWorkedFigures) {
  struct Case {
    double medianMs, jitterMs, lossPct;
    double r, mos;
  };
  const Case cases[] = {
      // One-way 20 ms (the packet time alone).
      {0, 0, 0, 92.72, 4.3998},
      // 20 + 10 + 20 = 50 ms one way: 1.2 of delay impairment.
      {40, 5, 0, 92.0, 4.3849},
      // 1 % random loss under concealment: 95 x 1 / 26.1 = 3.6398 more.
      {40, 5, 1, 88.3602, 4.2968},
      // Just below the knee (177.2 ms one way), at it, and 20 ms past it (+0.11 x 20).
      {314.4, 0, 0, 88.9472, 4.3124},
      {314.6, 0, 0, 88.9448, 4.3123},
      {354.6, 0, 0, 86.2648, 4.2371},
      // 190 ms one way: 4.56 + 0.11 x 12.7.
      {300, 10, 0, 87.243, 4.2657},
      // Every probe lost: 95 x 100 / 125.1 = 75.94.
      {20, 0, 100, 16.5408, 1.1590},
      // A rating below 0 is the lowest score.
      {2000, 0, 0, -23.977, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.medianMs << " ms, " << c.jitterMs << " ms jitter, "
                                    << c.lossPct << " % loss");
    const trace::CallQuality quality =
        trace::EstimateCallQuality(c.medianMs, c.jitterMs, c.lossPct);
    EXPECT_NEAR(quality.rFactor, c.r, 0.0005);
    EXPECT_NEAR(quality.mos, c.mos, 0.0005);
  }
}

TEST(CallQualityTest, ProbesOfASecondLeaveOutTheTimeSpentOnDrops) {
  // 1000 ms of a second, each answer taking its round trip and a 70 ms pause.
  EXPECT_DOUBLE_EQ(trace::AnsweredProbesInSecond(30, 0), 10.0);
  EXPECT_DOUBLE_EQ(trace::AnsweredProbesInSecond(930, 0), 1.0);
  // A drop is waited out for 1090 ms: nothing else fits in that second.
  EXPECT_DOUBLE_EQ(trace::AnsweredProbesInSecond(30, 1), 0.0);
  // Before the first answer nothing was answered.
  EXPECT_DOUBLE_EQ(trace::AnsweredProbesInSecond(0, 0), 0.0);
}

}  // namespace
}  // namespace vq::test
