/*
 * Runs the control's methods against the camera library. callMethod handles Connect and DisConnect
 * itself and returns their result as a long. It finds every other method in kMethods, whose rows
 * return nothing and report camera failures through LunetCamera. Readers fetch a camera structure,
 * and the results are either turned into bytes and copied into the caller's array or picked word
 * by word into "out" parameters. Writers take a structure from the caller's array or from
 * arguments. Invoke has already checked argument counts and "out" types against the member table,
 * so the rows index their arguments without further checks.
 */
#include "lunet/LunetMethods.h"

#include "lunet/LunetArguments.h"
#include "lunet/LunetIds.h"
#include "vantic/Vantic.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarsel::lunet {

using com::Variant;

namespace {

using Args = std::span<Variant>;
using Words8 = std::array<std::int32_t, 8>;
using Words5 = std::array<std::int32_t, 5>;

int currentPicture(const LunetCamera& c) {
  return static_cast<int>(c.propCurrentPicture);
}

// The bytes come in this order: the head words, every byte of the text field, then the tail words.
std::vector<std::uint8_t> bytesOfTag(const CamPictureInfoTag& tag) {
  auto bytes = bytesOfWords(tag.head);
  bytes.insert(bytes.end(), tag.text, tag.text + sizeof tag.text);
  const auto tail = bytesOfWords(tag.tail);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<std::uint8_t> bytesOfFolder(const CamFolderInfo& info) {
  // The name bytes come first, followed by the words zero, word8 and word12.
  std::vector<std::uint8_t> bytes(info.name, info.name + sizeof info.name);
  const std::int32_t words[] = {info.zero, info.word8, info.word12};
  const auto tail = bytesOfWords(words);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<std::uint8_t> bytesOfMemory(const CamMemoryInfo& info) {
  // cardType is wrapped as a one-word span so it is converted like the other words, ahead of both
  // texts and the remaining words.
  auto bytes = bytesOfWords(std::span(&info.cardType, 1));
  bytes.insert(bytes.end(), info.text1, info.text1 + sizeof info.text1);
  bytes.insert(bytes.end(), info.text2, info.text2 + sizeof info.text2);
  const auto tail = bytesOfWords(info.words);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// The camera's structures, each read with the members' conventions.
CamMemoryInfo memoryInfo(LunetCamera& c) {
  // The structure starts zeroed, so any field the library leaves untouched reads as 0.
  CamMemoryInfo info{};
  c.check(Cam_get_memory_info(&info));
  return info;
}

Words8 pictureWords(LunetCamera& c) {
  Words8 w{};
  // The picture asked about is the one set through propCurrentPicture.
  c.check(Cam_get_picture_info(currentPicture(c), w.data()));
  return w;
}

CamPictureInfoTag pictureTag(LunetCamera& c) {
  CamPictureInfoTag tag{};
  c.check(Cam_get_picture_info_tag(currentPicture(c), &tag));
  return tag;
}

Words8 captureWords(LunetCamera& c) {
  Words8 w{};
  c.check(Cam_get_take_picture_info(w.data()));
  return w;
}

Words8 cameraWords(LunetCamera& c) {
  Words8 w{};
  c.check(Cam_get_current_setting(w.data()));
  return w;
}

CamFolderInfo folderInfo(LunetCamera& c) {
  CamFolderInfo info{};
  // The folder asked about is the one set through propFolderNo.
  c.check(Cam_get_folder_info(static_cast<int>(c.propFolderNo), &info));
  return info;
}

Words5 exposureWords(LunetCamera& c) {
  Words5 w{};
  c.check(Cam_get_exposure_mode(w.data()));
  return w;
}

// A structure into the caller's array: the array is checked before the camera is asked.
template <class Read, class Bytes>
void readIntoArray(LunetCamera& c, const Variant& array, std::size_t size, Read read, Bytes bytesOf) {
  LunetCamera::requireArray(array, size);
  LunetCamera::toArray(bytesOf(read(c)), array);
}

// The generic lambda lets bytesOfWords serve as readIntoArray's converter for any word container.
constexpr auto wordBytes = [](const auto& words) { return bytesOfWords(words); };

// Chosen words of a structure into "out" parameters, in order.
template <std::size_t N>
void storeWords(Args a, const std::array<std::int32_t, 8>& w, const std::array<int, N>& picked) {
  // picked[i] selects the word for argument i. For example, GetPicturePropVB's {0, 1, 3, 4} stores
  // words 0, 1, 3 and 4 into a[0] to a[3].
  for (std::size_t i = 0; i < N; ++i)
    store(a[i], w[static_cast<std::size_t>(picked[i])]);
}

void getPicTagPropVB(LunetCamera& c, Args a) {
  const CamPictureInfoTag tag = pictureTag(c);
  // Slot 3 is a placeholder: the fourth parameter is the string OutS, which gets the tag text
  // instead.
  const std::int32_t words[] = {tag.head[0], tag.head[1], tag.head[3], 0,          tag.tail[0],
                                tag.tail[4], tag.tail[5], tag.tail[6], tag.tail[7]};
  for (std::size_t i = 0; i < 9; ++i) {
    if (i == 3)
      store(a[i], LunetCamera::text(tag.text, sizeof tag.text));
    else
      store(a[i], words[i]);
  }
}

void setCapturePropVB(LunetCamera& c, Args a) {
  // Words the caller does not give keep the camera's values.
  std::int32_t w[8] = {};
  // The arguments are read before the camera is asked.
  const std::int32_t given[] = {longOf(a[0]), longOf(a[1]), longOf(a[2])};
  c.raiseIf(Cam_get_take_picture_info(w));
  // The three given values replace words 0 to 2. Words 3 to 7 keep what the camera returned.
  std::copy(std::begin(given), std::end(given), w);
  c.check(Cam_set_take_picture_info(w));
}

void setExposurePropVB(LunetCamera& c, Args a) {
  std::int32_t w[5] = {};
  const std::int32_t mode = longOf(a[0]);
  const std::int32_t aperture = longOf(a[1]);
  const std::int32_t time = longOf(a[2]);
  c.raiseIf(Cam_get_exposure_mode(w));
  // Mode, aperture and time go into words 0, 1 and 3, the same words GetExposurePropVB reads back.
  // Words 2 and 4 keep the camera's values.
  w[0] = mode;
  w[1] = aperture;
  w[3] = time;
  c.check(Cam_set_exposure_mode(w));
}

void getPreview(LunetCamera& c, Args a) {
  if (c.propCurrentPicture != 0) {
    // lastResult is set before raising, so the refusal is also recorded on the camera.
    c.lastResult = kWrongPreviewNumber;
    throw LunetRaise{kWrongPreviewNumber};
  }
  c.download(LunetCamera::Download::Preview, longOf(a[0]), a[1]);
}

// The methods that return nothing, by identifier. Connect and DisConnect,
// which report by result, are apart.
struct MethodRow {
  DISPID id;
  void (*run)(LunetCamera& c, Args a);
};

// callMethod searches these rows linearly by identifier; each row's lambda reads arguments in the
// member table's order.
constexpr MethodRow kMethods[] = {
    // Actions.
    {dispid::Capture, [](LunetCamera& c, Args) { c.check(Cam_take_pic()); }},
    {dispid::SetLcdMode, [](LunetCamera& c, Args a) { c.check(Cam_control_lcd(longOf(a[0]), 0)); }},
    {dispid::EraseAll, [](LunetCamera& c, Args) { c.check(Cam_erase_all()); }},
    {dispid::EraseLast, [](LunetCamera& c, Args) { c.check(Cam_erase_last()); }},
    {dispid::ErasePicture, [](LunetCamera& c, Args) { c.check(Cam_erase_select(currentPicture(c))); }},
    {dispid::Preview, [](LunetCamera& c, Args) { c.check(Cam_take_preview()); }},
    // Transfers through the caller's array.
    {dispid::GetIndex,
     [](LunetCamera& c, Args a) { c.download(LunetCamera::Download::Thumbnail, longOf(a[0]), a[1]); }},
    {dispid::GetPicture,
     [](LunetCamera& c, Args a) { c.download(LunetCamera::Download::Picture, longOf(a[0]), a[1]); }},
    {dispid::UploadPicture, [](LunetCamera& c, Args a) { c.upload(longOf(a[0]), a[1]); }},
    {dispid::GetPreview, getPreview},
    // Structures into the caller's array.
    {dispid::GetMemoryProp,
     [](LunetCamera& c, Args a) {
       // The required array size is the structure's own size, unlike the other rows, which use
       // fixed byte counts.
       readIntoArray(c, a[0], sizeof(CamMemoryInfo), memoryInfo, bytesOfMemory);
     }},
    {dispid::GetPictureProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 32, pictureWords, wordBytes); }},
    {dispid::GetPicTagProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 76, pictureTag, bytesOfTag); }},
    {dispid::GetCaptureProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 32, captureWords, wordBytes); }},
    {dispid::GetCameraProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 32, cameraWords, wordBytes); }},
    {dispid::GetFolderProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 20, folderInfo, bytesOfFolder); }},
    {dispid::GetExposureProp,
     [](LunetCamera& c, Args a) { readIntoArray(c, a[0], 20, exposureWords, wordBytes); }},
    // Structures into "out" parameters.
    {dispid::GetMemoryPropVB,
     [](LunetCamera& c, Args a) {
       const CamMemoryInfo info = memoryInfo(c);
       store(a[0], info.cardType);
       // Only cardType and the second word of words are reported.
       store(a[1], info.words[1]);
     }},
    {dispid::GetPicturePropVB,
     [](LunetCamera& c, Args a) {
       storeWords(a, pictureWords(c), std::array{0, 1, 3, 4});
     }},
    {dispid::GetPicTagPropVB, getPicTagPropVB},
    {dispid::GetCapturePropVB,
     [](LunetCamera& c, Args a) {
       storeWords(a, captureWords(c), std::array{0, 1, 2, 6, 7});
     }},
    // resolution, flash, picture count, remaining count, battery
    {dispid::GetCameraPropVB,
     [](LunetCamera& c, Args a) {
       storeWords(a, cameraWords(c), std::array{0, 1, 5, 6, 4});
     }},
    {dispid::GetFolderPropVB,
     [](LunetCamera& c, Args a) {
       const CamFolderInfo info = folderInfo(c);
       store(a[0], LunetCamera::text(info.name, sizeof info.name));
       // The folder's word8 and word12 fill the two long parameters, in that order.
       store(a[1], info.word8);
       store(a[2], info.word12);
     }},
    {dispid::GetExposurePropVB,
     [](LunetCamera& c, Args a) {
       const Words5 w = exposureWords(c);
       store(a[0], w[0]);
       store(a[1], w[1]);
       store(a[2], w[3]);
     }},
    // Structures from the caller's array or arguments.
    {dispid::SetCaptureProp,
     [](LunetCamera& c, Args a) {
       // Thirty-two bytes from the caller's array become eight words.
       const auto w = wordsOfBytes(LunetCamera::fromArray(a[0], 32));
       c.check(Cam_set_take_picture_info(w.data()));
     }},
    {dispid::SetCapturePropVB, setCapturePropVB},
    {dispid::SetExposureProp,
     [](LunetCamera& c, Args a) {
       // Twenty bytes become the five exposure words.
       const auto w = wordsOfBytes(LunetCamera::fromArray(a[0], 20));
       c.check(Cam_set_exposure_mode(w.data()));
     }},
    {dispid::SetExposurePropVB, setExposurePropVB},
};

} // namespace

Variant callMethod(LunetCamera& c, DISPID id, std::span<Variant> a) {
  if (id == dispid::Connect)
    return Variant::fromLong(static_cast<std::int32_t>(c.connect()));
  if (id == dispid::DisConnect)
    return Variant::fromLong(static_cast<std::int32_t>(c.disconnect()));
  const auto row =
      std::find_if(std::begin(kMethods), std::end(kMethods), [id](const MethodRow& r) { return r.id == id; });
  // An identifier that is in the member table but has no row here is refused as not found, and
  // Invoke returns that code unchanged.
  if (row == std::end(kMethods))
    throw DispatchRefusal{DISP_E_MEMBERNOTFOUND};
  row->run(c, a);
  // Every tabled method returns an empty variant.
  return {};
}

} // namespace tarsel::lunet
