// The exports: each runs its work inside one try, so no exception leaves the
// library; an unexpected one is 0x8000FFFF.
#include "veskinst/BrantelVeskInst.h"

#include "platform/Win32Error.h"
#include "veskinst/UdevRuleFile.h"
#include "veskinst/VeskAccessInstaller.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <new>

namespace {

using tarsel::veskinst::VeskAccessInstaller;

// A new installer is built from the environment for each call, so changes to the variables take
// effect on the next export. std::bad_alloc becomes E_OUTOFMEMORY and any other exception
// E_UNEXPECTED.
template <class Work> int guarded(Work work) noexcept {
  try {
    return work(VeskAccessInstaller(VeskAccessInstaller::pathsFromEnvironment()));
  } catch (const std::bad_alloc&) {
    return static_cast<int>(E_OUTOFMEMORY);
  } catch (...) {
    return static_cast<int>(E_UNEXPECTED);
  }
}

// The names `select` picks of the current "Type_S" lists, joined by ", ",
// into the caller's buffer; the length of the whole text.
template <class Select> int copyNames(char* buffer, int size, Select select) noexcept {
  try {
    std::string text;
    for (const std::string& name : select(VeskAccessInstaller::supportedNames())) {
      if (!text.empty())
        text += ", ";
      text += name;
    }
    // A null buffer or a size of 0 or less only measures the text. Otherwise at most size - 1
    // bytes are copied and a NUL follows. For example, the text "AB-1, CD-2" with size 5 gives
    // "AB-1" and returns 10.
    if (buffer && size > 0) {
      const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(size) - 1);
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = '\0';
    }
    // The length is capped at 1,048,576 so that it fits the int result.
    return static_cast<int>(std::min<std::size_t>(text.size(), 1 << 20));
  } catch (...) {
    // Any exception reads as an empty list.
    return 0;
  }
}

} // namespace

extern "C" int IsBrantelVeskRegisterd(void) {
  const int result = guarded([](const VeskAccessInstaller& installer) { return installer.isRegistered(); });
  // A negative HRESULT from the check counts as not registered.
  return result > 0 ? 1 : 0;
}

extern "C" int UpdateCameras(void) {
  return guarded([](const VeskAccessInstaller& installer) {
    return installer.update(VeskAccessInstaller::supportedNames());
  });
}

// The int argument is not used.
extern "C" int RegisterBrantelVesk(int) {
  return guarded([](const VeskAccessInstaller& installer) {
    return installer.install(VeskAccessInstaller::supportedNames());
  });
}

extern "C" int UnregisterBrantelVesk(int) {
  return guarded([](const VeskAccessInstaller& installer) { return installer.uninstall(); });
}

extern "C" int BrantelVeskRefusedModels(char* buffer, int size) {
  return copyNames(buffer, size, tarsel::veskinst::UdevRuleFile::refusedNames);
}

extern "C" int BrantelVeskServedModels(char* buffer, int size) {
  return copyNames(buffer, size, tarsel::veskinst::UdevRuleFile::servedNames);
}
