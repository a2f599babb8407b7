/*
 * Checks the mover's setup, release, sound, detach and zone functions by calling each one on
 * hand-built guest memory and reading the fields back by byte offset. The base fixture lays out a
 * zone that leads through a node to a disc, centre (10, 10) and radius 5 in x and z, and fakes the
 * lookups on that route. A derived fixture adds the matrix routines for the step that rolls the
 * mover over the disc's edge and lets it fall. Tests replace a fake to change one answer, and set
 * the previous and current positions before each call, since the edge step works from the pair.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace reactive_mover_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kZone = 0x520000;
constexpr uint32_t kZoneVtable = 0x521000;
constexpr uint32_t kZoneClass = 0x522000;  // a descriptor derived from the zone control class
constexpr uint32_t kNode = 0x523000;
constexpr uint32_t kDisc = 0x530000;
constexpr uint32_t kDiscScene = 0x531000;
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kSounds = kSelf + 1116;

class ReactiveMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    put_object(kZone, kZoneVtable);
    st32(kZoneVtable, kFn);
    // Builds the chain zone class, zone control class, end. The zone's slot 0 answers the derived
    // descriptor, so the class test has to follow one parent link before it finds a match.
    st32(kZoneClass, guest_data::ZoneControlSmallObject_TypeDescriptor);
    st32(guest_data::ZoneControlSmallObject_TypeDescriptor, 0);
    fake(kFn, "ZoneClass").returns(kZoneClass);
    // The route to the circle: node to disc at 188, disc to its scene object at 4, centre at 200
    // in that. The radius, 5, sits in the disc itself at 1220.
    st32(kNode + 188, kDisc);
    st32(kDisc + 4, kDiscScene);
    put_floats(kDiscScene + 200, {10.0f, 0.0f, 10.0f, 0.0f});
    stf32(kDisc + 1220, 5.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    // Factor of the fall: the step multiplies it by the value at 1020 and takes the product off
    // the height.
    stf32(guest_data::Float_2FE65C, 10.0f);
    stf32(guest_data::Float_2FE658, -1.0f);
    // The lookup with ids yields an index, and the second call turns that index into the node; the
    // 3 lets a test check that it is passed on.
    fake(guest_addr::SmallObject_CallMember240WithId, "MemberIndex").pops(12).returns(3);
    member = &fake(guest_addr::SmallObject_CallMember240, "Member").pops(4).returns(kNode);
    // The model position: the scene object's position, copied out.
    fake(guest_addr::Object_GetModelPosition, "Position").pops(4).does([](GuestContext& g, const FakeCall& call) {
      // Fills the caller's buffer from the scene object and hands the same address back in EAX, so
      // that code using either one works.
      guest_copy(call.args[0], ld32(call.ecx + 4) + 200, 16);
      g.g_eax = call.args[0];
    });
  }
  void place(float x, float y, float z, float w = 0.0f) { put_floats(kScene + 200, {x, y, z, w}); }
  FakeGuestFunction* member;
};

TEST_F(ReactiveMoverTest, SetupStartsTheAlarmAndClearsTheRest) {
  // Covers 1020 up to the end of the object at 1132, so a field that the setup leaves out would
  // still show 0xCD.
  guest_fill(kSelf + 1020, 0xCD, 112);
  stf32(guest_data::ZoneTuningRecord, 12.5f);
  stf32(guest_data::GameClock, 3.25f);
  st32(kVtable + 4 * 37, kFn + 37);
  auto& slot37 = fake(kFn + 37, "Slot37").pops(8);
  EXPECT_EQ(call_this(ReactiveMover_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(slot37.count(), 1u);
  EXPECT_EQ(slot37.call(0).ecx, kSelf);
  EXPECT_EQ(slot37.call(0).args[0], 3u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  for (uint32_t at : {1020u, 1028u, 1032u, 1036u, 1040u, 1044u, 1064u, 1068u, 1072u, 1076u, 1116u, 1120u, 1124u, 1128u})
    EXPECT_EQ(ld32(kSelf + at), 0u) << at;
  EXPECT_EQ(ldf32(kSelf + 1024), 3.25f);
  EXPECT_EQ(ldf32(kSelf + 1080), 12.5f);
  EXPECT_EQ(ldf32(kSelf + 1084), 3.25f);
  EXPECT_EQ(ld8(kSelf + 1088), 0u);
  EXPECT_EQ(ldf32(kSelf + 1092), 5.0f);
  EXPECT_EQ(ld8(kSelf + 1096), 0u);
  EXPECT_EQ(ldf32(kSelf + 1100), 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1104), 0.5f);
  EXPECT_EQ(ld8(kSelf + 1108), 0u);
  EXPECT_EQ(ld8(kSelf + 1109), 0u);
  EXPECT_EQ(ld32(kSelf + 1112), 0xCDCDCDCDu);  // the scale is the appearance's
}

TEST_F(ReactiveMoverTest, ReleaseByCallAndByMessage) {
  // Each state is tried by direct call and by message. By call every state listed but 5 ends as 4;
  // by message the same happens for message 2, while 1 and 3 change nothing.
  struct Case { uint32_t state, message, after_call, after_message; };
  const Case cases[] = {
      {0, 2, 4, 4}, {2, 2, 4, 4}, {3, 2, 4, 4}, {3, 1, 4, 3}, {3, 3, 4, 3},
      {4, 2, 4, 4}, {5, 2, 5, 5}, {6, 2, 4, 4}, {0xFFFFFFFF, 2, 4, 4},
  };
  for (const Case& k : cases) {
    st32(kSelf + 1124, k.state);
    EXPECT_EQ(call_this(ReactiveMover_EnterState4, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1124), k.after_call) << k.state;
    st32(kSelf + 1124, k.state);
    EXPECT_EQ(call_this(ReactiveMover_OnMessage, kSelf, k.message, 77u), 8);
    EXPECT_EQ(ld32(kSelf + 1124), k.after_message) << k.state << " " << k.message;
  }
}

TEST_F(ReactiveMoverTest, MoveSoundStopsOnlyWhilePlaying) {
  for (uint32_t playing : {0u, 1u}) {
    auto& active = fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(playing);
    auto& stop = fake(guest_addr::Sound_StopList, "Stop");
    EXPECT_EQ(call_this(ReactiveMover_StopMoveSound, kSelf), 0);
    EXPECT_EQ(active.call(0).ecx, kSounds);
    EXPECT_EQ(active.call(0).args[0], 0x1AF005FBu);
    ASSERT_EQ(stop.count(), playing);
    if (playing) {
      EXPECT_EQ(stop.call(0).ecx, kSounds);
    }
  }
}

TEST_F(ReactiveMoverTest, DetachStopsTheSoundAndUnlinks) {
  for (uint32_t playing : {0u, 1u}) {
    fake(guest_addr::SoundList_IsIdActive, "Active").pops(4).returns(playing);
    fake(guest_addr::Sound_StopList, "Stop");
    auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
    // The log is emptied on each pass because the order of calls is compared in full below.
    clear_calls();
    EXPECT_EQ(call_this(ReactiveMover_Detach, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(unlink.call(0).ecx, kSelf + 884);
    std::vector<std::string> want = {"Active", "Unlink"};
    if (playing) want = {"Active", "Stop", "Unlink"};
    EXPECT_EQ(call_log(), want);
  }
}

TEST_F(ReactiveMoverTest, HasLeftZoneComparesWithTheDiscRadius) {
  struct Case { float x, z; uint8_t left; };
  // Disc at (10, 10) with radius 5.
  const Case cases[] = {{10, 10, 0}, {14.9f, 10, 0}, {15, 10, 1}, {10, 5, 1}, {13, 14, 1}, {13, 13.9f, 0}, {30, -4, 1}};
  // On the edge counts as left: (13, 14) gives 9 + 16 = 25, not below 25, while (13, 13.9) gives
  // 24.21 and is inside. The height 99 must have no effect.
  for (const Case& k : cases) {
    auto& find = fake(guest_addr::FindSmallObjectAtCharacter, "Find").returns(kZone);
    place(k.x, 99.0f, k.z);
    // Junk in EAX beforehand shows that the low byte is really written; the upper bytes are masked
    // off since the answer is a byte.
    c.g_eax = 0xAAAAAAAA;
    EXPECT_EQ(call_this(ReactiveMover_HasLeftZone, kSelf), 0);
    EXPECT_EQ(c.g_eax & 0xFF, k.left) << k.x << " " << k.z;
    EXPECT_EQ(find.call(0).args[0], 0u);
  }
  auto& index = fake(guest_addr::SmallObject_CallMember240WithId, "MemberIndex").pops(12).returns(3);
  call_this(ReactiveMover_HasLeftZone, kSelf);
  EXPECT_EQ(index.call(0).ecx, kZone);
  EXPECT_EQ(index.call(0).args[0], 0x41000158u);
  EXPECT_EQ(index.call(0).args[1], 0x42000001u);
  EXPECT_EQ(index.call(0).args[2], 0xFFFFFFFFu);
  EXPECT_EQ(member->call(member->count() - 1).args[0], 3u);
}

TEST_F(ReactiveMoverTest, HasLeftZoneWithoutTheZoneAnswersNo) {
  place(40.0f, 0.0f, 40.0f);  // far outside
  enum What { kLying, kNoZone, kOtherClass, kNoNode, kNoDisc };
  // One link of the route is broken in each pass, or the mode byte is set. At 30 out in both x and
  // z an unbroken route would answer yes, so every no comes from that one change.
  for (What w : {kLying, kNoZone, kOtherClass, kNoNode, kNoDisc}) {
    st8(kSelf + 1108, w == kLying ? 1 : 0);
    auto& find = fake(guest_addr::FindSmallObjectAtCharacter, "Find").returns(w == kNoZone ? 0 : kZone);
    st32(kZoneClass, w == kOtherClass ? guest_data::ReactiveMoverObject_TypeDescriptor : guest_data::ZoneControlSmallObject_TypeDescriptor);
    fake(guest_addr::SmallObject_CallMember240, "Member").pops(4).returns(w == kNoNode ? 0 : kNode);
    st32(kNode + 188, w == kNoDisc ? 0 : kDisc);
    c.g_eax = 0xAAAAAAAA;
    EXPECT_EQ(call_this(ReactiveMover_HasLeftZone, kSelf), 0);
    EXPECT_EQ(c.g_eax & 0xFF, 0u) << w;
    // With the byte at 1108 set the answer comes before the zone is even looked up.
    EXPECT_EQ(find.count(), w == kLying ? 0u : 1u);
  }
}

// Starts the mover in zone mode and not yet rolling, with the matrix routines faked. Those fakes
// compute nothing; the tests check which buffers flow from one to the next.
class ZoneEdgeTest : public ReactiveMoverTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it makes the zone, the disc and the member fakes that the
    // edge step relies on.
    ReactiveMoverTest::SetUp();
    find = &fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kZone);
    build = &fake(guest_addr::BuildRotationMatrix, "Build").pops(8);
    axis = &fake(guest_addr::Matrix4_FromAxisAngle, "AxisAngle").pops(4);
    product = &fake(guest_addr::Xgx_MatrixMultiply, "Product").pops(12);
    euler = &fake(guest_addr::RotationToEuler, "Euler").pops(8).does([](GuestContext&, const FakeCall& call) {
      // Four distinct values, so that the rotation written to the scene can be recognised as this
      // output.
      put_floats_at(call.args[0], {0.5f, 1.5f, 2.5f, 3.5f});
    });
    set216 = &fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does([](GuestContext&, const FakeCall& call) {
      guest_copy(call.ecx + 216, call.args[0], 16);
    });
    st8(kSelf + 1108, 1);
    st8(kSelf + 1109, 0);
    // State 3 is one that a release turns into 4, so a release is visible.
    st32(kSelf + 1124, 3);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(kSelf + 1064, {7.0f, 7.0f, 7.0f, 7.0f});
    stf32(kSelf + 1020, 0.25f);
  }
  static void put_floats_at(uint32_t at, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(at, f);
      at += 4;
    }
  }
  // The step compares this position with the scene's current one, both for the crossing and for
  // the speed of the fall.
  void previous(float x, float y, float z) { put_floats(kSelf + 1048, {x, y, z, 0.0f}); }
  FakeGuestFunction *find, *build, *axis, *product, *euler, *set216;
};

TEST_F(ZoneEdgeTest, CrossingTheEdgeSetsTheAxisAndRollsAndFalls) {
  previous(13.0f, 3.0f, 10.0f);  // inside (3 from the centre)
  place(16.0f, 2.0f, 10.0f);     // outside (6 from the centre), outward along +x
  EXPECT_EQ(call_this(ReactiveMover_ZoneEdgeStep, kSelf), 0);
  EXPECT_EQ(find->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find->call(0).args[0], 0x010000E5u);
  EXPECT_EQ(find->call(0).args[1], 0u);
  EXPECT_EQ(ld8(kSelf + 1109), 1u);
  // Axis (n.z, 0, -n.x) for n = (1, 0, 0), angle pi/100.
  EXPECT_EQ(ldf32(kSelf + 1064), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1068), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1072), -1.0f);
  EXPECT_EQ(ld32(kSelf + 1076), 0x3D00ADFDu);
  // Rotation: M from the scene's rotation in mode 4, R from the axis, P = M x R, Euler order 4.
  ASSERT_EQ(build->count(), 1u);
  EXPECT_EQ(build->call(0).args[1], 4u);
  EXPECT_EQ(axis->call(0).args[0], kSelf + 1064);
  // The order of the factors matters, since matrix products do not commute.
  EXPECT_EQ(product->call(0).args[1], build->call(0).ecx);
  EXPECT_EQ(product->call(0).args[2], axis->call(0).ecx);
  EXPECT_EQ(euler->call(0).ecx, product->call(0).args[0]);
  EXPECT_EQ(euler->call(0).args[1], 4u);
  EXPECT_EQ(set216->call(0).ecx, kScene);
  EXPECT_EQ(set216->call(0).args[0], euler->call(0).args[0]);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // y = 2 + ((2 - 3) - 10 * 0.25) = -1.5, below -1: released.
  EXPECT_EQ(ldf32(kScene + 204), -1.5f);
  EXPECT_EQ(ld32(kSelf + 1124), 4u);
}

TEST_F(ZoneEdgeTest, RotationInputIsTheSceneRotation) {
  previous(13.0f, 3.0f, 10.0f);
  place(16.0f, 2.0f, 10.0f);
  build->does([](GuestContext&, const FakeCall& call) {
    EXPECT_EQ(ldf32(call.args[0]), 0.1f);
    EXPECT_EQ(ldf32(call.args[0] + 12), 0.4f);
    EXPECT_NE(call.args[0], kScene + 216u);  // a copy
  });
  call_this(ReactiveMover_ZoneEdgeStep, kSelf);
  // The checks above live inside the fake, so they prove nothing unless it was called.
  EXPECT_EQ(build->count(), 1u);
}

TEST_F(ZoneEdgeTest, EdgeCasesOfTheCrossing) {
  struct Case { float px, pz, x, z; uint8_t rolling; };
  const Case cases[] = {
      {15.0f, 10.0f, 16.0f, 10.0f, 0},  // on the edge before: counted as outside, no crossing
      {14.0f, 10.0f, 15.0f, 10.0f, 1},  // on the edge now: counted as outside, crossing
      {14.0f, 10.0f, 14.5f, 10.0f, 0},  // still inside
      {16.0f, 10.0f, 17.0f, 10.0f, 0},  // outside both times
  };
  for (const Case& k : cases) {
    // A crossing leaves the rolling byte set, so it is cleared or the next case would roll
    // regardless.
    st8(kSelf + 1109, 0);
    st32(kSelf + 1124, 3);
    previous(k.px, 0.0f, k.pz);
    // The height goes from 0 to 50, so in a case that rolls the fall ends at 50 + 50 - 2.5 = 97.5,
    // far above the release height.
    place(k.x, 50.0f, k.z);
    build->clear();
    EXPECT_EQ(call_this(ReactiveMover_ZoneEdgeStep, kSelf), 0);
    EXPECT_EQ(ld8(kSelf + 1109), k.rolling) << k.px << " " << k.x;
    EXPECT_EQ(build->count(), k.rolling) << k.px << " " << k.x;
  }
}

TEST_F(ZoneEdgeTest, AxisAlongTheOutwardDirectionInXZ) {
  previous(10.0f, 0.0f, 12.0f);
  place(13.0f, 0.0f, 14.0f, 0.0f);  // d = (3, 4): n = (0.6, 0, 0.8)
  // The fall takes the height to -2.5, below the usual -1, so the limit is lowered to keep the
  // mover from being released.
  stf32(guest_data::Float_2FE658, -1000.0f);
  call_this(ReactiveMover_ZoneEdgeStep, kSelf);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1064), 0.8f);
  EXPECT_EQ(ldf32(kSelf + 1068), 0.0f);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1072), -0.6f);
  EXPECT_EQ(ld32(kSelf + 1124), 3u);  // above the release height
}

TEST_F(ZoneEdgeTest, TooShortADirectionKeepsTheAxisButRolls) {
  // The circle shrinks to 0.001 so that a point 0.005 from the centre is outside it and yet below
  // the minimum length of 0.01.
  stf32(kDisc + 1220, 0.001f);
  previous(10.0f, 0.0f, 10.0f);   // the centre
  place(10.005f, 0.0f, 10.0f);    // outside the tiny circle, closer than the normalising minimum
  call_this(ReactiveMover_ZoneEdgeStep, kSelf);
  EXPECT_EQ(ld8(kSelf + 1109), 1u);
  for (uint32_t at = 1064; at <= 1076; at += 4) EXPECT_EQ(ldf32(kSelf + at), 7.0f) << at;
  EXPECT_EQ(build->count(), 1u);
}

TEST_F(ZoneEdgeTest, RollingGoesOnAndFallsFasterEachUpdate) {
  st8(kSelf + 1109, 1);
  stf32(guest_data::Float_2FE658, -1000.0f);
  previous(30.0f, 4.0f, 10.0f);
  place(31.0f, 4.0f, 10.0f);
  call_this(ReactiveMover_ZoneEdgeStep, kSelf);
  EXPECT_EQ(ldf32(kScene + 204), 1.5f);  // 4 + ((4 - 4) - 2.5)
  EXPECT_EQ(ldf32(kSelf + 1064), 7.0f);  // no crossing: the axis stays
  previous(31.0f, 4.0f, 10.0f);           // the update stores the position it ended with
  call_this(ReactiveMover_ZoneEdgeStep, kSelf);
  // The last step's change of height is carried over, so the drop grows from 2.5 to 5.
  EXPECT_EQ(ldf32(kScene + 204), -3.5f);  // 1.5 + ((1.5 - 4) - 2.5)
  EXPECT_EQ(ld32(kSelf + 1124), 3u);
}

TEST_F(ZoneEdgeTest, AxisAndFallKeepEachStepAtTheControlWord) {
  // The outward difference, its squared length, root and reciprocal and the fall's differences stay
  // on the x87 stack until the axis components and the height are stored. Expected bits worked out
  // with exact fractions, each x87 step rounded to 53 or 24 bits and each store to a float.
  struct Case {
    uint16_t cw;
    uint32_t axis_x, axis_z, y;
  };
  // The two control words change the x component and the height by one unit in the last place; the
  // z component comes out the same.
  for (const Case& k : {Case{0x037F, 0x3ECCAAA5, 0xBF684BB3, 0x3E83220F},
                        Case{0x007F, 0x3ECCAAA6, 0xBF684BB3, 0x3E832210}}) {
    c.g_fpu_cw = k.cw;
    // Each pass needs the crossing again, and with it the positions below, because the step moves
    // the height.
    st8(kSelf + 1109, 0);
    stf32(guest_data::Float_2FE65C, 0x1.dec80cp-1f);
    stf32(kSelf + 1020, 0x1.c4986p+1f);
    previous(12.0f, 0x1.b64452p-1f, 10.0f);
    place(0x1.95f27cp+4f, 0x1.1aca58p+1f, 0x1.0c58e2p+4f, 0x1.194174p+1f);
    EXPECT_EQ(call_this(ReactiveMover_ZoneEdgeStep, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1064), k.axis_x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1068), 0u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1072), k.axis_z) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 204), k.y) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1124), 3u);
  }
}

TEST_F(ZoneEdgeTest, CrossingComparesTheKeptSquaredDistance) {
  // The previous position lies 5.9e-7 inside the radius-5 circle in squared distance: 53-bit
  // steps see it inside (a crossing), while at 24 bits the sum rounds to 25, on the edge (worked
  // out with exact fractions).
  for (auto [cw, rolling] : {std::pair<uint16_t, uint8_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    st8(kSelf + 1109, 0);
    previous(0x1.9fe896p+3f, 0.0f, 0x1.c0118cp+3f);
    // Outside by any rounding, 6 from the centre, so the result hangs on the previous position
    // alone.
    place(16.0f, 50.0f, 10.0f);
    build->clear();
    EXPECT_EQ(call_this(ReactiveMover_ZoneEdgeStep, kSelf), 0);
    EXPECT_EQ(ld8(kSelf + 1109), rolling) << std::hex << cw;
    EXPECT_EQ(build->count(), rolling) << std::hex << cw;
  }
}

TEST_F(ZoneEdgeTest, NothingWithoutZoneModeOrZone) {
  enum What { kNotLying, kNoZone, kOtherClass, kNoNode };
  // One condition is withdrawn per pass. If the step ran, the fall would take the height from 2 to
  // -1.5, so a height still at 2 shows that it left early.
  for (What w : {kNotLying, kNoZone, kOtherClass, kNoNode}) {
    st8(kSelf + 1108, w == kNotLying ? 0 : 1);
    st8(kSelf + 1109, 1);  // even a rolling object stays put
    fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(w == kNoZone ? 0 : kZone);
    st32(kZoneClass, w == kOtherClass ? guest_data::ReactiveMoverObject_TypeDescriptor : guest_data::ZoneControlSmallObject_TypeDescriptor);
    fake(guest_addr::SmallObject_CallMember240, "Member").pops(4).returns(w == kNoNode ? 0 : kNode);
    previous(13.0f, 3.0f, 10.0f);
    place(16.0f, 2.0f, 10.0f);
    build->clear();
    EXPECT_EQ(call_this(ReactiveMover_ZoneEdgeStep, kSelf), 0);
    EXPECT_EQ(build->count(), 0u) << w;
    EXPECT_EQ(ldf32(kScene + 204), 2.0f) << w;
    EXPECT_EQ(ldf32(kSelf + 1064), 7.0f) << w;
  }
}

}  // namespace reactive_mover_test
