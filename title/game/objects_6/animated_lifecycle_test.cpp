/*
 * Runs five guest methods on the object at kObj with their virtual slots and callees replaced by
 * fakes, then checks the return value, the logged call order and the words left in guest memory.
 * The setup tests share one set of fakes and seeded fields, while the other tests fake just what
 * they need. Tests that run several rounds keep the same object, so fields carry over from round
 * to round and clear_calls must come before a log is compared again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"

namespace animated_lifecycle_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

// Slot 121 answers this address in setup. The word at +28 is what the tuning call must receive.
constexpr uint32_t kRecord = 0x560000;
// Stored at +16 of the object. The serialize test reads the start value of +952 from its word at
// +36.
constexpr uint32_t kNode = 0x570000;

class SetupTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    slot(164);
    slot(37, 8);
    slot(121).returns(kRecord);
    slot(83, 4);
    slot(41).returns(2);
    slot(165, 4);
    st32(kRecord + 28, 0x580000);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_words(kObj + 1188, {0xFFFFFFFFu});
    put_words(kObj + 1208, {0xFFFFFFFFu});
    // The state word starts at 7 so that a test can tell an untouched word (7) from the answer of
    // slot 41 (2) and from a refusal (0xFFFFFFFF).
    st32(kObj + 944, 7);
    fake(guest_addr::GameObjectP_SelectAnimationIds, "Select");
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    link_ = &fake(guest_addr::GameObject_LinkObject, "Link").pops(4);
    fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  }
  // Checks that the method takes no stack arguments off, then hands back EAX for the caller to
  // judge.
  uint32_t setup() {
    EXPECT_EQ(call_this(GameObjectP_Setup, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *notify_, *mask_, *link_, *flags_;
};

// With +952 at zero the optional steps (slots 37, 41 and 165, Data, Join, Tuning, Find, Bits) stay
// out of the log, which fixes the order of the basic steps alone.
TEST_F(SetupTest, PlainSetupInOrder) {
  st32(kObj + 980, 0x33);
  EXPECT_EQ(setup(), 7u);  // no ModelSet: the state word stays
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select", "slot121", "Mask", "slot83", "Save", "Link",
                                                  "Flag4", "Flags", "Shrink"}));
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 0x41u);
  EXPECT_EQ(link_->call(0).args[0], 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0x33u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_EQ(ld32(kObj + 1208), 0xFFFFFFFFu);
}

// Fills the optional fields so that the conditional steps run too, and fixes where they fall
// between the basic ones.
TEST_F(SetupTest, FullSetup) {
  st32(kObj + 16, kNode);
  st32(kObj + 952, 0x5);
  st32(kObj + 1280, 0x80);
  st32(kObj + 1188, 0x14000003);
  st32(kObj + 1168, 0x590000);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0x5A0000);
  auto& join = fake(guest_addr::GameObject_LinkObjectBefore, "Join").pops(4);
  auto& tuning = fake(guest_addr::GameObjectP_ApplyTuningRecords, "Tuning").pops(4);
  // The vector is read through the pointer during the call. Its fourth float must be the 4.0
  // seeded at kScene + 200, and the answer 3 must end up in +1208.
  auto& find = fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(3).does(
      [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 12), 4.0f); });
  auto& bits = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  EXPECT_EQ(setup(), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select", "slot37", "slot121", "Mask", "slot83", "slot41",
                                                  "Data", "Join", "Tuning", "slot165", "Save", "Find", "Link", "Bits",
                                                  "Flag4", "Flags", "Shrink"}));
  EXPECT_EQ(data.call(0).args[0], 0u);
  EXPECT_EQ(data.call(0).args[1], 1u);
  EXPECT_EQ(join.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(join.call(0).args[0], kObj);
  EXPECT_EQ(tuning.call(0).args[0], 0x580000u);
  EXPECT_EQ(find.call(0).ecx, 0x590000u);
  EXPECT_EQ(bits.call(0).args[0], 15u);
  EXPECT_EQ(ld32(kObj + 1208), 3u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

// Each round changes a few fields of the same object. A refusal answers 0xFFFFFFFF, and the log
// shows how far setup got before it stopped.
TEST_F(SetupTest, RefusalsAndSkips) {
  st32(kObj + 952, 0x2004);
  st8(kObj + 956, 0x08);
  EXPECT_EQ(setup(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select", "Notify"}));
  EXPECT_EQ(notify_->call(0).args[1], 1u);
  // +956 still holds 8 here. Without bit 2 in +952 setup refuses as before, but the listeners are
  // not notified.
  st32(kObj + 952, 0x2000);
  clear_calls();
  EXPECT_EQ(setup(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select"}));
  // Nothing is spent now, but the scene object at +4 is zero, so setup gets one step further, to
  // slot 37, before it refuses.
  st32(kObj + 952, 0x4);
  st8(kObj + 956, 0);
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(setup(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select", "slot37"}));
  st32(kObj + 4, kScene);
  st32(kObj + 952, 0x2);
  st32(kObj + 1188, 0x14000000);
  // A null record from slot 121 is a refusal of its own, even with the scene object back in place.
  slot(121).returns(0);
  clear_calls();
  EXPECT_EQ(setup(), 0xFFFFFFFFu);
  // With the record back, the same fields let setup finish. Compared with the plain run, the Link
  // step is missing.
  slot(121).returns(kRecord);
  clear_calls();
  setup();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot164", "Select", "slot121", "Mask", "slot83", "Save", "Flag4",
                                                  "Flags", "Shrink"}));
}

class LifeTest : public objects6_fixture::AnimObjectTest {};

TEST_F(LifeTest, ExpireMarksSpent) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  slot(86);
  call_this(GameObjectP_Expire, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "slot86"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(ld32(kObj + 956) & 8, 8u);
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
  // Bit 2 of +952 adds the listener notice. The object is already spent from the first call, and
  // expiring it again still reaches the notice.
  st32(kObj + 952, 4);
  call_this(GameObjectP_Expire, kObj);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
}

TEST_F(LifeTest, SerializeTheSpentBit) {
  fake(guest_addr::GetBitStream, "Stream").returns(0x5B0000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  st32(kObj + 16, kNode);
  // +952 is still zero, so it takes this 0x2000 from the node before the stream is used.
  st32(kNode + 36, 0x2000);
  call_this(GameObjectP_SerializeState, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x2000u);
  EXPECT_EQ(bits.call(0).ecx, 0x5B0000u);
  EXPECT_EQ(bits.call(0).args[0], 8u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 956);
  // Without 0x2000 in +952 the stream is not even fetched, so the log stays empty.
  st32(kObj + 952, 0x4);
  clear_calls();
  call_this(GameObjectP_SerializeState, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x4u);  // a non-zero +952 keeps its value
  EXPECT_TRUE(call_log().empty());
}

TEST_F(LifeTest, MarkIfCharacterAtPoint) {
  auto& test = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "Test").pops(8).returns(1);
  // The first two rounds must refuse before the point test: one for bit 3 of +956, the other for
  // 0x04 in +608. The zero call count below covers both.
  st8(kObj + 956, 8);
  EXPECT_EQ(call_this(GameObjectP_MarkIfCharacterAtPoint, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.al(), 0u);
  st8(kObj + 956, 0);
  st8(kObj + 608, 0x04);
  EXPECT_EQ(call_this(GameObjectP_MarkIfCharacterAtPoint, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(test.count(), 0u);
  // 0x0A sets bits 1 and 3 but not 0x04, so the test runs, and its answer 1 sets 0x10 in +1348.
  st8(kObj + 608, 0x0A);
  EXPECT_EQ(call_this(GameObjectP_MarkIfCharacterAtPoint, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(test.call(0).args[0], 1u);
  EXPECT_EQ(test.call(0).args[1], 2u);
  EXPECT_EQ(ld16(kObj + 1348), 0x10u);
}

TEST_F(LifeTest, ReadyCode) {
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  struct Case {
    uint32_t ch, flags, mode, options;
    int32_t count, limit;
    uint32_t code;
  };
  // Code 2 needs mode 9 and no active character whose flag test succeeds. The count matters once
  // options holds 8: a count of 1 at limit 1 gives 0 and a count of 0 gives 2, while the first
  // case passes with 5 over 1 because options is 0.
  for (const Case& k : {Case{0, 0, 9, 0, 5, 1, 2}, Case{0, 0, 8, 0, 0, 1, 0}, Case{0x5C0000, 1, 9, 0, 0, 1, 0},
                        Case{0x5C0000, 0, 9, 8, 1, 1, 0}, Case{0x5C0000, 0, 9, 8, 0, 1, 2}}) {
    st32(guest_data::ActiveCharacter, k.ch);
    flags.returns(k.flags);
    st32(kObj + 1500, k.mode);
    st32(kObj + 1280, k.options);
    st32(kObj + 1484, static_cast<uint32_t>(k.count));
    st32(kObj + 1476, static_cast<uint32_t>(k.limit));
    EXPECT_EQ(call_this(GameObjectP_ReadyCode, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, k.code);
  }
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
}

}  // namespace animated_lifecycle_test
