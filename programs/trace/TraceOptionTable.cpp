/*
 * Drives velquor-trace's command line from one table whose entries each give an option's name,
 * whether it takes a value, the mode it asks for, its --help lines and a function that stores its
 * value into TraceOptions. ParseTraceOptions walks the arguments and looks each option up. It gets
 * the option's value inline, from the next argument or not at all, applies it, and records the
 * option as given. ChosenMode then picks the mode, and the checks that follow refuse combinations
 * that cannot run together. TraceUsage builds --help from fixed text around the table's usage
 * strings, in the table's order.
 */
#include "programs/trace/TraceOptionTable.h"

#include <algorithm>
#include <charconv>

namespace vq::traceprogram {
namespace {

using tracecli::OutputFormat;
using tracecli::TraceMode;
using tracecli::TraceOptions;
using Value = std::optional<std::string>;
using Problem = std::optional<std::string>;

// For options whose presence alone matters, which the parse records in its given list.
Problem TakeNothing(TraceOptions&, const Value&) {
  return std::nullopt;
}

// Shared by --from and --to: name only labels the error, and into is left unchanged when the value
// does not parse.
Problem TakeTime(std::string_view name, std::optional<trace::LocalSeconds>& into,
                 const std::string& value) {
  const auto when = trace::ParseIso(value);
  if (!when) return "not an ISO date-time for " + std::string(name) + ": " + value;
  into = when;
  return std::nullopt;
}

Problem TakePixels(std::string_view name, int& into, const std::string& value) {
  int pixels = 0;
  // The whole value must be a number within the PNG limits: with "800px", from_chars stops at "p"
  // short of the end and the value fails, and a number past int's range sets an error.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pixels);
  if (error != std::errc() || end != value.data() + value.size() ||
      pixels < tracecli::MinPngPixels || pixels > tracecli::MaxPngPixels) {
    return std::string(name) + " must be a number of pixels from " +
           std::to_string(tracecli::MinPngPixels) + " to " +
           std::to_string(tracecli::MaxPngPixels) + ": " + value;
  }
  into = pixels;
  return std::nullopt;
}

// In the order --help lists them.
constexpr TraceOption Options[] = {
    {"--summary", OptionValue::None, TraceMode::Summary,
     "  --summary        print the summary table and the incident list (also the default)\n",
     TakeNothing},
    {"--format", OptionValue::Required, TraceMode::Summary,
     "  --format FORMAT  text (aligned columns, the default) or json (one object)\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       // The parse hands every Required option its value, so *value is dereferenced without a
       // check.
       if (*value == "json") {
         options.format = OutputFormat::Json;
       } else if (*value == "text") {
         options.format = OutputFormat::Text;
       } else {
         return "unknown format " + *value + " (text or json)";
       }
       return std::nullopt;
     }},
    {"--from", OptionValue::Required, TraceMode::Window,
     "  --from TIME      only from this local time on, e.g. 2026-12-16T15:00:00\n",
     [](TraceOptions& options, const Value& value) {
       return TakeTime("--from", options.from, *value);
     }},
    {"--to", OptionValue::Required, TraceMode::Window,
     "  --to TIME        only up to this local time (not included)\n",
     [](TraceOptions& options, const Value& value) {
       return TakeTime("--to", options.to, *value);
     }},
    {"--report", OptionValue::Required, TraceMode::Report,
     "  --report FILE    write the report, one HTML file any browser opens, to FILE\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       options.report = *value;
       return std::nullopt;
     }},
    {"--incidents", OptionValue::Required, TraceMode::Summary,
     "  --incidents all  list every incident, not only the 50 worst (worst: the default)\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       // Only the two words are accepted, and anything else leaves allIncidents as it was.
       if (*value != "all" && *value != "worst") {
         return "unknown choice for --incidents " + *value + " (worst or all)";
       }
       options.allIncidents = *value == "all";
       return std::nullopt;
     }},
    {"--by-hour", OptionValue::Optional, TraceMode::Summary,
     "  --by-hour [mos|loss]\n"
     "                   per clock hour of the day, all days together: each location's\n"
     "                   estimated call quality (mos, the default) or own loss %\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       // No value means mos. This function also probes whether the next argument belongs to
       // --by-hour: "--by-hour loss" takes "loss", but with "--by-hour my.csv" the probe fails, so
       // my.csv becomes the log and mos is used.
       if (!value || *value == "mos") {
         options.byHour = output::HourFigure::Mos;
       } else if (*value == "loss") {
         options.byHour = output::HourFigure::LossPct;
       } else {
         return "unknown figure for --by-hour " + *value + " (mos or loss)";
       }
       return std::nullopt;
     }},
    {"--paths", OptionValue::None, TraceMode::Paths,
     "  --paths          the route to each location from the path log: every hop's loss and\n"
     "                   round trips, where the loss begins, and the route changes\n",
     TakeNothing},
    {"--location", OptionValue::Required, TraceMode::Window,
     "  --location LABEL --paths for this location only (e.g. CEU-5)\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       options.location = *value;
       return std::nullopt;
     }},
    {"--paths-file", OptionValue::Required, TraceMode::Window,
     "  --paths-file PATH  the path log (default: vq_paths.jsonl beside the log)\n",
     [](TraceOptions& options, const Value& value) -> Problem {
       options.pathsFile = *value;
       return std::nullopt;
     }},
    {"--events", OptionValue::None, TraceMode::Events,
     "  --events         what the measuring program told the desktop, and when, from the\n"
     "                   event log (vq_events.jsonl beside the log)\n",
     TakeNothing},
    {"--help", OptionValue::None, TraceMode::Help, "  --help           show this text\n",
     TakeNothing},
    {"--version", OptionValue::None, TraceMode::Version,
     "  --version        show the program's version\n", TakeNothing},
    {"--png", OptionValue::Required, TraceMode::Png, "",
     [](TraceOptions& options, const Value& value) -> Problem {
       // ChosenMode reads whether this path is set to pick Png over Window when no printed output
       // is asked for.
       options.png = *value;
       return std::nullopt;
     }},
    {"--width", OptionValue::Required, TraceMode::Window, "",
     [](TraceOptions& options, const Value& value) {
       return TakePixels("--width", options.width, *value);
     }},
    {"--height", OptionValue::Required, TraceMode::Window, "",
     [](TraceOptions& options, const Value& value) {
       return TakePixels("--height", options.height, *value);
     }},
};

// The head of --help. TraceUsage appends every entry's usage after it, then UsageEnd.
constexpr std::string_view UsageStart =
    "Usage: velquor-trace [FILE] [--summary] [--format text|json] [--from TIME] [--to TIME]\n"
    "                     [--incidents worst|all] [--by-hour [mos|loss]]\n"
    "       velquor-trace [FILE] --report OUT.html [--from TIME] [--to TIME]\n"
    "       velquor-trace [FILE] --paths [--location LABEL] [--from TIME] [--to TIME]\n"
    "       velquor-trace [FILE] --events [--from TIME] [--to TIME]\n"
    "Tells what went wrong, when and where, from a Velquor Location Optimizer log, and which\n"
    "location serves you best.\n"
    "\n"
    "  FILE             the log (default: vq_analytics.csv in your documents folder)\n";

constexpr std::string_view UsageEnd =
    "\n"
    "Exit status: 0, or 2 when the log cannot be read or the options are wrong.\n";

// Tells of --png, --width and --height, whose table usage is empty, so --help shows them only
// where the window's part is added.
constexpr std::string_view WindowUsage =
    "Without --summary, --by-hour or --format, velquor-trace opens the trace window on the log:\n"
    "  velquor-trace [FILE] [--from TIME] [--to TIME]\n"
    "or draws its chart into a PNG without a display:\n"
    "  velquor-trace [FILE] --png OUT.png [--from TIME] [--to TIME] [--width W] [--height H]\n";

// Linear search, first match by exact name. Returns nullptr for a name not in the table, such as a
// file name.
const TraceOption* Find(std::string_view name) {
  const auto found = std::find_if(std::begin(Options), std::end(Options),
                                  [&](const TraceOption& option) { return option.name == name; });
  return found == std::end(Options) ? nullptr : found;
}

// What the options ask for: of the modes TraceOptions.h lists, the last one asked for.
TraceMode ChosenMode(const std::vector<std::string>& args,
                     const std::vector<const TraceOption*>& given, const TraceOptions& options) {
  // Whether the window takes the run is read off the arguments as typed, up to "--": a
  // printed output's name given as another option's value counts as well.
  const auto typedEnd = std::find(args.begin(), args.end(), "--");
  // Each typed argument is cut at '=' and looked up. One whose mode is Summary or above marks
  // printed output, even when the parse took it as another option's value.
  const bool printed = std::any_of(args.begin(), typedEnd, [](const std::string& arg) {
    const TraceOption* option = Find(arg.substr(0, arg.find('=')));
    return option != nullptr && option->mode >= TraceMode::Summary;
  });
  // With no printed output, the window runs, or the PNG when --png gave a path.
  if (!printed) return options.png ? TraceMode::Png : TraceMode::Window;
  // Otherwise the greatest mode among the given options wins, in the enum's order, and never one
  // below Summary.
  TraceMode mode = TraceMode::Summary;
  for (const TraceOption* option : given) mode = std::max(mode, option->mode);
  // A json format raises the mode to at least Json, whatever the --format entry's own mode is.
  if (options.format == OutputFormat::Json) mode = std::max(mode, TraceMode::Json);
  return mode;
}

ParsedOptions Error(std::string message) {
  return {std::nullopt, std::move(message)};
}

}  // namespace

// A view of the static table, so it stays valid for the whole run.
std::span<const TraceOption> TraceOptionTable() {
  return Options;
}

ParsedOptions ParseTraceOptions(const std::vector<std::string>& args) {
  TraceOptions options;
  std::vector<const TraceOption*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    // A word without the "--" prefix, or "--" itself, is the log file. After "--" the next
    // argument is the file even if it looks like an option, as in "-- --odd.csv".
    if (name.size() < 2 || name.compare(0, 2, "--") != 0 || name == "--") {
      if (name == "--" && i + 1 < args.size()) name = args[++i];
      if (options.file) return Error("more than one file given: " + name);
      options.file = name;
      continue;
    }
    Value value;
    // Splits at the first '=': "--format=json" gives name "--format" and value "json", and "--to="
    // gives an empty value.
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const TraceOption* option = Find(name);
    // An unknown name written with '=' is reported as taking no value.
    if (option == nullptr) {
      return Error(value ? "option " + name + " takes no value" : "unknown option " + name);
    }
    switch (option->value) {
      case OptionValue::None:
        if (value) return Error("option " + name + " takes no value");
        break;
      case OptionValue::Required:
        // Without '=', the next argument is the value whatever it looks like: "--report --summary"
        // writes the report to a file named "--summary".
        if (!value) {
          if (i + 1 >= args.size()) return Error("option " + name + " needs a value");
          value = args[++i];
        }
        break;
      case OptionValue::Optional:
        // Anything else after it is the log's name.
        if (TraceOptions trial = options;
            !value && i + 1 < args.size() && !option->take(trial, args[i + 1])) {
          value = args[++i];
        }
        break;
    }
    // take runs again on the real options. An Optional option with nothing taken receives nullopt
    // here.
    if (const Problem problem = option->take(options, value)) return Error(*problem);
    // Repeats are recorded as well, and each later value of the same option overwrites the earlier
    // one in options.
    given.push_back(option);
  }

  // The mode is fixed before the conflict checks, which read the given list and the stored values
  // rather than the mode.
  options.mode = ChosenMode(args, given, options);
  const auto asked = [&](std::string_view name) {
    return std::any_of(given.begin(), given.end(),
                       [&](const TraceOption* option) { return option->name == name; });
  };
  // --report runs alone. Only a non-Text format counts as a clash, so "--format text" with
  // --report passes.
  if (options.report && (options.png || asked("--summary") || options.byHour || asked("--paths") ||
                         options.format != OutputFormat::Text)) {
    return Error(
        "--report writes the report alone, without --png, --summary, --by-hour, --paths or "
        "--format");
  }
  // --location only narrows --paths, so it is refused without it.
  if (options.location && !asked("--paths")) return Error("--location goes with --paths");
  if (asked("--events") && (options.report || asked("--paths") || asked("--summary") ||
                            options.byHour || options.format != OutputFormat::Text)) {
    return Error(
        "--events lists the events alone, without --report, --paths, --summary, "
        "--by-hour or --format");
  }
  // Equal times are refused too: --to is exclusive, so from equal to to would select nothing.
  if (options.from && options.to && *options.to <= *options.from) {
    return Error("--to must come after --from");
  }
  return {options, {}};
}

// Follows the table's order, so a new entry with usage text appears in --help with no change here.
std::string TraceUsage(bool withWindow) {
  std::string usage(UsageStart);
  for (const TraceOption& option : Options) usage += option.usage;
  usage += UsageEnd;
  // The window's part comes last, after a blank line, only when withWindow is set.
  if (withWindow) {
    usage += '\n';
    usage += WindowUsage;
  }
  return usage;
}

}  // namespace vq::traceprogram
