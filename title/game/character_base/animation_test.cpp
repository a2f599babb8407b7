/*
 * Checks the character's animation requests, event handling, model flags, model lock, point query
 * and facing test on hand-built guest memory, with fakes in place of the engine calls. The base
 * fixture links character, scene object, attachment and model, and a derived one adds the event
 * jump tables, camera and pad. Fields are preset to non-zero values so that a missed clear or an
 * unwanted write is visible. Results are read from AL or EAX, from the fakes' recorded arguments
 * and from memory at literal offsets, and the value each call helper returns is checked as the
 * number of argument bytes released.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace animation_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kAttach = 0x530000;  // the first attachment; the list head points at its +4
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kPad = 0x570000;
constexpr uint32_t kTag = 0x09000004u;

class AnimationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The list head points 4 bytes into the attachment, and the code subtracts that again; the
    // calls are therefore expected with kAttach as this.
    st32(kScene + 316, kAttach + 4);
    st32(kScene + 328, kModel);
    st32(kScene + 376, 0x09000010u);
    // The last event ID, the event flags and the collected flags start non-zero, so the tests can
    // tell cleared fields from untouched ones.
    st32(kChar + 588, 0x16000003u);
    st32(kChar + 1960, 0x30);
    st32(kChar + 1964, 0x70);
  }
  // The fake releases 12 bytes for the three stack arguments: current ID, new ID and class tag.
  // Its answer decides whether a request counts as accepted.
  FakeGuestFunction& select(uint32_t answer) {
    return fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12).returns(answer);
  }
};

TEST_F(AnimationTest, RequestAndRestart) {
  auto& sel = select(1);
  // AL starts as 0x77, so reading 0 afterwards proves that the method wrote it. The requested ID
  // is already current, which must end the call before the model is asked or the event fields are
  // cleared.
  c.g_eax = 0xFFFFFF77u;
  EXPECT_EQ(call_this(Character_RequestAnimation, kChar, 0x09000010u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(sel.count(), 0u);
  EXPECT_EQ(ld32(kChar + 1964), 0x70u);

  EXPECT_EQ(call_this(Character_RequestAnimation, kChar, 0x09000011u), 4);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(sel.count(), 1u);
  EXPECT_EQ(sel.call(0).ecx, kAttach);
  EXPECT_EQ(sel.call(0).args[0], 0x09000010u);
  EXPECT_EQ(sel.call(0).args[1], 0x09000011u);
  EXPECT_EQ(sel.call(0).args[2], kTag);
  // The request body is a helper shared with the restart method. It takes the caller's site, so
  // the return address has to belong to the method that was entered.
  EXPECT_EQ(sel.call(0).ret, guest_addr::Character_RequestAnimation + 1);
  EXPECT_EQ(ld32(kScene + 376), 0x09000011u);
  EXPECT_EQ(ld32(kChar + 588), 0u);
  EXPECT_EQ(ld32(kChar + 1960), 0u);
  EXPECT_EQ(ld32(kChar + 1964), 0u);

  // Restarting the current one goes to the model and clears the event fields.
  st32(kChar + 1960, 5);
  st32(kChar + 1964, 5);
  st32(kChar + 588, 5);
  EXPECT_EQ(call_this(Character_RestartAnimation, kChar, 0x09000011u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(sel.count(), 2u);
  // Current and requested ID are the same here: a restart skips the equality check that stops an
  // ordinary request.
  EXPECT_EQ(sel.call(1).args[0], 0x09000011u);
  EXPECT_EQ(ld32(kChar + 1960) | ld32(kChar + 1964) | ld32(kChar + 588), 0u);

  // The model refuses: nothing stored.
  sel.returns(0);
  st32(kChar + 1960, 5);
  EXPECT_EQ(call_this(Character_RequestAnimation, kChar, 0x09000012u), 4);
  EXPECT_EQ(c.al(), 0u);
  // The new ID and the cleared event fields are stored after a non-zero answer, so a refusal
  // leaves the old animation and its flags in place.
  EXPECT_EQ(ld32(kScene + 376), 0x09000011u);
  EXPECT_EQ(ld32(kChar + 1960), 5u);
  EXPECT_EQ(call_this(Character_RestartAnimation, kChar, 0x09000012u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000011u);
}

TEST_F(AnimationTest, RequestWithoutAttachmentFails) {
  auto& sel = select(1);
  // An empty list must be recognised before the 4 is subtracted from its head; otherwise the call
  // would go to a bogus pointer.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(Character_RequestAnimation, kChar, 0x09000011u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(sel.count(), 0u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000010u);
}

TEST_F(AnimationTest, Force) {
  auto& sel = select(0);
  // Current and requested ID both 0 is the one early exit: no model call, and the collected flags
  // keep 0x70.
  st32(kScene + 376, 0);
  c.g_eax = 7;
  EXPECT_EQ(call_this(Character_ForceAnimation, kChar, 0u, 0x99u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(sel.count(), 0u);
  EXPECT_EQ(ld32(kChar + 1964), 0x70u);

  // Forcing the ID that is already current still calls the model when that ID is not 0, with the
  // same ID as old and new.
  st32(kScene + 376, 0x09000010u);
  EXPECT_EQ(call_this(Character_ForceAnimation, kChar, 0x09000010u, 0u), 8);
  ASSERT_EQ(sel.count(), 1u);
  EXPECT_EQ(sel.call(0).args[0], 0x09000010u);
  EXPECT_EQ(sel.call(0).args[1], 0x09000010u);
  EXPECT_EQ(c.g_eax, 0x09000010u);
  EXPECT_EQ(ld32(kChar + 1964), 0u);
  // Unlike a request, forcing clears just the collected flags; the current event flags and the
  // last event ID stay.
  EXPECT_EQ(ld32(kChar + 1960), 0x30u);
  EXPECT_EQ(ld32(kChar + 588), 0x16000003u);

  EXPECT_EQ(call_this(Character_ForceAnimation, kChar, 0x09000020u, 0u), 8);
  ASSERT_EQ(sel.count(), 2u);
  EXPECT_EQ(sel.call(1).args[0], 0x09000010u);
  EXPECT_EQ(sel.call(1).args[1], 0x09000020u);
  EXPECT_EQ(sel.call(1).args[2], kTag);
  EXPECT_EQ(ld32(kScene + 376), 0x09000020u);  // stored although the model answered 0
  EXPECT_EQ(c.g_eax, 0x09000020u);
}

// Adds what event handling reads: a jump table of the sixteen known bodies, the byte table that
// maps event IDs onto it, and the camera and pad objects for the shake event. A jump table entry
// that matches no known body would make the method jump to that address instead of handling the
// event itself.
class AnimationEventTest : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    const uint32_t bodies[16] = {
        guest_addr::Character_ApplyAnimationEvent_EntryC29E6, guest_addr::Character_ApplyAnimationEvent_EntryC2A0D,
        guest_addr::Character_ApplyAnimationEvent_EntryC2A2C, guest_addr::Character_ApplyAnimationEvent_EntryC2A3C,
        guest_addr::Character_ApplyAnimationEvent_EntryC2A4C, guest_addr::Character_ApplyAnimationEvent_EntryC2A5A,
        guest_addr::Character_ApplyAnimationEvent_EntryC2A80, guest_addr::Character_ApplyAnimationEvent_EntryC2A8D,
        guest_addr::Character_ApplyAnimationEvent_EntryC2A9A, guest_addr::Character_ApplyAnimationEvent_EntryC2AAE,
        guest_addr::Character_ApplyAnimationEvent_EntryC2AB9, guest_addr::Character_ApplyAnimationEvent_EntryC2AC4,
        guest_addr::Character_ApplyAnimationEvent_EntryC2ACF, guest_addr::Character_ApplyAnimationEvent_EntryC2ADC,
        guest_addr::Character_ApplyAnimationEvent_EntryC2AE9, guest_addr::Character_ApplyAnimationEvent_EntryC2AFA};
    for (uint32_t i = 0; i < 16; ++i) st32(guest_data::Character_ApplyAnimationEvent_JumpTable + 4 * i, bodies[i]);
    // Event ID 0x16000001 + i selects body i for i < 16; the rest select the no-flag body.
    for (uint32_t i = 0; i < 72; ++i) st8(guest_data::Character_ApplyAnimationEvent_CaseIndex + i, i < 16 ? i : 15);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 3);
    stf32(guest_data::Float_2F61A4, 1.0f);
  }
  // Sends one event and returns the event flags left by it. Word 592 and EAX are preset so their
  // reset to 0 shows for every ID, mapped or not. The second argument, 0x1234, is not read by the
  // method but still belongs to the 8 bytes it releases.
  uint32_t apply(uint32_t id) {
    st32(kRecord + 12, id);
    st32(kChar + 592, 0xAB);
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(Character_ApplyAnimationEvent, kChar, kRecord, 0x1234u), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kChar + 588), id);
    EXPECT_EQ(ld32(kChar + 592), 0u);
    return ld32(kChar + 1960);
  }
};

TEST_F(AnimationEventTest, FlagsPerBody) {
  // Body 8 goes through the shake helper, so both engine calls need a fake even though this test
  // looks at flags alone.
  fake(guest_addr::Camera_StartTimedEffect, "Shake").pops(16);
  fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  const uint32_t flags[16] = {0x40, 0x01, 0x2000, 0x4000, 0x02, 0x80, 0x100, 0x200,
                              0x20, 0x04, 0x08, 0x10, 0x800, 0x400, 0x1000, 0};
  for (uint32_t i = 0; i < 16; ++i) {
    // Different high bits in the two flag words show that flags are added, not replaced, and that
    // the collected word takes in the whole event word: 0x40000000 with 0x80000000 gives
    // 0xC0000000 plus the body's flag.
    st32(kChar + 1960, 0x80000000u);
    st32(kChar + 1964, 0x40000000u);
    st32(kChar + 1636, 0x10);
    st32(kChar + 2032, 77);
    EXPECT_EQ(apply(0x16000001u + i), 0x80000000u | flags[i]) << i;
    EXPECT_EQ(ld32(kChar + 1964), 0xC0000000u | flags[i]) << i;
    // Bodies 0 and 5 queue states 1 and 5 and set bit 0 of the queued flags, turning 0x10 into
    // 0x11. The others must leave the preset 77 alone.
    uint32_t queued = i == 0 ? 1 : i == 5 ? 5 : 77;
    EXPECT_EQ(ld32(kChar + 2032), queued) << i;
    EXPECT_EQ(ld32(kChar + 1636), queued == 77 ? 0x10u : 0x11u) << i;
  }
}

TEST_F(AnimationEventTest, OtherIdsOnlyRecordAndCollect) {
  // The index is the ID minus 0x16000001 in unsigned arithmetic. 0x16000049 gives 72, one past the
  // table, while 0x16000000 and the smaller IDs wrap to huge values, so one comparison rejects
  // both sides.
  for (uint32_t id : {0x16000049u, 0x16000000u, 0x09000001u, 0u}) {
    st32(kChar + 1960, 0x3);
    st32(kChar + 1964, 0x8);
    EXPECT_EQ(apply(id), 0x3u);
    EXPECT_EQ(ld32(kChar + 1964), 0xBu);
  }
  // The last mapped ID takes the no-flag body.
  st32(kChar + 1960, 0);
  EXPECT_EQ(apply(0x16000048u), 0u);
}

TEST_F(AnimationEventTest, CounterNeverBelowZero) {
  st32(kChar + 1896, 2);
  st32(kChar + 1960, 0);
  EXPECT_EQ(apply(0x16000002u), 1u);
  EXPECT_EQ(ld32(kChar + 1896), 1u);
  // At 0 the decrement is skipped, as it would wrap the unsigned counter; the event's flag 0x01 is
  // still set.
  st32(kChar + 1896, 0);
  EXPECT_EQ(apply(0x16000002u), 1u);
  EXPECT_EQ(ld32(kChar + 1896), 0u);
}

TEST_F(AnimationEventTest, ShakeEventRumbles) {
  auto& shake = fake(guest_addr::Camera_StartTimedEffect, "Shake").pops(16);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  // All four floats go to the camera as they are. The rumble reuses the second as strength, 300.7
  // capped to 255, and the fourth as duration, 3.9 truncated to 3.
  put_floats(kRecord + 20, {0.5f, 300.7f, 2.0f, 3.9f});
  st32(kChar + 1960, 0);
  EXPECT_EQ(apply(0x16000009u), 0x20u);
  ASSERT_EQ(shake.count(), 1u);
  EXPECT_EQ(shake.call(0).ecx, kCamera);
  EXPECT_EQ(shake.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(shake.call(0).arg_f32(1), 300.7f);
  EXPECT_EQ(shake.call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(shake.call(0).arg_f32(3), 3.9f);
  ASSERT_EQ(rumble.count(), 1u);
  EXPECT_EQ(rumble.call(0).ecx, kPad);
  EXPECT_EQ(rumble.call(0).args[0], 3u);
  EXPECT_EQ(rumble.call(0).args[1], 255u);
  EXPECT_EQ(rumble.call(0).args[2], 3u);
  EXPECT_EQ((std::vector<std::string>{"Shake", "Rumble"}), call_log());
}

TEST_F(AnimationEventTest, RumbleStrength) {
  fake(guest_addr::Camera_StartTimedEffect, "Shake").pops(16);
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  // A factor of 2 makes the scaling visible: 6.45 becomes 12.9 and truncates to 12. The cap is a
  // signed comparison, so -1 passes it and is then cut to its low byte, 255.
  stf32(guest_data::Float_2F61A4, 2.0f);
  const struct { float value, duration; uint32_t strength, d; } cases[] = {
      {150.35f, 1.0f, 255, 1},   // 300.7
      {6.45f, -2.5f, 12, 0xFFFFFFFEu},  // 12.9; the duration truncates toward zero
      {-0.5f, 0.0f, 255, 0},     // -1: the low byte of the negative integer
      {127.0f, 0.0f, 254, 0},
  };
  for (const auto& k : cases) {
    rumble.clear();
    stf32(kRecord + 24, k.value);
    stf32(kRecord + 32, k.duration);
    // The helper releases no argument bytes; its caller removes the record pointer.
    EXPECT_EQ(call_std(ShakeCameraAndRumble, kRecord), 0);
    ASSERT_EQ(rumble.count(), 1u);
    EXPECT_EQ(rumble.call(0).args[1], k.strength) << k.value;
    EXPECT_EQ(rumble.call(0).args[2], k.d) << k.duration;
  }
  // No current camera: only the rumble.
  st32(kOwner + 1208, 0);
  rumble.clear();
  auto& shake = fake(guest_addr::Camera_StartTimedEffect, "Shake2").pops(16);
  call_std(ShakeCameraAndRumble, kRecord);
  EXPECT_EQ(shake.count(), 0u);
  EXPECT_EQ(rumble.count(), 1u);
}

TEST_F(AnimationTest, ModelFlag) {
  // The first five fields and the two arguments are the state before the call; the want fields are
  // the model flag byte and the mirror byte after it.
  struct Case {
    uint8_t model, mirror;
    uint32_t l908, l912;
    uint8_t side;
    uint32_t on, force;
    uint8_t want_model, want_mirror;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, 0, 1, 1, 0, 0x00, 0x00},       // not linked: the flag is cleared
      {0x04, 0x00, 0, 0, 1, 1, 0, 0x00, 0x00},
      {0x00, 0x00, 1, 0, 1, 1, 0, 0x04, 0x00},
      {0x00, 0x00, 0, 1, 1, 1, 0, 0x04, 0x00},
      {0x00, 0x00, 0, 1, 0, 1, 0, 0x00, 0x00},       // the other side
      {0x00, 0x00, 0, 0, 0, 1, 1, 0x04, 0x10},       // forced
      {0x04, 0x10, 1, 1, 1, 0, 1, 0x00, 0x00},
      {0x04, 0x10, 1, 1, 1, 0x100, 0x100, 0x00, 0x10},  // low bytes 0: not forced, off
      {0x80, 0x00, 1, 1, 1, 1, 1, 0x80, 0x00},       // locked: nothing
      {0x84, 0x10, 0, 0, 0, 0, 1, 0x84, 0x10},
  };
  for (const Case& k : cases) {
    // The extra bits, 0x02 in the model byte and 0x01 in the mirror byte, belong to neither flag
    // nor lock and must survive each case.
    st8(kModel + 9, k.model | 0x02);
    st8(kChar + 949, k.mirror | 0x01);
    st32(kChar + 908, k.l908);
    st32(kChar + 912, k.l912);
    st8(kChar + 948, k.side);
    EXPECT_EQ(call_this(Character_SetModelFlag, kChar, k.on, k.force), 8);
    EXPECT_EQ(ld8(kModel + 9), k.want_model | 0x02) << int(k.model) << " " << k.on << " " << k.force;
    EXPECT_EQ(ld8(kChar + 949), k.want_mirror | 0x01) << int(k.model) << " " << k.on << " " << k.force;
  }
}

TEST_F(AnimationTest, SmallModelTests) {
  // Bit 3 overrides bit 0, so 9 gives 0. For 0x101 the answer is 1 because bit 0 alone is
  // returned, not the whole word.
  const struct { uint32_t w; uint8_t want; } words[] = {{0, 0}, {1, 1}, {8, 0}, {9, 0}, {0x101, 1}};
  for (const auto& k : words) {
    st32(kModel + 344, k.w);
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_TestModelFlags1Not8, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.want) << k.w;
  }
  const struct { uint32_t a, b; uint8_t want; } links[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (const auto& k : links) {
    st32(kChar + 908, k.a);
    st32(kChar + 912, k.b);
    EXPECT_EQ(call_this(Character_HasLink908Or912, kChar), 0);
    EXPECT_EQ(c.al(), k.want);
  }
}

TEST_F(AnimationTest, ModelLock) {
  constexpr uint32_t kOther = 0x580000;
  constexpr uint32_t kOtherVtable = 0x590000;
  put_object(kOther, kOtherVtable);
  auto& notify = fake(0x5A0000, "TakenAlong").pops(8);
  // The notification goes through entry 122 of the other object's function table, 488 bytes in, so
  // the fake's address is planted there.
  st32(kOtherVtable + 4 * 122, 0x5A0000);
  // The model flag 0x04 is already set: locking must add 0x80 to give 0x84, and clearing the lock
  // must bring back exactly 0x04.
  st8(kModel + 9, 0x04);
  st8(kChar + 949, 0x01);
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_SetModelLockAndNotify, kChar, kOther), 4);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).ecx, kOther);
  EXPECT_EQ(notify.call(0).args[0], kChar);
  EXPECT_EQ(notify.call(0).args[1], 0u);
  EXPECT_EQ(ld8(kModel + 9), 0x84u);
  EXPECT_EQ(ld8(kChar + 949), 0x11u);
  // Without another object the notification is skipped, yet the lock is still applied and AL is
  // still 1. Locking twice changes nothing, since the bits are set with OR.
  EXPECT_EQ(call_this(Character_SetModelLockAndNotify, kChar, 0u), 4);
  EXPECT_EQ(notify.count(), 1u);
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_ClearModelLock, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(kModel + 9), 0x04u);
  EXPECT_EQ(ld8(kChar + 949), 0x01u);
}

TEST_F(AnimationTest, ModelPointById) {
  constexpr uint32_t kOut = 0x5B0000;
  // The fifth word lies just past the 16 bytes to be copied and shows whether the copy runs too
  // far.
  put_words(kOut, {1, 2, 3, 4, 5});
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext&, const FakeCall& k) {
        // Twelve words fill the whole 48-byte query buffer. The fake writes them even when it
        // answers 0, so an unchanged output proves that the copy depends on the answer and not on
        // the buffer's contents.
        for (uint32_t i = 0; i < 12; ++i) st32(k.args[1] + 4 * i, 0xB0 + i);
      });
  query.returns(0);
  EXPECT_EQ(call_this(Character_GetModelPointById, kChar, 0x77u, 0x5u, kOut), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kOut), 1u);
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x77u);
  // The caller's flags move from second place to third, because the local buffer's address is put
  // in between.
  EXPECT_EQ(query.call(0).args[2], 0x5u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  query.returns(1);
  EXPECT_EQ(call_this(Character_GetModelPointById, kChar, 0x77u, 0x5u, kOut), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kOut), 0xB0u);
  EXPECT_EQ(ld32(kOut + 12), 0xB3u);
  EXPECT_EQ(ld32(kOut + 16), 5u);  // only 16 bytes
}

TEST_F(AnimationTest, FacingModelVector) {
  auto& axis = fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does(
      [](GuestContext&, const FakeCall& k) {
        stf32(k.args[0], 0.5f);
        stf32(k.args[0] + 4, 0.25f);
        stf32(k.args[0] + 8, -1.0f);
        stf32(k.args[0] + 12, 0.0f);
      });
  put_floats(kModel + 288, {2.0f, 4.0f, 1.0f});
  // dot = (-1 * 1) + (0.5 * 2) + (0.25 * 4) = 1.0
  st16(kModel + 10, 0x0001);
  EXPECT_EQ(call_this(Character_IsFacingModelVector, kChar, 5.0f), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(axis.count(), 0u);
  st16(kModel + 10, 0x0002);
  // The comparison is strict: a threshold of 1.0 equals the dot product and gives 0.
  const struct { float threshold; uint8_t want; } cases[] = {{1.5f, 1}, {1.0f, 0}, {0.5f, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(Character_IsFacingModelVector, kChar, k.threshold), 4);
    EXPECT_EQ(c.al(), k.want) << k.threshold;
  }
  EXPECT_EQ(axis.call(0).ecx, kChar);
  // A NaN component makes the dot product NaN, and comparing that with less-than is false.
  st32(kModel + 288, 0x7FC00000u);  // unordered: 0
  EXPECT_EQ(call_this(Character_IsFacingModelVector, kChar, 1.5f), 4);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(AnimationTest, JumpsOnToTheGameObjectMethod) {
  auto& target = fake(guest_addr::GameObject_InstallSceneRecord, "Target").pops(4);
  EXPECT_EQ(call_this(Character_JumpTo7AA20, kChar, 9u), 4);
  ASSERT_EQ(target.count(), 1u);
  EXPECT_EQ(target.call(0).ecx, kChar);
  EXPECT_EQ(target.call(0).args[0], 9u);
  // Because the method jumps instead of calling, the target sees the original caller's return
  // address and argument, and its own release of 4 bytes ends the whole call.
  EXPECT_EQ(target.call(0).ret, kTestReturn);
  map(guest_addr::GameObject_InstallSceneRecord, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(Character_JumpTo7AA20, kChar, 9u), 4);
}

}  // namespace animation_test
