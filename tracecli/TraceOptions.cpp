/*
 * Turns the command line's arguments into TraceOptions in one left-to-right pass, or stops at the
 * first problem with a one-line message. Each option may carry its value after '=' or in the next
 * argument. Later occurrences overwrite earlier ones. The --from/--to order is checked only once
 * every argument has been read.
 */
#include "tracecli/TraceOptions.h"

#include <charconv>

namespace vq::tracecli {

const char* const TraceUsage =
    "Usage: velquor-trace [FILE] [--summary] [--format text|json] [--from TIME] [--to TIME]\n"
    "                     [--incidents worst|all] [--by-hour [mos|loss]]\n"
    "Tells what went wrong, when and where, from a Velquor Location Optimizer log, and which\n"
    "location serves you best.\n"
    "\n"
    "  FILE             the log (default: vq_analytics.csv in your documents folder)\n"
    "  --summary        print the summary table and the incident list (also the default)\n"
    "  --format FORMAT  text (aligned columns, the default) or json (one object)\n"
    "  --from TIME      only from this local time on, e.g. 2026-12-16T15:00:00\n"
    "  --to TIME        only up to this local time (not included)\n"
    "  --incidents all  list every incident, not only the 50 worst (worst: the default)\n"
    "  --by-hour [mos|loss]\n"
    "                   per clock hour of the day, all days together: each location's\n"
    "                   estimated call quality (mos, the default) or own loss %\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "Exit status: 0, or 2 when the log cannot be read or the options are wrong.\n";

namespace {

ParsedOptions Error(std::string message) {
  return {std::nullopt, std::move(message)};
}

}  // namespace

ParsedOptions ParseTraceOptions(const std::vector<std::string>& args) {
  TraceOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    // Anything not starting with "--", including a single-dash word, is the file. After a bare
    // "--", the next argument is the file even when it starts with dashes.
    if (name.size() < 2 || name.compare(0, 2, "--") != 0 || name == "--") {
      if (name == "--" && i + 1 < args.size()) name = args[++i];
      // A second file is an error rather than replacing the first.
      if (options.file) return Error("more than one file given: " + name);
      options.file = name;
      continue;
    }
    std::optional<std::string> value;
    // Splits at the first '=' only. "--format=" yields an empty value, which then fails as an
    // unknown format.
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // These options always need a value. It comes from '=' or else from the next argument,
    // whatever that argument looks like.
    const bool takesValue = name == "--format" || name == "--from" || name == "--to" ||
                            name == "--png" || name == "--width" || name == "--height" ||
                            name == "--incidents";
    // Its value may be left out, so only a value it knows is taken from the next argument.
    if (name == "--by-hour" && !value && i + 1 < args.size() &&
        (args[i + 1] == "mos" || args[i + 1] == "loss")) {
      // "--by-hour loss" consumes "loss", but in "--by-hour log.csv" the next word stays for the
      // loop and becomes the file.
      value = args[++i];
    }
    // A flag such as "--summary=yes" is refused. --by-hour is exempt because its value is
    // optional.
    if (!takesValue && name != "--by-hour" && value) {
      return Error("option " + name + " takes no value");
    }
    if (takesValue && !value) {
      // The next argument is taken even if it is another option. For example, "--from --to" makes
      // "--to" the value of --from, which then fails the ISO check.
      if (i + 1 >= args.size()) return Error("option " + name + " needs a value");
      value = args[++i];
    }
    if (name == "--summary") {
      options.summary = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--format") {
      if (*value == "json") {
        options.format = OutputFormat::Json;
      } else if (*value == "text") {
        options.format = OutputFormat::Text;
      } else {
        return Error("unknown format " + *value + " (text or json)");
      }
    } else if (name == "--from" || name == "--to") {
      const auto when = trace::ParseIso(*value);
      // A value that does not fully parse as an ISO local date-time is rejected with the option's
      // name.
      if (!when) return Error("not an ISO date-time for " + name + ": " + *value);
      (name == "--from" ? options.from : options.to) = when;
    } else if (name == "--by-hour") {
      // With no value, --by-hour means mos.
      if (!value || *value == "mos") {
        options.byHour = trace::HourFigure::Mos;
      } else if (*value == "loss") {
        options.byHour = trace::HourFigure::LossPct;
      } else {
        return Error("unknown figure for --by-hour " + *value + " (mos or loss)");
      }
    } else if (name == "--incidents") {
      if (*value != "all" && *value != "worst") {
        return Error("unknown choice for --incidents " + *value + " (worst or all)");
      }
      options.allIncidents = *value == "all";
    } else if (name == "--png") {
      options.png = *value;
    } else if (name == "--width" || name == "--height") {
      int pixels = 0;
      // from_chars accepts no leading '+' or spaces. The end check rejects trailing text such as
      // "800px", and the bounds keep the size within 64 to 16384.
      const auto [end, error] =
          std::from_chars(value->data(), value->data() + value->size(), pixels);
      if (error != std::errc() || end != value->data() + value->size() || pixels < MinPngPixels ||
          pixels > MaxPngPixels) {
        return Error(name + " must be a number of pixels from " + std::to_string(MinPngPixels) +
                     " to " + std::to_string(MaxPngPixels) + ": " + *value);
      }
      (name == "--width" ? options.width : options.height) = pixels;
    } else {
      return Error("unknown option " + name);
    }
  }
  // Equal times are refused as well, since [from, to) would then be empty.
  if (options.from && options.to && *options.to <= *options.from) {
    return Error("--to must come after --from");
  }
  // Success carries the options and an empty message.
  return {options, {}};
}

}  // namespace vq::tracecli
