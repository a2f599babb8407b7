// The main road of a sound request through the translated code: the manager built over the
// queue, the start-up command, starts and a stop appended by the game side, a hand-over through
// the manager's slot 5, the dispatcher's two walks and the engine's operations.
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/sound/manager/sound_manager.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace sound_road_test {

constexpr uint32_t kEngine = 0x500000;
constexpr uint32_t kChannels = 0x510000;

namespace a = guest_addr;

class SoundRoadTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_vtable(guest_data::SoundManager_vtable,
               {a::SoundManager_DeletingDtor, a::SoundSystem_Start, a::SoundQueue_PostBankRequest,
                a::SoundManager_PostStartup, 0x520000, a::SoundManager_Submit});
    put_vtable(guest_data::SoundQueue_vtable, {a::SoundQueue_DeletingDtor});
    put_vtable(guest_data::SoundDispatcher_vtable,
               {a::SoundDispatcher_DeletingDtor, a::SoundDispatcher_Init, a::SoundDispatcher_Accept});
    // The title's jump table as far as these commands go; every other type goes to the block
    // that does nothing.
    for (uint32_t t = 0; t < 33; ++t)
      st32(guest_data::SoundCommandJumpTable + 4 * t, a::SoundDispatcher_Dispatch_Entry260367);
    st32(guest_data::SoundCommandJumpTable + 4 * 1, a::SoundDispatcher_Dispatch_Entry25FE90);
    st32(guest_data::SoundCommandJumpTable + 4 * 5, a::SoundDispatcher_Dispatch_Entry25FF48);
    st32(guest_data::SoundCommandJumpTable + 4 * 7, a::SoundDispatcher_Dispatch_Entry25FFF6);
    st32(guest_data::SoundCommandJumpTable + 4 * 9, a::SoundDispatcher_Dispatch_Entry26003E);
    st32(guest_data::SoundCommandJumpTable + 4 * 27, a::SoundDispatcher_Dispatch_Entry25FE84);
    st32(guest_data::SoundVoiceEngineInstance, kEngine);
    st32(guest_data::SoundChannelManagerInstance, kChannels);
    fake(a::EmptyFunction, "EmptyFunction");
    fake(a::SoundQueue_NoteRecentStart, "Note").pops(8);
    fake(a::ReadScheduler_UpdateEntry, "ReadPass").returns(0);
    update_ = &fake(a::SoundVoiceEngine_Update, "Update");
    init_ = &fake(a::SoundVoiceEngine_Init, "Init");
    level_ = &fake(a::SoundVoiceEngine_SetMusicLevel, "Level").pops(4);
    start_ = &fake(a::SoundVoiceEngine_StartSound, "Start").pops(32);
    stop_ = &fake(a::SoundVoiceEngine_StopSounds, "Stop").pops(8);
  }
  FakeGuestFunction *update_, *init_, *level_, *start_, *stop_;
};

TEST_F(SoundRoadTest, AStartAndALaterStopReachTheEngineInOneHandOver) {
  uint32_t m = heap_.alloc(SoundQueue::kSize);
  EXPECT_EQ(call_this(SoundManager_ctor, m), 0);
  EXPECT_EQ(vcall(m, 3), 0);  // the start-up command
  EXPECT_EQ(ld32(m + SoundQueue::kStatus), kEngine + 1256);
  icall_this(a::SoundQueue_PostCmd9, m, 40u);
  icall_this(a::SoundQueue_StartItem, m, 0x1A000011u);
  uint32_t kept = c.g_eax;
  icall_this(a::SoundQueue_StartItem, m, 0x1A000022u);
  uint32_t dropped = c.g_eax;
  icall_this(a::SoundQueue_PostStop, m, dropped);
  uint32_t filled = ld32(m + SoundQueue::kBuffers);
  EXPECT_EQ(vcall(m, 5, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, kEngine);
  ASSERT_EQ(level_->count(), 1u);
  EXPECT_EQ(level_->call(0).args[0], 40u);
  ASSERT_EQ(start_->count(), 1u);  // the start stopped in the same hand-over is dropped
  EXPECT_EQ(start_->call(0).args[0], 0x11u);
  EXPECT_EQ(start_->call(0).args[3], kept + 24);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], dropped + 24);
  EXPECT_EQ(stop_->call(0).args[1], 0x22u);
  EXPECT_EQ(update_->count(), 1u);
  // The batch went through the dispatcher's slot 0 buffer, closed by command 27, and that slot is
  // free again; the queue's own buffer is the caller's to switch.
  uint32_t d = ld32(guest_data::SoundDispatcherInstance);
  EXPECT_EQ(ld32(d + SoundDispatcher::kPending), 0u);
  uint32_t fill = ld32(m + SoundQueue::kFill);
  EXPECT_EQ(ld32(filled + fill - 8), 27u);
  EXPECT_EQ(ld32(ld32(d + SoundDispatcher::kSlotBuffers) + fill - 8), 27u);
  // The manager goes away through its slot 0 with the queue's clean-up.
  put_words(guest_data::SoundBankList, {0, 4, 0, 0});
  EXPECT_EQ(vcall(m, 0, 1u), 4);
  EXPECT_FALSE(heap_.live(m));
}

}  // namespace sound_road_test
