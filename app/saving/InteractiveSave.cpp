/*
 * Saves camera pictures through the saver the user last chose. It reads the saver name, the
 * counter digits and the leave-in-camera flag from the user settings, then looks the saver up and
 * sets numbering on the save info. One picture is saved directly; several go through the saver's
 * batch dialog.
 */
#include "app/saving/InteractiveSave.h"

#include "app/saving/SaveDllList.h"
#include "app/saving/SaveDllWrapper.h"
#include "app/settings/SettingsAccess.h"
#include "platform/Win32Error.h"

namespace tarsel::saving {

HRESULT SaveWithChosenSaver(CSaveDllList& savers, ITarselSettings* settings, HWND owner, ISaveInfo* info,
                            IPictureFromCamera* const* pictures, std::int32_t count) {
  // Missing info, missing pictures or a non-positive count all return ERROR_CANCELLED cast to an
  // HRESULT, as does a saver that cannot be found.
  if (!info || !pictures || count <= 0)
    return static_cast<HRESULT>(ERROR_CANCELLED);
  char name[261] = {};
  std::int32_t digits = 3;
  bool leaveInCamera = false;
  if (const auto user = tarsel::settings::OpenUserSettings(settings, true)) {
    // One byte is held back so the zero-filled buffer always keeps its terminator.
    DWORD size = sizeof name - 1;
    // A name that cannot be read counts as none: the default saver.
    if (user->GetLastMethodOfSaving(name, &size) != 0)
      name[0] = '\0';
    digits = static_cast<std::int32_t>(user->GetNumDigitsInCounter());
    leaveInCamera = user->GetLeavePictureInCamera();
  }
  CSaveDllWrapper* saver = savers.FindSaver(settings, name);
  if (!saver)
    return static_cast<HRESULT>(ERROR_CANCELLED);
  info->SetNumDigits(digits);
  info->SetNamingMode(leaveInCamera ? ISaveInfo::kNamingLeftInCamera : ISaveInfo::kNamingNumbered);
  if (count == 1)
    return saver->Save(owner, info, pictures[0], settings, FALSE);
  return saver->SaveBunchUI(owner, info, const_cast<IPictureFromCamera**>(pictures), settings, count);
}

} // namespace tarsel::saving
