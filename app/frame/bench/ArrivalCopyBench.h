// The time from a picture's arrival to its copy under a name the next start
// tells of (its bytes written in the rescue folder, its mark beside it),
// measured as the camera host's worker hands the picture over, beside a bare
// open + write + close of the same bytes into the same folder, take by take,
// while eight threads of other work keep the processors busy.
#pragma once

#include <string>

namespace tarsel::frame::bench {

// `takes` pictures of `bytes` bytes into "Rescued pictures" below `folder`;
// prints the median and 99th percentile of both ways and their ratio.
// False when a copy did not appear.
bool MeasureArrivalToCopy(const std::string& folder, int takes, std::size_t bytes);

} // namespace tarsel::frame::bench
