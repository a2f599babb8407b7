/*
 * Drives the sound list object's destructor, type getter, set-up, update and push in guest memory,
 * with the routines they call replaced by fakes that record arguments and order. The object keeps
 * an option word at +1020 and five floats from +1024: the moving pair A and B, the push step, and
 * two steps subtracted from A, one for A above zero and one for A at or below it. Setup fills
 * these from the placement record, Push adds to A, and Update works out a new A and B, writes the
 * scene's yaw and notifies the listeners. The update and push tests seed the fields directly, so
 * they do not depend on Setup having run.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace sound_list_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
// The list lies inside the object, directly after the five floats at 1024 to 1043, so the sound
// routines must receive this address itself and not a pointer loaded from it.
constexpr uint32_t kList = kObj + 1044;

class SoundListObjectTest : public GuestTest {
 protected:
  // The guest code takes its float constants from guest memory, so they have to be written before
  // a call; 6 and -6 are the limits that UpdateLimits crosses. Each pops count is the number of
  // argument bytes the fake removes, 4 per argument, so StartOnList with its five arguments pops
  // 20. The scene and resource pointers are valid by default, and single tests clear them to reach
  // the early exits.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Float_3090C8, {6.0f});
    put_floats(guest_data::Float_3090C4, {-6.0f});
    put_floats(guest_data::Float_2FF594, {0.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2F61A0, {0.3f});
    put_floats(guest_data::Float_3090C0, {-0.3f});
    put_floats(guest_data::Float_3090BC, {2.0f});
    stop_ = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    stop_id_ = &fake(guest_addr::SoundList_StopById, "StopById").pops(8);
    // Zero means that the id is not playing, so by default a start follows the question.
    active_ = &fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(0);
    start_ = &fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20).returns(0x5A0000);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
    // No pops here: the two arguments stay on the stack for the caller to remove.
    play_ = &fake(guest_addr::Sound_StartAtObject, "Play");
  }
  // Writes A, B, a push step of 0, then the steps for A above zero and for A at or below it. The
  // update tests that pass 9 put it in the step that must not be used, where it would visibly
  // spoil the result if picked. As the push step is zeroed, a test that needs one must write it
  // after this call.
  void swing(float a, float b, float up, float down, uint32_t options = 0) {
    put_floats(kObj + 1024, {a, b, 0.0f, up, down});
    st32(kObj + 1020, options);
  }
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* stop_id_ = nullptr;
  FakeGuestFunction* active_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* notify_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
};

// The exception frame's state has to fall through 1, 0 and -1 over the three calls, so that an
// unwind in the middle knows which parts are still to be destroyed. The last check sees that the
// frame was unlinked again.
TEST_F(SoundListObjectTest, DestructStopsTheSoundsThenTheBase) {
  std::vector<int32_t> states;
  auto record_state = [&](GuestContext& g, const FakeCall&) {
    // The word at the fs base points to the newest exception frame, whose state is at +8.
    uint32_t frame = ld32(g.g_fs_base);
    states.push_back(static_cast<int32_t>(ld32(frame + 8)));
  };
  stop_->does(record_state);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base").does(record_state);
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(SoundListObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::SoundListObject_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Stop", "Base"}));
  EXPECT_EQ(stop_->call(0).ecx, kList);
  EXPECT_EQ(stop_->call(0).args[0], 1u);
  EXPECT_EQ(stop_->call(1).ecx, kList);
  EXPECT_EQ(stop_->call(1).args[0], 0u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(states, (std::vector<int32_t>{1, 0, -1}));
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(SoundListObjectTest, TypeDescriptor) {
  EXPECT_EQ(call_this(SoundListObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::SoundListObject_TypeDescriptor);
}

// The three floats at resource +52 become the push step and the two A steps. One that is zero or
// below is replaced by 0.1, 0.002 or 0.0004: in the second case up = -1 gives 0.002 and down = 0
// gives 0.0004.
TEST_F(SoundListObjectTest, SetupTakesThePlacementWithDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(0x5B0000);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  struct Case {
    float push, up, down;
    float want_push, want_up, want_down;
  } cases[] = {
      {0.5f, 0.01f, 0.001f, 0.5f, 0.01f, 0.001f},
      {0.0f, -1.0f, 0.0f, 0.1f, 0.002f, 0.0004f},
      {-2.0f, 0.0f, -0.5f, 0.1f, 0.002f, 0.0004f},
  };
  for (const Case& k : cases) {
    put_floats(kRes + 52, {k.push, k.up, k.down});
    st32(kRes + 36, 0x11);
    // Stale values go in first, so the zeros found afterwards prove that Setup clears A, B and the
    // word at 956.
    put_floats(kObj + 1024, {9.0f, 9.0f});
    st32(kObj + 956, 7);
    EXPECT_EQ(call_this(SoundListObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 1020), 0x11u);
    EXPECT_EQ(floats_at(kObj + 1024, 5),
              (std::vector<float>{0.0f, 0.0f, k.want_push, k.want_up, k.want_down}));
    EXPECT_EQ(ld32(kObj + 956), 0u);
  }
  // An unordered value stays as read.
  put_floats(kRes + 52, {nan, nan, nan});
  // NaN fails ordered comparisons, so a test for zero or below does not select the default.
  EXPECT_EQ(call_this(SoundListObject_Setup, kObj), 0);
  EXPECT_TRUE(std::isnan(floats_at(kObj + 1032, 1)[0]));
  EXPECT_TRUE(std::isnan(floats_at(kObj + 1040, 1)[0]));

  EXPECT_EQ(model.call(0).ecx, kObj);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).ecx, kObj);
  EXPECT_EQ(flags.call(0).args[0], 0x3Fu);
  // The log covers all four runs by now, so only the entries of the first are compared.
  EXPECT_EQ(call_log().first(3), (std::vector<std::string>{"Model", "Mask", "Flags"}));
}

// Offsets 4 and 16 hold the scene and the resource. Both are restored on each pass so that one
// alone is missing, and Setup must give -1 before it reaches a fake.
TEST_F(SoundListObjectTest, SetupNeedsSceneAndResource) {
  for (uint32_t which : {4u, 16u}) {
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    st32(kObj + which, 0);
    EXPECT_EQ(call_this(SoundListObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  }
  EXPECT_TRUE(call_log().empty());
}

// D is B minus the stepped A. The cap touches only the stored A: B comes from the uncapped half, 1
// - 0.375 = 0.625, and would differ if the cap were applied first.
TEST_F(SoundListObjectTest, UpdateSwingsAndSnaps) {
  // A > 0: A = 0.5 - 0.25; D = 1 - 0.25 = 0.75 > 0.5: A = 0.375, B = 0.625; A capped at 0.2.
  swing(0.5f, 1.0f, 0.25f, 9.0f);
  // Set beforehand so that the zero read later shows Update clearing this byte.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify"}));
  EXPECT_EQ(ld32(kObj + 1024), bits(0.2f));
  EXPECT_EQ(floats_at(kObj + 1028, 1), (std::vector<float>{0.625f}));
  EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{0.625f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->call(0).args[0], kObj);
  // The listeners get twice B: 2 * 0.625 = 1.25.
  EXPECT_EQ(notify_->call(0).args[1], bits(1.25f));
  EXPECT_EQ(notify_->call(0).args[2], 0u);

  // The same with the negated yaw.
  swing(0.5f, 1.0f, 0.25f, 9.0f, 1);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{-0.625f}));
}

// An A of exactly zero takes the second step, 0.125, and not the 9. B below zero selects the sound
// change, in which the stop comes before the question whether the other sound is playing.
TEST_F(SoundListObjectTest, UpdateBackSwingStartsTheForwardSound) {
  // A = 0 - 0.125; B = -1 < 0: the back sound stops, the forward one starts.
  swing(0.0f, -1.0f, 9.0f, 0.125f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StopById", "Active", "Start", "Notify"}));
  EXPECT_EQ(stop_id_->call(0).ecx, kList);
  EXPECT_EQ(stop_id_->call(0).args[0], 0x1AF0013Eu);
  EXPECT_EQ(stop_id_->call(0).args[1], 1u);
  EXPECT_EQ(active_->call(0).args[0], 0x1AF0013Du);
  const FakeCall& s = start_->call(0);
  EXPECT_EQ(s.ecx, kList);
  EXPECT_EQ(s.args[0], 0x1AF0013Du);
  EXPECT_EQ(s.args[1], kScene + 200);
  EXPECT_EQ(s.args[2], guest_data::DefaultOrientation);
  EXPECT_EQ(s.args[3], 0xFFFFFFFFu);
  EXPECT_EQ(s.args[4], 0u);
  // D = -0.875: B = -0.875, A stays -0.125; value = -1.75.
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{-0.125f, -0.875f}));
  EXPECT_EQ(notify_->call(0).args[1], bits(-1.75f));

  // A sound still playing is not started again; B at or above zero touches no sound.
  active_->returns(1);
  swing(0.0f, -1.0f, 9.0f, 0.125f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  // Counts run on through the whole test: the second update stops the back sound and asks again,
  // but adds no start.
  EXPECT_EQ(start_->count(), 1u);
  EXPECT_EQ(stop_id_->count(), 2u);
  swing(-0.1f, 0.0f, 9.0f, 0.125f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(stop_id_->count(), 2u);
  EXPECT_EQ(active_->count(), 2u);
}

// The two limits behave differently. Beyond 6 the sounds stop and both values return to zero;
// beyond -6 only A is zeroed, B is parked and no sound is stopped.
TEST_F(SoundListObjectTest, UpdateLimits) {
  // D = 0 - (-10) > 6: stopped.
  swing(-10.0f, 0.0f, 9.0f, 0.0f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Notify"}));
  EXPECT_EQ(stop_->call(0).ecx, kList);
  EXPECT_EQ(stop_->call(0).args[0], 1u);
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(notify_->call(0).args[1], bits(0.0f));

  // D = 0 - 10 < -6: parked at -6 pi; the value is 1.0.
  swing(10.0f, 0.0f, 0.0f, 9.0f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 1024), bits(0.0f));
  // These are the float bits of -6 pi, about -18.85. The notified value is then 1.0 and not twice
  // B.
  EXPECT_EQ(ld32(kObj + 1028), 0xC196CBE4u);
  EXPECT_EQ(ld32(kScene + 220), 0xC196CBE4u);
  EXPECT_EQ(notify_->call(1).args[1], bits(1.0f));
  EXPECT_EQ(stop_->count(), 1u);

  // A slow swing below the lower cap: A = -0.5 - 0 -> -0.15; D = 0.5 > 0.5 is false: B = 0.5.
  swing(-0.5f, 0.0f, 9.0f, 0.0f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  // The caps are not symmetric: 0.2 for a positive A, -0.15 for a negative one.
  EXPECT_EQ(ld32(kObj + 1024), bits(-0.15f));
  EXPECT_EQ(floats_at(kObj + 1028, 1), (std::vector<float>{0.5f}));
}

// Update still pops its argument and returns 2, but A is not stepped; one step would have left
// 0.25.
TEST_F(SoundListObjectTest, UpdateWithoutScene) {
  st32(kObj + 4, 0);
  swing(0.5f, 1.0f, 0.25f, 9.0f);
  EXPECT_EQ(call_this(SoundListObject_Update, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kObj + 1024, 1), (std::vector<float>{0.5f}));
}

// Each push adds the push step to A, so 0.125 twice gives 0.25. A being zero beforehand triggers
// the sound change, which stops 0x1AF0013D and starts 0x1AF0013E, the reverse of the back swing in
// Update.
TEST_F(SoundListObjectTest, PushFromRestChangesTheSound) {
  swing(0.0f, 0.0f, 0.0f, 0.0f);
  put_floats(kObj + 1032, {0.125f});
  EXPECT_EQ(call_this(SoundListObject_Push, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StopById", "Active", "Start", "Play"}));
  EXPECT_EQ(stop_id_->call(0).args[0], 0x1AF0013Du);
  EXPECT_EQ(stop_id_->call(0).args[1], 1u);
  EXPECT_EQ(active_->call(0).args[0], 0x1AF0013Eu);
  EXPECT_EQ(start_->call(0).args[0], 0x1AF0013Eu);
  EXPECT_EQ(play_->call(0).args[0], 0x1AF0013Cu);
  EXPECT_EQ(play_->call(0).args[1], kScene);
  EXPECT_EQ(floats_at(kObj + 1024, 1), (std::vector<float>{0.125f}));

  // Moving already: only the push sound.
  EXPECT_EQ(call_this(SoundListObject_Push, kObj, 0u), 4);
  EXPECT_EQ(floats_at(kObj + 1024, 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(stop_id_->count(), 1u);
  EXPECT_EQ(play_->count(), 2u);
}

}  // namespace sound_list_object_test
