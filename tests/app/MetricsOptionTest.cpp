#include "app/MetricsOption.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vq {
namespace {

TEST(MetricsOption, TheCommandLineWinsOverTheEnvironmentAndNeitherMeansNoExport) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;
    const char* folder;
  };
  const Case cases[] = {
      {{}, nullptr, ""},
      {{}, "", ""},
      {{}, "/var/lib/textfile", "/var/lib/textfile"},
      {{"--metrics-dir", "/srv/a"}, nullptr, "/srv/a"},
      {{"--metrics-dir=/srv/b"}, "/var/lib/textfile", "/srv/b"},
      {{"-platform", "offscreen", "--metrics-dir", "/srv/a", "--metrics-dir=/srv/c"},
       nullptr,
       "/srv/c"},
      {{"--metrics-directory=/srv/x", "metrics-dir"}, "/env", "/env"},
      {{"--metrics-dir", "C:\\ProgramData\\exporter\\textfile_inputs"},
       nullptr,
       "C:\\ProgramData\\exporter\\textfile_inputs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MetricsFolderFrom(c.arguments, c.environment), c.folder)
        << (c.arguments.empty() ? "(none)" : c.arguments.back());
  }
}

TEST(MetricsOption, TheOptionWithoutAFolderIsRefused) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--metrics-dir"}, {"--metrics-dir="}, {"--metrics-dir", ""}}) {
    EXPECT_THROW(MetricsFolderFrom(arguments, "/env"), std::invalid_argument);
  }
}

}  // namespace
}  // namespace vq
