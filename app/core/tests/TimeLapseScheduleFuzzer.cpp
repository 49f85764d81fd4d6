// Fuzz target of the time-lapse schedule reader: any bytes as a schedule, in
// a zone with daylight-saving changes, read twice: handed out whole, and in
// pieces whose sizes the input's first bytes choose. Both reads must give the
// same due times and the same problems: where the source cuts the bytes
// never changes what the schedule says. Besides, a due
// time is never before now, each line gives at most one due time or one
// problem, problems come in line order and name lines the input has, and the
// source is never asked again once it has said it ended.
//
// What the lines mean: every line the reader took but a comment, with a byte
// that is not a blank put after what it holds, is refused (nothing may follow a time or a
// number but blanks); and every due time after now, written as the local
// "YYYY-MM-DD hh:mm:ss" and read again, is the same moment (or, in the hour
// that a daylight-saving change repeats, its first occurrence), and a "+N"
// line after it (N from the input's first bytes) is due N seconds after that
// moment, or skipped when that is not after now.
#include "app/core/TimeLapseSchedule.h"
#include "env/TarselFileTime.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t kNow = 134'000'000'000'000'000;
constexpr std::int64_t kHour = 3600LL * 10'000'000;

struct Read {
  std::vector<std::int64_t> due;
  std::vector<CTimeLapseSchedule::Problem> problems;
};

// Reads the schedule to its end; `piece(pos)` says how many bytes the
// source hands out from `pos` on (at most what it is asked for).
template <typename Piece> Read ReadSchedule(std::string_view text, Piece piece) {
  std::size_t pos = 0;
  bool ended = false;
  CTimeLapseSchedule schedule(
      [&](char* buffer, std::size_t room) -> std::size_t {
        if (ended || room == 0)
          std::abort();
        const std::size_t n = std::min({piece(pos), room, text.size() - pos});
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        ended = n == 0;
        return n;
      },
      "fuzz.txt");
  Read read;
  std::int64_t next = 0;
  while (schedule.NextDue(next, kNow, read.problems)) {
    if (next < kNow || read.due.size() > text.size())
      std::abort();
    read.due.push_back(next);
  }
  // Once ended, it stays ended and says nothing more.
  const std::size_t problems = read.problems.size();
  if (schedule.NextDue(next, kNow, read.problems) || read.problems.size() != problems)
    std::abort();
  return read;
}

Read ReadWhole(std::string_view text) {
  return ReadSchedule(text, [&](std::size_t) { return text.size(); });
}

void Require(bool holds) {
  if (!holds)
    std::abort();
}

// The lines the reader took, each with an 'x' after what it holds (before a
// CR that ends it), read again: every one of them is refused.
void CheckNothingAfterTheTime(std::string_view text, const Read& taken) {
  std::string marked;
  std::size_t count = 0;
  std::size_t problem = 0;
  for (unsigned number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (problem < taken.problems.size() && taken.problems[problem].line < number)
      ++problem;
    const bool refused = problem < taken.problems.size() && taken.problems[problem].line == number;
    const bool cr = !line.empty() && line.back() == '\r';
    line.remove_suffix(cr ? 1 : 0);
    if (refused || line.empty() || line.front() == ';')
      continue;
    marked.append(line).append(cr ? "x\r\n" : "x\n");
    ++count;
  }
  const Read read = ReadWhole(marked);
  Require(read.due.empty() &&
          read.problems.size() >= std::min<std::size_t>(count, CTimeLapseSchedule::kMaxProblems));
}

// The due times after now written as local wall-clock times, each followed
// by "+N" with N from `steps` in turn, and read again.
void CheckRoundTrip(const std::vector<std::int64_t>& due, std::string_view steps) {
  const auto seconds = [&](std::size_t k) {
    return 37LL * static_cast<unsigned char>(steps[k % steps.size()]);
  };
  std::string text;
  std::vector<std::int64_t> written;
  for (const std::int64_t time : due) {
    SYSTEMTIME local{};
    TarselFileTime(time).GetSysTime(local, true);
    if (time <= kNow || local.wYear > 9999)
      continue;
    char line[64];
    std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u\n+%lld\n", local.wYear, local.wMonth,
                  local.wDay, local.wHour, local.wMinute, local.wSecond, seconds(written.size()));
    text += line;
    written.push_back(time);
  }
  const Read read = ReadWhole(text);
  Require(read.problems.empty());
  std::size_t next = 0;
  for (std::size_t k = 0; k < written.size(); ++k) {
    std::int64_t moment = written[k] - kHour;
    if (next < read.due.size() && (read.due[next] == written[k] || read.due[next] == moment))
      moment = read.due[next++];
    else
      Require(moment <= kNow); // its first occurrence is past
    // The "+N" counts from that moment, due or skipped.
    const std::int64_t plus = moment + seconds(k) * 10'000'000;
    if (plus > kNow)
      Require(next < read.due.size() && read.due[next++] == plus);
  }
  Require(next == read.due.size());
}

bool Same(const Read& a, const Read& b) {
  return a.due == b.due &&
         std::equal(a.problems.begin(), a.problems.end(), b.problems.begin(), b.problems.end(),
                    [](const CTimeLapseSchedule::Problem& x, const CTimeLapseSchedule::Problem& y) {
                      return x.line == y.line && x.text == y.text;
                    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool zoned = ::setenv("TZ", "Europe/Berlin", 1) == 0;
  constexpr std::size_t kSizes = 4;
  if (size < kSizes || !zoned)
    return 0;
  // The first bytes choose the sizes of the pieces, used in turn.
  std::array<std::size_t, kSizes> sizes{};
  for (std::size_t i = 0; i < kSizes; ++i)
    sizes[i] = data[i] % 64 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + kSizes, size - kSizes);

  const Read whole = ReadWhole(text);
  std::size_t turn = 0;
  const Read pieces = ReadSchedule(text, [&](std::size_t) { return sizes[turn++ % kSizes]; });
  if (!Same(pieces, whole))
    std::abort();

  const auto lineCount = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                         (text.empty() || text.back() == '\n' ? 0 : 1);
  // The problems listed one by one, and one row for those beyond.
  if (whole.problems.size() > CTimeLapseSchedule::kMaxProblems + 1 ||
      whole.due.size() + std::min<std::size_t>(whole.problems.size(), CTimeLapseSchedule::kMaxProblems) >
          lineCount)
    std::abort();
  unsigned lastLine = 0;
  for (const CTimeLapseSchedule::Problem& problem : whole.problems) {
    if (problem.line <= lastLine || problem.line > lineCount || problem.text.size() > 300)
      std::abort();
    lastLine = problem.line;
  }
  CheckNothingAfterTheTime(text, whole);
  CheckRoundTrip(whole.due, std::string_view(reinterpret_cast<const char*>(data), kSizes));
  return 0;
}
