// Where a picture that a transfer left on the camera's card lies, and what
// tells it from every other picture there: its 1-based number at the time
// of the transfer (a camera renumbers its pictures after an erase, so the
// number alone may point at another one), the camera's file name, and,
// where the family can read them, its size and its date (a wrapped file
// counter, another folder or a copied file can give a second picture the
// same name).
#pragma once

#include <cstdint>
#include <string>

struct CardPicture {
  std::int32_t index = 0;
  std::string fileName;
  // The size in bytes; 0 when the family cannot tell.
  std::int64_t size = 0;
  // The date as the camera keeps it with the picture; empty when the family
  // has none.
  std::string date;

  // False for a picture that is not on a card (or whose name is unknown):
  // it cannot be erased later.
  bool IsKnown() const { return index > 0 && !fileName.empty(); }
};
