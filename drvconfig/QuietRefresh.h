// The configuration program's quiet commands: "/R" refreshes the cameras
// through the installation library, "/U" unregisters the access. They open
// no window and show no box, so they run as root without a display; the
// outcome is an exit code (ConfigExitCodes.h) and a report, the text the
// dialog would show for it ("Cameras refreshed successfully.", the models
// left out, the error with its code). Any thread; never throws.
#pragma once

#include <string>

namespace tarsel::drvconfig {

class CVeskInstCalls;

int RunQuietRefresh(CVeskInstCalls& calls, std::string& report);
int RunQuietUnregister(CVeskInstCalls& calls, std::string& report);

} // namespace tarsel::drvconfig
