/*
 * Runs the ScalingSpawner guest functions against faked engine calls and checks the memory,
 * registers and call order they leave behind. The byte at object offset 1216 means shrinking and
 * the one at 1217 growing; a step moves the scene object's scale at +232 by the rates at +1176 and
 * stores a radius, x scale times the float at +1212, at +1220. Messages set or clear the two
 * bytes, and the step tests write them directly. A shrinking step may also spawn an object on a
 * circle of that radius, which the second fixture checks through the spawn call's stack words.
 */
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace scaling_spawner_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kBlock = 0x580000;
constexpr uint32_t kEntry = 0x590000;

// A free function, so that the rotation fake's lambda, which captures nothing, can call it; the
// address advances by 4 for each float.
void spawner_floats(uint32_t at, std::initializer_list<float> v) {
  for (float f : v) {
    stf32(at, f);
    at += 4;
  }
}

// Starts each test idle at full scale, with every engine call of a plain step faked, so a test
// only has to set a flag byte and whatever it wants to differ.
class ScalingSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kNode);
    // A step moves each axis by its rate times this factor, so the rates 0.25, 0.5 and 1 below
    // become 0.125, 0.25 and 0.5 per step.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    // The fourth value, 8, must not reach the scale: the shrink test expects w to stay at 3.
    put_floats(kSelf + 1176, {0.25f, 0.5f, 1.0f, 8.0f});
    // The per-axis minimums for shrinking; an axis already at or below its own is left alone.
    put_floats(kSelf + 1192, {0.5f, 0.5f, 0.5f});
    // The type to release. The shrink test replaces it with 0x04000000, which the step treats as
    // nothing to release.
    st32(kSelf + 1208, 0x04000300);
    stf32(kSelf + 1212, 2.0f);
    put_floats(kScene + 232, {1.0f, 1.0f, 1.0f, 1.0f});
    // Pops its single argument itself, so the fake has to remove 4 bytes to keep the guest stack
    // level.
    apply = &fake(guest_addr::GameObject_ApplyToFirstModelItem, "Apply").pops(4);
    for (auto [addr, name] : std::vector<std::pair<uint32_t, const char*>>{
             {guest_addr::GameObject_SnapshotTransform, "Snapshot"},
             {guest_addr::Object_ClearModelSlotA, "ClearA"},
             {guest_addr::Object_ClearModelSlotB, "ClearB"},
             {guest_addr::Object_UpdateMotionRecordLoad, "Scale"},
             {guest_addr::TimedObject_MoveAndCarry, "Move"}}) {
      fake(addr, name);
    }
    // Answers 0, so no shrinking step releases anything until a test supplies a record.
    type = &fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0);
  }
  // The calls that end every moving step, in order. They come after any release, so a release test
  // puts its own calls in front of this list.
  std::vector<std::string> tail() {
    return {"Snapshot", "ClearA", "ClearB", "Scale", "Move"};
  }
  FakeGuestFunction* apply = nullptr;
  FakeGuestFunction* type = nullptr;
};

// Both entry points must behave alike: allocate, construct the base in the new block, then store
// the derived vtable, which has to come after the base constructor.
TEST_F(ScalingSpawnerTest, Creators) {
  for (uint32_t entry : {guest_addr::ScalingSpawner_Create, guest_addr::ScalingSpawner_Create_Entry512A0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(guest_addr::TimedObject_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    // 1224 bytes is just enough for the last field used here, the radius float at 1220 to 1223.
    EXPECT_EQ(alloc.call(0).args[0], 1224u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::ScalingSpawnerObject_vtable);
    // Faking the address again replaces the earlier answer. With no memory the creator must return
    // 0 without running the constructor on a null block.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(guest_addr::TimedObject_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(ScalingSpawnerTest, InitAttachesItsItemAndKeysItsListenerEntry) {
  // Both flags start set to show that Init clears them rather than relying on fresh memory.
  st8(kSelf + 1216, 1);
  st8(kSelf + 1217, 1);
  // Virtual slot 37 lies at byte 148 of the vtable. Init calls it with two zeros and writes two
  // key words into the entry it returns.
  st32(kVtable + 4 * 37, kFn);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x530000);
  auto& make = fake(guest_addr::CreateItemForTypedRecord, "Make").returns(0x540000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& slot = fake(kFn, "Slot37").pops(8).returns(kEntry);
  EXPECT_EQ(call_this(ScalingSpawner_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kSelf + 1216), 0u);
  EXPECT_EQ(ld8(kSelf + 1217), 0u);
  EXPECT_EQ(find.call(0).args[0], 0x010000E5u);
  EXPECT_EQ(make.call(0).args[0], 0x530000u);
  EXPECT_EQ(make.call(0).args[1], 0x04000279u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], 0x540000u);
  EXPECT_EQ(apply->call(0).ecx, kSelf);
  EXPECT_EQ(apply->call(0).args[0], 1u);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  EXPECT_EQ(slot.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kEntry + 16), 0x41000158u);
  // The same word is the second argument of the answer to message 3, checked in the Messages test.
  EXPECT_EQ(ld32(kEntry + 20), 0x42000001u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Make", "Attach", "Apply", "Slot37"}));
}

// Takes the ways set-up can come up short one after another on the same object. Each still ends
// with EAX = 2 and one Apply call, so a missing model item is not a failure here.
TEST_F(ScalingSpawnerTest, InitWithoutSceneRecordItemOrEntry) {
  st32(kVtable + 4 * 37, kFn);
  fake(kFn, "Slot37").pops(8).returns(0);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  auto& make = fake(guest_addr::CreateItemForTypedRecord, "Make").returns(0);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  put_words(kEntry + 16, {7, 8});
  EXPECT_EQ(call_this(ScalingSpawner_Init, kSelf), 0);
  EXPECT_EQ(make.count(), 0u);
  // Now the record is found but no item is made, so there is nothing to attach.
  find.returns(0x530000);
  EXPECT_EQ(call_this(ScalingSpawner_Init, kSelf), 0);
  EXPECT_EQ(make.count(), 1u);
  EXPECT_EQ(attach.count(), 0u);
  // Without a scene object even the lookup is skipped, which is why the find count stays at 2
  // after three runs.
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(ScalingSpawner_Init, kSelf), 0);
  EXPECT_EQ(find.count(), 2u);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(apply->count(), 3u);
}

TEST_F(ScalingSpawnerTest, IdleStepDoesNothing) {
  EXPECT_EQ(call_this(ScalingSpawner_Step, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ScalingSpawnerTest, ShrinkStepIsNotClampedAndSkipsAxesAtTheirMinimum) {
  st8(kSelf + 1216, 1);
  st8(kSelf + 1217, 1);  // both set: shrinking wins
  st32(kSelf + 1208, 0x04000000);
  // Each axis starts in a different position: x above its minimum of 0.5, y exactly on it, and z
  // within one step of it.
  put_floats(kScene + 232, {1.0f, 0.5f, 0.75f, 3.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(ScalingSpawner_Step, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // x: 1 - 0.125; y already at its minimum; z: 0.75 - 0.5 ends below the minimum.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.875f, 0.5f, 0.25f, 3.0f}));
  // The scene object's byte at +126 is cleared whenever the step changes the scale; the step that
  // goes idle leaves it set.
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kSelf + 1216), 1u);
  EXPECT_EQ(ld8(kSelf + 1217), 0u);
  // The new x scale of 0.875 times the full radius of 2.
  EXPECT_EQ(ldf32(kSelf + 1220), 1.75f);
  EXPECT_EQ(type->count(), 0u);  // no release type
  EXPECT_EQ(call_log(), tail());
  // Next step: z is left alone, x still moves.
  call_this(ScalingSpawner_Step, kSelf);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{0.75f, 0.5f, 0.25f}));
}

TEST_F(ScalingSpawnerTest, GrowStepAndTheStepThatGoesIdle) {
  st8(kSelf + 1217, 1);
  // Growing aims at 1 but does not clamp either: x goes from 0.95 to 1.075, y is already there,
  // and z lands on it exactly.
  put_floats(kScene + 232, {0.95f, 1.0f, 0.5f, 0.0f});
  call_this(ScalingSpawner_Step, kSelf);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{static_cast<float>(0.95f + 0.125f), 1.0f, 1.0f}));
  // The flag survives the step that brings the last axis to 1; only the next step, finding nothing
  // left to grow, clears it.
  EXPECT_EQ(ld8(kSelf + 1217), 1u);
  EXPECT_EQ(ldf32(kSelf + 1220), static_cast<float>((0.95f + 0.125f) * 2.0f));
  EXPECT_EQ(type->count(), 0u);  // releases only while shrinking
  clear_calls();
  st8(kScene + 126, 1);
  // A marker the idle transition must not overwrite, since that step computes no radius.
  stf32(kSelf + 1220, 9.0f);
  call_this(ScalingSpawner_Step, kSelf);
  EXPECT_EQ(ld8(kSelf + 1216), 0u);
  EXPECT_EQ(ld8(kSelf + 1217), 0u);
  EXPECT_EQ(ld8(kScene + 126), 1u);
  EXPECT_EQ(ldf32(kSelf + 1220), 9.0f);
  // Going idle makes none of the usual closing calls, only Apply with 1, the same argument Init
  // passes.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Apply"}));
  EXPECT_EQ(apply->call(0).args[0], 1u);
}

// A shrinking step that releases: a type record, the model position `position` and rotation
// (0.1, 0.2, 0.3, 0.4); the spawn's twelve stack words are kept.
class ScalingReleaseTest : public ScalingSpawnerTest {
 protected:
  void SetUp() override {
    ScalingSpawnerTest::SetUp();
    st8(kSelf + 1216, 1);
    type->returns(0x530000);
    // Copies the test's position through the output pointer and returns that pointer in EAX.
    // Reading the member at call time lets a test change the position after SetUp.
    fake(guest_addr::Object_GetModelPosition, "Pos").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, position[i]);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Object_GetModelVector216, "Rot").pops(4).does([](GuestContext&, const FakeCall& k) {
      spawner_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0.4f});
    });
    spawn = &fake(guest_addr::SpawnAtPosition, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      words.clear();
      // The first argument sits above the word at esp, hence the extra 4. The words are read
      // inside the fake because the stack is reused after the call.
      for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
    });
  }
  float position[4] = {10.0f, 20.0f, 30.0f, 1.0f};
  std::vector<uint32_t> words;
  FakeGuestFunction* spawn = nullptr;
};

// Angle 0.25 x 2 pi gives x = 10 + 1.75 x sine = 11.75, while z = 30 + 1.75 x cosine stays at
// about 30; the model's y and w pass through unchanged.
TEST_F(ScalingReleaseTest, ShrinkReleasesAnObjectOnTheCircle) {
  // Random_Float answers 0.25: a quarter turn, so sin = 1 and cos = 0 (nearly).
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  auto& spawn = *this->spawn;
  call_this(ScalingSpawner_Step, kSelf);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(type->call(0).ecx, kNode);
  ASSERT_EQ(spawn.count(), 1u);
  ASSERT_EQ(words.size(), 12u);
  EXPECT_EQ(words[0], 0x530000u);
  EXPECT_EQ(words[1], 0x04000300u);
  // The radius is the one from this step's already reduced scale, not from the scale before it.
  float r = ldf32(kSelf + 1220);
  EXPECT_EQ(r, 1.75f);
  float x, y, z, w;
  std::memcpy(&x, &words[2], 4);
  std::memcpy(&y, &words[3], 4);
  std::memcpy(&z, &words[4], 4);
  std::memcpy(&w, &words[5], 4);
  EXPECT_NEAR(x, 11.75f, 1e-5);
  EXPECT_EQ(y, 20.0f);
  EXPECT_NEAR(z, 30.0f, 1e-5);
  EXPECT_EQ(w, 1.0f);
  EXPECT_EQ(words[6], bits(0.1f));
  EXPECT_EQ(words[9], bits(0.4f));
  EXPECT_EQ(words[10], 0u);
  EXPECT_EQ(words[11], bits(1.0f));
  std::vector<std::string> want{"Type", "Random", "Pos", "Rot", "Spawn"};
  for (const std::string& s : tail()) want.push_back(s);
  EXPECT_EQ(call_log(), want);
}

TEST_F(ScalingReleaseTest, ReleaseAngleAndOffsetsStayOnTheStack) {
  // The random turn's angle and each radius x sine / cosine stay on the x87 stack; the radius is
  // stored. Bits worked out with exact fractions, each x87 step rounded to 53 or 24 bits, the sine
  // and cosine (of an angle below pi/4) from the C library.
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.4fca42p-4);
  stf32(kSelf + 1212, 0x1.6d5bacp-1f);
  position[0] = -0x1.c80496p-2f;
  position[2] = 0x1.44bb1ap-3f;
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // Control word 0x037F keeps the wider precision and 0x007F rounds each step to 24 bits. The
  // expected offsets differ only in their last bit, so an extra float store in the code would show
  // up here.
  for (const Case& k : {Case{0x037F, 0xBE0D0CAB, 0x3F33B1EF}, Case{0x007F, 0xBE0D0CAA, 0x3F33B1EE}}) {
    c.g_fpu_cw = k.cw;
    // The previous pass shrank the scale, so it is restored to give both passes the same radius.
    put_floats(kScene + 232, {1.0f, 1.0f, 1.0f, 1.0f});
    st8(kSelf + 1216, 1);
    call_this(ScalingSpawner_Step, kSelf);
    EXPECT_EQ(ld32(kSelf + 1220), 0x3F1FD81Bu) << std::hex << k.cw;
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(words[2], k.x) << std::hex << k.cw;
    EXPECT_EQ(words[4], k.z) << std::hex << k.cw;
  }
}

// Checks the two lookups a release depends on: without a node the type is not even asked for, and
// in neither case is a random number drawn.
TEST_F(ScalingSpawnerTest, NoReleaseWithoutNodeOrTypeRecord) {
  st8(kSelf + 1216, 1);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  call_this(ScalingSpawner_Step, kSelf);  // the type record is missing
  EXPECT_EQ(type->count(), 1u);
  st32(kSelf + 16, 0);
  put_floats(kScene + 232, {1.0f, 1.0f, 1.0f, 1.0f});
  call_this(ScalingSpawner_Step, kSelf);  // no node
  EXPECT_EQ(type->count(), 1u);
  EXPECT_EQ(rnd.count(), 0u);
}

TEST_F(ScalingSpawnerTest, Messages) {
  auto& notify = fake(guest_addr::GameObject_NotifyListenersByKey, "Notify").pops(12);
  // The 8 is the callee's stack clean-up for its two argument words; message 0 starts shrinking
  // and calls Apply with 0.
  EXPECT_EQ(call_this(ScalingSpawner_OnMessage, kSelf, 0u, 77u), 8);
  EXPECT_EQ(ld8(kSelf + 1216), 1u);
  EXPECT_EQ(apply->call(0).args[0], 0u);
  EXPECT_EQ(call_this(ScalingSpawner_OnMessage, kSelf, 1u, 77u), 8);
  EXPECT_EQ(ld8(kSelf + 1217), 1u);
  // The query answers only while idle.
  EXPECT_EQ(call_this(ScalingSpawner_OnMessage, kSelf, 3u, 77u), 8);
  EXPECT_EQ(notify.count(), 0u);
  st8(kSelf + 1216, 0);
  st8(kSelf + 1217, 0);
  struct Case { float radius; uint32_t answer; };
  // The answer is 4 while the radius is below the full 2 and 3 from there up, so exactly 2 counts
  // as full size.
  for (const Case& k : {Case{1.5f, 4}, Case{2.0f, 3}, Case{2.5f, 3}}) {
    stf32(kSelf + 1220, k.radius);
    call_this(ScalingSpawner_OnMessage, kSelf, 3u, 0u);
    const FakeCall& q = notify.calls().back();
    EXPECT_EQ(q.ecx, kSelf);
    EXPECT_EQ(q.args[0], 0x4100012Eu);
    EXPECT_EQ(q.args[1], 0x42000001u);
    EXPECT_EQ(q.args[2], k.answer) << k.radius;
  }
  // Any other message resets to full size with w = 0.
  for (uint32_t m : {2u, 4u, 0xFFFFFFFFu}) {
    st8(kSelf + 1216, 1);
    st8(kSelf + 1217, 1);
    stf32(kSelf + 1220, 0.5f);
    // Every component differs from its reset value, so one that is missed would show.
    put_floats(kScene + 232, {0.5f, 0.6f, 0.7f, 0.8f});
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(ScalingSpawner_OnMessage, kSelf, m, 0u), 8);
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(ldf32(kSelf + 1220), 2.0f);
    EXPECT_EQ(ld8(kSelf + 1216), 0u);
    EXPECT_EQ(ld8(kSelf + 1217), 0u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

}  // namespace scaling_spawner_test
