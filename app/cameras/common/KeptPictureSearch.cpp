#include "app/cameras/common/KeptPictureSearch.h"

#include "app/core/ICameraHiLevel.h"

#include <cstring>

namespace tarsel::cameras {

namespace {

// Words 0..4 of the tag record, then the date text.
constexpr std::size_t kTagDateOffset = 20;
constexpr std::size_t kTagDateSize = 20;

// Name first: it tells most pictures apart, so size and date are read for
// few of them.
bool IsThePicture(const CardPicture& picture, StoredPictures& pictures) {
  if (pictures.selectedName() != picture.fileName)
    return false;
  if (picture.size > 0 && pictures.selectedSize && pictures.selectedSize() != picture.size)
    return false;
  return picture.date.empty() || !pictures.selectedDate || pictures.selectedDate() == picture.date;
}

} // namespace

KeptPictureFound FindKeptPicture(const CardPicture& picture, StoredPictures& pictures) {
  if (!picture.IsKnown())
    return {ICameraHiLevel::kKeptPictureNotFound, 0};
  const std::int32_t count = pictures.count();
  if (count <= 0)
    return {ICameraHiLevel::kKeptPictureNotFound, 0};
  // A card beyond the search cannot show that a match is the only one.
  if (count > kKeptPictureSearchDepth)
    return {ICameraHiLevel::kKeptPictureNotUnique, 0};
  KeptPictureFound found{ICameraHiLevel::kKeptPictureNotFound, 0};
  for (std::int32_t index = count; index >= 1; --index) {
    pictures.select(index);
    if (!IsThePicture(picture, pictures))
      continue;
    if (found.index != 0)
      return {ICameraHiLevel::kKeptPictureNotUnique, 0};
    found = {ICameraHiLevel::kKeptPictureErased, index};
  }
  return found;
}

HRESULT EraseKeptPicture(const CardPicture& picture, StoredPictures& pictures) {
  const KeptPictureFound found = FindKeptPicture(picture, pictures);
  if (found.result != ICameraHiLevel::kKeptPictureErased)
    return found.result;
  pictures.select(found.index);
  pictures.eraseSelected();
  return ICameraHiLevel::kKeptPictureErased;
}

std::string TagRecordDate(const std::uint8_t* record, std::size_t size) {
  if (!record || size < kTagDateOffset + kTagDateSize)
    return {};
  const auto* text = reinterpret_cast<const char*>(record + kTagDateOffset);
  // The camera's text need not end within its field.
  const void* end = std::memchr(text, '\0', kTagDateSize);
  return {text, end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : kTagDateSize};
}

} // namespace tarsel::cameras
