/*
 * Checks the sound lock, the start-up sequence and the output worker against fakes for the kernel,
 * the system library and the mixer. The start-up tests compare the whole call order and the values
 * passed along it. The worker tests feed a list of play positions, one per pass, and collect the
 * frame counts asked of the mixer in a list per pass. The worker has no normal return, so its fake
 * sleep throws to get out once the output has been stopped.
 */
#include "title/engine/sound/manager/sound_system.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/manager/sound_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace sound_system_test {

constexpr uint32_t kEnter = 0x600000;  // fakes behind the kernel's critical-section slots
constexpr uint32_t kLeave = 0x600100;
constexpr uint32_t kInit = 0x600200;
constexpr uint32_t kManager = 0x500000;
constexpr uint32_t kMixer = 0x510000;
constexpr uint32_t kBuffer0 = 0x520000;

// Thrown by the sleep fake when the worker parks, to leave its endless sleep.
struct WorkerParked {};

// Puts fakes behind the three critical-section import slots. The code loads the target address
// from the slot, so the slot must hold an address before a lock call is made.
class SoundSystemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::KernelImport_RtlEnterCriticalSection, kEnter);
    st32(guest_data::KernelImport_RtlLeaveCriticalSection, kLeave);
    st32(guest_data::KernelImport_RtlInitializeCriticalSection, kInit);
    enter_ = &fake(kEnter, "Enter").pops(4);
    leave_ = &fake(kLeave, "Leave").pops(4);
  }
  FakeGuestFunction* enter_ = nullptr;
  FakeGuestFunction* leave_ = nullptr;
};

TEST_F(SoundSystemTest, LockAndUnlockGoThroughTheKernelSlots) {
  EXPECT_EQ(call_std(SoundSystem_Lock), 0);
  EXPECT_EQ(call_std(SoundSystem_Unlock), 0);
  ASSERT_EQ(enter_->count(), 1u);
  ASSERT_EQ(leave_->count(), 1u);
  EXPECT_EQ(enter_->call(0).args[0], guest_data::SoundLock);
  EXPECT_EQ(leave_->call(0).args[0], guest_data::SoundLock);
  // The recorded return address is the routine's own address plus the number of the call site,
  // here site 1.
  EXPECT_EQ(enter_->call(0).ret, guest_addr::SoundSystem_Lock + 1);
}

// Supplies all that the start-up calls, so that it can run to its end. Tests change single fakes
// for the case they look at.
class SoundStartTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    fake(kInit, "InitLock").pops(4);
    // The block is chosen by the requested size, so an instance word also proves that the right
    // size was asked for. A size that matches neither of the first two gets the third block, which
    // is the mixer's.
    fake(guest_addr::MemAlloc, "MemAlloc").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == SoundVoiceEngine::kSize      ? 0x1000000u
                : k.args[0] == SoundChannelManager::kSize ? 0x1100000u
                                                          : 0x1200000u;
    });
    fake(guest_addr::SoundVoiceEngineBase_ctor, "VoiceCtor");
    fake(guest_addr::SoundChannelManagerBase_ctor, "ChannelCtor");
    fake(guest_addr::SoundMixerBase_ctor, "MixerCtor");
    // The first virtual call differs by class: slot 1 for the voice engine, slot 0 for the channel
    // manager and the mixer. Other slots are zero or absent.
    put_vtable(guest_data::SoundVoiceEngine_vtable, {0, 0x610000});
    put_vtable(guest_data::SoundChannelManager_vtable, {0x610100});
    put_vtable(guest_data::SoundMixer_vtable, {0x610200});
    // The manager's own table needs only slot 3, through which the start-up queues its first
    // command.
    put_vtable(0x530000, {0, 0, 0, 0x610300});
    st32(kManager, 0x530000);
    fake(0x610000, "VoiceFirst");
    fake(0x610100, "ChannelFirst");
    fake(0x610200, "StartOutput");
    fake(0x610300, "PostStartup");
    fake(guest_addr::ReadScheduler_Init, "ReadInit").pops(20);
    fake(guest_addr::SoundQueue_PostCmd18, "Cmd18").pops(12);
    fake(guest_addr::SoundQueue_PostCmd9, "Cmd9").pops(4);
    fake(guest_addr::SoundQueue_PostCmd8, "Cmd8").pops(4);
    fake(guest_addr::SoundQueue_SetPackageSlot, "Slot").pops(4);
    audio_ = &fake(guest_addr::Xapi_GetAudioFlags, "Audio").returns(0);
    cmd31_ = &fake(guest_addr::SoundQueue_PostCmd31, "Cmd31").pops(4);
    // The recognisable handle 0x7777 lets a test follow the thread from its creation to the
    // priority call.
    thread_ = &fake(guest_addr::Xapi_CreateThread, "Thread").pops(24).returns(0x7777);
    priority_ = &fake(guest_addr::Xapi_SetThreadPriority, "Priority").pops(8);
  }
  FakeGuestFunction* audio_ = nullptr;
  FakeGuestFunction* cmd31_ = nullptr;
  FakeGuestFunction* thread_ = nullptr;
  FakeGuestFunction* priority_ = nullptr;
};

TEST_F(SoundStartTest, BuildsTheObjectsInOrderThenQueuesAndStartsTheWorker) {
  st32(kManager + SoundQueue::kCmd18Value, 0x44);
  st8(kManager + SoundQueue::kModeA, 0xFE);
  st8(kManager + SoundQueue::kModeB, 3);
  st32(kManager + SoundQueue::kCmd9Value, 70);
  st32(kManager + SoundQueue::kCmd8Value, 100);
  st32(kManager + SoundQueue::kPackageSlot, 2);
  // The low byte is zero beforehand, and the thread fake later leaves 0x77 in it, so AL = 1 must
  // be set at the very end.
  c.g_eax = 0xABCDEF00u;
  EXPECT_EQ(call_this(SoundSystem_Start, kManager), 0);
  EXPECT_EQ(c.al(), 1);
  // Each object gets its virtual call before the next is allocated, and the worker is created
  // last, when the lock, the mixer and the scheduler it relies on exist.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"InitLock", "MemAlloc", "VoiceCtor", "VoiceFirst", "MemAlloc",
                                      "ChannelCtor", "ChannelFirst", "MemAlloc", "MixerCtor",
                                      "StartOutput", "ReadInit", "PostStartup", "Cmd18", "Cmd9",
                                      "Cmd8", "Slot", "Audio", "Cmd31", "Thread", "Priority"}));
  EXPECT_EQ(ld32(guest_data::SoundVoiceEngineInstance), 0x1000000u);
  EXPECT_EQ(ld32(guest_data::SoundChannelManagerInstance), 0x1100000u);
  EXPECT_EQ(ld32(guest_data::SoundMixerInstance), 0x1200000u);
  EXPECT_EQ(ld32(0x1000000), guest_data::SoundVoiceEngine_vtable);
  EXPECT_EQ(ld32(0x1100000), guest_data::SoundChannelManager_vtable);
  EXPECT_EQ(ld32(0x1200000), guest_data::SoundMixer_vtable);
  const auto& thread = thread_->call(0);
  EXPECT_EQ(thread.args[2], guest_addr::SoundSystem_ThreadMain);
  // ORing the five remaining arguments gives zero only if every one of them is zero.
  EXPECT_EQ(thread.args[0] | thread.args[1] | thread.args[3] | thread.args[4] | thread.args[5], 0u);
  EXPECT_EQ(priority_->call(0).args[0], 0x7777u);
  EXPECT_EQ(priority_->call(0).args[1], 15u);
}

TEST_F(SoundStartTest, PassesTheStartUpSettingsAndTheSchedulerArguments) {
  // Registering these fakes again gives the test references to them, as the fixture keeps none.
  auto& cmd18 = fake(guest_addr::SoundQueue_PostCmd18, "Cmd18").pops(12);
  auto& read = fake(guest_addr::ReadScheduler_Init, "ReadInit").pops(20);
  auto& lock = fake(kInit, "InitLock").pops(4);
  st32(kManager + SoundQueue::kCmd18Value, 0x44);
  st8(kManager + SoundQueue::kModeA, 0xFE);
  st8(kManager + SoundQueue::kModeB, 3);
  call_this(SoundSystem_Start, kManager);
  EXPECT_EQ(lock.call(0).args[0], guest_data::SoundLock);
  EXPECT_EQ(read.call(0).ecx, guest_data::ReadSchedulerInstance);
  // The scheduler gets a chunk of 0x20000 (131072) bytes and a sector of 0x800 (2048) bytes; its
  // other arguments are zero.
  EXPECT_EQ(std::vector<uint32_t>(read.call(0).args, read.call(0).args + 5),
            (std::vector<uint32_t>{0, 0, 0x20000, 0x800, 0}));
  EXPECT_EQ(cmd18.call(0).ecx, kManager);
  // The mode bytes are widened as signed values: 0xFE is -2 and arrives as 0xFFFFFFFE, while 3
  // stays 3.
  EXPECT_EQ(std::vector<uint32_t>(cmd18.call(0).args, cmd18.call(0).args + 3),
            (std::vector<uint32_t>{0x44, 0xFFFFFFFE, 3}));
}

TEST_F(SoundStartTest, AudioSettingSelectsTheOutputMode) {
  // Only the low 16 bits count. 0x10001 reduces to 1, mono, and gives mode 0; 0xFFFF0000 reduces
  // to 0, stereo, and gives mode 1. Values other than 0 and 1, such as 2 and 3, give mode 4.
  const struct { uint32_t setting, mode; } cases[] = {
      {1, 0}, {0, 1}, {2, 4}, {3, 4}, {0x10001, 0}, {0xFFFF0000, 1}};
  for (const auto& k : cases) {
    audio_->returns(k.setting);
    // The fake's record is cleared so that the count and call 0 belong to the current case.
    cmd31_->clear();
    call_this(SoundSystem_Start, kManager);
    ASSERT_EQ(cmd31_->count(), 1u);
    EXPECT_EQ(cmd31_->call(0).args[0], k.mode) << k.setting;
  }
}

TEST_F(SoundStartTest, AFailedAllocationLeavesAZeroInstance) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& ctor = fake(guest_addr::SoundVoiceEngineBase_ctor, "VoiceCtor");
  call_this(SoundSystem_Start, kManager);
  // The constructor is skipped for a null block, but the instance word is written either way, so
  // it holds 0 and not an older pointer.
  EXPECT_EQ(ctor.count(), 0u);
  EXPECT_EQ(ld32(guest_data::SoundVoiceEngineInstance), 0u);
}

// The worker over a fake mixer: the fill advances the write cursor as the real one does, the play
// cursor comes from a list of positions (in frames), one per pass.
class SoundWorkerTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    st32(guest_data::SoundMixerInstance, kMixer);
    st32(guest_data::SoundOutputBuffers, kBuffer0);
    put_vtable(0x530000, {0, 0x610400});
    st32(kMixer, 0x530000);
    // A value other than zero shows that the worker itself resets the write cursor when it starts.
    st32(kMixer + SoundMixer::kWriteCursor, 0x1234);
    stop_ = &fake(0x610400, "StopOutput");
    // This is asked at the top of each pass, before the play position is read, so reporting the
    // stop once the list is used up also keeps the list index in range.
    fatal_ = &fake(guest_addr::ReadError_IsShown, "IsStopped").does(
        [this](GuestContext& g, const FakeCall&) {
          g.g_eax = passes_ >= plays_.size() ? 1u : 0u;
        });
    fake(guest_addr::Dsound_BufferGetPosition, "Position").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.args[0], kBuffer0);
          EXPECT_EQ(k.args[2], 0u);
          // The list is in frames and the buffer reports bytes, two per frame, which the worker
          // halves again.
          st32(k.args[1], plays_[passes_] * 2);
        });
    fill_ = &fake(guest_addr::SoundMixer_Fill, "Fill").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kMixer);
          fills_.back().push_back(k.args[0]);
          uint32_t cursor = ld32(kMixer + SoundMixer::kWriteCursor);
          // The cursor is in bytes and wraps at 0x2000, which is the ring's 4096 frames of 2
          // bytes. The worker takes its next start position from it.
          st32(kMixer + SoundMixer::kWriteCursor, (cursor + 2 * k.args[0]) % 0x2000);
        });
    // The length of the sleep tells the two loops apart: 4 ms ends a pass and opens the next list
    // of fills, 123 ms means the worker has parked.
    fake(guest_addr::Xapi_Sleep, "Sleep").pops(4).does([this](GuestContext&, const FakeCall& k) {
      if (k.args[0] == 123) throw WorkerParked{};
      EXPECT_EQ(k.args[0], 4u);
      ++passes_;
      fills_.emplace_back();
    });
    // With these settings a lead of 3000 frames or more needs nothing, a lead above 1000 gets 1000
    // frames, and a smaller one gets the full 3000.
    st32(guest_data::SoundRefillLevel, 3000);
    st32(guest_data::SoundRefillChunk, 1000);
  }
  void run() {
    fills_.assign(1, {});
    // The exception leaves the worker in the middle of a guest call, so the guest stack pointer is
    // put back by hand.
    uint32_t esp = c.g_esp;
    try {
      call_std(SoundSystem_ThreadMain, 0u);
      // Reached only if the endless loop ends without the exception.
      ADD_FAILURE() << "the worker returned";
    } catch (const WorkerParked&) {
    }
    c.g_esp = esp;
  }
  static uint64_t ld64(uint32_t a) { return ld32(a) | (static_cast<uint64_t>(ld32(a + 4)) << 32); }
  std::vector<uint32_t> plays_;
  size_t passes_ = 0;
  std::vector<std::vector<uint32_t>> fills_;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* fatal_ = nullptr;
  FakeGuestFunction* fill_ = nullptr;
};

// The position list is empty, so the first query already reports the stop. The lock is never taken
// and no fill is made, yet the write cursor has been reset and the output is stopped.
TEST_F(SoundWorkerTest, AFatalStopBeforeTheFirstPassStopsTheOutputAtOnce) {
  run();
  EXPECT_EQ(fill_->count(), 0u);
  EXPECT_EQ(enter_->count(), 0u);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).ecx, kMixer);
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0u);
}

TEST_F(SoundWorkerTest, RefillsAheadOfThePlayCursorAcrossTheRingEnd) {
  // Pass 1: nothing queued, 3000 frames from 0. Pass 2: 2500 played, 500 queued: 3000 more from
  // frame 3000, split at the ring's end into 1096 + 1904. Pass 3: the cursor went from 2500 to
  // 100 (1696 frames), 1804 queued, more than the chunk: 1000 frames.
  plays_ = {0, 2500, 100};
  run();
  // The sleep after the third pass opens a fourth list, which stays empty because the worker then
  // sees the stop.
  ASSERT_EQ(fills_.size(), 4u);
  EXPECT_EQ(fills_[0], (std::vector<uint32_t>{3000}));
  EXPECT_EQ(fills_[1], (std::vector<uint32_t>{1096, 1904}));
  EXPECT_EQ(fills_[2], (std::vector<uint32_t>{1000}));
  // The totals follow from the passes: 3000 + 3000 + 1000 = 7000 written and 2500 + 1696 = 4196
  // played.
  EXPECT_EQ(ld64(guest_data::SoundFramesWritten), 7000u);
  EXPECT_EQ(ld64(guest_data::SoundFramesPlayed), 4196u);
  EXPECT_EQ(ld32(guest_data::SoundLastPlayFrame), 100u);
  // The stop is checked outside the lock, so the fourth, abandoned pass adds no lock call and the
  // pairs stay balanced.
  EXPECT_EQ(enter_->count(), 3u);
  EXPECT_EQ(leave_->count(), 3u);
  EXPECT_EQ(stop_->count(), 1u);
}

// Tests two limits at once. In pass 2 the lead is 2048 - 1024 = 1024, equal to the chunk and not
// above it, so the full level is written; 2048 + 2048 reaches 4096 exactly and is not split.
TEST_F(SoundWorkerTest, ASpanEndingAtTheRingEndIsOneFill) {
  st32(guest_data::SoundRefillLevel, 2048);
  st32(guest_data::SoundRefillChunk, 1024);
  plays_ = {0, 1024, 1100};
  run();
  EXPECT_EQ(fills_[0], (std::vector<uint32_t>{2048}));
  EXPECT_EQ(fills_[1], (std::vector<uint32_t>{2048}));  // frames 2048..4095
  EXPECT_EQ(ld32(kMixer + SoundMixer::kWriteCursor), 0u);
  // Pass 3: 76 more played, lead 2972: no refill.
  EXPECT_TRUE(fills_[2].empty());
}

// The lead is 100 - 5000 = -4900 frames. It must be compared as a signed number, as an unsigned
// one would look like a huge lead and stop the refill. The 3000 frames are added to the old total,
// giving 3100.
TEST_F(SoundWorkerTest, ALappedPlayCursorGetsTheRefillLevel) {
  st32(guest_data::SoundFramesWritten, 100);
  st32(guest_data::SoundFramesPlayed, 5000);
  plays_ = {0};
  run();
  EXPECT_EQ(fills_[0], (std::vector<uint32_t>{3000}));
  EXPECT_EQ(ld64(guest_data::SoundFramesWritten), 3100u);
}

// The cursor moved 100 - 4000 + 4096 = 196 frames, which takes the low word to 0xFFFFFFC4. Its top
// bit is set, so it has to be joined to the high word without sign extension for the 64-bit total
// to match.
TEST_F(SoundWorkerTest, PlayedFramesCarryIntoTheHighWord) {
  st32(guest_data::SoundFramesPlayed, 0xFFFFFF00u);
  st32(guest_data::SoundFramesWritten, 0xFFFFFF00u);
  st32(guest_data::SoundLastPlayFrame, 4000);
  plays_ = {100};  // 196 frames played across the ring's end
  run();
  EXPECT_EQ(ld64(guest_data::SoundFramesPlayed), 0xFFFFFF00ull + 196);
}

TEST_F(SoundWorkerTest, PlayCursorIsZeroWithoutABuffer) {
  st32(guest_data::SoundOutputBuffers, 0);
  auto& pos = fake(guest_addr::Dsound_BufferGetPosition, "Position").pops(12);
  // A leftover value in EAX shows that the zero is really returned when the position is not asked
  // for.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(SoundOutput_GetPlayCursor, kMixer), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(pos.count(), 0u);
  st32(guest_data::SoundOutputBuffers, kBuffer0);
  // The cursor comes back in bytes: 0x1FFE is the start of frame 4095, the last in the ring, and
  // it is the worker that converts it.
  pos.does([](GuestContext&, const FakeCall& k) { st32(k.args[1], 0x1FFE); });
  EXPECT_EQ(call_this(SoundOutput_GetPlayCursor, kMixer), 0);
  EXPECT_EQ(c.g_eax, 0x1FFEu);
  EXPECT_EQ(pos.call(0).ret, guest_addr::SoundOutput_GetPlayCursor + 1);
}

}  // namespace sound_system_test
