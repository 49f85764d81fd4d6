// Erasing a picture that a transfer kept on the card, after its save: the
// camera renumbers its pictures after every erase, and another picture may
// carry the same file name (a wrapped file counter, another folder, a copied
// file), so neither the number remembered at the transfer nor the name
// alone decides. The one stored picture whose name, size and date (those
// the family can read) match is erased; when none or several match, or the
// card holds more pictures than are searched, nothing is.
//
// Threads: any; the caller holds the family's camera lock across the whole
// call, so no other call selects a picture in between.
#pragma once

#include "app/core/CardPicture.h"
#include "hostapi/Win32Types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarsel::cameras {

// A family's operations on its stored pictures (1-based numbers).
struct StoredPictures {
  std::function<std::int32_t()> count;
  std::function<void(std::int32_t)> select;
  // The file name of the selected picture.
  std::function<std::string()> selectedName;
  // The size in bytes and the date of the selected picture; a family that
  // cannot read one leaves it empty, and it is not compared.
  std::function<std::int64_t()> selectedSize;
  std::function<std::string()> selectedDate;
  std::function<void()> eraseSelected;
};

// The most pictures a card may hold for the search: the count is the
// camera's word, and each picture costs a few exchanges with it.
inline constexpr std::int32_t kKeptPictureSearchDepth = 10000;

struct KeptPictureFound {
  // ICameraHiLevel::kKeptPictureErased when found (then `index` is its
  // number), kKeptPictureNotFound or kKeptPictureNotUnique.
  HRESULT result = 0;
  std::int32_t index = 0;
};

// Looks at every stored picture, newest first, and stops at a second match.
// A picture that was never on a card (not IsKnown) selects nothing and is
// not found; a size of 0 or an empty date in `picture` is not compared.
// Leaves some picture selected.
KeptPictureFound FindKeptPicture(const CardPicture& picture, StoredPictures& pictures);

// Finds the picture and erases it; the result as FindKeptPicture's. What
// the operations throw passes on.
HRESULT EraseKeptPicture(const CardPicture& picture, StoredPictures& pictures);

// The date text (at most 20 characters) of a 76-byte picture-tag record as
// the camera-link library and the Lunet control hand it over; empty when
// the record is too short to hold it.
std::string TagRecordDate(const std::uint8_t* record, std::size_t size);

} // namespace tarsel::cameras
