// The exit codes of BrantelVeskConfig's quiet commands, "/R" (refresh the
// cameras) and "/U" (unregister the access). They run as root through
// pkexec, with no display and nobody to answer a box: the program shows
// nothing, writes its report (the text its dialog would show) on standard
// output, and tells the outcome by its exit code. The program that started
// it reads the code here. None is 126 or 127, which pkexec keeps for "not
// authorised" and "not found or authentication failed".
#pragma once

namespace tarsel::drvconfig {

// Done; udev applied the rule to the cameras connected now.
inline constexpr int kExitDone = 0;
// Done, but udev could not be asked: the cameras must be connected again.
inline constexpr int kExitReconnect = 3;
// Some models were left out (the report names them); the others are served.
inline constexpr int kExitModelsLeftOut = 4;
// The installation library, or one of its entries, is missing.
inline constexpr int kExitNoLibrary = 5;
// The installation library failed; the report gives its error and code.
inline constexpr int kExitFailed = 6;
// An unexpected failure in the program itself.
inline constexpr int kExitUnexpected = 7;
// The user's registry (the camera models to serve) could not be read with
// the user's rights: a symbolic link, FIFO, device or folder in its place,
// too large, not readable, or its read ran out of time. Nothing was changed.
inline constexpr int kExitRegistryUnreadable = 8;
// The user's registry holds a line that does not parse. Nothing was changed.
inline constexpr int kExitRegistryMalformed = 9;
// The rule was written, but udevadm failed to apply it.
inline constexpr int kExitUdevFailed = 10;

} // namespace tarsel::drvconfig
