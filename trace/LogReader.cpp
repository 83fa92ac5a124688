#include "trace/LogReader.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vq::trace {
namespace {

constexpr char FieldSeparator = ';';
constexpr std::size_t HeaderFields = 16;
constexpr std::size_t ValueFields = 2 * SeriesCount;
// Counters are whole numbers far below this; more digits are no counter.
constexpr int MaxCountDigits = 18;

// Plain decimal digits, nothing else, within `maxDigits`.
bool ParseCount(std::string_view text, std::uint64_t& value, int maxDigits = MaxCountDigits) {
  if (text.empty() || text.size() > static_cast<std::size_t>(maxDigits)) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

// The digits at `p`, as many as there are before `end`, read into `value`; returns the first
// byte after them.
const char* ReadDigits(const char* p, const char* end, std::uint64_t& value) {
  std::uint64_t v = 0;
  unsigned digit = 0;
  while (p < end && (digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) <= 9) {
    v = v * 10 + digit;
    ++p;
  }
  value = v;
  return p;
}

// As ReadDigits, eight bytes at a time where eight can be read: the row's numbers are short,
// and a test per byte costs more than the arithmetic on the whole word.
const char* ReadShortNumber(const char* p, const char* end, std::uint64_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (end - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t x = word ^ 0x3030303030303030ull;  // a digit byte becomes 0..9
      // A byte above 9 has a high nibble, or gets one from adding 6; bytes after the first
      // such byte may be marked wrongly by a carry, but only the first one counts.
      const std::uint64_t nonDigits = ((x + 0x0606060606060606ull) | x) & 0xF0F0F0F0F0F0F0F0ull;
      if (nonDigits != 0) {
        const int digits = std::countr_zero(nonDigits) / 8;
        if (digits == 0) {
          value = 0;
          return p;
        }
        // The digits to the top of the word, zeros (leading zero digits) below them.
        std::uint64_t d = x << (8 * (8 - digits));
        d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
        d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
        d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
        value = d;
        return p + digits;
      }
    }
  }
  return ReadDigits(p, end, value);
}

// `n` (1 to 8) digits at `s`, eight bytes readable there.
[[gnu::always_inline]] inline std::uint64_t ReadDigits8(const char* s, unsigned n) {
  std::uint64_t word = 0;
  std::memcpy(&word, s, sizeof word);
  // The digits to the top of the word, zeros (leading zero digits) below them.
  const std::uint64_t x = (word ^ 0x3030303030303030ull) << (8 * (8 - n));
  std::uint64_t d = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
  return (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
}

// `n` (1 to 4) digits at `s`, four bytes readable there: a latency as most are written.
[[gnu::always_inline]] inline std::uint16_t ReadDigits4(const char* s, unsigned n) {
  std::uint32_t word = 0;
  std::memcpy(&word, s, sizeof word);
  const std::uint32_t x = (word ^ 0x30303030u) << (8 * (4 - n));
  const std::uint32_t d = (x * 10 + (x >> 8)) & 0x00FF00FFu;
  return static_cast<std::uint16_t>((d * 100 + (d >> 16)) & 0xFFFFu);
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t WideValueBytes = 64;
// Readable past the values, so that a field's eight bytes and a row's counts can be loaded
// whole.
constexpr std::ptrdiff_t WideReadableBytes = WideValueBytes + 32;

// Per byte of the 64 at `p`, a bit: where the field separator stands, where CR or LF, and
// where anything but a digit.
struct ByteClasses {
  std::uint64_t separators = 0;
  std::uint64_t lineEnds = 0;
  std::uint64_t nonDigits = 0;
  explicit ByteClasses(const char* p) {
    const __m128i separator = _mm_set1_epi8(FieldSeparator);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto bits = [](__m128i hit, int i) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit)))
             << (16 * i);
    };
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i digit = _mm_sub_epi8(bytes, zero);
      separators |= bits(_mm_cmpeq_epi8(bytes, separator), i);
      lineEnds |= bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), i);
      nonDigits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit), i);
    }
    nonDigits = ~nonDigits;
  }
};

// The first `n` (at most 32) bytes at `a` and `b` are the same; 32 are readable at each.
bool SameBytes32(const char* a, const char* b, std::size_t n) {
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const std::uint32_t same =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a), load(b)))) |
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a + 16), load(b + 16))))
          << 16;
  const std::uint32_t wanted = n >= 32 ? ~0u : (1u << n) - 1;
  return (same & wanted) == wanted;
}
#endif

// "hh?mm?ss;" at `t`, one separator byte twice: the time as nearly every log writes it,
// read without a scan for its end. Nothing for any other form, which the general reading
// then takes.
std::optional<int> ReadPlainTime(const char* t, const char* end) {
  if (end - t < 9 || t[8] != FieldSeparator) return std::nullopt;
  const char sep = t[2];
  if (sep != t[5] || sep == '\0' || sep == FieldSeparator || sep == '\n') return std::nullopt;
  const auto digit = [t](int i) {
    return static_cast<unsigned>(static_cast<unsigned char>(t[i])) - static_cast<unsigned>('0');
  };
  if (digit(2) <= 9) return std::nullopt;
  std::array<unsigned, 6> d{};
  if constexpr (std::endian::native == std::endian::little) {
    // The six digits tested in one word; the separators' bytes are left out.
    std::uint64_t word = 0;
    std::memcpy(&word, t, sizeof word);
    const std::uint64_t x = word ^ 0x3030303030303030ull;
    constexpr std::uint64_t DigitBytes = 0xFFFF00FFFF00FFFFull;
    if ((((x + 0x0606060606060606ull) | x) & 0xF0F0F0F0F0F0F0F0ull & DigitBytes) != 0) {
      return std::nullopt;
    }
    const auto byte = [x](int i) { return static_cast<unsigned>(x >> (8 * i)) & 0xFFu; };
    d = {byte(0), byte(1), byte(3), byte(4), byte(6), byte(7)};
  } else {
    d = {digit(0), digit(1), digit(3), digit(4), digit(6), digit(7)};
    for (const unsigned x : d) {
      if (x > 9) return std::nullopt;
    }
  }
  const unsigned hour = d[0] * 10 + d[1];
  const unsigned minute = d[2] * 10 + d[3];
  const unsigned second = d[4] * 10 + d[5];
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return static_cast<int>(hour * 3600 + minute * 60 + second);
}

}  // namespace

LogReader::LogReader(std::optional<DateOrder> preferred, RowIndex latencyChunkRows)
    : columns_(latencyChunkRows) {
  columns_.SetPreferredOrder(preferred);
  columns_.labels_.push_back(BuiltInSeriesLabels());
}

std::size_t LogReader::ReadLines(std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
  if (discarding_) {
    const void* found = std::memchr(p, '\n', bytes.size());
    p = found == nullptr ? end : static_cast<const char*>(found) + 1;
    discarding_ = found == nullptr;
  }
  while (p < end) {
    ++lineNumber_;
    if (const char* next = ReadPlainRow(p, end)) {
      p = next;
      continue;
    }
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (found == nullptr) {
      // A "line" this long is no row: skip it to its end, however far that is, rather than
      // wait for it whole.
      if (end - p > static_cast<std::ptrdiff_t>(MaxLineBytes)) {
        Skip();
        discarding_ = true;
        p = end;
        break;
      }
      --lineNumber_;
      break;
    }
    const char* const lineEnd = static_cast<const char*>(found);
    const char* const textEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    // The same limit as for a line not yet whole, so that where the line falls in the buffer
    // never decides whether it is read.
    if (lineEnd - p > static_cast<std::ptrdiff_t>(MaxLineBytes)) {
      Skip();
    } else {
      ReadLine(std::string_view(p, static_cast<std::size_t>(textEnd - p)));
    }
    p = lineEnd + 1;
  }
  const auto used = static_cast<std::size_t>(p - begin);
  offset_ += used;
  return used;
}

void LogReader::Skip() {
  if (columns_.skippedLines_ == 0) columns_.firstSkippedLine_ = lineNumber_;
  ++columns_.skippedLines_;
}

void LogReader::ReadLine(std::string_view line) {
  std::size_t separators = 0;
  for (char c : line) separators += c == FieldSeparator ? 1 : 0;
  const bool ok = separators + 1 >= HeaderFields &&
                  (line.size() >= 2 && line[0] == FieldSeparator && line[1] == FieldSeparator
                       ? ReadHeader(line)
                       : ReadRow(line, separators));
  if (!ok) Skip();
}

#if defined(__SSE2__)
const char* LogReader::ReadValuesWide(const char* p, RowValues& values) {
  const ByteClasses classes(p);
  if (classes.lineEnds == 0) return nullptr;
  const int lineEnd = std::countr_zero(classes.lineEnds);
  const std::uint64_t row = (std::uint64_t{1} << lineEnd) - 1;
  // Digits and separators only, and a separator between every two of the fourteen fields: a
  // row torn short (or one field too many) is the byte-wise reading's to refuse.
  std::uint64_t separators = classes.separators & row;
  if ((classes.nonDigits & row) != separators) return nullptr;
  if (std::popcount(separators) != static_cast<int>(ValueFields) - 1) return nullptr;
  // Each field's end is known before any is read, so the numbers are read side by side.
  int start = 0;
  for (int field = 0; field < SeriesCount; ++field) {
    const int end = std::countr_zero(separators);
    separators &= separators - 1;
    const auto digits = static_cast<unsigned>(end - start);
    if (digits - 1 < 4u) {
      values.latency[field] = ReadDigits4(p + start, digits);
    } else {
      if (digits != 5) return nullptr;
      const std::uint64_t latency = ReadDigits8(p + start, digits);
      if (latency > 0xFFFF) return nullptr;
      values.latency[field] = static_cast<std::uint16_t>(latency);
    }
    start = end + 1;
  }
  // The counts rarely change from one row to the next: the same text, the same numbers.
  const auto countsBytes = static_cast<std::size_t>(lineEnd - start);
  if (countsBytes != 0 && countsBytes == countsText_.size &&
      SameBytes32(p + start, countsText_.bytes.data(), countsBytes)) {
    values.counts = countsText_.counts;
  } else {
    const int countsStart = start;
    for (int field = 0; field < SeriesCount; ++field) {
      int end = lineEnd;
      if (field + 1 < SeriesCount) {
        end = std::countr_zero(separators);
        separators &= separators - 1;
      }
      const auto digits = static_cast<unsigned>(end - start);
      if (digits - 1 >= 8u) return nullptr;
      values.counts[field] = ReadDigits8(p + start, digits);
      start = end + 1;
    }
    if (countsBytes <= countsText_.bytes.size()) {
      std::memcpy(countsText_.bytes.data(), p + countsStart, countsText_.bytes.size());
      countsText_.size = countsBytes;
      countsText_.counts = values.counts;
    }
  }
  if (p[lineEnd] == '\n') return p + lineEnd + 1;
  if (p[lineEnd] == '\r' && p[lineEnd + 1] == '\n') return p + lineEnd + 2;
  return nullptr;
}
#endif

inline bool LogReader::SameDate(const char* p, const char* end) const {
  const std::size_t n = lastDateText_.size();
  if (n > lastDateBytes_.size() || end - p < static_cast<std::ptrdiff_t>(lastDateBytes_.size())) {
    return std::memcmp(p, lastDateText_.data(), n) == 0;
  }
  // A date is a few bytes: two words compared under a mask of its length.
  std::uint64_t a[2];
  std::uint64_t b[2];
  std::memcpy(a, p, sizeof a);
  std::memcpy(b, lastDateBytes_.data(), sizeof b);
  const auto mask = [](std::size_t bytes) {
    return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
  };
  return (((a[0] ^ b[0]) & mask(n)) | ((a[1] ^ b[1]) & mask(n > 8 ? n - 8 : 0))) == 0;
}

const char* LogReader::ReadPlainRow(const char* p, const char* end) {
  // The common row, read in one pass straight from the buffer: date and time without
  // separators of their own, fourteen plain numbers, the line end. Anything else (and a line
  // not yet whole) takes the general way.
  const char* const line = p;
  const char* dateEnd = p;
  bool sameDate = false;
  if (haveLastRow_ && static_cast<std::size_t>(end - p) > lastDateText_.size() &&
      SameDate(p, end) && p[lastDateText_.size()] == FieldSeparator) {
    dateEnd = p + lastDateText_.size();
    sameDate = true;
  } else {
    while (dateEnd < end && *dateEnd != FieldSeparator && *dateEnd != '\n') ++dateEnd;
    if (dateEnd == end || dateEnd == p || *dateEnd != FieldSeparator) return nullptr;
  }
  std::optional<int> second = ReadPlainTime(dateEnd + 1, end);
  const char* timeEnd = dateEnd + 9;
  if (!second) {
    timeEnd = dateEnd + 1;
    while (timeEnd < end && *timeEnd != FieldSeparator && *timeEnd != '\n') ++timeEnd;
    if (timeEnd == end || *timeEnd != FieldSeparator) return nullptr;
  }

  RowValues values;
  p = timeEnd + 1;
  const char* next = nullptr;
#if defined(__SSE2__)
  if (end - p >= WideReadableBytes) next = ReadValuesWide(p, values);
#endif
  for (int field = 0; next == nullptr && field < static_cast<int>(ValueFields); ++field) {
    std::uint64_t v = 0;
    const char* const start = p;
    p = ReadShortNumber(p, end, v);
    const std::ptrdiff_t digits = p - start;
    if (digits == 0 || digits > MaxCountDigits || p == end) return nullptr;
    if (field < SeriesCount) {
      if (digits > 5 || v > 0xFFFF) return nullptr;
      values.latency[field] = static_cast<std::uint16_t>(v);
    } else {
      values.counts[field - SeriesCount] = v;
    }
    const char expected = field + 1 < static_cast<int>(ValueFields) ? FieldSeparator : '\r';
    if (*p != expected) {
      if (expected != '\r' || *p != '\n') return nullptr;
      --p;  // a bare LF
    } else if (expected == '\r' && (p + 1 == end || p[1] != '\n')) {
      return nullptr;
    }
    ++p;
    if (field + 1 == static_cast<int>(ValueFields)) next = p + 1;
  }
  if (!second) {
    second = ParseTimeOfDay(
        std::string_view(dateEnd + 1, static_cast<std::size_t>(timeEnd - dateEnd - 1)));
  }
  if (!second) return nullptr;
  const std::string_view dateText(line, static_cast<std::size_t>(dateEnd - line));
  const std::optional<std::uint32_t> date = sameDate ? lastDate_ : DateIndex(dateText);
  if (!date) return nullptr;
  AcceptRow(dateText, *date, *second, values);
  return next;
}

void LogReader::StartRun(bool hasHeader, std::uint32_t labels) {
  columns_.runs_.push_back({columns_.RowCount(), labels, hasHeader});
  runOpen_ = true;
  baselineKnown_ = hasHeader;
  lastCounts_.fill(0);
}

bool LogReader::ReadHeader(std::string_view line) {
  SeriesLabels labels;
  std::size_t field = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != FieldSeparator) continue;
    const std::string_view text = line.substr(start, i - start);
    if (field >= HeaderFields || text.find('\0') != std::string_view::npos) return false;
    if (field >= 2 && field < 2 + SeriesCount) labels[field - 2] = std::string(text);
    if (field >= 2 + SeriesCount && labels[field - 2 - SeriesCount] != text) return false;
    ++field;
    start = i + 1;
  }
  if (field != HeaderFields) return false;
  columns_.labels_.push_back(std::move(labels));
  StartRun(true, static_cast<std::uint32_t>(columns_.labels_.size() - 1));
  return true;
}

std::optional<std::uint32_t> LogReader::DateIndex(std::string_view text) {
  if (haveLastRow_ && text == lastDateText_) return lastDate_;
  const std::string key(text);
  if (const auto it = dateIndex_.find(key); it != dateIndex_.end()) return it->second;
  std::optional<DateText> date = RecognizeDate(text);
  if (!date) return std::nullopt;
  std::uint8_t valid = 0;
  for (int order = 0; order < DateOrderCount; ++order) {
    if (date->days[order] != NoDay) valid |= static_cast<std::uint8_t>(1u << order);
  }
  // Looked up, not searched for: a file may hold as many shapes as rows.
  const auto [found, added] =
      shapeIndex_.emplace(date->shape, static_cast<std::uint32_t>(columns_.shapes_.size()));
  const std::uint32_t shape = found->second;
  if (added) columns_.shapes_.push_back({date->shape});
  DateShape& entry = columns_.shapes_[shape];
  // A text that no order read so far makes a date is not of this file's format.
  if ((entry.possibleOrders & valid) == 0) return std::nullopt;
  entry.possibleOrders &= valid;
  const auto index = static_cast<std::uint32_t>(columns_.dates_.size());
  columns_.dates_.push_back({std::move(*date), shape});
  dateIndex_.emplace(key, index);
  return index;
}

bool LogReader::ReadRow(std::string_view line, std::size_t separators) {
  // The last fourteen fields are the values; what is before them is the date and the time,
  // even when the date format itself holds separators.
  std::array<std::string_view, ValueFields> values;
  std::size_t end = line.size();
  for (std::size_t v = ValueFields; v-- > 0;) {
    const std::size_t sep = line.rfind(FieldSeparator, end - 1);
    values[v] = line.substr(sep + 1, end - sep - 1);
    end = sep;
  }
  const std::string_view stamp = line.substr(0, end);

  // The time is the last field of the stamp, or its last three where the time separator is
  // the field separator.
  std::string_view dateText;
  std::optional<int> second;
  const std::size_t lastSep = stamp.rfind(FieldSeparator);
  if (lastSep == std::string_view::npos) return false;
  dateText = stamp.substr(0, lastSep);
  second = ParseTimeOfDay(stamp.substr(lastSep + 1));
  if (!second && separators >= HeaderFields + 1) {
    std::size_t timeStart = lastSep;
    for (int i = 0; i < 2 && timeStart != std::string_view::npos && timeStart > 0; ++i) {
      timeStart = stamp.rfind(FieldSeparator, timeStart - 1);
    }
    if (timeStart == std::string_view::npos) return false;
    dateText = stamp.substr(0, timeStart);
    second = ParseTimeOfDay(stamp.substr(timeStart + 1));
  }
  if (!second) return false;

  RowValues parsed;
  for (int k = 0; k < SeriesCount; ++k) {
    std::uint64_t value = 0;
    if (!ParseCount(values[k], value, 5) || value > 0xFFFF) return false;
    parsed.latency[k] = static_cast<std::uint16_t>(value);
    if (!ParseCount(values[SeriesCount + k], parsed.counts[k])) return false;
  }
  const std::optional<std::uint32_t> date = DateIndex(dateText);
  if (!date) return false;
  AcceptRow(dateText, *date, *second, parsed);
  return true;
}

void LogReader::CountDateStep(std::uint32_t from, std::uint32_t to) {
  const DateEntry& a = columns_.dates_[from];
  const DateEntry& b = columns_.dates_[to];
  if (a.shape != b.shape) return;
  DateShape& shape = columns_.shapes_[b.shape];
  for (int order = 0; order < DateOrderCount; ++order) {
    const std::int64_t x = a.text.days[order];
    const std::int64_t y = b.text.days[order];
    if (x == NoDay || y == NoDay) continue;
    if (y > x) ++shape.increasing[order];
    if (y == x + 1) ++shape.nextDay[order];
  }
}

void LogReader::AcceptRow(std::string_view dateText, std::uint32_t date, int second,
                          const RowValues& values) {
  const auto& counts = values.counts;
  if (columns_.RowCount() == 0) firstCounts_ = counts;
  if (!runOpen_) StartRun(false, static_cast<std::uint32_t>(columns_.labels_.size() - 1));

  // Counts restart at 0 with each header. One that fell without a header comes from a run
  // whose header is missing: its counts restarted too. Most rows repeat the last counts.
  DropSecond drop{columns_.RowCount(), {}};
  bool anyDrop = false;
  if (!baselineKnown_ || counts != lastCounts_) {
    bool restarted = false;
    for (int k = 0; k < SeriesCount; ++k) {
      restarted |= baselineKnown_ && counts[k] < lastCounts_[k];
    }
    if (restarted) {
      StartRun(false, columns_.runs_.back().labels);
      baselineKnown_ = true;
    }
    for (int k = 0; k < SeriesCount; ++k) {
      const std::uint64_t rise = baselineKnown_ ? counts[k] - lastCounts_[k] : 0;
      drop.rise[k] = static_cast<std::uint16_t>(rise > 0xFFFF ? 0xFFFF : rise);
      anyDrop |= rise > 0;
    }
    lastCounts_ = counts;
    baselineKnown_ = true;
  }

  // Where the row's second follows on from the last one's, it extends the last block.
  std::vector<Block>& blocks = columns_.blocks_;
  const bool sameRun = !blocks.empty() && columns_.runs_.back().firstRow < columns_.RowCount();
  std::uint8_t dayShift = 0;
  if (haveLastRow_ && date == lastDate_) {
    dayShift = blocks.back().dayShift;
    // Two clock readings across midnight: yesterday's date with the new day's 00:00:00.
    if (second == 0 && dayShift == 0 && lastSecondOfDay_ > ClockStepSeconds) dayShift = 1;
  }
  const bool extends = haveLastRow_ && sameRun && date == lastDate_ &&
                       dayShift == blocks.back().dayShift && second == lastSecondOfDay_ + 1;
  if (extends) {
    ++blocks.back().rows;
  } else {
    blocks.push_back({date, dayShift, second, columns_.RowCount(), 1});
  }
  if (haveLastRow_ && date != lastDate_) CountDateStep(lastDate_, date);

  if (anyDrop) columns_.drops_.push_back(drop);
  columns_.AppendRow(values.latency);
  if (!haveLastRow_ || date != lastDate_) {
    lastDateText_.assign(dateText);
    lastDateBytes_.fill(0);
    std::memcpy(lastDateBytes_.data(), dateText.data(),
                std::min(dateText.size(), lastDateBytes_.size()));
  }
  lastDate_ = date;
  lastSecondOfDay_ = second;
  haveLastRow_ = true;
}

}  // namespace vq::trace
