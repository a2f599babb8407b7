/*
 * Runs the SequenceObject routines on hand-laid guest memory, with the routines they call replaced
 * by fakes that record their arguments. SetUp lays down one complete package with no cues in its
 * record list, and a test then adds cues or takes a part away before the call. Setup finds the
 * package, creates and attaches an item, gathers the sound cues into a table in the object and
 * derives a lead-in from their frames. The checks read the object's words, the global words and
 * the recorded calls.
 */
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace sequence_setup_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kBlock = 0x522000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kQueue = 0x540000;
constexpr uint32_t kBank = 0x541000;
constexpr uint32_t kScreen = 0x550000;
constexpr uint32_t kRequester = 0x560000;
constexpr uint32_t kReqScene = 0x561000;
constexpr uint32_t kRequest = 0x562000;

class SequenceSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kPackage + 36, kRoot);
    // The offset counts from the word that holds it: +128 plus 4 puts entry 0 at +132, and its
    // block pointer lies 12 further on, at +144.
    st32(kRoot + 124 + 4, 4);             // entries right after the offset word
    st32(kRoot + 124 + 4 + 4 + 12, kBlock);  // entry 0's block
    find_ = &fake(guest_addr::SortedKeyTable_Find, "FindPackage").returns(kPackage);
    id_find_ = &fake(guest_addr::IdTable_Find, "IdFind").returns(0);
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").returns(kItem);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    mode_ = &fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
    // A nonzero byte +10 in the bank entry is what gets a cue kept; the entry at 0x542000, used by
    // later tests, never has it set.
    st8(kBank + 10, 1);
    bank_ = &fake(guest_addr::SoundQueue_FindBankEntry, "Bank").pops(4).returns(kBank);
    post_ = &fake(guest_addr::SoundQueue_PostCmd17, "Post").pops(8);
    flags_ = &fake(guest_addr::SoundQueue_SetModeFlags, "ModeFlags").pops(8);
    st32(guest_data::SoundQueueObject, kQueue);
    // Starting from 3 lets a test tell an untouched count from one that went up by one.
    st32(guest_data::SequenceObjectActiveCount, 3);
    record(0, 18, 2);
  }
  // The length byte is the distance to the next record, so a cue of length 40 at 0 is followed by
  // a record at 40.
  void record(uint32_t at, uint8_t kind, uint8_t length) {
    st8(kBlock + 68 + at, kind);
    st8(kBlock + 68 + at + 1, length);
  }
  // The frame is a signed 16-bit value and the cast keeps its bits, so -5 is stored as 0xFFFB and
  // must be read back with its sign.
  void cue(uint32_t at, int16_t frame, uint32_t sound, uint8_t length = 40) {
    record(at, 5, length);
    st16(kBlock + 68 + at + 4, static_cast<uint16_t>(frame));
    st32(kBlock + 68 + at + 32, sound);
  }
  // The 16 bytes taken off the stack are the four arguments. The outcome is in AL alone, so the
  // rest of EAX is not looked at.
  uint8_t setup(uint32_t counted, uint32_t take_over) {
    EXPECT_EQ(call_this(SequenceObject_Setup, kObj, 0x01000011u, 0x04000022u, counted, take_over), 16);
    return c.al();
  }
  // The count at +1112 is in cues, and each cue takes two words from +1120 on, the sound and then
  // its frame; hence twice the count.
  std::vector<uint32_t> put_cues() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < 2 * ld32(kObj + 1112); ++i) out.push_back(ld32(kObj + 1120 + 4 * i));
    return out;
  }
  FakeGuestFunction *find_, *id_find_, *item_, *attach_, *mask_, *mode_, *bank_, *post_, *flags_;
};

TEST_F(SequenceSetupTest, SetupWithEarlyCuesStartsALeadIn) {
  cue(0, 10, 0x1A000001);
  cue(40, 40, 0x1A000002);
  record(80, 18, 2);
  st32(kScene + 248, 0x1);
  EXPECT_EQ(setup(0, 0), 1);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000011u);
  EXPECT_EQ(ld32(kObj + 1024), 0x04000022u);
  EXPECT_EQ(ld32(kObj + 1032), kItem);
  EXPECT_EQ(item_->call(0).args[0], kPackage);
  EXPECT_EQ(item_->call(0).args[1], 0x04000022u);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kItem);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 0x5u);
  EXPECT_EQ(floats_at(kObj + 1036, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld8(kItem + 124), 5);
  // The item holds the address of the matrix inside the object, not a copy, so the object's
  // storage has to outlast the item's use of it.
  EXPECT_EQ(ld32(kItem + 132), kObj + 1036);
  EXPECT_EQ(ld32(kItem + 284), guest_data::SpawnedObject_ItemEntryTable);
  EXPECT_EQ(ld32(kObj + 1112), 2u);
  EXPECT_EQ(put_cues(), (std::vector<uint32_t>{0x1A000001, 10, 0x1A000002, 40}));
  // The lead-in brings the earliest cue up to frame 60: 60 - 10 = 50 for the first and 60 - 40 =
  // 20 for the second, and the larger one holds.
  EXPECT_EQ(ldf32(kObj + 1108), 50.0f);
  // The top bit marks a running lead-in; it stays clear when the lead-in is 0.
  EXPECT_EQ(ld32(kObj + 1100), 0x80000000u);
  ASSERT_EQ(mode_->count(), 1u);
  EXPECT_EQ(mode_->call(0).args[0], 1u);
  // Each time is the lead-in plus the cue's frame. The cue at 60 is announced during setup itself,
  // while the one at 90 is left waiting, and +1116 then stands at 1.
  ASSERT_EQ(post_->count(), 1u);  // frame 10: t = 60; frame 40: t = 90
  EXPECT_EQ(post_->call(0).ecx, kQueue);
  EXPECT_EQ(post_->call(0).args[0], 0x1A000001u);
  EXPECT_EQ(post_->call(0).arg_f32(1), 60.0f);
  EXPECT_EQ(ld32(kObj + 1116), 1u);
  EXPECT_EQ(ld32(guest_data::SequenceObjectActiveCount), 3u);
  EXPECT_EQ(flags_->count(), 0u);
}

TEST_F(SequenceSetupTest, CuesFromFrame60OnNeedNoLeadInAndUnloadedSoundsAreLeftOut) {
  cue(0, 60, 0x1A000001);
  cue(40, -5, 0x1A000002);
  record(80, 18, 2);
  fake(guest_addr::SoundQueue_FindBankEntry, "Bank").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x1A000002u ? 0x542000 : kBank;  // the second sound's entry is not kept
  });
  // The cue at frame -5 is dropped, so it adds nothing to the table or the lead-in; frame 60 alone
  // gives 60 - 60 = 0.
  EXPECT_EQ(setup(0, 0), 1);
  EXPECT_EQ(ld32(kObj + 1112), 1u);
  EXPECT_EQ(ldf32(kObj + 1108), 0.0f);
  EXPECT_EQ(ld32(kObj + 1100), 0u);
  EXPECT_EQ(mode_->count(), 0u);

  fake(guest_addr::SoundQueue_FindBankEntry, "Bank").pops(4).returns(kBank);
  EXPECT_EQ(setup(0, 0), 1);
  // Now that both cues are kept, the earlier one decides: 60 - (-5) = 65.
  EXPECT_EQ(ldf32(kObj + 1108), 65.0f);  // frame -5
}

// A record of length 0 is read again: a kept cue is counted again until the table holds 20; a
// record that is not kept (a cue whose sound is not kept, another kind) ends the walk there.
TEST_F(SequenceSetupTest, ARecordOfLengthZeroIsReadAgain) {
  constexpr uint32_t kA = 0x1A000001, kB = 0x1A000002, kNotKept = 0x1A000003;
  fake(guest_addr::SoundQueue_FindBankEntry, "Bank")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = k.args[0] == kNotKept ? 0x542000 : kBank;
      });
  struct Case {
    const char* name;
    // The records are written when the case runs, not when the table is built, because all cases
    // share the same block.
    std::function<void()> put;
    std::vector<uint32_t> cues;
    float lead_in;
  };
  // Appends the cue n times to out, which holds the cues expected ahead of the repeats.
  auto repeat = [](std::vector<uint32_t> cue, size_t n, std::vector<uint32_t> out = {}) {
    for (size_t i = 0; i < n; ++i) out.insert(out.end(), cue.begin(), cue.end());
    return out;
  };
  const Case cases[] = {
      {"one kept cue", [&] { cue(0, 10, kA, 0); }, repeat({kA, 10}, 20), 50.0f},
      {"a kept cue after another",
       [&] {
         cue(0, 70, kA);
         // The first cue goes in once and this one fills the other 19 places. Frame 70 asks for no
         // lead-in, so the 30 comes from 60 - 30.
         cue(40, 30, kB, 0);
       },
       repeat({kB, 30}, 19, {kA, 70}), 30.0f},
      {"a cue not kept",
       [&] {
         cue(0, 10, kA);
         cue(40, 20, kNotKept, 0);
       },
       {kA, 10},
       50.0f},
      {"another kind",
       [&] {
         cue(0, 10, kA);
         record(40, 7, 0);
       },
       {kA, 10},
       50.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.put();
    // Setup is bypassed here, so the two IDs it would store are put in by hand. The flags and
    // lead-in are cleared of the previous case's values; the count is not, so the routine has to
    // restart it for a one-cue case to match after a full table.
    st32(kObj + 1020, 0x01000011);
    st32(kObj + 1024, 0x04000022);
    st32(kObj + 1100, 0);
    stf32(kObj + 1108, 0.0f);
    EXPECT_EQ(call_this(SequenceObject_CollectSoundCues, kObj), 0);
    EXPECT_EQ(put_cues(), k.cues);
    EXPECT_EQ(ldf32(kObj + 1108), k.lead_in);
    EXPECT_EQ(ld32(kObj + 1100), 0x80000000u);
  }
}

TEST_F(SequenceSetupTest, CountedAndTakeOverSetup) {
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  st32(guest_data::GameStateInGameScreen, kScreen);
  auto& op1 = fake(guest_addr::ScreenGroup_ApplyOp1, "Op1").pops(4);
  auto& shown = fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
  // 0x100 has a low byte of 0 and 0x201 one of 1, so this setup is uncounted but takes over, which
  // leaves only bit 0x4.
  EXPECT_EQ(setup(0x100, 0x201), 1);  // only the low bytes count
  EXPECT_EQ(ld32(kObj + 1100), 0x4u);
  setup(0x1, 0x1);
  // Counted gives 0x2 and take-over 0x4. Bit 0x10000000 was absent after the first setup, so
  // take-over alone does not set it.
  EXPECT_EQ(ld32(kObj + 1100), 0x10000006u);
  // Two setups ran but only the counted one raised the count, from 3 to 4.
  EXPECT_EQ(ld32(guest_data::SequenceObjectActiveCount), 4u);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 0u);
  EXPECT_EQ(op1.calls().back().ecx, kScreen);
  EXPECT_EQ(op1.calls().back().args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown.calls().back().args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown.calls().back().args[1], 1u);
  EXPECT_EQ(flags_->calls().back().args[0], 0u);
  EXPECT_EQ(flags_->calls().back().args[1], 1u);
}

TEST_F(SequenceSetupTest, SetupFailures) {
  find_->returns(0);
  EXPECT_EQ(setup(1, 1), 0);
  // Both request bits are stored before the package lookup, so they remain in the object even
  // though setup failed.
  EXPECT_EQ(ld32(kObj + 1100), 0x6u);
  EXPECT_EQ(item_->count(), 0u);
  find_->returns(kPackage);
  st32(kPackage + 36, 0);
  EXPECT_EQ(setup(0, 0), 0);
  st32(kPackage + 36, kRoot);
  item_->returns(0);
  // Clears the 0x6 left by the first attempt, so that the 0x1 below can be put down to the missing
  // item.
  st32(kObj + 1100, 0);
  EXPECT_EQ(setup(0, 0), 0);
  EXPECT_EQ(ld32(kObj + 1100), 0x1u);
  EXPECT_EQ(attach_->count(), 0u);
  // The counted attempt above failed before it could raise the count, so a failed setup needs no
  // matching decrease.
  EXPECT_EQ(ld32(guest_data::SequenceObjectActiveCount), 3u);
}

TEST_F(SequenceSetupTest, PostSoundCuesTruncatesTheClocks) {
  put_words(kObj + 1120, {0x1A000001, 12, 0x1A000002, 11});
  st32(kObj + 1112, 2);
  // Cut to 7, the clock leaves the cues 12 - 7 = 5 and 11 - 7 = 4 frames ahead, and only the first
  // is expected to be posted. Without the cut the first would be just 4.1 ahead.
  stf32(kObj + 1104, 7.9f);
  stf32(kObj + 1108, 0.0f);
  EXPECT_EQ(call_this(SequenceObject_PostSoundCues, kObj), 0);
  ASSERT_EQ(post_->count(), 1u);
  EXPECT_EQ(post_->call(0).args[0], 0x1A000001u);
  EXPECT_EQ(ld32(kObj + 1116), 1u);

  st32(guest_data::SoundQueueObject, 0);  // no queue: nothing announced
  EXPECT_EQ(call_this(SequenceObject_PostSoundCues, kObj), 0);
  EXPECT_EQ(post_->count(), 1u);
}

TEST_F(SequenceSetupTest, CreateSequenceObjectThroughTheFactory) {
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kObj);
  auto& owner = fake(guest_addr::RegisteredObject_GetResourceOwner, "Owner").returns(0);
  st32(kRequester + 4, kReqScene);
  st32(kReqScene + 352, 0x1);
  st32(kScene + 352, 0x10);
  put_words(kRequest, {0x01000011, 0x04000022, 0x88});
  // Bytes +28 and +29 of the request become setup's counted and take-over arguments, which is why
  // bit 0x2 is expected later and 0x4 is not.
  st8(kRequest + 28, 1);
  st8(kRequest + 29, 0);
  EXPECT_EQ(call_this(GameObject_CreateSequenceObject, kRequester, kRequest), 4);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(factory.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory.call(0).args[0], 0x410000E8u);
  EXPECT_EQ(factory.call(0).args[1], 0x42000001u);
  EXPECT_EQ(factory.call(0).args[3], 0u);
  EXPECT_EQ(owner.call(0).ecx, kRequester);
  // The requester's link bit is ORed into the new scene's word: 0x10 becomes 0x11, so bits already
  // there survive.
  EXPECT_EQ(ld32(kScene + 352), 0x11u);
  EXPECT_EQ(ld32(kObj + 1028), 0x88u);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000011u);
  EXPECT_EQ(ld32(kObj + 1100) & 0x6u, 0x2u);

  // Linked through the resource owner instead.
  st32(kReqScene + 352, 0);
  st32(kScene + 352, 0);
  owner.returns(0x570000);
  // With the requester's own scene bit clear, bit 0x20 at +148 of its resource owner is enough to
  // set the link.
  st8(0x570000 + 148, 0x20);
  EXPECT_EQ(call_this(GameObject_CreateSequenceObject, kRequester, kRequest), 4);
  EXPECT_EQ(ld32(kScene + 352), 0x1u);

  clear_calls();
  factory.returns(0);
  EXPECT_EQ(call_this(GameObject_CreateSequenceObject, kRequester, kRequest), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // A null from the factory ends the routine at once: the owner is not asked and no setup call
  // follows.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
}

}  // namespace sequence_setup_test
