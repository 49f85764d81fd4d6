// Fuzz target of the search that decides which stored picture an erase
// after a save removes, over a card scripted by the input:
//   byte 0: bit 0 the family reads sizes, bit 1 dates, bit 2 the camera
//           reports a count far beyond the search;
//   byte 1: the kept picture's number, byte 2: a change of the reported
//           count (signed);
//   then three bytes per picture, the kept one first: name, size and date
//   (a size of 0 or an empty date in the kept picture: not known).
// The erase must remove exactly the one picture that matches, or nothing;
// it never selects a number the camera does not report.
#include "app/cameras/common/KeptPictureSearch.h"
#include "app/core/ICameraHiLevel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// One of a few names, sizes and dates, so that pictures often share them.
CardPicture PictureOf(std::int32_t index, const std::uint8_t* bytes) {
  return {index, "P" + std::to_string(bytes[0] % 3) + ".JPG", bytes[1] % 3, std::string(bytes[2] % 3, 'd')};
}

void Check(bool condition) {
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6)
    return 0;
  const bool readsSizes = data[0] & 1;
  const bool readsDates = data[0] & 2;
  const CardPicture kept = PictureOf(data[1], data + 3);
  std::vector<CardPicture> card;
  for (std::size_t at = 6; at + 3 <= size; at += 3)
    card.push_back(PictureOf(0, data + at));
  const auto held = static_cast<std::int32_t>(card.size());
  const std::int32_t reported =
      (data[0] & 4) ? std::numeric_limits<std::int32_t>::max() : held + static_cast<std::int8_t>(data[2]);

  std::int32_t selected = 0;
  std::vector<std::int32_t> erased;
  const auto at = [&]() -> const CardPicture* {
    return selected >= 1 && selected <= held ? &card[static_cast<std::size_t>(selected - 1)] : nullptr;
  };
  tarsel::cameras::StoredPictures pictures{
      [&] { return reported; },
      [&](std::int32_t index) {
        Check(index >= 1 && index <= reported);
        selected = index;
      },
      [&] { return at() ? at()->fileName : std::string(); },
      readsSizes ? std::function<std::int64_t()>([&] { return at() ? at()->size : std::int64_t{0}; })
                 : nullptr,
      readsDates ? std::function<std::string()>([&] { return at() ? at()->date : std::string(); }) : nullptr,
      [&] { erased.push_back(selected); }};

  // What the family can compare, counted apart from the search.
  std::int32_t matches = 0;
  std::int32_t match = 0;
  for (std::int32_t index = 1; index <= std::min(held, reported); ++index) {
    const CardPicture& p = card[static_cast<std::size_t>(index - 1)];
    if (p.fileName == kept.fileName && (!readsSizes || kept.size == 0 || p.size == kept.size) &&
        (!readsDates || kept.date.empty() || p.date == kept.date)) {
      ++matches;
      match = index;
    }
  }
  const HRESULT result = tarsel::cameras::EraseKeptPicture(kept, pictures);
  if (!kept.IsKnown() || reported <= 0) {
    Check(result == ICameraHiLevel::kKeptPictureNotFound && erased.empty());
  } else if (reported > tarsel::cameras::kKeptPictureSearchDepth) {
    Check(result == ICameraHiLevel::kKeptPictureNotUnique && erased.empty());
  } else if (matches == 1) {
    Check(result == ICameraHiLevel::kKeptPictureErased && erased == std::vector<std::int32_t>{match});
  } else {
    Check(result == (matches ? ICameraHiLevel::kKeptPictureNotUnique : ICameraHiLevel::kKeptPictureNotFound));
    Check(erased.empty());
  }
  return 0;
}
