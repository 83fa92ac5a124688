#include "platform/RegionalSettings.h"

#include "platform/common/PlatformText.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace vq {
namespace {

// The bare C/POSIX locale has no regional preference of its own; its Qt short date spells the
// month in English, so rows there carry the unambiguous, sortable ISO date instead.
constexpr const char* IsoDatePattern = "yyyy-MM-dd";
constexpr const char* IsoTimeSeparator = ":";

// The locale that governs date and time formats, by POSIX precedence. Read from the
// environment on every call: QLocale::system() takes its snapshot once per process, so it
// would never see a change.
QLocale UserTimeLocale() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return QLocale(QString::fromLocal8Bit(value));
  }
  return QLocale::c();
}

// One piece of a Qt time format: a run of one field letter, or literal text.
struct FormatPiece {
  QChar field;  // null for literal text
  QString literal;
};

std::vector<FormatPiece> SplitTimeFormat(const QString& format) {
  std::vector<FormatPiece> pieces;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'h' || c == u'H' || c == u'm') {
      if (pieces.empty() || pieces.back().field != c) pieces.push_back({c, {}});
      continue;
    }
    if (pieces.empty() || !pieces.back().field.isNull()) pieces.push_back({QChar(), {}});
    QString& literal = pieces.back().literal;
    if (c != u'\'') {
      literal += c;
      continue;
    }
    // A doubled quote stands for the quote itself, inside quoted text and outside it.
    if (i + 1 < format.size() && format[i + 1] == u'\'') {
      literal += u'\'';
      ++i;
      continue;
    }
    for (++i; i < format.size(); ++i) {
      if (format[i] != u'\'') {
        literal += format[i];
      } else if (i + 1 < format.size() && format[i + 1] == u'\'') {
        literal += u'\'';
        ++i;
      } else {
        break;
      }
    }
  }
  return pieces;
}

// The literal text between the hour and the minutes of a Qt time format such as "HH:mm",
// "AP h.mm" or "HH 'h' mm".
std::string SeparatorAfterHour(const QString& timeFormat) {
  const std::vector<FormatPiece> pieces = SplitTimeFormat(timeFormat);
  const auto isHour = [](const FormatPiece& piece) {
    return piece.field == u'h' || piece.field == u'H';
  };
  // A format that does not join the hour to the minutes gives no hint; the colon is the usual.
  constexpr const char* Fallback = ":";
  const auto hour = std::find_if(pieces.begin(), pieces.end(), isHour);
  if (hour == pieces.end()) return Fallback;
  QString separator;
  for (auto piece = std::next(hour); piece != pieces.end(); ++piece) {
    if (piece->field == u'm') return separator.toStdString();
    if (!piece->field.isNull()) break;
    separator += piece->literal;
  }
  return Fallback;
}

}  // namespace

// Characters, not bytes: a character outside ASCII takes several bytes in UTF-8.
std::size_t CharacterCount(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

RegionalSettings RegionalSettings::FromUser() {
  const QLocale locale = UserTimeLocale();
  if (locale.language() == QLocale::C) return FromPattern(IsoDatePattern, IsoTimeSeparator);
  return FromPattern(locale.dateFormat(QLocale::ShortFormat).toStdString(),
                     SeparatorAfterHour(locale.timeFormat(QLocale::ShortFormat)));
}

std::string RegionalSettings::FormatShortDate(const LocalDateTime& when) const {
  // The C locale keeps the digits ASCII whatever the user's locale would draw them as.
  return QLocale::c()
      .toString(QDate(when.year, when.month, when.day), QString::fromStdString(shortDatePattern_))
      .toStdString();
}

}  // namespace vq
