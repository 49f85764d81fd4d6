// The stand-in library as the family meets it: loaded with dlopen, driven
// through its exports and function table, watched through its test controls.
#include "app/cameras/canon/CdSdkAbi.h"
#include "platform/testsupport/TestSupport.h"
#include "sim/cdsdk/CdSimControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace tarsel::cdsdk;
using tarsel::cdsim::CdSimControls;

namespace {

// Builds the path to a library under the test binaries' directory; every test loads its library
// from there.
std::string libraryPath(const char* name) {
  return tarsel::test::binDir() + "/" + name;
}

// A write-only stream over a vector, as the family's memory stream behaves for a transfer.
struct VectorStream {
  // The library reaches this object only through the record's function pointers, each of which
  // gets back here through the context pointer set in the constructor.
  CanonMemoryStreamRecord record{};
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  int opens = 0;
  int closes = 0;
  std::uint32_t failWriteAt = 0; // fail the write that would pass this size (0: never)
  // Holds the size asked for by every write call, in order, including refused ones, because it is
  // appended before the failure check.
  std::vector<u32> writes;
  std::function<void()> onWrite; // runs inside each write, before it is taken

  // The record's context holds this object's address, so the stream must stay at one address while
  // the library holds its record; takePicture sizes its vector once before handing out records, so
  // the elements never move.
  VectorStream() {
    record.context = this;
    // Opening succeeds only in write mode; any other mode reports kStreamModeNotAllowed, though
    // the open is still counted.
    record.open = [](void* c, u16 mode, u32* err) {
      ++self(c).opens;
      *err = mode == kStreamModeWrite ? kStreamOk : kStreamModeNotAllowed;
    };
    record.close = [](void* c, u32* err) {
      ++self(c).closes;
      *err = kStreamOk;
    };
    // Reads always fail with kStreamModeNotAllowed.
    record.read = [](void*, void*, u32*, u32* err) { *err = kStreamModeNotAllowed; };
    // The onWrite hook runs before the failure check, so a test can act on the camera while a
    // transfer sits inside its first write.
    record.write = [](void* c, const void* data, u32* size, u32* err) {
      VectorStream& s = self(c);
      s.writes.push_back(*size);
      if (s.onWrite)
        s.onWrite();
      // With failWriteAt 2500 and 1000-byte writes, the first two writes end at 1000 and 2000; the
      // third would reach 3000, so it reports zero bytes taken and kStreamShort.
      if (s.failWriteAt != 0 && s.position + *size > s.failWriteAt) {
        *size = 0;
        *err = kStreamShort;
        return;
      }
      const auto* p = static_cast<const std::uint8_t*>(data);
      // The buffer only grows, so a write after a seek back overwrites bytes in place without
      // shrinking the data.
      s.bytes.resize(std::max(s.bytes.size(), s.position + *size));
      std::memcpy(s.bytes.data() + s.position, p, *size);
      s.position += *size;
      *err = kStreamOk;
    };
    // Only kSeekFromStart is reported as accepted.
    record.seek = [](void* c, i32 offset, u16 origin, u32* err) {
      *err = origin == kSeekFromStart ? kStreamOk : kStreamBadOrigin;
      self(c).position = static_cast<std::size_t>(offset);
    };
    record.tell = [](void* c, u32* err) {
      *err = kStreamOk;
      return static_cast<i32>(self(c).position);
    };
  }
  // Turns the library's context pointer back into the stream that owns the record.
  static VectorStream& self(void* context) { return *static_cast<VectorStream*>(context); }
};

// The event answerEvents was called with last.
std::atomic<u32> lastEvent{0};

// Counts each call in the std::atomic<int> passed as context and answers kAnswerStayAwake to a
// sleep query, 0 to any other event.
u32 answerEvents(u32 event, const void*, u32, void* context) {
  lastEvent = event;
  static_cast<std::atomic<int>*>(context)->fetch_add(1);
  return event == kEventSleepQuery ? kAnswerStayAwake : 0;
}

class CdSimLibrary : public ::testing::Test {
protected:
  // Two cameras, reached by index 0 and 1; tests read the second one's name and its flags value of
  // 0; chunk sets the write size that the short-stream test counts on.
  virtual const char* config() const {
    return "[sdk]\nchunk = 1000\nframe_rate = 100\n[camera]\nname = Sim Camera A\n"
           "[camera]\nname = Sim Camera B\nflags = 0\n";
  }

  // Every ASSERT here ends the test before its body runs, so later steps can rely on a started
  // library and a filled table.
  void SetUp() override {
    m_library = dlopen(libraryPath("libCDSDK.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_library, nullptr) << dlerror();
    m_controls = std::make_unique<CdSimControls>(m_library);
    ASSERT_TRUE(m_controls->ok);
    // The library is reset to this fixture's configuration before it is started, so each test
    // begins from the cameras the config lists.
    ASSERT_EQ(m_controls->reset(config()), 0);
    start = reinterpret_cast<FnStartSdk*>(dlsym(m_library, kStartSdkExport));
    finish = reinterpret_cast<FnFinishSdk*>(dlsym(m_library, kFinishSdkExport));
    getFunctions = reinterpret_cast<FnGetFunctions*>(dlsym(m_library, kGetFunctionsExport));
    ASSERT_TRUE(start && finish && getFunctions);
    // The version record and the table's first slot are filled before start and getFunctions; the
    // version test shows another minor version or table value is refused with
    // kErrIncompatibleVersion.
    VersionRecord version{kVersionRecordSize, kVersionMajor, kVersionMinor, {}};
    ASSERT_EQ(start(&version, 0), kOk);
    table.slot[0] = kTableVersion;
    ASSERT_EQ(getFunctions(&table), kOk);
  }

  // Closes the library only if SetUp got as far as loading it.
  void TearDown() override {
    if (m_library != nullptr)
      dlclose(m_library);
  }

  std::string log() const { return m_controls->logText(); }
  std::string problems() const { return m_controls->problemsText(); }

  // Takes a fresh copy of the library's counters on each call, so tests call it after the steps
  // they want counted.
  CdSimStats stats() const {
    CdSimStats s{};
    m_controls->stats(&s);
    return s;
  }

  // Enumerates the sources and opens the one at `index`.
  u32 openSource(int index, CanonSourceRecord* record = nullptr) {
    // The enumeration handle lives only until the record is filled; it is released before the
    // source is opened.
    u32 enumeration = 0;
    EXPECT_EQ(entry<kEntrySourceEnumOpen>(table)(kSourceEnumOption, &enumeration), kOk);
    CanonSourceRecord local{};
    CanonSourceRecord& r = record ? *record : local;
    // Calls next index + 1 times, so the record ends up holding the entry at `index`; for index 1
    // the first camera's record is overwritten by the second's.
    for (int i = 0; i <= index; ++i)
      EXPECT_EQ(entry<kEntrySourceEnumNext>(table)(enumeration, &r), kOk);
    entry<kEntrySourceEnumRelease>(table)(enumeration);
    // The record passed to open must carry kSourceRecordOpenWord in word0.
    r.word0 = kSourceRecordOpenWord;
    u32 source = 0;
    EXPECT_EQ(entry<kEntrySourceOpen>(table)(&r, &source), kOk);
    return source;
  }

  // Opens the source at `index`, registers and enters remote-release mode.
  u32 openRemote(int index, CanonSourceRecord* record = nullptr) {
    const u32 source = openSource(index, record);
    // answerEvents and the fixture's events counter serve both the event registration and
    // remote-release mode, so events counts answers from both paths.
    EXPECT_EQ(entry<kEntryEventRegister>(table)(source, &answerEvents, &events, &m_registration), kOk);
    EXPECT_EQ(entry<kEntryRemoteReleaseEnter>(table)(source, &answerEvents, &events), kOk);
    EXPECT_EQ(entry<kEntrySelectReleaseKind>(table)(source, kReleaseKindPicture), kOk);
    return source;
  }

  // Pass leave = false when leaving remote-release mode is expected to fail, for instance after an
  // unplug; unregistering and closing still run.
  void closeRemote(u32 source, bool leave = true) {
    if (leave) {
      EXPECT_EQ(entry<kEntryRemoteReleaseLeave>(table)(source), kOk);
    }
    EXPECT_EQ(entry<kEntryEventUnregister>(table)(source, m_registration), kOk);
    EXPECT_EQ(entry<kEntrySourceClose>(table)(source), kOk);
  }

  // Releases and transfers every item; returns the streams.
  std::vector<VectorStream> takePicture(u32 source, u32 kind) {
    std::vector<VectorStream> streams;
    // The release count decides how many streams are made; each transfer must then fill exactly
    // one of them.
    EXPECT_EQ(entry<kEntrySelectReleaseKind>(table)(source, kind), kOk);
    EXPECT_EQ(entry<kEntryBeforeRelease>(table)(source), kOk);
    u32 count = 0;
    EXPECT_EQ(entry<kEntryRelease>(table)(source, 0, nullptr, nullptr, kReleaseOption, &count, 0), kOk);
    streams.resize(count);
    for (auto& stream : streams) {
      CanonReleaseItemRecord item{};
      // Each item is fetched twice: first with no destination to fill its record, then again with
      // a destination to move its bytes into the stream.
      EXPECT_EQ(entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, 0, &item, nullptr, 0), kOk);
      ReleaseDestination destination{kDestinationMemoryStream, &stream.record};
      EXPECT_EQ(
          entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, kReleaseOption, &item, &destination, 0),
          kOk);
      const u32 size = item.dataSize; // a packed field: copied, not bound to a reference
      EXPECT_EQ(stream.bytes.size(), size);
      EXPECT_EQ(std::strlen(item.fileName), 12u) << item.fileName; // IMG_0001.JPG, always terminated
    }
    // The after-transfer call comes last, after every released item has been moved.
    EXPECT_EQ(entry<kEntryAfterTransfer>(table)(source), kOk);
    return streams;
  }

  // Releases one picture and asks for its record, leaving the transfer to the caller.
  CanonReleaseItemRecord releaseOne(u32 source) {
    u32 count = 0;
    EXPECT_EQ(entry<kEntryBeforeRelease>(table)(source), kOk);
    EXPECT_EQ(entry<kEntryRelease>(table)(source, 0, nullptr, nullptr, kReleaseOption, &count, 0), kOk);
    CanonReleaseItemRecord item{};
    EXPECT_EQ(entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, 0, &item, nullptr, 0), kOk);
    return item;
  }

  // Returns the library's result rather than checking it, so callers can expect failures such as
  // kErrDeviceNotFound.
  u32 transfer(u32 source, CanonReleaseItemRecord& item, VectorStream& stream) {
    ReleaseDestination destination{kDestinationMemoryStream, &stream.record};
    return entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, kReleaseOption, &item, &destination, 0);
  }

  // The first call, with no buffer, gives the size; the second copies that many bytes.
  std::vector<std::uint8_t> payload(int camera, u32 item) const {
    std::vector<std::uint8_t> bytes(m_controls->payload(camera, item, nullptr, 0));
    m_controls->payload(camera, item, bytes.data(), bytes.size());
    return bytes;
  }

  // Filled by getFunctions in SetUp; every entry<...> call goes through this table.
  CanonSdkFunctionTable table{};
  FnStartSdk* start = nullptr;
  FnFinishSdk* finish = nullptr;
  FnGetFunctions* getFunctions = nullptr;
  // Incremented by answerEvents; the fixture passes its address as the callback context.
  std::atomic<int> events{0};
  std::unique_ptr<CdSimControls> m_controls;

private:
  void* m_library = nullptr;
  // Only one registration is kept: openRemote overwrites it and closeRemote unregisters that one.
  u32 m_registration = 0;
};

} // namespace

// Counts the cameras, transfers plain and multi-item releases from the second camera, and checks
// that a second handle to the same camera may read properties but not release.
TEST_F(CdSimLibrary, TransfersPicturesByteIdenticalToItsPayloadAndEndsClean) {
  u32 count = 0;
  u32 enumeration = 0;
  // Enumeration sees both configured cameras.
  ASSERT_EQ(entry<kEntrySourceEnumOpen>(table)(kSourceEnumOption, &enumeration), kOk);
  ASSERT_EQ(entry<kEntrySourceEnumCount>(table)(enumeration, &count), kOk);
  EXPECT_EQ(count, 2u);
  entry<kEntrySourceEnumRelease>(table)(enumeration);

  CanonSourceRecord record{};
  const u32 source = openRemote(1, &record);
  EXPECT_STREQ(record.name, "Sim Camera B");

  auto pictures = takePicture(source, kReleaseKindPicture);
  ASSERT_EQ(pictures.size(), 1u);
  const auto& jpeg = pictures[0].bytes;
  EXPECT_EQ(jpeg, payload(1, 0));
  // The configured chunk is 1000, so a picture over 1000 bytes needed more than one write.
  ASSERT_GT(jpeg.size(), 1000u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  // Bytes 0–1 are the JPEG start marker and bytes 2–5 the APP1 marker and length, so an EXIF
  // header puts "Exif" at bytes 6 to 9.
  EXPECT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 10), "Exif");
  EXPECT_EQ(pictures[0].opens, 1);
  EXPECT_EQ(pictures[0].closes, 1);

  auto extras = takePicture(source, kReleaseKindWithExtras);
  ASSERT_EQ(extras.size(), 3u);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(extras[i].bytes, payload(1, i));
  // Item 1 of the extras release is compared with the first picture to show a fresh picture was
  // taken.
  EXPECT_NE(extras[1].bytes, jpeg); // a new picture

  // Listing the cameras' names opens the camera again while it is in use; that handle cannot release.
  const u32 second = openSource(1);
  u32 props = 0, flags = 0, flagsSize = 4;
  ASSERT_EQ(entry<kEntryDevicePropsOpen>(table)(second, 0, &props), kOk);
  // flagsSize starts at 4 because the property is read into a u32.
  ASSERT_EQ(entry<kEntryDevicePropRead>(table)(props, kPropDeviceFlags, &flagsSize, &flags, 0), kOk);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(entry<kEntryDevicePropsClose>(table)(props), kOk);
  EXPECT_EQ(entry<kEntryRelease>(table)(second, 0, nullptr, nullptr, kReleaseOption, &count, 0),
            kErrInvalidCall);
  EXPECT_EQ(entry<kEntrySourceClose>(table)(second), kOk);
  // The refused release on the second handle is the one illegal call of this test.
  EXPECT_EQ(stats().illegalCalls, 1u);
  EXPECT_EQ(takePicture(source, kReleaseKindPicture).size(), 1u); // the first handle still works

  closeRemote(source);
  EXPECT_EQ(finish(), kOk);
  // Three releases: picture, extras, picture; five transfers: 1 + 3 + 1 items.
  EXPECT_EQ(stats().releases, 3u);
  EXPECT_EQ(stats().transfers, 5u);
}

// Drives an injected release failure, a refused stream write, out-of-order calls, and a finish
// with a handle and remote mode still open, then reads how the library reports each.
TEST_F(CdSimLibrary, InjectedFailuresOutOfOrderCallsAndLeaksAreReported) {
  const u32 source = openRemote(0);
  // Injects kErrLensCoverClosed into the next release only; the following release succeeds.
  m_controls->fail(kEntryRelease, kErrLensCoverClosed, 1);
  u32 count = 0;
  ASSERT_EQ(entry<kEntryBeforeRelease>(table)(source), kOk);
  EXPECT_EQ(entry<kEntryRelease>(table)(source, 0, nullptr, nullptr, kReleaseOption, &count, 0),
            kErrLensCoverClosed);
  EXPECT_EQ(entry<kEntryRelease>(table)(source, 0, nullptr, nullptr, kReleaseOption, &count, 0), kOk);
  EXPECT_EQ(stats().injectedFailures, 1u);

  // A stream that refuses a write stops the transfer; the item stays pending and can be fetched again.
  CanonReleaseItemRecord item{};
  ASSERT_EQ(entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, 0, &item, nullptr, 0), kOk);
  VectorStream shortStream;
  // With the fixture's chunk of 1000, the third write is refused, as traced in VectorStream.
  shortStream.failWriteAt = 2500;
  ReleaseDestination destination{kDestinationMemoryStream, &shortStream.record};
  EXPECT_EQ(
      entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, kReleaseOption, &item, &destination, 0),
      kErrIncompleteTransfer);
  // The stream is closed even though the transfer stopped part way.
  EXPECT_EQ(shortStream.closes, 1);
  VectorStream good;
  destination.stream = &good.record;
  EXPECT_EQ(
      entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, kReleaseOption, &item, &destination, 0),
      kOk);
  EXPECT_EQ(good.bytes, payload(0, 0));
  // A refused stream write is neither an illegal call nor an invalid-handle call.
  EXPECT_EQ(stats().illegalCalls + stats().invalidHandleCalls, 0u);

  // Out of order: nothing pending, and remote-release mode entered twice.
  EXPECT_EQ(entry<kEntryReleasedItem>(table)(source, nullptr, nullptr, 0, &item, nullptr, 0),
            kErrInvalidCall);
  EXPECT_EQ(entry<kEntryRemoteReleaseEnter>(table)(source, &answerEvents, &events), kErrSessionAlreadyOpen);
  EXPECT_EQ(entry<kEntryAfterTransfer>(table)(source), kOk);
  // The item fetch with nothing pending and the second remote-release enter make the two illegal
  // calls.
  EXPECT_EQ(stats().illegalCalls, 2u);

  // Leaks: a property handle and the source in remote-release mode at finish.
  u32 props = 0;
  // The property handle is deliberately left open so finish finds it.
  ASSERT_EQ(entry<kEntryDevicePropsOpen>(table)(source, 0, &props), kOk);
  EXPECT_EQ(finish(), kOk);
  const CdSimStats s = stats();
  // The source, its registration and remote-release mode are all still open at finish, and each
  // shows as a count of 1.
  EXPECT_EQ(s.openSources, 1u);
  EXPECT_EQ(s.openPropertyHandles, 1u);
  EXPECT_EQ(s.openRegistrations, 1u);
  EXPECT_EQ(s.remoteModes, 1u);
  const std::string text = problems();
  EXPECT_NE(text.find("1 device-property handle(s) open"), std::string::npos) << text;
  EXPECT_NE(text.find("remote-release mode entered twice"), std::string::npos) << text;
  // After finishing, the table's entries refuse.
  EXPECT_EQ(entry<kEntryBeforeRelease>(table)(source), kErrInvalidCall);
}

// Starts and stops the viewfinder three times, each time waiting for at least two frames, and
// checks no frame callback runs once stop has returned; then fires events at the registered
// callback.
TEST_F(CdSimLibrary, ViewfinderStopJoinsTheFrameThreadAndEventsGetTheirAnswer) {
  const u32 source = openRemote(0);
  struct Frames {
    std::atomic<int> count{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    std::atomic<bool> jpeg{true};
  } frames;
  // A frame counts as JPEG only if its format is kViewfinderFormatJpeg and its first two bytes are
  // the JPEG start marker.
  auto onFrame = [](const void* frame, u32 size, u32 format, void* context) -> u32 {
    auto& f = *static_cast<Frames*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(frame);
    if (format != kViewfinderFormatJpeg || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
      f.jpeg = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a frame in flight while stop is called
    // stopped is set only after stop returns, so a callback that sees it ran after stop.
    if (f.stopped)
      ++f.afterStop;
    ++f.count;
    return 0;
  };
  ASSERT_EQ(entry<kEntryViewfinderOutput>(table)(source, kViewfinderOutputMonitorOn), kOk);
  for (int run = 0; run < 3; ++run) {
    frames.stopped = false;
    const int before = frames.count;
    ASSERT_EQ(entry<kEntryViewfinderStart>(table)(source, 0, onFrame, &frames), kOk);
    // Waits up to two seconds for two new frames rather than a fixed time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (frames.count < before + 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(entry<kEntryViewfinderStop>(table)(source, 0), kOk);
    frames.stopped = true;
    const int atStop = frames.count;
    // A 40 ms pause after stop must add no frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(frames.count, atStop);
    EXPECT_GE(atStop, before + 2);
  }
  EXPECT_EQ(frames.afterStop, 0);
  EXPECT_TRUE(frames.jpeg);

  // fireEvent returns the callback's answer: kAnswerStayAwake to the sleep query, 0 to the battery
  // event.
  EXPECT_EQ(m_controls->fireEvent(0, kEventSleepQuery, nullptr, 0), kAnswerStayAwake);
  const u32 level = 4;
  EXPECT_EQ(m_controls->fireEvent(0, kEventBatteryLevel, &level, sizeof level), 0);
  EXPECT_EQ(events, 2);
  // fireEvent answers -1 for a camera that was never opened.
  EXPECT_EQ(m_controls->fireEvent(1, kEventSleepQuery, nullptr, 0), -1); // camera 1 is not open

  closeRemote(source);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(problems(), "");
}

// Unplugs an open camera, checks calls on its handle fail, plugs it back and shows only a new
// handle works.
TEST_F(CdSimLibrary, AnUnpluggedCameraFailsItsCallsAndComesBackWithNewHandles) {
  const u32 source = openRemote(0);
  ASSERT_EQ(m_controls->unplug(0), 0);
  // The removal event reaches the camera's call-back.
  EXPECT_TRUE(tarsel::test::waitUntil([&] { return events > 0; }));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(lastEvent, kEventDeviceRemoved);
  u32 count = 0;
  EXPECT_EQ(entry<kEntryBeforeRelease>(table)(source), kErrDeviceNotFound);
  EXPECT_EQ(entry<kEntryRelease>(table)(source, 0, nullptr, nullptr, kReleaseOption, &count, 0),
            kErrDeviceNotFound);
  u32 enumeration = 0;
  ASSERT_EQ(entry<kEntrySourceEnumOpen>(table)(kSourceEnumOption, &enumeration), kOk);
  ASSERT_EQ(entry<kEntrySourceEnumCount>(table)(enumeration, &count), kOk);
  // Only the second camera is listed while the first is unplugged.
  EXPECT_EQ(count, 1u);
  entry<kEntrySourceEnumRelease>(table)(enumeration);

  ASSERT_EQ(m_controls->plug(0), 0);
  EXPECT_EQ(entry<kEntryBeforeRelease>(table)(source), kErrDeviceNotFound); // the old handle stays gone
  EXPECT_EQ(entry<kEntryRemoteReleaseLeave>(table)(source), kErrDeviceNotFound);
  closeRemote(source, false); // but can be cleaned up
  // A fresh open after plugging in yields a handle different from the old one.
  const u32 again = openRemote(0);
  EXPECT_NE(again, source);
  EXPECT_EQ(takePicture(again, kReleaseKindPicture).size(), 1u);
  closeRemote(again);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(problems(), "");
}

// Loads the second library without the fixture, since it cannot be started, and checks its
// exports.
TEST(CdSimNoStart, TheSecondLibraryLacksOnlyTheStartEntry) {
  // RTLD_LOCAL keeps this library's symbols out of the global namespace for later loads.
  void* library = dlopen(libraryPath("libCDSDK-nostart.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(dlsym(library, kStartSdkExport), nullptr);
  EXPECT_NE(dlsym(library, kGetFunctionsExport), nullptr);
  EXPECT_NE(dlsym(library, kFinishSdkExport), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN6tarsel5cdsim5stateEv"), nullptr); // internals stay hidden
  dlclose(library);
}

namespace {

// The first SOF0 frame's width and height of a JPEG file.
std::pair<int, int> jpegSize(const std::vector<std::uint8_t>& jpeg) {
  // Starts past the two-byte start-of-image marker and stops while a full SOF0 header (bytes at to
  // at + 8) still fits; the loop bound keeps every read inside the data.
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    if (jpeg[at] != 0xFF)
      return {-1, -1};
    // Each segment is 0xFF, a marker byte, then a big-endian length that counts itself but not the
    // marker.
    const int marker = jpeg[at + 1];
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    if (marker == 0xC0)
      return {jpeg[at + 7] << 8 | jpeg[at + 8], jpeg[at + 5] << 8 | jpeg[at + 6]};
    // A segment at 2 with length 0x0010 moves the scan to 2 + 2 + 16 = 20.
    at += 2 + length;
  }
  return {-1, -1};
}

// True when `part` appears as a contiguous run anywhere in `bytes`.
bool contains(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// A little-endian IFD entry holding one SHORT value.
std::vector<std::uint8_t> shortEntry(u16 tag, u16 value) {
  // Tag, type 3 (SHORT) and count 1, little-endian, with the value left in the first two bytes of
  // the four-byte value field; shortEntry(0x8827, 400) gives 27 88 03 00 01 00 00 00 90 01 00 00.
  return {static_cast<std::uint8_t>(tag),   static_cast<std::uint8_t>(tag >> 8),   3, 0, 1, 0, 0, 0,
          static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), 0, 0};
}

// Runs the same fixture with one camera whose settings are written out: a chunk of 0, two
// resolutions, two image formats, program mode 1, and listed apertures and exposure biases.
class CdSimPictureCamera : public CdSimLibrary {
protected:
  const char* config() const override {
    return "[sdk]\nchunk = 0\n[camera]\nclock = 1700000000\niso = 88\nflash = 2\nwhite_balance = 3\n"
           "resolutions = 0:320x240, 1:160x120\nimage_formats = 3:0, 3:1\nimage_format = 3:1\n"
           "program_mode = 1\napertures = 32, 40\nexposure_time = 104\nexposure_biases = 32, 24, 21\n"
           "exposure_bias = 21\n";
  }
};

} // namespace

// The chosen image format fixes the picture's size, and the camera's settings appear both as raw
// EXIF entries and as exiftool reads them.
TEST_F(CdSimPictureCamera, PicturesFollowTheImageFormatAndCarryTheSettingsInExif) {
  const u32 source = openRemote(0);
  auto small = takePicture(source, kReleaseKindPicture);
  ASSERT_EQ(small.size(), 1u);
  // Image format 3:1 gives the 160x120 resolution listed as 1.
  EXPECT_EQ(jpegSize(small[0].bytes), std::make_pair(160, 120));
  // Odd chunks: many writes of different sizes, none over 4097 bytes.
  EXPECT_GT(small[0].writes.size(), 1u);
  // With chunk 0 the test expects write sizes that vary, none above 4097 bytes.
  EXPECT_LE(*std::max_element(small[0].writes.begin(), small[0].writes.end()), 4097u);
  EXPECT_NE(small[0].writes[0], small[0].writes[1]);

  ASSERT_EQ(entry<kEntrySetImageFormat>(table)(source, 3, 0, 0), kOk);
  // Format 2 is not in the configured image_formats list, so it is refused.
  EXPECT_EQ(entry<kEntrySetImageFormat>(table)(source, 2, 0, 0), kErrOperationRefused);
  // size starts at 9 so the test can see the library overwrite it with 0.
  u32 quality = kImageFormatQualityPreset, size = 9;
  ASSERT_EQ(entry<kEntryImageFormat>(table)(source, &quality, &size, 0), kOk);
  EXPECT_EQ(size, 0u);
  const auto jpeg = takePicture(source, kReleaseKindPicture).at(0).bytes;
  EXPECT_EQ(jpegSize(jpeg), std::make_pair(320, 240));
  const std::string when = "2023:11:14 22:13:20"; // the camera's clock, as it reads
  EXPECT_TRUE(contains(jpeg, std::vector<std::uint8_t>(when.begin(), when.end())));
  // The three entries are the EXIF ISO, Flash and WhiteBalance tags, each searched for as one
  // SHORT entry.
  EXPECT_TRUE(contains(jpeg, shortEntry(0x8827, 400)));  // ISO code 88
  EXPECT_TRUE(contains(jpeg, shortEntry(0x9209, 0x09))); // flash on: fired
  EXPECT_TRUE(contains(jpeg, shortEntry(0xA403, 1)));    // white balance not automatic

  // An independent reader sees the same.
  tarsel::test::TempDir folder;
  tarsel::test::writeFile(folder.file("picture.jpg"), std::string(jpeg.begin(), jpeg.end()));
  // -n prints numeric values, so the flash and white-balance answers match the raw entry values
  // above.
  const auto read = tarsel::test::runProgram({"exiftool", "-s", "-s", "-n", "-DateTimeOriginal", "-ISO",
                                              "-Flash", "-WhiteBalance", "-FocalLength", "-ImageSize",
                                              "-Warning", folder.file("picture.jpg")});
  ASSERT_EQ(read.exitCode, 0);
  // An empty Warning field means exiftool found nothing wrong with the file.
  EXPECT_EQ(read.out, "DateTimeOriginal: 2023:11:14 22:13:20\nISO: 400\nFlash: 9\nWhiteBalance: 1\n"
                      "FocalLength: 5.8\nImageSize: 320 240\n");
  // The exposure of the camera's settings: 1/60 s, f/2.8, +1/3 EV.
  const auto exposure = tarsel::test::runProgram({"exiftool", "-s", "-s", "-ExposureTime", "-FNumber",
                                                  "-ExposureCompensation", folder.file("picture.jpg")});
  EXPECT_EQ(exposure.out, "ExposureTime: 1/60\nFNumber: 2.8\nExposureCompensation: +1/3\n");

  closeRemote(source);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(problems(), "");
}

// Checks how the camera refuses or accepts setting changes, enforces exact sizes on reads and
// writes, and counts calls that break the family's rules.
TEST_F(CdSimPictureCamera, CameraValuesFollowTheCameraRules) {
  const u32 source = openRemote(0);
  // Setting the aperture is refused in program mode 1 even for a listed value.
  EXPECT_EQ(entry<kEntrySetAperture>(table)(source, 40), kErrOperationRefused); // not in program mode 1
  ASSERT_EQ(entry<kEntrySetProgramMode>(table)(source, 3), kOk);
  EXPECT_EQ(entry<kEntrySetAperture>(table)(source, 48), kErrOperationRefused); // not listed
  ASSERT_EQ(entry<kEntrySetAperture>(table)(source, 40), kOk);
  u16 aperture = 0;
  ASSERT_EQ(entry<kEntryAperture>(table)(source, &aperture, 0), kOk);
  EXPECT_EQ(aperture, 40);

  u32 iso = 0, isoSize = 4;
  // ISO is a two-byte value; a size of 4 is refused, a size of 2 succeeds.
  EXPECT_EQ(entry<kEntryReleaseControlRead>(table)(source, kParamIso, &isoSize, &iso), kErrInvalidLength);
  isoSize = 2;
  ASSERT_EQ(entry<kEntryReleaseControlRead>(table)(source, kParamIso, &isoSize, &iso), kOk);
  EXPECT_EQ(iso, 88u);
  u32 values = 0, valueSize = 0;
  ASSERT_EQ(entry<kEntryParameterValuesOpen>(table)(source, kParamMetering, &values, &valueSize), kOk);
  EXPECT_EQ(valueSize, 1u);
  // The 0xEE bytes act as a sentinel to show the one-byte value is written alone.
  std::uint8_t metering[2] = {0xEE, 0xEE};
  EXPECT_EQ(entry<kEntryParameterValuesNext>(table)(values, 2, metering), kErrInvalidLength);
  ASSERT_EQ(entry<kEntryParameterValuesNext>(table)(values, 1, metering), kOk);
  EXPECT_EQ(metering[0], 3);
  EXPECT_EQ(metering[1], 0xEE); // nothing written past the value
  EXPECT_EQ(entry<kEntryParameterValuesRelease>(table)(values), kOk);

  u32 props = 0;
  ASSERT_EQ(entry<kEntryDevicePropsOpen>(table)(source, 0, &props), kOk);
  const std::string longOwner(32, 'x');
  // 32 characters plus the terminator is 33 bytes, which the library refuses; "Ann" with its
  // terminator is the 4 bytes written next.
  u32 ownerSize = 33;
  EXPECT_EQ(entry<kEntryDevicePropWrite>(table)(props, kPropOwnerText, &ownerSize, longOwner.c_str()),
            kErrInvalidPropertyValue);
  ownerSize = 4;
  ASSERT_EQ(entry<kEntryDevicePropWrite>(table)(props, kPropOwnerText, &ownerSize, "Ann"), kOk);
  char owner[64] = {};
  ownerSize = sizeof owner;
  ASSERT_EQ(entry<kEntryDevicePropRead>(table)(props, kPropOwnerText, &ownerSize, owner, 0), kOk);
  EXPECT_STREQ(owner, "Ann");
  EXPECT_EQ(ownerSize, 4u);
  EXPECT_EQ(entry<kEntryDevicePropsClose>(table)(props), kOk);
  EXPECT_EQ(stats().illegalCalls, 0u);

  // Constants the family must pass, and a slot the family never uses.
  EXPECT_EQ(entry<kEntrySetFlash>(table)(source, 1, 0), kErrInvalidParameter);
  // Calls slot 64 with no arguments; the library logs it and counts it as not implemented.
  reinterpret_cast<u32 (*)()>(table.slot[slotOf(64)])();
  EXPECT_EQ(stats().illegalCalls, 1u);
  EXPECT_EQ(stats().notImplementedCalls, 1u);
  EXPECT_NE(log().find("NotImplemented(64)  -> 0x1"), std::string::npos) << log();

  closeRemote(source);
  EXPECT_EQ(finish(), kOk);
}

// Makes a second thread call the same camera while a transfer is inside its first write, then
// unplugs the camera during a second transfer.
TEST_F(CdSimLibrary, CountsTwoThreadsInsideCallsOnOneCameraAndFailsATransferWhenUnplugged) {
  const u32 a = openRemote(0);
  CanonReleaseItemRecord item = releaseOne(a);
  VectorStream stream;
  std::promise<void> otherCallDone;
  auto done = otherCallDone.get_future();
  // The other thread's call and join both finish inside the first write, so its call overlaps the
  // transfer in progress.
  stream.onWrite = [&] {
    if (stream.writes.size() != 1)
      return;
    std::thread other([&] {
      u32 position = 0;
      entry<kEntryZoomPosition>(table)(a, &position); // the same camera: overlaps
      otherCallDone.set_value();
    });
    done.wait();
    other.join();
  };
  ASSERT_EQ(transfer(a, item, stream), kOk);
  EXPECT_EQ(stats().overlappingCalls, 1u);
  EXPECT_EQ(entry<kEntryAfterTransfer>(table)(a), kOk);

  item = releaseOne(a);
  VectorStream cut;
  // Unplugs the camera while the transfer is inside its first write.
  cut.onWrite = [&] {
    if (cut.writes.size() == 1)
      m_controls->unplug(0);
  };
  EXPECT_EQ(transfer(a, item, cut), kErrDeviceNotFound);
  // The unplug is noticed before the second chunk, so exactly one write happened.
  EXPECT_EQ(cut.writes.size(), 1u); // stopped at the next chunk
  EXPECT_EQ(cut.closes, 1);
  // Its result is ignored because the camera is gone.
  entry<kEntryRemoteReleaseLeave>(table)(a);
  closeRemote(a, false);
  EXPECT_EQ(finish(), kOk);
  EXPECT_NE(problems().find("1 overlapping call(s) on one source"), std::string::npos);
}

// Starting twice, starting with another minor version and requesting another table version are
// each refused; only the double start counts as an illegal call.
TEST_F(CdSimLibrary, RefusesAnotherVersionAndAStartedLibraryStartedAgain) {
  VersionRecord version{kVersionRecordSize, kVersionMajor, kVersionMinor, {}};
  EXPECT_EQ(start(&version, 0), kErrInvalidCall); // already started
  ASSERT_EQ(finish(), kOk);
  VersionRecord older{kVersionRecordSize, kVersionMajor, 2, {}};
  EXPECT_EQ(start(&older, 0), kErrIncompatibleVersion);
  ASSERT_EQ(start(&version, 0), kOk);
  CanonSdkFunctionTable other{};
  other.slot[0] = 0x07020000;
  // A refused table is left as it was, so its source-enumeration slot stays zero.
  EXPECT_EQ(getFunctions(&other), kErrIncompatibleVersion);
  EXPECT_EQ(other.slot[slotOf(kEntrySourceEnumOpen)], 0u);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(stats().illegalCalls, 1u);
}

// A callback is left sleeping 100 ms inside an event; unregistering from the test thread must
// return only after that callback has finished.
TEST_F(CdSimLibrary, UnregisteringWaitsForAnEventCallBackThatIsRunning) {
  const u32 source = openSource(0);
  u32 registration = 0;
  struct Slow {
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
  } slow;
  auto callback = [](u32, const void*, u32, void* context) -> u32 {
    auto& s = *static_cast<Slow*>(context);
    s.inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.finished = true;
    return 0;
  };
  ASSERT_EQ(entry<kEntryEventRegister>(table)(source, callback, &slow, &registration), kOk);
  // The event is fired on its own thread because fireEvent blocks until the callback returns.
  std::thread fire([&] { m_controls->fireEvent(0, kEventShutterButton, nullptr, 0); });
  EXPECT_TRUE(tarsel::test::waitUntil([&] { return slow.inside.load(); }));
  EXPECT_EQ(entry<kEntryEventUnregister>(table)(source, registration), kOk);
  EXPECT_TRUE(slow.finished); // the context may be freed once unregistering returned
  fire.join();
  // With the registration gone, the camera has no callback, and fireEvent answers -1.
  EXPECT_EQ(m_controls->fireEvent(0, kEventShutterButton, nullptr, 0), -1); // nothing registered now
  EXPECT_EQ(entry<kEntrySourceClose>(table)(source), kOk);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(problems(), "");
}

// Reads resolution and volume records as raw bytes to check their field offsets, and checks that a
// multi-item release adds three items and takes exactly their bytes from the free space.
TEST_F(CdSimLibrary, RecordsHoldTheirFieldsAtTheirOffsetsAndReleasesFillTheVolume) {
  const u32 source = openRemote(0);
  u32 resolutions = 0, count = 0;
  ASSERT_EQ(entry<kEntryResolutionEnumOpen>(table)(source, 0, &resolutions), kOk);
  ASSERT_EQ(entry<kEntryResolutionEnumCount>(table)(resolutions, &count), kOk);
  EXPECT_EQ(count, 2u);
  // A raw byte buffer is used so the test checks the library's byte layout, not the compiler's
  // struct layout.
  std::uint8_t raw[sizeof(ResolutionRecord)];
  ASSERT_EQ(entry<kEntryResolutionEnumNext>(table)(resolutions, reinterpret_cast<ResolutionRecord*>(raw)),
            kOk);
  // A two-byte field, then 640 as 80 02 00 00 and 480 as E0 01 00 00, little-endian.
  const std::uint8_t first[10] = {0, 0, 0x80, 2, 0, 0, 0xE0, 1, 0, 0}; // size 0, 640, 480
  EXPECT_EQ(std::memcmp(raw, first, sizeof first), 0);
  ASSERT_EQ(entry<kEntryResolutionEnumNext>(table)(resolutions, reinterpret_cast<ResolutionRecord*>(raw)),
            kOk);
  EXPECT_EQ(entry<kEntryResolutionEnumNext>(table)(resolutions, reinterpret_cast<ResolutionRecord*>(raw)),
            kErrEnumEnd);
  EXPECT_EQ(entry<kEntryResolutionEnumRelease>(table)(resolutions), kOk);

  // Lists the single volume, reads its capacity at offset 4 and free space at offset 12, and
  // counts its items.
  auto volumeWalk = [&](std::uint64_t* freeSpace, u32* items) {
    u32 volumes = 0, volume = 0, itemEnum = 0;
    ASSERT_EQ(entry<kEntryVolumeEnumOpen>(table)(source, &volumes), kOk);
    ASSERT_EQ(entry<kEntryVolumeEnumNext>(table)(volumes, &volume), kOk);
    EXPECT_EQ(entry<kEntryVolumeEnumNext>(table)(volumes, &volume), kErrEnumEnd);
    std::uint8_t info[sizeof(VolumeRecord)];
    ASSERT_EQ(entry<kEntryVolumeInfo>(table)(volume, reinterpret_cast<VolumeRecord*>(info)), kOk);
    std::uint64_t capacity = 0;
    std::memcpy(&capacity, info + 4, 8);
    std::memcpy(freeSpace, info + 12, 8);
    // 64u << 20 is 67,108,864 bytes.
    EXPECT_EQ(capacity, 64u << 20);
    // An option of 100 is refused; running the walk twice makes the two illegal calls checked at
    // the end.
    EXPECT_EQ(entry<kEntryItemEnumOpen>(table)(volume, 100, 0, &itemEnum), kErrInvalidParameter);
    ASSERT_EQ(entry<kEntryItemEnumOpen>(table)(volume, kItemEnumOption, kItemEnumFlags, &itemEnum), kOk);
    EXPECT_EQ(entry<kEntryItemEnumCount>(table)(itemEnum, items), kOk);
    EXPECT_EQ(entry<kEntryItemEnumRelease>(table)(itemEnum), kOk);
    EXPECT_EQ(entry<kEntryVolumeEnumRelease>(table)(volumes), kOk);
  };
  std::uint64_t freeBefore = 0, freeAfter = 0;
  u32 itemsBefore = 0, itemsAfter = 0;
  volumeWalk(&freeBefore, &itemsBefore);
  const auto pictures = takePicture(source, kReleaseKindWithExtras);
  volumeWalk(&freeAfter, &itemsAfter);
  EXPECT_EQ(itemsAfter, itemsBefore + 3);
  std::uint64_t taken = 0;
  for (const auto& p : pictures)
    taken += p.bytes.size();
  // The free space falls by exactly the sum of the three streams' byte counts.
  EXPECT_EQ(freeBefore - freeAfter, taken);
  EXPECT_EQ(pictures.at(0).bytes.size() < pictures.at(1).bytes.size(), true); // the thumbnail first

  closeRemote(source);
  EXPECT_EQ(finish(), kOk);
  EXPECT_EQ(stats().illegalCalls, 2u) << problems(); // the item enumerations' wrong flags
}
