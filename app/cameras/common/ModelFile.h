// The upkeep of a family's camera-model file ("<model>.camd" in the
// family's data folder): an INI file with one section per capability, its
// range sections, and [FocusRange], [OpticalZoomRange] and
// [LcdBrightnessRange]. Older files kept the focus and zoom ranges as
// "MinFocus", "MaxFocus", "MinZoom" and "MaxZoom" in [parameters].
//
// Threads: any. Failure: MoveOldRanges and ReplaceModelFile throw
// _brantel_take_error ("Cannot save camera parameters to file") when a range
// or the file cannot be written. ModelFilePath never fails: a file it cannot
// see counts as missing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarsel::cameras {

// The model file of `cameraType` in `folder` (which ends in a separator), the
// same for the three families: the type with every "/" and every control
// character made "_", then ".camd"; "" for an empty type, which names no
// file. When no file of that name exists but one that an earlier version
// wrote for the type does (the type with only "/" made "_", or made safe by
// the shared file-name rule, which also turns "\" and leading dots into
// "_"), that file is the model's: what it holds is found again.
std::string ModelFilePath(const std::string& folder, std::string_view cameraType);

// Moves the older [parameters] ranges of `file` into [FocusRange] and
// [OpticalZoomRange]: a pair with at least one key other than -1 is written
// as "Min" and "Max" as it stands, then both keys are deleted, so a file is
// rewritten once.
void MoveOldRanges(const std::string& file);

// Writes `file` whole or not at all: `write` is handed a scratch copy of the
// file (the file's bytes, or nothing when it does not exist) in a folder of
// its own beside it, and the copy then replaces the file by a rename. A
// write that throws, or a process that dies meanwhile, leaves the old file.
void ReplaceModelFile(const std::string& file, const std::function<void(const std::string& scratch)>& write);

} // namespace tarsel::cameras
