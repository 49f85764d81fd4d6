// Remote release, the release itself, the transfer of its items through the
// family's memory stream, and live view.
#include "sim/cdsdk/CdSimCall.h"
#include "sim/cdsdk/CdSimEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarsel::cdsim {
namespace {

using namespace cdsdk;
using Clock = std::chrono::steady_clock;

// Call-backs taking longer than this are counted as slow.
constexpr auto kSlowCallback = std::chrono::milliseconds(200);

// Called without the state lock held; the lock is taken only when the call-back was slow.
void timeCallback(Clock::time_point began) {
  if (Clock::now() - began > kSlowCallback) {
    auto lock = lockState();
    ++state().counts.slowCallbacks;
    state().addLog("a call-back took over 200 ms");
  }
}

// Called with the state lock released, so the call-back can call back into the library.
void progress(ProgressCallback* callback, void* context, u32 percent, u32 status) {
  if (callback == nullptr)
    return;
  const auto began = Clock::now();
  callback(percent, status, context);
  timeCallback(began);
}

// Whether the camera that `index` and `generation` name is still plugged in, with `source` open.
bool stillThere(std::size_t index, u32 generation, u32 source) {
  // Used after re-taking the lock to detect an unplug, a replug or a closed source handle during
  // unlocked work.
  const auto& cameras = state().cameras;
  return index < cameras.size() && cameras[index]->plugged && cameras[index]->generation == generation &&
         state().handles.count(source) != 0;
}

// Whether the camera is in remote-release mode through this source handle.
bool inRemote(const Camera& camera, u32 source) {
  return camera.remote && camera.remoteSource == source;
}

u32 beforeRelease(u32 source) {
  // Opens the bracket that release requires and afterTransfer closes.
  return inSource(source, [&](Camera& camera) -> u32 {
    camera.bracket = true;
    return kOk;
  });
}

u32 afterTransfer(u32 source) {
  return inSource(source, [&](Camera& camera) -> u32 {
    // A transfer-end call without a preceding beforeRelease is refused.
    if (!camera.bracket)
      return illegalLocked("the call after a transfer without the call before a release", kErrInvalidCall);
    camera.bracket = false;
    return kOk;
  });
}

u32 remoteReleaseEnter(u32 source, EventCallback* callback, void* context) {
  return inSource(source, [&](Camera& camera) -> u32 {
    if (callback == nullptr)
      return illegalLocked("remote-release mode entered without a call-back", kErrInvalidPointer);
    if (camera.remote)
      return illegalLocked("remote-release mode entered twice", kErrSessionAlreadyOpen);
    bool registered = false;
    // A registration counts for this source when its first value is this source handle.
    for (const auto& [id, handle] : state().handles)
      registered |= handle.kind == HandleKind::Registration && handle.values.at(0) == source;
    if (!registered)
      return illegalLocked("remote-release mode entered before the event call-back was registered",
                           kErrInvalidCall);
    camera.remote = true;
    camera.remoteSource = source;
    camera.remoteCallback = callback;
    camera.remoteContext = context;
    // Each entry starts with picture-only release data.
    camera.releaseKind = kReleaseKindPicture;
    return kOk;
  });
}

u32 remoteReleaseLeave(u32 source) {
  auto lock = lockState();
  State& s = state();
  // The source is looked up here rather than through inSource because waitForEvents needs the lock
  // object itself.
  Handle* handle = s.find(source, HandleKind::Source);
  if (handle == nullptr)
    return kErrInvalidHandle;
  Camera& camera = *s.cameras.at(static_cast<std::size_t>(handle->camera));
  if (handle->generation != camera.generation)
    return kErrDeviceNotFound;
  if (!inRemote(camera, source))
    return illegalLocked("remote-release mode left while not in it", kErrInvalidCall);
  // Waits for this camera's queued events before the reset, so their call-backs have run when the
  // mode is left.
  s.waitForEvents(lock, camera);
  // The bracket survives the reset, so a caller may still close it with afterTransfer.
  const bool bracket = camera.bracket;
  s.resetCamera(camera);
  camera.bracket = bracket;
  return kOk;
}

u32 selectReleaseKind(u32 source, u32 kind) {
  return inSource(source, [&](Camera& camera) -> u32 {
    if (kind != kReleaseKindPicture && kind != kReleaseKindWithExtras)
      return illegalLocked("release data kind " + std::to_string(kind), kErrInvalidParameter);
    if (!inRemote(camera, source))
      return illegalLocked("release data kind selected outside remote-release mode", kErrInvalidCall);
    camera.releaseKind = kind;
    return kOk;
  });
}

struct ReleasePlan {
  PictureParams picture;
  std::vector<u32> types;
  u32 rawSize = 0;
  u32 number = 0;
};

// With `automatic_moves`, the value the program mode leaves to the camera
// goes to the next one of its list (after the last, the first).
void moveAutomaticValue(Camera& camera) {
  const u16 mode = camera.value(ValueList::ProgramMode);
  // Only program modes 2 and 3 leave a value to the camera.
  if (!camera.config.automaticMoves || (mode != 2 && mode != 3))
    return;
  const ValueList list = mode == 2 ? ValueList::Aperture : ValueList::ExposureTime;
  const std::vector<u16>& values = camera.values(list);
  if (values.empty())
    return;
  const auto at = std::find(values.begin(), values.end(), camera.value(list));
  // For apertures {24, 32, 40, 48, 56, 64}, 40 moves to 48, 64 wraps to 24, and a value not in the
  // list becomes 24.
  camera.value(list) = at == values.end() || at + 1 == values.end() ? values.front() : *(at + 1);
}

ReleasePlan planRelease(Camera& camera) {
  const CameraConfig& c = camera.config;
  ReleasePlan plan;
  // The picture number rises before any item is made and also seeds file names and item numbers.
  plan.number = ++camera.pictureNumber;
  plan.types = camera.releaseKind == kReleaseKindWithExtras ? c.kind10Items : c.kind2Items;
  plan.rawSize = c.rawSize;
  PictureParams& p = plan.picture;
  for (const auto& resolution : c.resolutions)
    if (resolution.sizeCode == c.imageFormat.size) {
      p.width = resolution.width;
      p.height = resolution.height;
      break;
    }
  p.quality = c.jpegQuality;
  // Camera 1's third picture gets seed 1003, keeping pictures of different cameras apart.
  p.seed = plan.number + static_cast<u32>(camera.index) * 1000;
  p.model = c.model();
  p.software = c.firmware;
  p.clockSeconds = camera.clockNow();
  p.isoSpeed = isoSpeedOfCode(camera.value(ValueList::Iso));
  p.flash = exifFlashOfMode(camera.value(ValueList::Flash));
  p.whiteBalance = camera.value(ValueList::WhiteBalance) == 0 ? 0 : 1;
  // Zoom beyond the optical range is clamped to it; with defaults 58 to 174 mm over 8 steps, zoom
  // 5 gives 58 + 116 * 5 / 8 = 130.
  const u32 span = c.zoomOptical == 0 ? 0 : std::min(camera.config.zoom, c.zoomOptical);
  p.focalLength = static_cast<u16>(
      c.focalShortest + (c.zoomOptical == 0 ? 0 : (c.focalLongest - c.focalShortest) * span / c.zoomOptical));
  p.focalBase = c.focalBase;
  p.exposureGiven = true;
  p.apertureCode = camera.value(ValueList::Aperture);
  p.exposureTimeCode = camera.value(ValueList::ExposureTime);
  p.exposureBiasCode = camera.value(ValueList::ExposureBias);
  // Moved after the parameters are captured, so this picture records the values before the move.
  moveAutomaticValue(camera);
  return plan;
}

Item makeItem(const ReleasePlan& plan, u32 type) {
  char name[32];
  const char* extension = type == kItemTypeJpeg        ? "JPG"
                          : type == kItemTypeThumbnail ? "THM"
                          : type == kItemTypeRaw       ? "CRW"
                                                       : "DAT";
  // Only the last four digits are used: picture 12345 is named IMG_2345.JPG.
  std::snprintf(name, sizeof name, "IMG_%04u.%s", static_cast<unsigned>(plan.number % 10000), extension);
  Bytes data = type == kItemTypeJpeg        ? makeJpegPicture(plan.picture)
               : type == kItemTypeThumbnail ? makeThumbnail(plan.picture)
               : type == kItemTypeRaw       ? makeRawPicture(plan.picture, plan.rawSize)
                                            : makeRawPicture(plan.picture, 1024);
  // The bytes are shared so a transfer can keep them while pending and lastRelease change.
  return {type, name, std::make_shared<const Bytes>(std::move(data))};
}

u32 release(u32 source, u16 /*flag*/, ProgressCallback* callback, void* context, u32 option, u32* outCount,
            u32 reserved) {
  auto lock = lockState();
  u32 error = kOk;
  Camera* camera = sourceLocked(source, &error);
  if (camera == nullptr)
    return error;
  if (outCount == nullptr)
    return illegalLocked("release without a place for the item count", kErrInvalidPointer);
  if (option != kReleaseOption || reserved != 0)
    return illegalLocked("release with arguments " + std::to_string(option) + ", " + std::to_string(reserved),
                         kErrInvalidParameter);
  if (!inRemote(*camera, source))
    return illegalLocked("release outside remote-release mode", kErrInvalidCall);
  if (!camera->bracket)
    return illegalLocked("release without the call before a release", kErrInvalidCall);
  // A camera with no remaining shots refuses without consuming a picture number.
  if (camera->config.remaining == 0)
    return kErrDeviceMemoryFull;
  const std::size_t index = static_cast<std::size_t>(camera->index);
  const u32 generation = camera->generation;
  const ReleasePlan plan = planRelease(*camera);
  // Index and generation are saved and the lock is released while pictures are built and progress
  // call-backs run.
  lock.unlock();

  progress(callback, context, 0, kProgressStatusRelease);
  std::vector<Item> items;
  for (const u32 type : plan.types)
    items.push_back(makeItem(plan, type));
  progress(callback, context, 100, kProgressStatusRelease);

  lock.lock();
  // The camera may have been unplugged, replugged or its source closed during the unlocked work.
  if (!stillThere(index, generation, source))
    return kErrDeviceNotFound;
  Camera& c = *state().cameras[index];
  u64 total = 0;
  for (auto& item : items)
    total += item.data->size();
  if (!c.config.volumes.empty()) {
    VolumeConfig& volume = c.config.volumes.front();
    volume.items += static_cast<u32>(items.size());
    // Free space is reduced by the total item size but never below zero.
    volume.freeSpace -= std::min<u64>(volume.freeSpace, total);
  }
  --c.config.remaining;
  ++state().counts.releases;
  // pending and lastRelease hold the same items and share their bytes.
  c.pending.assign(items.begin(), items.end());
  c.lastRelease = std::move(items);
  c.recordGiven = false;
  *outCount = static_cast<u32>(c.pending.size());
  return kOk;
}

// The picture number times 16, plus the items already transferred, plus the position; with picture
// 3, three items and two pending, position 0 gives 48 + 1 = 49.
u32 itemNumber(const Camera& camera, std::size_t position) {
  return camera.pictureNumber * 16 +
         static_cast<u32>(camera.lastRelease.size() - camera.pending.size() + position);
}

// Writes the item through the family's stream; kOk or the failure.
u32 stream(const Bytes& data, CanonMemoryStreamRecord& stream, ProgressCallback* callback, void* context,
           std::size_t index, u32 generation, u32 source) {
  u32 err = 0;
  // Once opened, the stream is always closed at the end; if opening fails nothing else is called.
  stream.open(stream.context, kStreamModeWrite, &err);
  if (err != kStreamOk)
    return kErrIncompleteTransfer;
  u32 chunking = 0;
  {
    auto lock = lockState();
    // The chunk size is read once, so a cdsim_set_chunking during a transfer applies from the next
    // one.
    chunking = state().sdk.chunk;
  }
  std::size_t done = 0;
  u32 odd = 1;
  u32 result = kOk;
  while (done < data.size()) {
    {
      auto lock = lockState();
      // Checked before every write so an unplug during the transfer stops it with
      // kErrDeviceNotFound.
      if (!stillThere(index, generation, source)) {
        result = kErrDeviceNotFound;
        break;
      }
    }
    // A pseudo-random step in 0 to 4096 using wrapping u32 arithmetic; starting from 1 it gives
    // 1759, a first write of 1760 bytes.
    odd = (odd * 2654435761u + 7) % 4097;
    const u32 want =
        static_cast<u32>(std::min<std::size_t>(data.size() - done, chunking ? chunking : odd + 1));
    u32 size = want;
    stream.write(stream.context, data.data() + done, &size, &err);
    // A short write counts as a failed transfer, not as progress.
    if (err != kStreamOk || size != want) {
      result = kErrIncompleteTransfer;
      break;
    }
    done += want;
    // For a 10000-byte item, 1760 bytes done reports 17 percent.
    progress(callback, context, static_cast<u32>(done * 100 / data.size()), kProgressStatusTransfer);
  }
  if (result == kOk) {
    // After all writes the stream must report its position at exactly the item's size.
    const std::int32_t at = stream.tell(stream.context, &err);
    if (err != kStreamOk || at != static_cast<std::int32_t>(data.size()))
      result = kErrIncompleteTransfer;
  }
  if (result == kOk) {
    // Seeks to the end of the data.
    stream.seek(stream.context, static_cast<std::int32_t>(data.size()), kSeekFromStart, &err);
    if (err != kStreamOk)
      result = kErrIncompleteTransfer;
  }
  stream.close(stream.context, &err);
  return result;
}

u32 releasedItem(u32 source, ProgressCallback* callback, void* context, u32 option,
                 CanonReleaseItemRecord* record, ReleaseDestination* destination, u32 reserved) {
  auto lock = lockState();
  u32 error = kOk;
  Camera* camera = sourceLocked(source, &error);
  if (camera == nullptr)
    return error;
  if (record == nullptr)
    return illegalLocked("released item asked without a record", kErrInvalidPointer);
  if (reserved != 0)
    return illegalLocked("released item asked with a non-zero last argument", kErrInvalidParameter);
  if (camera->pending.empty() || !inRemote(*camera, source))
    return illegalLocked("released item asked with nothing pending", kErrInvalidCall);
  const Item& item = camera->pending.front();
  // Without a destination only the front item's record is filled and marked as given; the transfer
  // needs a second call with the destination.
  if (destination == nullptr) {
    std::memset(record, 0, sizeof *record);
    record->itemNumber = itemNumber(*camera, 0);
    record->dataType = item.type;
    record->dataSize = static_cast<u32>(item.data->size());
    std::snprintf(record->fileName, sizeof record->fileName, "%s", item.fileName.c_str());
    camera->recordGiven = true;
    return kOk;
  }
  if (!camera->recordGiven)
    return illegalLocked("item transferred before its record was asked", kErrInvalidCall);
  // The record passed back must still carry the front item's number.
  if (record->itemNumber != itemNumber(*camera, 0))
    return illegalLocked("item transferred with another item's record", kErrInvalidParameter);
  if (option != kReleaseOption || destination->kind != kDestinationMemoryStream)
    return illegalLocked("transfer with option " + std::to_string(option) + " to destination kind " +
                             std::to_string(destination->kind),
                         kErrInvalidParameter);
  CanonMemoryStreamRecord* target = destination->stream;
  if (target == nullptr || !target->open || !target->close || !target->write || !target->seek ||
      !target->tell)
    return illegalLocked("transfer into a stream without its call-backs", kErrInvalidPointer);
  // Holding the shared bytes keeps them alive while the lock is released for the transfer.
  const std::shared_ptr<const Bytes> data = item.data;
  const std::size_t index = static_cast<std::size_t>(camera->index);
  const u32 generation = camera->generation;
  lock.unlock();

  const u32 result = stream(*data, *target, callback, context, index, generation, source);

  lock.lock();
  // A stream failure is reported as is; otherwise a vanished camera or closed source gives
  // kErrDeviceNotFound.
  if (result != kOk || !stillThere(index, generation, source))
    return result != kOk ? result : kErrDeviceNotFound;
  Camera& c = *state().cameras[index];
  // The front is removed only if it is still the same bytes, since a new release may have replaced
  // the pending items while the lock was released.
  if (!c.pending.empty() && c.pending.front().data == data) {
    c.pending.pop_front();
    c.recordGiven = false;
  }
  ++state().counts.transfers;
  return kOk;
}

u32 viewfinderStart(u32 source, u32 reserved, ViewfinderCallback* callback, void* context) {
  auto lock = lockState();
  u32 error = kOk;
  Camera* camera = sourceLocked(source, &error);
  if (camera == nullptr)
    return error;
  if ((camera->config.flags & kFlagLiveViewfinder) == 0)
    return kErrNotSupported;
  if (reserved != 0 || callback == nullptr)
    return illegalLocked("viewfinder started without a call-back or with a non-zero second argument",
                         kErrInvalidParameter);
  // Restarting from its own frame thread is refused, because destroying the old viewfinder joins
  // that thread.
  if (camera->viewfinder && camera->viewfinder->onFrameThread())
    return illegalLocked("viewfinder restarted from its own frame call-back", kErrInvalidCall);
  const std::size_t index = static_cast<std::size_t>(camera->index);
  const u32 generation = camera->generation;
  std::unique_ptr<Viewfinder> old = std::move(camera->viewfinder);
  if (old) {
    // The old viewfinder is destroyed without the lock because its frame thread takes the lock in
    // its checks.
    lock.unlock();
    old.reset();
    lock.lock();
    if (!stillThere(index, generation, source))
      return kErrDeviceNotFound;
  }
  // Frame size and rate are copied at start, so later changes apply only to viewfinders started
  // afterwards.
  Viewfinder::Settings settings{state().sdk.frameWidth, state().sdk.frameHeight, state().sdk.frameRate};
  // Checked for each frame so frames stop once the camera is unplugged or replugged.
  auto deliverable = [index, generation] {
    auto guard = lockState();
    const auto& cameras = state().cameras;
    return index < cameras.size() && cameras[index]->plugged && cameras[index]->generation == generation;
  };
  auto delivered = [](std::chrono::milliseconds took) {
    auto guard = lockState();
    ++state().counts.framesDelivered;
    if (took > kSlowCallback)
      ++state().counts.slowCallbacks;
  };
  // The viewfinder is stored by index, since the earlier camera pointer is not reused after the
  // lock was released.
  state().cameras[index]->viewfinderSource = source;
  state().cameras[index]->viewfinder =
      std::make_unique<Viewfinder>(callback, context, settings, deliverable, delivered);
  return kOk;
}

u32 viewfinderStop(u32 source, u32 reserved) {
  auto lock = lockState();
  Handle* handle = state().find(source, HandleKind::Source);
  if (handle == nullptr)
    return kErrInvalidHandle;
  if (reserved != 0)
    return illegalLocked("viewfinder stopped with a non-zero second argument", kErrInvalidParameter);
  Camera& camera = *state().cameras.at(static_cast<std::size_t>(handle->camera));
  // A stop through a handle other than the one that started the viewfinder succeeds without
  // stopping anything.
  if (camera.viewfinderSource != source)
    return kOk; // nothing runs for this handle
  // Stopping from its own frame call-back is refused, since the reset below would wait for that
  // same thread.
  if (camera.viewfinder && camera.viewfinder->onFrameThread())
    return illegalLocked("viewfinder stopped from its own frame call-back", kErrInvalidCall);
  std::unique_ptr<Viewfinder> running = std::move(camera.viewfinder);
  lock.unlock();
  running.reset(); // joins the frame thread: no frame call-back runs after this returns
  return kOk;
}

u32 viewfinderOutput(u32 source, u32 output) {
  return inSource(source, [&](Camera& camera) -> u32 {
    if ((camera.config.flags & kFlagLiveViewfinder) == 0)
      return kErrNotSupported;
    // Only the monitor-on and monitor-off outputs are accepted; the value is stored as given.
    if (output != kViewfinderOutputMonitorOn && output != kViewfinderOutputMonitorOff)
      return illegalLocked("viewfinder output " + std::to_string(output), kErrInvalidParameter);
    camera.output = output;
    return kOk;
  });
}

} // namespace

// Installs this file's ten remote-release, release, transfer and viewfinder entries into the
// function table.
void fillReleaseEntries(CanonSdkFunctionTable& table) {
  CDSIM_INSTALL(table, BeforeRelease, beforeRelease);
  CDSIM_INSTALL(table, AfterTransfer, afterTransfer);
  CDSIM_INSTALL(table, RemoteReleaseEnter, remoteReleaseEnter);
  CDSIM_INSTALL(table, RemoteReleaseLeave, remoteReleaseLeave);
  CDSIM_INSTALL(table, SelectReleaseKind, selectReleaseKind);
  CDSIM_INSTALL(table, Release, release);
  CDSIM_INSTALL(table, ReleasedItem, releasedItem);
  CDSIM_INSTALL(table, ViewfinderStart, viewfinderStart);
  CDSIM_INSTALL(table, ViewfinderStop, viewfinderStop);
  CDSIM_INSTALL(table, ViewfinderOutput, viewfinderOutput);
}

} // namespace tarsel::cdsim
