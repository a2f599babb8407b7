/*
 * Drives the path travel routines with a hand-built object, scene object and follower, while the
 * engine calls and virtual slots they make are replaced by fakes. The fixture wires the vtables;
 * each test then sets fields by offset, calls one routine or a sequence of them, and checks the
 * fields, the recorded calls and EAX. State carries over from call to call within a test, so later
 * expectations build on earlier steps. The shuttle tests must fill the jump table first, because
 * the step picks its case from there.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace path_travel_test {

// The blocks lie far enough apart that offsets such as +1196 stay inside their own block.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFollower = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kFollowerVtable = 0x541000;
constexpr uint32_t kSlot123 = 0x600000, kSlot124 = 0x600100, kSlot37 = 0x600200, kDelete = 0x600300,
                   kDistance = 0x600400;

class PathTravelTest : public GuestTest {
 protected:
  // The object gets slots 123, 124 and 37. The follower gets slot 0, deletion, and slot 2 at byte
  // 8, the distance query. The follower is not attached here: each test stores it at +1176 when it
  // needs one.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 124, kSlot124);
    st32(kVtable + 4 * 37, kSlot37);
    put_object(kFollower, kFollowerVtable);
    st32(kFollowerVtable, kDelete);
    st32(kFollowerVtable + 8, kDistance);
  }
  // The jump table of a step: entry i = the routine's own address + the case body's offset.
  void table(uint32_t at, uint32_t entry, std::vector<uint32_t> offsets) {
    // Entries must equal entry + offset exactly, or the step treats them as unknown targets and
    // jumps to them.
    for (size_t i = 0; i < offsets.size(); ++i) st32(at + 4 * static_cast<uint32_t>(i), entry + offsets[i]);
  }
};

TEST_F(PathTravelTest, CreateFollowerPlacesAtTheArgumentOrTheBase) {
  // Allocation and constructor answer the same address, so the follower the routine stores is the
  // prepared one.
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "Ctor").returns(kFollower);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  // The fake moves the scene object as real placement would, to a position unlike the base, so
  // that the copy back can be seen.
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20).does([this](GuestContext&, const FakeCall&) {
    put_floats(kScene + 200, {7, 8, 9, 1});
  });
  auto& place_b = fake(guest_addr::PathFollower_PlaceObjectAtNearerEnd, "PlaceB").pops(20);
  put_floats(kObject + 1024, {1, 2, 3, 4});
  // The three arguments make 12 popped bytes. Position 0 selects placement from the base at +1024.
  EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, 0x0B000005u, 6u, 0u), 12);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(ld32(kObject + 1176), kFollower);
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  EXPECT_EQ(init.call(0).args[0], 0x0B000005u);
  EXPECT_EQ(init.call(0).args[1], 6u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  EXPECT_EQ(place.call(0).ecx, kFollower);
  // The coordinates are compared as float bits because they travel as plain words.
  EXPECT_EQ(place.call(0).args[0], bits(1.0f));
  EXPECT_EQ(place.call(0).args[3], bits(4.0f));
  EXPECT_EQ(place.call(0).args[4], kScene);
  // The base has changed from 1, 2, 3, 4 to what the placement wrote at the scene object's +200.
  EXPECT_EQ(floats_at(kObject + 1024, 4), (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(ld8(kObject + 561) & 1u, 1u);
  // A second call returns the follower as it is.
  clear_calls();
  EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, 0x0B000005u, 6u, 0u), 12);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_TRUE(call_log().empty());
  // With a position argument: the nearer-end placement from that position.
  st32(kObject + 1176, 0);
  constexpr uint32_t kPos = 0x550000;
  put_floats(kPos, {10, 20, 30, 40});
  call_this(HandleTimedObject_CreatePathFollower, kObject, 5u, 0u, kPos);
  ASSERT_EQ(place_b.count(), 1u);
  // The second word is y, 20.0 from the argument; the base position would have given 8.0.
  EXPECT_EQ(place_b.call(0).args[1], bits(20.0f));
}

TEST_F(PathTravelTest, CreateFollowerFailures) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "Ctor").returns(kFollower);
  // Init answers 0 in AL, which stands for a failed start.
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  uint32_t word_at_delete = 0;
  // The fake notes the object's follower word at the moment of deletion, which shows the order:
  // stored first, deleted next, cleared last.
  auto& del = fake(kDelete, "Delete").pops(4).does([&](GuestContext&, const FakeCall&) {
    word_at_delete = ld32(kObject + 1176);
  });
  for (uint32_t id : {0xFFFFFFFFu, 0x0B000000u}) {
    EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, id, 0u, 0u), 12);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // A refused ID must not even allocate.
  EXPECT_EQ(alloc.count(), 0u);
  // An invalid ID answers 0 before the follower word is looked at: a stale word there is neither
  // answered nor touched.
  st32(kObject + 1176, 0x1234);
  for (uint32_t id : {0xFFFFFFFFu, 0x0B000000u}) {
    EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, id, 0u, 0u), 12);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kObject + 1176), 0x1234u);
  }
  EXPECT_EQ(alloc.count(), 0u);
  // A failed start: the new follower is stored, then deleted and the word cleared again.
  st32(kObject + 1176, 0);
  EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, 7u, 0u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObject + 1176), 0u);
  ASSERT_EQ(del.count(), 1u);
  // Deletion goes through slot 0 with the argument 1.
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(del.call(0).ecx, kFollower);
  EXPECT_EQ(word_at_delete, kFollower) << "the follower was stored before its start was tried";
  // With no memory the constructor is skipped, and the answer is 0 as for a failed start.
  alloc.returns(0);
  EXPECT_EQ(call_this(HandleTimedObject_CreatePathFollower, kObject, 7u, 0u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PathTravelTest, FollowPathPingPongAndYawOnly) {
  st32(kObject + 1176, kFollower);
  stf32(kObject + 1060, 2.5f);
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  // Each call counts as standing at an end, so the end handling runs every time.
  auto& at_end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  // The point takes +8 to +20 and the rotation follows from +24, with yaw second at +28.
  put_floats(kFollower + 8, {1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f});
  st32(kFollower + 52, 0);
  st16(kFollower + 56, 0);
  st8(kFollower + 59, 1);
  // 0x8130 sets bits 15, 8, 5 and 4: copy yaw, copy rotation, turn round at an end, and clear the
  // trigger there.
  st16(kObject + 1020, 0x8130);
  // Bits 0, 1 and 12 are set. Arrival drops 1 and 12 and adds 15, which leaves 0x8001.
  st16(kObject + 560, 0x1003);
  st32(kObject + 956, 0x1001);
  put_floats(kScene + 216, {9, 9, 9, 9});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(HandleTimedObject_FollowPath, kObject), 0);
  EXPECT_EQ(adv.call(0).args[0], bits(2.5f));
  EXPECT_EQ(adv.call(0).args[1], 1u);
  // Point index 0 at an end means that the mover is at the start.
  EXPECT_EQ(ld8(kObject + 1022), 1u);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(ld16(kObject + 560), 0x8001u);
  EXPECT_EQ(ld16(kFollower + 56), 4u);
  // The direction byte is negated: 1 becomes 0xFF, which is -1 as a signed byte.
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(floats_at(kObject + 1024, 4), (std::vector<float>{1, 2, 3, 4}));
  // Only the second float changes although bit 8 is set too, since yaw alone goes first.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{9, 0.2f, 9, 9}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Next end: back to forwards; not at point 0; rotation copied whole with bit 8 alone.
  st32(kFollower + 52, 3);
  // 0x0120 leaves out bits 15 and 4, so the whole rotation is copied and the trigger bits are not
  // touched.
  st16(kObject + 1020, 0x0120);
  call_this(HandleTimedObject_FollowPath, kObject);
  EXPECT_EQ(ld8(kObject + 1022), 0u);
  EXPECT_EQ(ld16(kFollower + 56), 0u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  at_end.returns(0);
  // Without a follower not one engine call may be made.
  st32(kObject + 1176, 0);
  clear_calls();
  call_this(HandleTimedObject_FollowPath, kObject);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PathTravelTest, StepPointWrappedAndRetarget) {
  st32(kObject + 1176, kFollower);
  st16(kFollower + 56, 0x4);
  uint32_t seen = 0;
  // The flags are read inside the step, the only time the loop bit is set: 4 becomes 5 and goes
  // back to 4, with the backward bit kept.
  fake(guest_addr::PathFollower_StepToNextPoint, "Step").does([&](GuestContext&, const FakeCall&) { seen = ld16(kFollower + 56); });
  call_this(HandleTimedObject_StepPointWrapped, kObject);
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(ld16(kFollower + 56), 4u);

  auto& find = fake(guest_addr::PathFollower_FindNearerEnd, "Find").pops(4).returns(2);
  auto& dir = fake(guest_addr::PathFollower_SetDirectionByLimit, "Dir").pops(4);
  // The lookup answers the point the follower is already at, so no new direction is set.
  st32(kFollower + 52, 2);
  EXPECT_EQ(call_this(HandleTimedObject_RetargetToPosition, kObject, 0x777u), 4);
  EXPECT_EQ(find.call(0).args[0], 0x777u);
  EXPECT_EQ(dir.count(), 0u);
  st32(kFollower + 52, 0);
  st16(kObject + 560, 0x0003);
  call_this(HandleTimedObject_RetargetToPosition, kObject, 0x777u);
  // The count is still 1 from the first call: a busy mover returns before the lookup.
  EXPECT_EQ(find.count(), 1u);  // busy: bit 1 set
  st16(kObject + 560, 0x0001);
  call_this(HandleTimedObject_RetargetToPosition, kObject, 0x777u);
  EXPECT_EQ(dir.call(0).args[0], 2u);
  EXPECT_EQ(ld32(kObject + 956) & 0x1000u, 0x1000u);
  // Bit 0 is kept and bit 12 added.
  EXPECT_EQ(ld16(kObject + 560), 0x1001u);
}

TEST_F(PathTravelTest, ShuttleStartTakesTurnRateAndStartPoint) {
  st32(kObject + 16, kNode);
  st32(kObject + 1176, kFollower);
  // The turn value 3.0 at 60 frames is expected as 0.05 for each step.
  stf32(kNode + 68, 3.0f);
  st32(kNode + 84, 1);
  stf32(guest_data::FrameRateF, 60.0f);
  // Bit 9 is what lets the node's turn value count.
  st32(kObject + 952, 0x200);
  st8(kObject + 1187, 4);
  // The target point and the state start out non-zero so that their reset can be seen.
  st8(kObject + 1185, 9);
  st32(kObject + 956, 3);
  fake(kSlot123, "Base").returns(2);
  auto& act = fake(kSlot37, "Activate").pops(8);
  // The fake fills the follower's point, which must then show up in both the base and the scene
  // position.
  auto& set = fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4).does([this](GuestContext&, const FakeCall&) {
    put_floats(kFollower + 8, {5, 6, 7, 8});
  });
  EXPECT_EQ(call_this(PathShuttleObject_Start, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObject + 1180), static_cast<float>(3.0 / 60.0));
  EXPECT_EQ(act.call(0).args[0], 0u);
  // The point passed is the stored start point 4, not the target point 9.
  EXPECT_EQ(set.call(0).args[0], 4u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(floats_at(kObject + 1024, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld8(kObject + 1020) & 0x10u, 0x10u);
  EXPECT_EQ(ld8(kObject + 1185), 0u);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  // Without bit 9 the rate is 0; the sound class copies the state and answers 2 even on failure.
  st32(kObject + 952, 0);
  st32(kNode + 84, 0);
  call_this(PathShuttleObject_Start, kObject);
  EXPECT_EQ(ldf32(kObject + 1180), 0.0f);
  // An answer other than 2 from the base start is a failure, and 1 will do for that.
  fake(kSlot123, "Base").returns(1);
  st32(kObject + 956, 7);
  st32(kObject + 1196, 0);
  EXPECT_EQ(call_this(PathShuttleObject_Start, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  call_this(PathShuttleSoundObject_Start, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  // The failed start returned before the state was reset, so the old 7 is what gets copied.
  EXPECT_EQ(ld32(kObject + 1196), 7u);
  // With no scene object the start fails before it calls a slot.
  st32(kObject + 4, 0);
  call_this(PathShuttleObject_Start, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(PathTravelTest, SerializeStartPoint) {
  // An arbitrary address: what counts is that it becomes the this pointer of the next call.
  fake(guest_addr::GetBitStream, "Stream").returns(0x43CE80);
  auto& ser = fake(guest_addr::BitStream_Serialize8, "Ser").pops(4);
  call_this(PathShuttleObject_SerializeStartPoint, kObject);
  EXPECT_EQ(ser.call(0).ecx, 0x43CE80u);
  EXPECT_EQ(ser.call(0).args[0], kObject + 1187);
}

TEST_F(PathTravelTest, ShuttleStatesThroughTheJumpTable) {
  table(guest_data::PathShuttleObject_StepState_JumpTable, guest_addr::PathShuttleObject_StepState, {0x27, 0x3F, 0xF3, 0x11E});
  st32(kObject + 1176, kFollower);
  // 0x66 stands for the base step's answer, which the shuttle step must hand on.
  fake(kSlot124, "Step").returns(0x66);
  auto& at_end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
  // Outside 1..4: only the slot.
  for (uint32_t s : {0u, 5u}) {
    // 0 and 5 are the values just outside the handled range; 0 is caught because 0 - 1 wraps.
    st32(kObject + 956, s);
    EXPECT_EQ(call_this(PathShuttleObject_StepState, kObject), 0);
    EXPECT_EQ(c.g_eax, 0x66u);
    EXPECT_EQ(ld32(kObject + 956), s);
  }
  st32(kObject + 956, 1);
  call_this(PathShuttleObject_StepState, kObject);
  // Starting takes a step of its own: no turn or arrival check is made until the next call.
  EXPECT_EQ(ld32(kObject + 956), 2u);
  EXPECT_EQ(ld8(kObject + 561) & 0x10u, 0x10u);
  // Travelling to the end of the path: yaw turns by -rate; at the end the start point is kept.
  stf32(kObject + 1180, 0.25f);
  stf32(kScene + 220, 1.0f);
  call_this(PathShuttleObject_StepState, kObject);
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  EXPECT_EQ(ld32(kObject + 956), 2u);
  at_end.returns(1);
  // The point index at the end, 6, is what must be kept as the start point at +1187. This arriving
  // step also turns, so yaw falls to 0.5.
  st32(kFollower + 52, 6);
  call_this(PathShuttleObject_StepState, kObject);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  EXPECT_EQ(ld8(kObject + 1187), 6u);
  // Start backwards reverses the follower.
  st8(kFollower + 59, 1);
  st32(kObject + 956, 3);
  call_this(PathShuttleObject_StepState, kObject);
  EXPECT_EQ(ld32(kObject + 956), 4u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  // Travelling back to a known target: arrival when its distance is not below the follower's.
  st8(kObject + 1186, 1);
  st8(kObject + 1185, 2);
  stf32(kFollower + 40, 5.0f);
  auto& dist = fake(kDistance, "Distance").pops(4).returns_st0(4.0);
  auto& set = fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4);
  call_this(PathShuttleObject_StepState, kObject);
  // Yaw stood at 0.5 after the arriving step; the way back adds 0.25.
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);
  EXPECT_EQ(dist.call(0).args[0], 2u);
  // 4.0 is below the follower's 5.0, so the point still lies ahead on the way back.
  EXPECT_EQ(set.count(), 0u);
  EXPECT_EQ(ld32(kObject + 956), 4u);
  // Equal distances count as arrived.
  dist.returns_st0(5.0);
  st16(kObject + 560, 0x1001);
  call_this(PathShuttleObject_StepState, kObject);
  EXPECT_EQ(set.call(0).args[0], 2u);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  EXPECT_EQ(ld16(kObject + 560), 0x8001u);
  // The reversal made at the start of the trip is undone on arrival.
  EXPECT_EQ(ld8(kFollower + 59), 1u);
}

TEST_F(PathTravelTest, SoundShuttleSoundsAtStartAndArrival) {
  table(guest_data::PathShuttleSoundObject_StepState_JumpTable, guest_addr::PathShuttleSoundObject_StepState,
        {0x28, 0x60, 0x151, 0x19C});
  st32(kObject + 1176, kFollower);
  fake(kSlot124, "Step").returns(3);
  // Answering 1 from the outset does no harm in state 1, which does not ask; the travel state
  // arrives on its first call.
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  auto& start = fake(guest_addr::Sound_StartOnListAtObject, "Start").pops(8);
  // The two state words get different values to show that the step runs on +1196 and leaves +956
  // alone.
  st32(kObject + 956, 0x1000);
  st32(kObject + 1196, 1);
  call_this(PathShuttleSoundObject_StepState, kObject);
  EXPECT_EQ(ld32(kObject + 1196), 2u);
  EXPECT_EQ(stop.call(0).ecx, kObject + 1188);
  EXPECT_EQ(stop.call(0).args[0], 1u);
  EXPECT_EQ(start.call(0).args[0], 0x1AF006BEu);
  EXPECT_EQ(start.call(0).args[1], kScene);
  // Arrival at the end of the path, checked next, does not touch this word either; only a known
  // target clears its bit 12.
  EXPECT_EQ(ld32(kObject + 956), 0x1000u);
  call_this(PathShuttleSoundObject_StepState, kObject);
  EXPECT_EQ(ld32(kObject + 1196), 0u);
  EXPECT_EQ(start.call(1).args[0], 0x1AF006BFu);
  EXPECT_EQ(c.g_eax, 3u);
  // Arrival at a known target clears bit 12 of +956.
  st8(kObject + 1186, 1);
  // The state is 2, forwards, where a point distance no greater than the follower's means arrival.
  fake(kDistance, "Distance").pops(4).returns_st0(0.0);
  fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4);
  st32(kObject + 1196, 2);
  call_this(PathShuttleSoundObject_StepState, kObject);
  EXPECT_EQ(ld32(kObject + 1196), 0u);
  // Bit 12 was the only bit set, so the word ends at 0.
  EXPECT_EQ(ld32(kObject + 956), 0u);
  EXPECT_EQ(start.call(2).args[0], 0x1AF006BFu);
}

}  // namespace path_travel_test
