/*
 * Serves the control's property reads and writes by dispatch id. getProperty and putProperty look
 * the id up first in the control's own values, then in the table of single camera registers, then
 * (for reads only) in the per-picture registers. Anything else goes to a switch of properties that
 * need buffers, pairs of words or conversions. Reads of propFileName, propPicSize and
 * propIndexSize, and writes of propProtect, act on the picture chosen by propCurrentPicture;
 * propFolderName acts on the folder in propFolderNo, so those must be set first. Camera status
 * codes go through the control's check, raiseIf and plain, and ids no branch handles raise
 * NotSupported with the get or set code.
 */
#include "lunet/LunetProperties.h"

#include "lunet/LunetArguments.h"
#include "lunet/LunetIds.h"
#include "platform/com/OleDate.h"
#include "vantic/Vantic.h"

#include <cstdint>
#include <ctime>

namespace tarsel::lunet {

using com::Variant;

namespace {

// A property that is one register of the camera: read as it came (-1 on
// failure), written as given. Null where the property has no such access.
struct RegisterProperty {
  DISPID id;
  // A null get sends a read on to the later lookups, which end in the CTL_E_GETNOTSUPPORTED
  // refusal; a null set does the same for writes with CTL_E_SETNOTSUPPORTED.
  int (*get)();
  int (*set)(int);
};

// rowOf scans this in order and stops at the first match, so an id listed twice would be served by
// its first row only.
constexpr RegisterProperty kRegisterProperties[] = {
    {dispid::propElectricZoom, Cam_get_special_function, Cam_set_special_function},
    {dispid::propFlash, Cam_get_flash_mode, Cam_set_flash_mode},
    {dispid::propResolution, Cam_get_resolution, Cam_set_resolution},
    {dispid::propLed, nullptr, Cam_set_timer_led},
    {dispid::propLCDBrightness, Cam_get_lcd_brightness, Cam_set_lcd_brightness},
    {dispid::propFolderCount, Cam_get_folder_number, nullptr},
    {dispid::propFreeMemory, Cam_get_free_mem, nullptr},
    {dispid::propPicCount, Cam_get_picture_count, nullptr},
    {dispid::propPowerSaveLCD, Cam_get_lcd_power_down, Cam_set_lcd_power_down},
    {dispid::propRemainCount, Cam_get_remaining_count, nullptr},
    {dispid::propTimeFormat, Cam_get_lcd_date_format, Cam_set_lcd_date_format},
    {dispid::propWhiteBalance, Cam_get_light_source, Cam_set_light_source},
    {dispid::propMetering, Cam_get_metering_mode, Cam_set_metering_mode},
    {dispid::propIsoSpeed, Cam_get_iso_speed_ratings, Cam_set_iso_speed_ratings},
    {dispid::propFocusMode, Cam_get_focus, Cam_set_focus},
    {dispid::propFocusPosition, Cam_get_manual_focus, Cam_set_manual_focus},
};

// A read of the current picture's register, as it came.
struct PictureRegister {
  DISPID id;
  // Called with propCurrentPicture narrowed to int.
  int (*get)(int picture);
};

constexpr PictureRegister kPictureRegisters[] = {
    {dispid::propIndexSize, Cam_get_thumbnail_size},
    {dispid::propPicSize, Cam_get_picture_size},
    {dispid::propProtect, Cam_get_protect_mode},
};

// The control's own values, which touch no camera.
struct OwnValue {
  DISPID id;
  // A pointer to member, so one row reads or writes that field of whichever control is passed in.
  long LunetCamera::*value;
  // Rows marked false can still be written by putProperty; a read of them falls through to
  // getCameraProperty, whose default refuses with CTL_E_GETNOTSUPPORTED.
  bool readable;
};

constexpr OwnValue kOwnValues[] = {
    {dispid::propSpeed, &LunetCamera::propSpeed, true},
    {dispid::propPort, &LunetCamera::propPort, true},
    {dispid::propCancel, &LunetCamera::propCancel, true},
    {dispid::propCurrentPicture, &LunetCamera::propCurrentPicture, false},
    {dispid::propFolderNo, &LunetCamera::propFolderNo, false},
};

// A linear scan of a fixed table; it returns null when the id has no row, which callers take as
// the cue to try the next source.
template <class Row, std::size_t N> const Row* rowOf(const Row (&rows)[N], DISPID id) {
  for (const Row& row : rows) {
    if (row.id == id)
      return &row;
  }
  return nullptr;
}

// Seconds since 1970 (camera clock, local time) as a DATE.
DATE dateOfCameraTime(int seconds) {
  const std::time_t t = seconds;
  std::tm local{};
  // localtime_r converts with the process's time zone, so under UTC 0 seconds becomes 25569.0; a
  // null result is raised as the range error.
  if (::localtime_r(&t, &local) == nullptr)
    throw LunetRaise{CAM_OUT_OF_RANGE};
  // An empty result from DateFromFields is returned as 0.0, not raised.
  return com::DateFromFields(local).value_or(0.0);
}

int cameraTimeOfDate(DATE date) {
  auto fields = com::FieldsFromDate(date);
  if (!fields)
    throw LunetRaise{CAM_OUT_OF_RANGE};
  // Setting -1 lets mktime decide whether summer time applies on that local date, instead of
  // trusting the flag FieldsFromDate filled in.
  fields->tm_isdst = -1;
  const std::time_t t = std::mktime(&*fields);
  // mktime's failure value -1 is caught by t < 0; anything past INT32_MAX would not fit the
  // camera's int seconds.
  if (t < 0 || t > INT32_MAX)
    throw LunetRaise{CAM_OUT_OF_RANGE};
  return static_cast<int>(t);
}

int currentPicture(const LunetCamera& c) {
  return static_cast<int>(c.propCurrentPicture);
}

Variant plainLong(LunetCamera& c, int value) {
  // plain turns the camera's result into a long, which is -1 for a failed read per the register
  // table's rule; the Variant then holds it as 32 bits.
  return Variant::fromLong(static_cast<std::int32_t>(c.plain(value)));
}

// A text the camera writes into a buffer of N bytes.
template <std::size_t N, class Read> Variant cameraText(LunetCamera& c, Read read) {
  // No terminator is added. text gets the buffer size, so a reply that fills all N bytes is still
  // bounded; the camera-ID test reads all 32 characters back.
  char text[N];
  c.check(read(text));
  return Variant::fromText(LunetCamera::text(text, sizeof text));
}

// The properties that are neither a plain register nor the control's own value.
Variant getCameraProperty(LunetCamera& c, DISPID id) {
  switch (id) {
  case dispid::propOpticalZoom: {
    // The camera fills two words and only the first is reported, the same word that put writes.
    std::int32_t words[2] = {};
    c.check(Cam_get_focal_length(words));
    return Variant::fromLong(words[0]);
  }
  case dispid::propCameraID:
    return cameraText<32>(c, [](char* text) { return Cam_get_id(text); });
  case dispid::propCameraTime: {
    // A failed read gives -1 and is taken as 0 seconds, so the property reads as the 1970 epoch
    // instead of raising.
    const long seconds = c.plain(Cam_get_time_value());
    return Variant::fromDate(dateOfCameraTime(seconds == -1 ? 0 : static_cast<int>(seconds)));
  }
  case dispid::propFolderName:
    // The folder number is captured at the moment the property is read.
    return cameraText<9>(c, [folder = static_cast<int>(c.propFolderNo)](char* text) {
      return Cam_get_folder_name(text, folder);
    });
  case dispid::propCameraType:
    return cameraText<64>(c, [](char* text) { return Cam_get_cam_type(text); });
  case dispid::propFileName:
    return cameraText<13>(
        c, [picture = currentPicture(c)](char* text) { return Cam_get_picture_file_name(text, picture); });
  case dispid::propPowerSaveCamera:
  case dispid::propPowerSaveHost: {
    // One call returns both values, and id picks which one is reported.
    std::int16_t camera = 0;
    std::int16_t host = 0;
    c.check(Cam_get_pwr_down(&camera, &host));
    return Variant::fromLong(id == dispid::propPowerSaveCamera ? camera : host);
  }
  case dispid::propCameraReady:
    return Variant::fromBool(c.readyNow());
  case dispid::propExpoBias: {
    std::int32_t words[2] = {};
    c.check(Cam_get_exposure_bias(words));
    return Variant::fromLong(words[0]);
  }
  default:
    throw NotSupported{CTL_E_GETNOTSUPPORTED};
  }
}

void putCameraProperty(LunetCamera& c, DISPID id, const Variant& value) {
  switch (id) {
  case dispid::propOpticalZoom: {
    // The second word is always sent as 10; only the first carries the caller's value.
    const std::int32_t words[2] = {longOf(value), 10};
    c.check(Cam_set_focal_length(words));
    return;
  }
  case dispid::propCameraID: {
    // The camera takes fewer than 32 characters.
    const std::string id31 = textOf(value).substr(0, 31);
    // A 40-character value is sent as its first 31 characters, and the camera reports those back
    // whole.
    c.check(Cam_set_id(id31.c_str()));
    return;
  }
  case dispid::propCameraTime: {
    DATE date = 0;
    // A value that does not convert to a date is refused as a type mismatch before the camera is
    // asked.
    if (FAILED(value.asDate(date)))
      throw DispatchRefusal{DISP_E_TYPEMISMATCH};
    c.check(Cam_set_time(cameraTimeOfDate(date)));
    return;
  }
  case dispid::propFolderName:
    c.check(Cam_set_folder_name(textOf(value).c_str()));
    return;
  case dispid::propPowerSaveCamera:
  case dispid::propPowerSaveHost: {
    const std::int32_t v = longOf(value);
    // Both values are written together: the one not changed is read first,
    // and nothing is written when that read fails.
    std::int16_t camera = 0;
    std::int16_t host = 0;
    c.raiseIf(Cam_get_pwr_down(&camera, &host));
    c.check(id == dispid::propPowerSaveCamera ? Cam_set_pwr_down(v, host) : Cam_set_pwr_down(camera, v));
    return;
  }
  case dispid::propProtect:
    // Sets protection on the current picture: the caller's value goes first and the picture number
    // second.
    c.check(Cam_protect_picture(longOf(value), currentPicture(c)));
    return;
  case dispid::propExpoBias: {
    const std::int32_t v = longOf(value);
    // The pair's second word is the camera's: read it, change only the first.
    std::int32_t words[2] = {};
    c.raiseIf(Cam_get_exposure_bias(words));
    words[0] = v;
    c.check(Cam_set_exposure_bias(words));
    return;
  }
  default:
    throw NotSupported{CTL_E_SETNOTSUPPORTED};
  }
}

} // namespace

Variant getProperty(LunetCamera& c, DISPID id) {
  // Own values that are not readable are skipped here, so their read ends in the not-supported
  // refusal.
  if (const OwnValue* own = rowOf(kOwnValues, id); own && own->readable)
    return Variant::fromLong(static_cast<std::int32_t>(c.*own->value));
  // Rows whose get is null fall through, as do ids that are only in the picture-register table.
  if (const RegisterProperty* reg = rowOf(kRegisterProperties, id); reg && reg->get)
    return plainLong(c, reg->get());
  if (const PictureRegister* reg = rowOf(kPictureRegisters, id))
    return plainLong(c, reg->get(currentPicture(c)));
  return getCameraProperty(c, id);
}

// Returns true only when one of the control's own fields was stored; every camera write returns
// false.
bool putProperty(LunetCamera& c, DISPID id, const Variant& value) {
  if (const OwnValue* own = rowOf(kOwnValues, id)) {
    // Any id in kOwnValues is stored here, readable or not, with no range check in this code.
    c.*own->value = longOf(value);
    return true;
  }
  if (const RegisterProperty* reg = rowOf(kRegisterProperties, id); reg && reg->set) {
    c.check(reg->set(longOf(value)));
    return false;
  }
  putCameraProperty(c, id, value);
  return false;
}

} // namespace tarsel::lunet
