#pragma once

#include <optional>
#include <string>

#include "loggen/LogGenerator.h"

namespace vq::loggen {

// What velquor-loggen is asked to write.
struct LogGenRequest {
  LogRecipe recipe;  // without its plants, which come from incidentsPerDay
  double incidentsPerDay = 12;
  std::string out;
  bool help = false;
};

// The request, or the one line that says what is wrong with the arguments.
struct ParsedLogGenOptions {
  std::optional<LogGenRequest> request;
  std::string error;
};

// The arguments after the program's name.
ParsedLogGenOptions ParseLogGenOptions(int argc, char** argv);

extern const char* const LogGenUsage;

}  // namespace vq::loggen
