// The time from a picture's arrival to its bytes under a told name in the
// rescue folder when the disk is slow to flush, beside the same run at the
// disk's own pace: bursts of six pictures 0.2 s apart and series of three
// handed over back to back, as the camera host's worker hands pictures no
// card keeps to its window's copy writer. Every fsync takes 150 ms longer in
// the slow runs (SlowFsyncPreload, which the bench preloads by starting
// itself again). Between the bursts the copies' flushes end and the copies go.
#pragma once

#include <cstddef>
#include <string>

namespace tarsel::frame::bench {

// Whether the slow-flush library is in this process.
bool SlowFlushLoaded();
// `rounds` rounds of a run at each pace (which goes first alternates), each
// of 15 bursts and 10 series (120 pictures of `bytes` bytes) into "Rescued
// pictures" below `folder`; prints each run's median and max and their
// spread over the rounds. False when a copy did not appear.
bool MeasureSlowFlush(const std::string& folder, int rounds, std::size_t bytes);

} // namespace tarsel::frame::bench
