/*
 * Maps numeric text ids to fixed English messages and builds the dialog and report texts from
 * them. The messages sit in one constant table searched from the top, so an id that is not in the
 * table gives an empty text. ConfigText returns a message as it is. ConfigErrorText fills an id's
 * printf-style template with an error message and its code. The models-left-out text and the two
 * registry texts substitute their arguments through QString, so a '%' inside a name or path is
 * never read as a format directive.
 */
#include "drvconfig/ConfigTexts.h"

#include "env/BrantelTakeError.h"
#include "env/FormatStdString.h"
#include "veskinst/BrantelVeskInst.h"

#include <string>

namespace tarsel::drvconfig {

namespace {

// One table entry: a text id and its UTF-8 text, which is a string literal with static storage.
struct Row {
  unsigned id;
  const char* text;
};

// Linux needs no restart after a rule change: udev applies it to the
// cameras connected now, or, when it could not be asked to, a camera picks
// it up when it is connected again. The texts say so.
constexpr Row kTexts[] = {
    {IDS_CAPTION, "BrantelVesk Driver Configuration"},
    {IDS_ABOUT_DRIVER, "BrantelVesk.sys lets Tarsel reach cameras on the camera link. On this computer it is "
                       "the permission for "
                       "the user at the console to open the SCSI generic devices (/dev/sg*) of the camera "
                       "models Tarsel was told "
                       "about. Registering it needs an administrator account.\r\n\r\n"},
    {IDS_ABOUT_CAMERAS,
     "Every time a camera of a new model is to be used, press \"Refresh Cameras\" with the administrator's "
     "rights. The program may be run from any account: started through pkexec, it asks for the "
     "administrator's "
     "password. The list of supported cameras is on the maker's web page "
     "http://www.brantel.example/vesk/cameras.htm."},
    {IDS_CANNOT_UNREGISTER, "Cannot unregister BrantelVesk.sys.\n\nError: %s (0x%X)"},
    {IDS_CANNOT_REGISTER, "Cannot register BrantelVesk.sys.\n\nError: %s (0x%X)"},
    {IDS_CANNOT_UPDATE, "Cannot update cameras for BrantelVesk.sys.\n\nError: %s (0x%X)"},
    {IDS_NOT_ADMINISTRATOR, "You must run this program from an administrative account."},
    {IDS_RECONNECT_CAMERAS,
     "To complete installation of BrantelVesk.sys, disconnect the cameras that are connected now and connect "
     "them again."},
    {IDS_CAMERAS_REFRESHED, "Cameras refreshed successfully."},
    {IDS_REGISTERED, "BrantelVesk.sys registered on the system successfully."},
    {IDS_UNREGISTERED, "BrantelVesk.sys unregistered on the system successfully."},
    {IDS_MODELS_LEFT_OUT, "These camera models were left out: %s\n\nA model name must be 3 to 16 characters "
                          "long, without quotes, commas, backslashes or the characters * ? [ ] |. The other "
                          "models were refreshed."},
};

// Returns the first row whose id matches. An unknown id gives "" rather than null, so
// QString::fromUtf8 and FormatStdString always receive a valid pointer.
const char* Find(unsigned id) {
  for (const Row& row : kTexts) {
    if (row.id == id)
      return row.text;
  }
  return "";
}

} // namespace

QString ConfigText(unsigned id) {
  return QString::fromUtf8(Find(id));
}

QString ConfigErrorText(unsigned id, int code) {
  // The error object only supplies the message for codes other than veskinst::kUdevFailed. That
  // code gets the fixed udevadm sentence instead, so the report says the rule itself was written.
  const _brantel_take_error error(code);
  const std::string message = code == veskinst::kUdevFailed
                                  ? std::string("The rule was written, but udevadm failed to apply it to the "
                                                "cameras connected now.")
                                  : std::string(error.ErrorMessage());
  std::string text;
  // The templates expect "%s" and then "0x%X", in that order. The code is passed as unsigned to
  // match %X, so code 5 prints as "0x5".
  FormatStdString(text, Find(id), message.c_str(), static_cast<unsigned>(code));
  return QString::fromUtf8(text.c_str());
}

QString ModelsLeftOutText(const std::string& names) {
  // Only the "%s" markers are replaced, and not through printf, so quotes, '%' or other characters
  // in the names reach the text unchanged.
  return ConfigText(IDS_MODELS_LEFT_OUT).replace(QStringLiteral("%s"), QString::fromUtf8(names));
}

// Both arguments are filled in a single arg() call, so a "%2" inside the path is not replaced by
// the reason.
QString RegistryUnreadableText(const std::string& path, const std::string& reason) {
  return QStringLiteral("Cannot update cameras for BrantelVesk.sys.\n\nThe camera models could not be read "
                        "from %1: %2. The cameras were not refreshed.")
      .arg(QString::fromUtf8(path), QString::fromUtf8(reason));
}

// The line number is formatted as a decimal integer between the path and the reason.
QString RegistryMalformedText(const std::string& path, std::size_t line, const std::string& reason) {
  return QStringLiteral("Cannot update cameras for BrantelVesk.sys.\n\n%1 cannot be read: line %2: %3. The "
                        "cameras were not refreshed.")
      .arg(QString::fromUtf8(path))
      .arg(line)
      .arg(QString::fromUtf8(reason));
}

} // namespace tarsel::drvconfig
