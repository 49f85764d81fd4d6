// The time from a picture's arrival to its copy under a name the next start
// tells of (its bytes written in the rescue folder, its mark beside it),
// measured as the camera host's worker hands the picture over, beside a bare
// open + write + close of the same bytes into the same folder, take by take,
// while eight threads of other work keep the processors busy.
#pragma once

#include "hostapi/IPictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <string>
#include <vector>

namespace tarsel::frame::bench {

// `bytes` bytes of a picture, none of whose pages repeats.
std::vector<char> PictureBytes(std::size_t bytes);
// A picture of those bytes, as a camera host's worker hands one over.
CRefPtr<IPictureFromCamera> PictureOf(const std::vector<char>& data);

// `takes` pictures of `bytes` bytes into "Rescued pictures" below `folder`;
// prints the median and 99th percentile of both ways and their ratio.
// False when a copy did not appear.
bool MeasureArrivalToCopy(const std::string& folder, int takes, std::size_t bytes);

} // namespace tarsel::frame::bench
