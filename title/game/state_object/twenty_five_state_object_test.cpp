/*
 * Runs the opponent's creation, destruction, flag test, duration-table load and set-up against
 * guest memory, with the routines they call replaced by recording fakes. A test plants values in
 * memory, makes the call, then checks EAX, the words written and the fakes' recorded arguments and
 * order. The two larger fixtures install their fakes in SetUp and keep pointers to them, so a test
 * can change one return value and call again to take another path. Offsets are written as plain
 * numbers, so a changed constant in the class header is not followed here.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace twenty_five_state_object_test {

using namespace fake_opponent;

class OpponentClassTest : public OpponentTest {};

TEST_F(OpponentClassTest, CreateAllocatesAndConstructsUnderAnExceptionFrame) {
  const uint32_t block = 0x700000;
  // Head of the exception chain before the call; both the successful and the null-allocation path
  // must put it back.
  uint32_t fs0 = ld32(c.g_fs_base);
  std::vector<uint32_t> frames;
  // The exception frame is linked only while creation runs, so the allocation fake samples the
  // chain head from inside the call.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block).does([&](GuestContext& g, const FakeCall&) {
    frames.push_back(ld32(g.g_fs_base));
  });
  // The base fake leaves 0x1234 in the vtable word, so the later vtable check passes only if the
  // class writes its own pointer after the base constructor has run.
  auto& base = fake(guest_addr::EventObjectBase_Construct, "Base").does([&](GuestContext&, const FakeCall& k) {
    st32(k.ecx, 0x1234);
  });
  auto& nodes = fake(guest_addr::LinkedNodeSet_Construct, "Nodes");
  // A clock of 7.5 identifies the second word of both timers as a copy of GameClock, and the
  // 0xAAAA filler below shows that the 0.0 in the first word is really written.
  stf32(guest_data::GameClock, 7.5f);
  st32(block + 2748, 0xAAAA);
  st32(block + 3204, 0xAAAA);
  EXPECT_EQ(call_std(TwentyFiveStateObject_Create), 0);
  EXPECT_EQ(c.g_eax, block);
  EXPECT_EQ(alloc.call(0).args[0], 3212u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  ASSERT_EQ(frames.size(), 1u);
  // An x86 exception registration record holds the previous record at +0 and the handler at +4.
  EXPECT_EQ(ld32(frames[0] + 4), guest_addr::TwentyFiveStateObject_Create_Unwind);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(base.call(0).ecx, block);
  EXPECT_EQ(nodes.call(0).ecx, block + 1304);
  EXPECT_EQ(ld32(block), guest_data::TwentyFiveStateObject_vtable);
  EXPECT_EQ(floats_at(block + 2748, 2), (std::vector<float>{0.0f, 7.5f}));
  EXPECT_EQ(floats_at(block + 3204, 2), (std::vector<float>{0.0f, 7.5f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Nodes"}));

  clear_calls();
  // With no memory, the constructor must not run on address 0: the null goes back to the caller,
  // and the frame is still unlinked.
  alloc.returns(0);
  EXPECT_EQ(call_std(TwentyFiveStateObject_CreateForwarder), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.count(), 0u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(OpponentClassTest, ConstructReturnsThis) {
  fake(guest_addr::EventObjectBase_Construct, "Base");
  fake(guest_addr::LinkedNodeSet_Construct, "Nodes");
  EXPECT_EQ(call_this(TwentyFiveStateObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
}

TEST_F(OpponentClassTest, DestructionStopsTheNodeSoundsThenTheBase) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& dtor = fake(guest_addr::GameObject_Destruct, "BaseDtor");
  fake(guest_addr::MemFree, "MemFree");
  expect_deleting_dtor(TwentyFiveStateObject_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // 1636 is 1304 + 332, the sound list inside the node-set member. Its stop
                         // has to come before the base destructor, which the two log entries
                         // check.
                         EXPECT_EQ(stop.call(0).ecx, self + 1636);
                         EXPECT_EQ(stop.call(0).args[0], 0u);
                         EXPECT_EQ(dtor.call(0).ecx, self);
                         EXPECT_EQ(call_log()[0], "Stop");
                         EXPECT_EQ(call_log()[1], "BaseDtor");
                       });
  clear_calls();
  EXPECT_EQ(call_this(TwentyFiveStateObject_Destruct, kObj), 0);
}

TEST_F(OpponentClassTest, TestFlagsAnswersTheWholeMaskedWord) {
  struct Case {
    uint32_t flags, mask, want;
  };
  // The result is the masked word, not a truth value. 0x100 & 0x100 has a zero low byte, so an
  // answer cut to a byte would read as 0, and 0xFF & 0x0F must give 0x0F rather than 1.
  for (const Case& k : {Case{1, 0x10000, 0}, Case{1, 0x10001, 1}, Case{0x100, 0x100, 0x100}, Case{0xFF, 0x0F, 0x0F}}) {
    st32(kObj + 980, k.flags);
    // The helper's result is 4 for this one-argument method and 0 for those without arguments: the
    // callee removes its own stack words.
    EXPECT_EQ(call_this(TwentyFiveStateObject_TestFlags, kObj, k.mask), 4);
    EXPECT_EQ(c.g_eax, k.want);
  }
  EXPECT_EQ(call_this(TwentyFiveStateObject_GetClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TwentyFiveStateObject_TypeDescriptor);
}

// Fakes the chain the table load walks: find the package, bind a reference to the entry, get the
// item, copy it. By default each step succeeds, and a test breaks one link by changing its return
// value.
class DurationTableTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x680000);
    // Samples the reference's two words at the moment of binding, when its vtable must already be
    // set and its table word still be 0.
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1).does([this](GuestContext&,
                                                                                           const FakeCall& k) {
      ref_vtable_ = ld32(k.ecx);
      ref_table_ = ld32(k.ecx + 4);
    });
    item_ = &fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kSrc);
    // Each source word is different, so a shifted or repeated copy shows up.
    for (uint32_t i = 0; i < 96; ++i) st32(kSrc + 4 * i, 0x1000 + i);
    // 97 words of filler cover the 96-word table and one guard word after it, at 2820 + 384 =
    // 3204.
    for (uint32_t i = 0; i < 97; ++i) st32(kObj + 2820 + 4 * i, 0xEEEE);
  }
  static constexpr uint32_t kSrc = 0x690000;
  FakeGuestFunction *find_, *bind_, *item_;
  // Starts at 1 so that the expected 0 can only come from the bind fake's read.
  uint32_t ref_vtable_ = 0, ref_table_ = 1;
};

TEST_F(DurationTableTest, CopiesItemZeroOfTheEntry) {
  EXPECT_EQ(call_this(TwentyFiveStateObject_LoadDurationTable, kObj), 0);
  EXPECT_EQ(find_->call(0).args[0], 0x0100008Eu);
  EXPECT_EQ(bind_->call(0).args[0], 0x680000u);
  EXPECT_EQ(bind_->call(0).args[1], 0x1400002Cu);
  EXPECT_EQ(ref_vtable_, guest_data::PackageEntryRef_vtable);
  EXPECT_EQ(ref_table_, 0u);
  EXPECT_EQ(item_->call(0).args[0], 0u);
  EXPECT_EQ(item_->call(0).ecx, bind_->call(0).ecx);
  for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(ld32(kObj + 2820 + 4 * i), 0x1000 + i);
  EXPECT_EQ(ld32(kObj + 2820 + 384), 0xEEEEu);  // the hold timer after the table is untouched
}

// Breaks the chain at each of its two later links. A failed bind must not ask for the item, and a
// null item must not be copied from; the checks at +0 and +380 cover the first and last words of
// the table.
TEST_F(DurationTableTest, FailedBindOrMissingItemLeavesTheTable) {
  bind_->returns(0);
  EXPECT_EQ(call_this(TwentyFiveStateObject_LoadDurationTable, kObj), 0);
  EXPECT_EQ(item_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 2820), 0xEEEEu);
  bind_->returns(1);
  item_->returns(0);
  EXPECT_EQ(call_this(TwentyFiveStateObject_LoadDurationTable, kObj), 0);
  EXPECT_EQ(ld32(kObj + 2820), 0xEEEEu);
  EXPECT_EQ(ld32(kObj + 2820 + 380), 0xEEEEu);
}

// Fakes everything set-up calls, with defaults that lead to a fresh encounter: the area object
// exists, but its record value is not a progress value. Tests reach the other paths by changing a
// return value or a word of the object before calling init().
class InitTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    load_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x680000);
    // The failing bind makes the duration-table load stop early, so set-up needs no item fake
    // here.
    fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(0);
    item_ = &fake(guest_addr::NewObject396, "NewItem").returns(kItem);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    bind_item_ = &fake(0x5C0000, "ItemBind").pops(8);
    // Gives the model item a small vtable: word 0 points to 0x5C1000, whose entry at +24 (slot 6)
    // is the bind fake.
    st32(kItem, 0x5C1000);
    st32(0x5C1000 + 24, 0x5C0000);
    pruning_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "Pruning").pops(12);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    camera_ = &fake(guest_addr::EventObjectBase_SetNormalCameraMode, "CameraMode").does([](GuestContext&,
                                                                                           const FakeCall& k) {
      st32(k.ecx + 1020, 1);
      st32(k.ecx + 1024, 1);
    });
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    params_ = &slot_fake(83, 4, "Params");
    group47_ = &fake(guest_addr::SetUpItemGroup47, "Group47").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    gauge_ = &fake(guest_addr::TwentyFiveStateObject_SyncPhaseGauge, "Gauge");
    stage_ = &fake(guest_addr::TwentyFiveStateObject_AdvanceStage, "Stage");
    acquire_ = &fake(guest_addr::TwentyFiveStateObject_AcquireAreaPackages, "Acquire");
    res_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Resource").pops(8);
    keys_ = &fake(guest_addr::FindSmallObjectByKeys, "Keys").pops(8).returns(0x6A0000);
    record_ = &fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(0xFFFFFFFFu);
    typed_ = &recording(guest_addr::CreateTypedObject, "Typed", 12, typed_args_).returns(0x6B0000);
    slot37_ = &slot_fake(37, 8, "Slot37");
    // The x/z offset from the character is (3, 4), while the heights differ and must not affect
    // the yaw. The four 9.0 values fill the rotation words +216 to +228, so the cleared ones are
    // seen to be written.
    put_floats(kScene + 200, {3.0f, 1.0f, 4.0f, 1.0f, 9.0f, 9.0f, 9.0f, 9.0f});
    put_floats(kCharScene + 200, {0.0f, 5.0f, 0.0f, 2.0f});
    put_floats(guest_data::DefaultOrientation, {0.25f, 0.5f, 0.75f, 1.0f});
    for (uint32_t i = 0; i < 19; ++i) st32(kObj + 1052 + 4 * i, 0x99);
    // A non-zero starting state makes the later 0 or 6 visible as a write.
    st32(kObj + 956, 13);
    st16(kScene + 100, 0x0003);
  }
  // Clears the recorded calls first, so counts and call(0) refer to the latest set-up only. Memory
  // is not reset, so a test that loops must plant again whatever the previous run changed.
  uint32_t init() {
    clear_calls();
    EXPECT_EQ(call_this(TwentyFiveStateObject_Init, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *load_, *item_, *attach_, *bind_item_, *pruning_, *rate_, *camera_, *mask_, *params_, *group47_,
      *flags_, *gauge_, *stage_, *acquire_, *res_, *keys_, *record_, *typed_, *slot37_;
  std::vector<std::vector<uint32_t>> typed_args_;
};

TEST_F(InitTest, FreshEncounterStartsInStateZero) {
  EXPECT_EQ(init(), 2u);
  // The model item: attached, bound to the package record, three channel slots, kind and rate.
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kItem);
  EXPECT_EQ(bind_item_->call(0).ecx, kItem);
  EXPECT_EQ(bind_item_->call(0).args[0], 0x680000u);
  EXPECT_EQ(bind_item_->call(0).args[1], 0x0300003Eu);
  ASSERT_EQ(pruning_->count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pruning_->call(i).args[0], i);
    EXPECT_EQ(pruning_->call(i).args[1], 6u);
    EXPECT_EQ(pruning_->call(i).args[2], 1u);
  }
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  // Facing away from the character: atan2(3 - 0, 4 - 0); the other rotation words are cleared.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(floats_at(kScene + 216, 1)[0], 0.0f);
  EXPECT_EQ(floats_at(kScene + 224, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Contact record: zeros but the mask word -1 and the query flags 0x4000.
  for (uint32_t i = 0; i < 19; ++i) {
    // Word 14 is byte offset 56, the mask, and word 17 is offset 68, the query flags.
    uint32_t want = i == 14 ? 0xFFFFFFFFu : i == 17 ? 0x4000u : 0u;
    EXPECT_EQ(ld32(kObj + 1052 + 4 * i), want) << i;
  }
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 5u);
  // The scene object receives the address of the block's word +4 (1128 + 4), not of the block. The
  // flag 0x40 is merged into the existing flags: 0x0003 becomes 0x0043.
  EXPECT_EQ(ld32(kScene + 92), kObj + 1132);
  EXPECT_EQ(ld16(kScene + 100), 0x0043u);
  EXPECT_EQ(params_->call(0).args[0], kObj + 1128);
  EXPECT_EQ(floats_at(kObj + 1036, 3), (std::vector<float>{1.0f, 120.0f, 120.0f}));
  EXPECT_EQ(ldf32(kHud + 588), 1.0f);
  EXPECT_EQ(group47_->call(0).ecx, kObj + 1304);
  EXPECT_EQ(group47_->call(0).args[0], kObj);
  EXPECT_EQ(flags_->call(0).args[0], 1u);
  // No progress record: the start object, state 0, phase 0, no area packages.
  EXPECT_EQ(keys_->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(keys_->call(0).args[0], 0x01000087u);
  EXPECT_EQ(keys_->call(0).args[1], 0u);
  ASSERT_EQ(typed_->count(), 1u);
  // The floats are compared as bit patterns among the integer arguments; the DefaultOrientation
  // quad is passed twice.
  EXPECT_EQ(typed_args_[0],
            (std::vector<uint32_t>{0x01000087u, 0x04000110u, bits(0.25f), bits(0.5f), bits(0.75f), bits(1.0f),
                                   bits(0.25f), bits(0.5f), bits(0.75f), bits(1.0f), 0u, bits(1.0f)}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(acquire_->count(), 0u);
  EXPECT_EQ(gauge_->count(), 0u);
  // Resets.
  EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObj + 2772), -1.0f);
  EXPECT_EQ(floats_at(kObj + 2796, 4), (std::vector<float>{0.0f, 5.0f, 0.0f, 2.0f}));
  EXPECT_EQ(ldf32(kObj + 2812), 1.0f);
  EXPECT_EQ(slot37_->call(0).args[0], 1u);
  EXPECT_EQ(slot37_->call(0).args[1], 0u);
  EXPECT_EQ(call_log().back(), "Slot37");
}

// The offset from the character stays on the x87 stack into the arctangent: with the object at
// (-3.9, 0, 5.6) and the character at (-1.2, 0, 1.55) the yaw is 0xBF168757 at 0x037F (0xBF168756
// with the offset rounded to floats, and at 0x007F). Worked out with exact fractions for the
// differences and the double arctangent.
TEST_F(InitTest, YawFromTheUnroundedOffset) {
  const struct {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0xBF168757u}, {0x007F, 0xBF168756u}};
  for (const auto& k : cases) {
    // Bits 8 and 9 of the x87 control word set the precision: 0x037F keeps a 64-bit significand,
    // 0x007F rounds each difference to 24 bits.
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {-3.9f, 0.0f, 5.6f, 1.0f});
    put_floats(kCharScene + 200, {-1.2f, 0.0f, 1.55f, 1.0f});
    init();
    // Compared as raw bits, because the two expected yaws are one unit in the last place apart and
    // a tolerant float comparison would accept either.
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

TEST_F(InitTest, ProgressRecordResumesAtItsPhase) {
  struct Case {
    uint32_t record, phase;
  };
  // The phase is the record value minus 0x4A000022. The values just outside this range, tried
  // further down, must fall back to a fresh start.
  for (const Case& k : {Case{0x4A000022, 0}, Case{0x4A000023, 1}, Case{0x4A000024, 2}}) {
    record_->returns(k.record);
    // Planted on each pass, since the previous set-up has already reset this word to -1.
    st32(kObj + 2788, 5);
    EXPECT_EQ(init(), 2u);
    EXPECT_EQ(record_->call(0).ecx, 0x6A0000u);
    EXPECT_EQ(ld32(kObj + 1028), k.phase);
    EXPECT_EQ(ld32(kObj + 956), 6u);
    EXPECT_EQ(typed_->count(), 0u);
    EXPECT_EQ(gauge_->count(), 1u);
    EXPECT_EQ(acquire_->count(), 1u);
    EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  }
  // Another value or no area object: a fresh start.
  for (uint32_t v : {0x4A000021u, 0x4A000025u}) {
    record_->returns(v);
    EXPECT_EQ(init(), 2u);
    EXPECT_EQ(ld32(kObj + 956), 0u);
    EXPECT_EQ(typed_->count(), 1u);
  }
  // With no area object there is nothing to read a record from, so the record call must be skipped
  // as well.
  keys_->returns(0);
  EXPECT_EQ(init(), 2u);
  EXPECT_EQ(record_->count(), 0u);
  EXPECT_EQ(typed_->count(), 1u);
}

TEST_F(InitTest, CompletedEncounterTakesItsFinalForm) {
  // A non-zero word at +952 selects the completed path, which returns -1 instead of 2 and skips
  // the progress lookup, the resets and the slot 37 call.
  st32(kObj + 952, 1);
  st32(kObj + 2788, 5);
  EXPECT_EQ(init(), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1028), 4u);
  EXPECT_EQ(ld32(kObj + 956), 13u);
  // The planted 5 survives because this path leaves before the resets.
  EXPECT_EQ(ld32(kObj + 2788), 5u);
  ASSERT_EQ(res_->count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(res_->call(i).args[0], i);
    EXPECT_EQ(res_->call(i).args[1], 1u);
  }
  EXPECT_EQ(keys_->count(), 0u);
  EXPECT_EQ(slot37_->count(), 0u);
  std::vector<std::string> tail = call_log().last(6);
  EXPECT_EQ(tail, (std::vector<std::string>{"Gauge", "Stage", "Resource", "Resource", "Resource", "Resource"}));
}

// A null model item is tolerated: the attach, channel and rate steps are skipped, yet set-up goes
// on and still returns 2.
TEST_F(InitTest, NoModelItemSkipsItsSetUp) {
  item_->returns(0);
  EXPECT_EQ(init(), 2u);
  EXPECT_EQ(attach_->count(), 0u);
  EXPECT_EQ(pruning_->count(), 0u);
  EXPECT_EQ(rate_->count(), 0u);
  EXPECT_EQ(load_->count(), 1u);  // only the table's lookup
}

}  // namespace twenty_five_state_object_test
