#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "app/CommandLine.h"

namespace vq {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The usage line names the program by its installed name, whatever path started it; Qt's
// own names the program's path, or none before an application object exists.
QString HelpText(const QCommandLineParser& parser) {
  QString text = parser.helpText();
  const qsizetype lineEnd = text.indexOf(u'\n');
  return QStringLiteral("Usage: %1 [options]").arg(FromView(kProgramName)) + text.mid(lineEnd);
}

CommandLineOutcome UsageError(const QCommandLineParser& parser, const QString& error) {
  CommandLineOutcome outcome;
  outcome.exitCode = kUsageExitCode;
  outcome.err = (FromView(kProgramName) + QStringLiteral(": ") + error + u'\n' + HelpText(parser))
                    .toStdString();
  return outcome;
}

CommandLineOutcome UsageError(const QCommandLineParser& parser, const ValueOption& option,
                              const std::string& refusal) {
  return UsageError(parser, QStringLiteral("Invalid value for '--%1': %2.")
                                .arg(FromView(option.name), QString::fromStdString(refusal)));
}

}  // namespace

CommandLineOutcome ReadCommandLine(int argc, char** argv) {
  // Read before any application object exists, so that --help and --version need no display;
  // Qt's own options (-platform and the like) are therefore not taken here: the environment
  // variables for them (QT_QPA_PLATFORM ...) do the same.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setApplicationDescription(FromView(kProgramSummary));
  // Our own help and version options, so that the help does not offer Qt's options.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays the version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  std::vector<QCommandLineOption> flagOptions;
  for (const FlagOption& flag : CommandLineFlags()) {
    flagOptions.emplace_back(FromView(flag.name), FromView(flag.description));
    parser.addOption(flagOptions.back());
  }
  std::vector<QCommandLineOption> valueOptions;
  for (const ValueOption& option : CommandLineOptions()) {
    valueOptions.emplace_back(FromView(option.name), FromView(option.description),
                              FromView(option.valueName));
    parser.addOption(valueOptions.back());
  }

  CommandLineOutcome outcome;
  QString error;
  if (!parser.parse(arguments)) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  }
  if (!error.isEmpty()) {
    outcome = UsageError(parser, error);
  } else if (parser.isSet(help)) {
    outcome.out = HelpText(parser).toStdString();
  } else if (parser.isSet(version)) {
    outcome.out = VersionText();
  } else {
    ProgramOptions options;
    for (std::size_t i = 0; i < flagOptions.size(); ++i) {
      if (parser.isSet(flagOptions[i])) CommandLineFlags()[i].set(options);
    }
    for (std::size_t i = 0; i < valueOptions.size(); ++i) {
      if (!parser.isSet(valueOptions[i])) continue;
      const ValueOption& option = CommandLineOptions()[i];
      const std::string refusal =
          option.store(options, parser.value(valueOptions[i]).toStdString());
      if (!refusal.empty()) return UsageError(parser, option, refusal);
    }
    outcome.options = options;
  }
  return outcome;
}

int ShowCommandLineText(const CommandLineOutcome& outcome) {
  std::fputs(outcome.out.c_str(), stdout);
  std::fputs(outcome.err.c_str(), stderr);
  std::fflush(stdout);
  return outcome.exitCode;
}

}  // namespace vq
