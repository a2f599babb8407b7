/*
 * Drives the seeking shot's set-up and update on hand-placed guest objects, with every engine call
 * faked. Set-up tests place the shot and the character and read back the aim at offset 1048.
 * Update tests start from a fixed aim and a counter past the re-aiming phase, replace the step
 * function with a move of +1 in x, and tell flight, arrival and hit apart by EAX, the scene
 * position and the recorded calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_state_object.h"

namespace seeking_shot_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x521000;
constexpr uint32_t kCharVtable = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kFn = 0x600000;

// Provides the shot, its scene object and an active character with its own scene object and
// vtable, plus the constants the code reads from guest data.
class SeekingShotTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_object(kChar, kCharVtable);
    // The word the impact object is bound by; the hit test expects it as the first bind argument.
    st32(kChar + 8, 0x777);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFive, 5.0f);
    // Shorter differences than this are not normalised, which the second aim case depends on.
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.1f);
    stf32(guest_data::Float_2FC2AC, 2.0f);  // hit distance
    // The update calls slot 32 on the shot for a value to pass on, and slot 122 on the character
    // to deliver the push.
    st32(kVtable + 4 * 32, kFn + 32);
    st32(kCharVtable + 4 * 122, kFn + 122);
  }
};

// Fails the two lookups in turn; both must give -1, and the second shows that the found record is
// handed on to the item creation.
TEST_F(SeekingShotTest, SetUpNeedsTheModelItem) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  EXPECT_EQ(call_this(SeekingShotObject_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(find.call(0).args[0], 0x01000145u);
  find.returns(0x5A0000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
  EXPECT_EQ(call_this(SeekingShotObject_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(create.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(create.call(0).args[1], 0x020001CAu);
}

TEST_F(SeekingShotTest, SetUpAimsBeyondTheCharacter) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
  fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0x5B0000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& next = fake(guest_addr::InvokeVirtual164, "Next").returns(9);
  struct Case { float cx, cz; std::vector<float> aim; };
  const Case cases[] = {
      {3.0f, 4.0f, {6.0f, 1.0f, 8.0f, 0.0f}},                  // e = 5 + 5 along (0.6, 0, 0.8)
      {0.03f, 0.04f, {0.03f * 5.05f, 1.0f, 0.04f * 5.05f, 0}},  // shorter than K10: not normalised
  };
  // The shot sits at the origin, so the expected aim is the offset itself. In the second case the
  // length is 0.05, so e is 5.05 and multiplies the raw difference.
  for (const Case& k : cases) {
    put_floats(kScene + 200, {0, 0, 0, 0});
    put_floats(kCharScene + 200, {k.cx, 0.0f, k.cz, 0.0f});
    // Fills the step, counter and owner with junk, so the checks below prove that set-up writes
    // all three.
    put_words(kSelf + 1064, {1, 2, 3});
    EXPECT_EQ(call_this(SeekingShotObject_Setup, kSelf), 0);
    // The 9 comes from the faked InvokeVirtual164, which shows that set-up ends by jumping there
    // and keeps its result.
    EXPECT_EQ(c.g_eax, 9u);
    EXPECT_EQ(next.calls().back().ecx, kSelf);
    EXPECT_EQ(attach.calls().back().ecx, kScene);
    EXPECT_EQ(attach.calls().back().args[0], 0x5B0000u);
    std::vector<float> aim = floats_at(kSelf + 1048, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(aim[i], k.aim[i], 1e-5) << i;
    EXPECT_EQ(ld32(kSelf + 1020), 0x01000145u);
    EXPECT_EQ(ld32(kSelf + 1024), 0x020001CAu);
    EXPECT_EQ(ldf32(kSelf + 1028), 0.06f);
    EXPECT_EQ(ldf32(kSelf + 1064), 0.75f);
    EXPECT_EQ(ld32(kSelf + 1068), 0u);
    EXPECT_EQ(ld32(kSelf + 1072), 0u);
  }
}

// The normalisation bound is tested against the root of q as the x87 stack holds it: with the
// character at (0.0451, 0, 0.1073) the root is 0.11639286763008296 at 0x037F, above the bound
// 0.11639286577701569 (the float it rounds to), and d is normalised; at 0x007F the root is the
// bound itself and d is used as it is. Worked out apart from the code with exact fractions, one
// rounding per x87 step and a float at each store.
TEST_F(SeekingShotTest, SetUpTestsTheBoundWithTheUnroundedRoot) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
  fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0x5B0000);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  fake(guest_addr::InvokeVirtual164, "Next").returns(9);
  stf32(guest_data::NormaliseMinLength_2F03A0, 0.11639286577701569f);
  struct Case {
    uint32_t cw, x, z;
  };
  // The two outcomes are far apart: normalised, x is about 1.98; used as it is, 0.0451 x 5.116
  // gives about 0.23. Equality with the bound does not normalise, because the test is strict.
  for (Case k : {Case{0x037F, 0x3FFDC2B1u, 0x4096EF1Eu}, Case{0x007F, 0x3E6C498Du, 0x3F0C8A8Bu}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0, 0, 0, 0});
    put_floats(kCharScene + 200, {0.0451f, 0.0f, 0.1073f, 0.0f});
    call_this(SeekingShotObject_Setup, kSelf);
    EXPECT_EQ(ld32(kSelf + 1048), k.x) << std::hex << k.cw;
    EXPECT_EQ(ldf32(kSelf + 1052), 1.0f) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1056), k.z) << std::hex << k.cw;
  }
}

// Puts the shot at the origin with its aim 20 and the character 30 away, so an unchanged update
// simply flies on.
class SeekingUpdateTest : public SeekingShotTest {
 protected:
  void SetUp() override {
    SeekingShotTest::SetUp();
    // The step moves the current point by +1 in x.
    step = &fake(guest_addr::StepVectorTowards, "Step").does([](GuestContext& g, const FakeCall& q) {
      stf32(q.args[0], ldf32(q.args[0]) + 1.0f);
      // Stands for the float result the real function leaves on the x87 stack; the update has to
      // drop it.
      g.fpush(123.0);
    });
    two = &fake(guest_addr::ReturnTwo, "Two").returns(2);
    // The w of 1 against the character's 0 is what yields the -1 in the push words of the hit
    // test.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kSelf + 1048, {20.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kCharScene + 200, {30.0f, 0.0f, 0.0f, 0.0f});
    // Past the limit of 30, so the aim set here is not recomputed.
    st32(kSelf + 1068, 40);
  }
  // Clears the recorded calls so that counts belong to one update, and checks that the x87 stack
  // ends at the depth it began.
  uint32_t run() {
    uint32_t top = c.g_fpu_top;
    clear_calls();
    EXPECT_EQ(call_this(SeekingShotObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
  FakeGuestFunction *step, *two;
};

TEST_F(SeekingUpdateTest, FliesByTheStep) {
  EXPECT_EQ(run(), 2u);
  EXPECT_EQ(step->call(0).args[0], kSelf + 1032);
  EXPECT_EQ(step->call(0).args[1], kSelf + 1048);
  // The step field is never written in this fixture, so it reads as 0; the fake ignores it and
  // moves by 1 anyway.
  EXPECT_EQ(step->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(step->call(0).args[3], 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ld32(kSelf + 1068), 41u);
  EXPECT_EQ(floats_at(kSelf + 1048, 1)[0], 20.0f);  // no re-aim after the 29th update
  // The 29th update still re-aims.
  st32(kSelf + 1068, 28);
  run();
  EXPECT_NE(floats_at(kSelf + 1048, 1)[0], 20.0f);
}

// The stepped point is 0.5 from the aim and the character 0.5 from the shot, so both endings would
// apply; arrival is tested first and no impact is made.
TEST_F(SeekingUpdateTest, ArrivesWithoutHitting) {
  put_floats(kSelf + 1048, {1.5f, 0.0f, 0.0f, 0.0f});  // within 1 of the stepped point
  put_floats(kCharScene + 200, {0.5f, 0.0f, 0.0f, 0.0f});
  auto& create = fake(guest_addr::CreateTypedObject, "Impact");
  EXPECT_EQ(run(), 0xFFFFFFFFu);
  EXPECT_EQ(create.count(), 0u);
  EXPECT_EQ(ldf32(kScene + 200), 0.0f);
}

TEST_F(SeekingUpdateTest, HitsTheCharacterAndTellsTheOwner) {
  put_floats(kCharScene + 200, {1.5f, 0.0f, 0.0f, 0.0f});  // 1.5 from the position before the step
  st32(kSelf + 1072, kOwner);
  fake(kFn + 32, "Value").returns(0x42);
  // The cases cover an owner that can be hit (0 and 1), one that is holding (7), one already hit
  // (11), and a character whose flags block the push.
  struct Case { uint32_t mode, flags; uint32_t mode_after; bool released, played, pushed; };
  const Case cases[] = {
      {0, 0, 11, false, true, true}, {1, 0, 11, false, true, true}, {7, 0, 7, true, false, true},
      {11, 0, 11, false, false, true}, {0, 0x100, 11, false, true, false},
  };
  for (const Case& k : cases) {
    // The 99 stands in the previous-mode word, to be replaced by the old mode only when the owner
    // enters mode 11.
    put_words(kOwner + 1292, {k.mode, 99});
    // This fake does not change the mode, so in the case of mode 7 the code reads 7 again and must
    // not go on to mode 11.
    auto& release = fake(guest_addr::ThreeStageObject_LeaveMode7, "Release");
    auto& play = fake(guest_addr::ThreeStageObject_EnterMode11, "Play");
    fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(k.flags);
    std::vector<uint32_t> words;
    // The callee removes its fourteen argument words, 56 bytes; they are copied inside the fake,
    // while they are still on the stack.
    auto& push = fake(kFn + 122, "Push").pops(56).does([&](GuestContext&, const FakeCall& q) {
      for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(q.esp + 4 + 4 * i));
    });
    auto& create = fake(guest_addr::CreateTypedObject, "Impact").returns(0x5C0000);
    auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16);
    EXPECT_EQ(run(), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kOwner + 1292), k.mode_after);
    EXPECT_EQ(release.count(), k.released ? 1u : 0u);
    EXPECT_EQ(play.count(), k.played ? 1u : 0u);
    if (k.played) {
      EXPECT_EQ(ld32(kOwner + 1296), k.mode);
    }
    ASSERT_EQ(push.count(), k.pushed ? 1u : 0u);
    if (k.pushed) {
      auto fb = [](float f) { return std::bit_cast<uint32_t>(f); };
      // In order: the code and two constants, the character's position, its difference from the
      // shot, 10, the value from slot 32, and 0.
      EXPECT_EQ(words, (std::vector<uint32_t>{0x20, 0, 1, fb(1.5f), 0, 0, 0, fb(1.5f), 0, 0, fb(-1.0f), fb(10.0f), 0x42, 0}));
    }
    // Checked for every case, including the one with blocked flags, since the impact does not
    // depend on the push.
    EXPECT_EQ(create.call(0).args[0], 0x01000145u);
    EXPECT_EQ(create.call(0).args[1], 0x04000270u);
    EXPECT_EQ(bind.call(0).ecx, 0x5C0000u);
    EXPECT_EQ(bind.call(0).args[0], 0x777u);
    EXPECT_EQ(bind.call(0).args[1], 0x10000006u);
    // The shot's copy was stepped to x = 1, but a hit ends before that is written back, so the
    // next case starts from the same place.
    EXPECT_EQ(floats_at(kScene + 200, 1)[0], 0.0f);  // not moved
  }
}

}  // namespace seeking_shot_test
