/*
 * Checks how a rotating assembly is built, taken down and stepped, by running its routines on
 * objects laid out by hand at fixed guest addresses. The fixture wires one assembly to a scene, a
 * resource node and eight child slots, and puts fakes in place of the child lookup and the sound
 * list calls. A test writes fields by offset, calls a routine, then reads back guest memory, EAX
 * and the log of faked calls. Most tests go through RotatingAssembly_Update, where the switch
 * request, the turn, the target and the carrying of parts meet, so each sets the fields that lead
 * to its branch.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/platform.h"

namespace rotating_assembly_object_test {

// The blocks are spaced so that writes to one cannot reach another: the assembly's last word is at
// kSelf + 1148, and eight parts of 0x1000 bytes end at 0x548000, well below kBlock.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChildren = 0x530000;  // child i at kChildren + 0x400 i
constexpr uint32_t kParts = 0x540000;     // part i at kParts + 0x1000 i, its scene at + 0x800
constexpr uint32_t kBlock = 0x580000;

// For slot 2 these give the child 0x530800, the part 0x542000 and the part's scene 0x542800.
uint32_t child_at(uint32_t i) { return kChildren + 0x400 * i; }
uint32_t part_at(uint32_t i) { return kParts + 0x1000 * i; }
uint32_t part_scene(uint32_t i) { return part_at(i) + 0x800; }

// Offsets the tests rely on: mode at 1020, recorded switch state at 1024, requested state at 1028,
// then four floats each for the rates (1032), the target (1048) and the running total (1064). The
// direction byte is at 1080, the copy of the previous orientation at 1084, four sound lists of 8
// bytes start at 1100, and five effect words start at 1132. In a scene, the position is at 200 and
// the orientation at 216.
class RotatingAssemblyObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 16, kNode);
    // Half a unit of frame time makes a rate of 1 move an angle by 0.5 per update.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 0.0f});
    // The position has w = 1, which is why a part's offset, taken from a w of 0, comes out with w
    // = -1.
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.2f, 0.0f, 0.0f});
    // Mode 1 means turning and direction 1 means upward, so a test that sets neither field gets an
    // upward turn.
    st32(kSelf + 1020, 1);
    st8(kSelf + 1080, 1);
    children.assign(8, 0);
    // Zero stands for an empty slot, and an index of 8 or more also answers zero instead of
    // reading past the vector.
    fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] < 8 ? children[k.args[0]] : 0;
    });
    any = &fake(guest_addr::SoundList_IsAnyActive, "Any").returns(0);
    // The two arguments are addresses, so the floats behind them are copied during the call; later
    // writes to that memory cannot change the record.
    cmd = &fake(guest_addr::SoundList_SendCmd30, "Cmd30").pops(8).does([this](GuestContext&, const FakeCall& k) {
      sent.push_back({ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8), ldf32(k.args[0] + 12),
                      ldf32(k.args[1]), ldf32(k.args[1] + 4), ldf32(k.args[1] + 8), ldf32(k.args[1] + 12)});
    });
  }
  // Fills slot i with a child and its part. The child holds the rest position at + 4, the rest
  // angles at + 132 and the part's address at + 188; the part holds its scene at + 4 and the id
  // 0x700 + i at + 8, which the effect placing test looks for.
  void link_part(uint32_t i, std::initializer_list<float> rest, std::initializer_list<float> angles) {
    children[i] = child_at(i);
    put_floats(child_at(i) + 4, rest);
    put_floats(child_at(i) + 132, angles);
    st32(child_at(i) + 188, part_at(i));
    st32(part_at(i) + 4, part_scene(i));
    st32(part_at(i) + 8, 0x700 + i);
  }
  std::vector<uint32_t> children;
  // Refer to the fakes made in SetUp. A test that installs another fake for the same routine and
  // wants to count its calls must assign the pointer again.
  FakeGuestFunction* any = nullptr;
  FakeGuestFunction* cmd = nullptr;
  // One entry per command: four floats of position, then four of the turned offset.
  std::vector<std::vector<float>> sent;
};

// Both entry points must behave alike: allocate 1152 bytes, run the base constructor, then
// construct the sound list array, in that order. The array call describes four elements of 8 bytes
// from + 1100, so it ends at + 1132, where the effect words begin. It also hands over the element
// destructor.
TEST_F(RotatingAssemblyObjectTest, CreateConstructsTheFourSoundLists) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  auto& array = fake(guest_addr::Crt_ArrayConstructDestructible, "Array").pops(20);
  for (uint32_t entry : {guest_addr::RotatingAssembly_Create, guest_addr::RotatingAssembly_Create_Entry51310}) {
    clear_calls();
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.calls().back().args[0], 1152u);
    EXPECT_EQ(alloc.calls().back().args[1], 0u);
    EXPECT_EQ(base.calls().back().ecx, kBlock);
    const FakeCall& a = array.calls().back();
    EXPECT_EQ(a.args[0], kBlock + 1100);
    EXPECT_EQ(a.args[1], 8u);
    EXPECT_EQ(a.args[2], 4u);
    EXPECT_EQ(a.args[3], guest_addr::ZeroPair_ctor);
    EXPECT_EQ(a.args[4], guest_addr::SoundList_dtor);
    EXPECT_EQ(ld32(kBlock), guest_data::RotatingAssemblyObject_vtable);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Array"}));
  }
  // With no memory the result is 0 and nothing is constructed. The base count is 1, not 2, because
  // clear_calls ran at the start of the second pass, and it would be 2 if the failed creation had
  // gone on.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_this(RotatingAssembly_Create, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.count(), 1u);
}

// The fakes leave 0x1234 and 0x99 in EAX, so getting kSelf back shows that the constructor loads
// its own result after both calls.
TEST_F(RotatingAssemblyObjectTest, ConstructReturnsThis) {
  fake(guest_addr::GameObject_Construct, "Base").returns(0x1234);
  fake(guest_addr::Crt_ArrayConstructDestructible, "Array").pops(20).returns(0x99);
  EXPECT_EQ(call_this(RotatingAssembly_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
}

// The sound list array must be destroyed while the base part still stands, the reverse of the
// order of construction. The array arguments must match those used to construct it, four elements
// of 8 bytes at + 1100.
TEST_F(RotatingAssemblyObjectTest, DestructorsDestroyTheSoundListsFirst) {
  auto& array = fake(guest_addr::Crt_ArrayDestruct, "Array").pops(16);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(RotatingAssembly_DeletingDestructor, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    const FakeCall& a = array.calls().back();
    EXPECT_EQ(a.args[0], self + 1100);
    EXPECT_EQ(a.args[1], 8u);
    EXPECT_EQ(a.args[2], 4u);
    EXPECT_EQ(a.args[3], guest_addr::SoundList_dtor);
    EXPECT_EQ(base.calls().back().ecx, self);
    EXPECT_EQ(call_log().at(0), "Array");
    EXPECT_EQ(call_log().at(1), "Base");
  });
}

TEST_F(RotatingAssemblyObjectTest, DeactivateStopsTheActiveListsAndReleasesTheEffects) {
  // Lists 1 and 3 report sounds (1100 + 8 and 1100 + 24); the other two are tested but must not be
  // stopped.
  fake(guest_addr::SoundList_IsAnyActive, "Any").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = (k.ecx == kSelf + 1108 || k.ecx == kSelf + 1124) ? 1 : 0;
  });
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  auto& release = fake(guest_addr::RotatingAssembly_ReleaseEffects, "Release");
  EXPECT_EQ(call_this(RotatingAssembly_Deactivate, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(stop.call(0).ecx, kSelf + 1108);
  EXPECT_EQ(stop.call(1).ecx, kSelf + 1124);
  EXPECT_EQ(release.call(0).ecx, kSelf);
  // The log fixes the order: a list is stopped right after its own test, before the next one is
  // tested, and the effects are released after the last list.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Any", "Any", "Stop", "Any", "Any", "Stop", "Release"}));
}

// One update adds rate x 0.5 to the orientation and to the running total alike: the rates (0.5, 1,
// -2, 4) give steps of (0.25, 0.5, -1, 2), so yaw goes from 0.2 to 0.7 and the total from 1 to
// 1.5. The orientation from before the step is kept at + 1084.
TEST_F(RotatingAssemblyObjectTest, StepTurnsByTheRatesTimesTheFrameTime) {
  put_floats(kSelf + 1032, {0.5f, 1.0f, -2.0f, 4.0f});
  put_floats(kSelf + 1064, {1.0f, 1.0f, 1.0f, 1.0f});
  put_floats(kSelf + 1048, {9.0f, 5.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(RotatingAssembly_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kSelf + 1084, 4), (std::vector<float>{0.0f, 0.2f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.25f, 0.7f, -1.0f, 2.0f}));
  EXPECT_EQ(floats_at(kSelf + 1064, 4), (std::vector<float>{1.25f, 1.5f, 0.0f, 3.0f}));
  // Yaw 0.7 is still short of the target 5, so the mode stays at turning.
  EXPECT_EQ(ld32(kSelf + 1020), 1u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// The step d = rate x frame time is added unstored: with rate and frame time 1 + 2^-23,
// d = 1 + 2^-22 + 2^-46 is no float, and 4 + d rounds up to 5 + 2^-21 at 53 bits; d stored as a
// float (or rounded at 24 bits) makes 4 + d the midpoint 5 + 2^-22, which rounds to 5. The same
// for the applied total. Expected values worked out by hand.
TEST_F(RotatingAssemblyObjectTest, TheStepIsAddedAsTheX87StackHoldsIt) {
  // Bits 8 and 9 of the x87 control word choose the precision: both are set in 0x037F for
  // extended, both are clear in 0x007F for 24 bits. Floats between 4 and 8 are 2^-21 apart, which
  // makes 5 + 2^-22 an exact tie, and ties go to the even neighbour, 5.
  struct Case {
    uint16_t cw;
    float sum;
  } cases[] = {{0x037F, 5.0f + 0x1p-21f}, {0x007F, 5.0f}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::BaseOverFrameRate, 1.0f + 0x1p-23f);
    // The orientation and the total start from the same 4, so one expected sum serves both. They
    // are reset for the second control word because the update writes them back.
    put_floats(kScene + 216, {4.0f, 0.2f, 0.0f, 0.0f});
    put_floats(kSelf + 1032, {1.0f + 0x1p-23f, 0.0f, 0.0f, 0.0f});
    put_floats(kSelf + 1064, {4.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kSelf + 1048, {9.0f, 5.0f, 9.0f, 9.0f});
    st32(kSelf + 1020, 1);
    call_this(RotatingAssembly_Update, kSelf);
    EXPECT_EQ(ldf32(kScene + 216), k.sum) << std::hex << k.cw;
    EXPECT_EQ(ldf32(kSelf + 1064), k.sum) << std::hex << k.cw;
  }
}

// In mode 0 the orientation is still copied to + 1084, but it is not advanced, and the byte at
// scene + 126 keeps its 1. The empty log shows that the update does not even look up the children,
// although one has a part.
TEST_F(RotatingAssemblyObjectTest, ModeZeroNeitherTurnsNorCarries) {
  st32(kSelf + 1020, 0);
  st8(kScene + 126, 1);
  put_floats(kSelf + 1032, {1.0f, 1.0f, 1.0f, 1.0f});
  link_part(0, {1, 2, 3}, {0, 0, 0});
  EXPECT_EQ(call_this(RotatingAssembly_Update, kSelf), 0);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.0f, 0.2f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kSelf + 1084, 4), (std::vector<float>{0.0f, 0.2f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
  EXPECT_TRUE(call_log().empty());
}

// Turning up, the snap needs start < target < new yaw; turning down, new yaw < target < start.
// Equality on either side is no crossing, so the turn goes on with the mode left at 1.
TEST_F(RotatingAssemblyObjectTest, TargetCrossingSnapsOnlyWhenStrictlyPassed) {
  struct Case { uint8_t dir; float start; float rate; float target; bool snaps; };
  const Case cases[] = {
      {1, 0.25f, 1.0f, 0.5f, true},      // 0.25 -> 0.75 passes 0.5
      {1, 0.25f, 1.0f, 0.75f, false},    // lands exactly on the target
      {1, 0.5f, 1.0f, 0.5f, false},      // starts on the target
      {1, 0.625f, 1.0f, 0.5f, false},    // starts beyond it
      {0, 0.75f, -1.0f, 0.5f, true},     // 0.75 -> 0.25 passes 0.5
      {0, 0.75f, -1.0f, 0.25f, false},
      {0, 0.5f, -1.0f, 0.5f, false},
      {7, 0.75f, -1.0f, 0.5f, true},     // any value but 1 turns down
  };
  for (const Case& k : cases) {
    put_floats(kScene + 216, {0.0f, k.start, 0.0f, 0.0f});
    put_floats(kSelf + 1032, {0.0f, k.rate, 0.0f, 0.0f});
    put_floats(kSelf + 1048, {3.0f, k.target, 4.0f, 5.0f});
    st8(kSelf + 1080, k.dir);
    st32(kSelf + 1020, 1);
    call_this(RotatingAssembly_Update, kSelf);
    // A snap copies the whole target, not just the yaw: x, z and w become 3, 4 and 5 although
    // their rates are 0. It also ends the turn by setting the mode to 0.
    if (k.snaps) {
      EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{3.0f, k.target, 4.0f, 5.0f})) << k.start;
      EXPECT_EQ(ld32(kSelf + 1020), 0u);
    } else {
      EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(k.start + k.rate * 0.5f)) << k.start << " " << k.target;
      EXPECT_EQ(ld32(kSelf + 1020), 1u);
    }
  }
}

// After a snap the yaw is brought into the range from 0 up to but not including two pi, by as many
// whole turns as it takes. Upward, 15 becomes about 8.717 and then 2.434, and exactly two pi
// becomes 0. Downward, -7 becomes about -0.717 and then 5.566. The nested casts round to float
// after each turn, as the stored yaw does.
TEST_F(RotatingAssemblyObjectTest, SnappedYawIsWrappedIntoTheTurn) {
  const float two_pi = 6.2831855f;
  struct Case { uint8_t dir; float start; float rate; float target; float want; };
  const Case cases[] = {
      {1, 0.0f, 100.0f, 15.0f, static_cast<float>(static_cast<float>(15.0f - two_pi) - two_pi)},
      {1, 0.0f, 100.0f, two_pi, 0.0f},
      {0, 0.0f, -100.0f, -7.0f, static_cast<float>(static_cast<float>(-7.0f + two_pi) + two_pi)},
      {0, 0.0f, -100.0f, -1.0f, static_cast<float>(-1.0f + two_pi)},
  };
  for (const Case& k : cases) {
    put_floats(kScene + 216, {0.0f, k.start, 0.0f, 0.0f});
    // A rate of 100 moves the yaw by 50 in one update, far enough to pass any of these targets at
    // once.
    put_floats(kSelf + 1032, {0.0f, k.rate, 0.0f, 0.0f});
    put_floats(kSelf + 1048, {0.0f, k.target, 0.0f, 0.0f});
    st8(kSelf + 1080, k.dir);
    st32(kSelf + 1020, 1);
    call_this(RotatingAssembly_Update, kSelf);
    EXPECT_EQ(ldf32(kScene + 220), k.want) << k.target;
    EXPECT_GE(ldf32(kScene + 220), 0.0f);
    EXPECT_LT(ldf32(kScene + 220), two_pi);
  }
}

// Near 1e30 neighbouring floats lie far more than two pi apart, so subtracting a turn gives the
// same number again and a plain wrapping loop would never end. The update must leave such a yaw as
// it is and still finish the turn. The infinite rate is there to carry the yaw past the target in
// one step.
TEST_F(RotatingAssemblyObjectTest, AnUnboundedTargetYawDoesNotHang) {
  const float inf = std::numeric_limits<float>::infinity();
  put_floats(kSelf + 1032, {0.0f, inf, 0.0f, 0.0f});
  put_floats(kSelf + 1048, {0.0f, 1.0e30f, 0.0f, 0.0f});
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_EQ(ldf32(kScene + 220), 1.0e30f);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
}

TEST_F(RotatingAssemblyObjectTest, PartsAreCarriedRoundTheAssembly) {
  // Rest angles (0, 0, 0.1); the assembly turns to z = 0.1 + pi/2, so the parts turn a quarter
  // about z: the offset (1, 0, 0) from the assembly becomes (0, 1, 0).
  const float half_pi = static_cast<float>(std::numbers::pi / 2);
  put_floats(kNode + 132, {0.0f, 0.0f, 0.1f});
  put_floats(kScene + 216, {0.0f, 0.0f, static_cast<float>(0.1f + half_pi), 0.25f});
  // The target yaw of 9 is out of reach, so no snap disturbs the angles chosen above.
  put_floats(kSelf + 1048, {0.0f, 9.0f, 0.0f, 0.0f});
  link_part(0, {11.0f, 20.0f, 30.0f}, {0.5f, 0.25f, 1.0f});
  link_part(2, {10.0f, 22.0f, 31.0f}, {0.0f, 0.0f, 0.0f});
  children[1] = child_at(1);  // a child without a part
  st32(child_at(1) + 188, 0);
  // Values unlike any position here, so the default vector can be recognised when it is sent for
  // the child without a part.
  put_floats(guest_data::DefaultOrientation, {7.0f, 8.0f, 9.0f, 1.0f});
  // This replaces the silent fake of SetUp: lists 0 and 1 are active and list 2 is not, so slot 2
  // moves its part but sends no command.
  any = &fake(guest_addr::SoundList_IsAnyActive, "Any").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == kSelf + 1100 || k.ecx == kSelf + 1108;
  });
  call_this(RotatingAssembly_Update, kSelf);
  // Step 0: orientation A + C - N, position turned offset + P with w = 0.
  std::vector<float> r0 = floats_at(part_scene(0) + 216, 4);
  // The child's rest angles have three components, so w comes from the assembly's orientation
  // alone, 0.25.
  EXPECT_EQ(r0[0], 0.5f);
  EXPECT_EQ(r0[1], 0.25f);
  EXPECT_EQ(r0[3], 0.25f);
  std::vector<float> p0 = floats_at(part_scene(0) + 200, 4);
  // The turned offset (0, 1, 0) is added to the assembly's (10, 20, 30), giving (10, 21, 30). The
  // sine and cosine of a rounded quarter turn are not exactly 1 and 0, hence the tolerance on x
  // and y; z is untouched by a turn about z and must match exactly.
  EXPECT_NEAR(p0[0], 10.0f, 1e-5);
  EXPECT_NEAR(p0[1], 21.0f, 1e-5);
  EXPECT_EQ(p0[2], 30.0f);
  EXPECT_EQ(p0[3], 0.0f);
  std::vector<float> p2 = floats_at(part_scene(2) + 200, 4);
  EXPECT_NEAR(p2[0], 8.0f, 1e-5);  // offset (0, 2, 1) turns to (-2, 0, 1)
  EXPECT_NEAR(p2[1], 20.0f, 1e-5);
  EXPECT_EQ(p2[2], 31.0f);
  EXPECT_EQ(ld8(part_scene(0) + 126), 0u);
  // Sound lists 0 (a part) and 1 (no part: the default vector and a zero offset) follow.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(cmd->call(0).ecx, kSelf + 1100);
  EXPECT_NEAR(sent[0][0], 10.0f, 1e-5);
  EXPECT_NEAR(sent[0][4], 0.0f, 1e-5);
  EXPECT_NEAR(sent[0][5], 1.0f, 1e-5);
  EXPECT_EQ(sent[0][6], 0.0f);
  EXPECT_EQ(sent[0][7], -1.0f);  // the offset's w: 0 - P.w
  EXPECT_EQ(cmd->call(1).ecx, kSelf + 1108);
  EXPECT_EQ(sent[1], (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  // Every slot was asked for, and lists 2 and 3 were only tested.
  EXPECT_EQ(any->count(), 3u);  // slots 0, 1, 2 have children; slot 3 none
}

// The yaw starts at 0 and this update's step of 0.4 x 0.5 brings it to the node's 0.2. The parts
// must therefore be carried with the orientation after the step; with the one before it they would
// be turned by -0.2 and miss their rest position. The offsets are exact in float, so the compare
// is exact too.
TEST_F(RotatingAssemblyObjectTest, RestAnglesGiveTheIdentityTurn) {
  put_floats(kNode + 132, {0.3f, 0.2f, 0.1f});
  put_floats(kScene + 216, {0.3f, 0.0f, 0.1f, 0.0f});
  put_floats(kSelf + 1032, {0.0f, 0.4f, 0.0f, 0.0f});
  put_floats(kSelf + 1048, {0.0f, 9.0f, 0.0f, 0.0f});
  link_part(5, {1.5f, -2.5f, 3.5f}, {0.0f, 0.0f, 0.0f});
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_EQ(floats_at(part_scene(5) + 200, 4), (std::vector<float>{1.5f, -2.5f, 3.5f, 0.0f}));
  EXPECT_EQ(any->count(), 0u);  // slot 5 has no sound list
}

// A request of 0 against a recorded 1 switches the assembly on. The listeners are told first, then
// the assembly gets its own effect in the word at + 1148. Each slot with a part then starts one
// sound at the part, queues a second on its own list, and gets an effect in the word at 1132 + 4 x
// slot, so slots 1 and 3 use 1136 and 1144.
TEST_F(RotatingAssemblyObjectTest, SwitchOnStartsSoundsAndSpawnsEffects) {
  st32(kSelf + 1020, 0);
  st32(kSelf + 1024, 1);
  st32(kSelf + 1028, 0);
  link_part(1, {0, 0, 0}, {0, 0, 0});
  link_part(3, {0, 0, 0}, {0, 0, 0});
  put_floats(part_scene(1) + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(guest_data::DefaultOrientation, {5.0f, 6.0f, 7.0f, 8.0f});
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // Each spawn returns a new address, so the stored words show which call filled which slot.
  uint32_t next = 0x900000;
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Spawn").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = next;
    next += 0x100;
  });
  auto& start = fake(guest_addr::Sound_StartAtObject, "Start").returns(1);
  std::vector<float> at;
  auto& queue = fake(guest_addr::SoundQueue_StartOnList, "Queue").pops(20).does([&](GuestContext&, const FakeCall& k) {
    // The position is read during the call, from the address passed, and kept for the first call
    // only, that of part 1.
    if (at.empty()) at = floats_at(k.args[1], 4);
  });
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
  EXPECT_EQ(call_this(RotatingAssembly_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kSelf);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 0u);
  ASSERT_EQ(spawn.count(), 3u);
  EXPECT_EQ(spawn.call(0).args[0], 0x010000E5u);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000244u);
  EXPECT_EQ(spawn.call(0).args[2], kScene);
  EXPECT_EQ(spawn.call(0).args[3], 2u);
  EXPECT_EQ(spawn.call(1).args[2], part_scene(1));
  EXPECT_EQ(spawn.call(2).args[2], part_scene(3));
  EXPECT_EQ(ld32(kSelf + 1148), 0x900000u);
  EXPECT_EQ(ld32(kSelf + 1136), 0x900100u);
  EXPECT_EQ(ld32(kSelf + 1144), 0x900200u);
  EXPECT_EQ(start.call(0).args[0], 0x1AF00607u);
  EXPECT_EQ(start.call(0).args[1], part_scene(1));
  EXPECT_EQ(queue.call(0).ecx, kSelf + 1108);
  EXPECT_EQ(queue.call(0).args[0], 0x1AF00608u);
  EXPECT_EQ(at, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(queue.call(0).args[2], guest_data::DefaultOrientation);
  EXPECT_EQ(queue.call(0).args[3], 0xFFFFFFFFu);
  EXPECT_EQ(queue.call(0).args[4], 0u);
  EXPECT_EQ(queue.call(1).ecx, kSelf + 1124);
  EXPECT_EQ(place.call(0).ecx, 0x900100u);
  // The id comes from the part's word at + 8. The next four arguments are the default vector
  // passed by value: 0x40A00000 and 0x41000000 are the bits of its first and last components, 5.0
  // and 8.0.
  EXPECT_EQ(place.call(0).args[0], 0x701u);
  EXPECT_EQ(place.call(0).args[1], 0x40A00000u);
  EXPECT_EQ(place.call(0).args[4], 0x41000000u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Spawn", "Child", "Child", "Start", "Queue", "Spawn",
                                                  "Place", "Child", "Child", "Start", "Queue", "Spawn", "Place"}));
  // Off and on again: the assembly's own effect stays, the parts get new ones.
  st32(kSelf + 1028, 5);
  call_this(RotatingAssembly_Update, kSelf);
  st32(kSelf + 1028, 0);
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_EQ(spawn.count(), 5u);
  EXPECT_EQ(ld32(kSelf + 1148), 0x900000u);
  EXPECT_EQ(ld32(kSelf + 1136), 0x900300u);
}

// The word at + 1148 is already filled, here with 0x77, so the assembly's own spawn is skipped and
// the single spawn is the one for part 0. That one fails, which must leave 0 in its effect word
// and skip the placing call, as there is no object to place.
TEST_F(RotatingAssemblyObjectTest, SwitchOnWithoutAnEffectObjectPlacesNothing) {
  st32(kSelf + 1020, 0);
  st32(kSelf + 1024, 1);
  st32(kSelf + 1028, 0);
  st32(kSelf + 1148, 0x77);
  link_part(0, {0, 0, 0}, {0, 0, 0});
  fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Spawn").returns(0);
  fake(guest_addr::Sound_StartAtObject, "Start");
  fake(guest_addr::SoundQueue_StartOnList, "Queue").pops(20);
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_EQ(spawn.count(), 1u);
  EXPECT_EQ(place.count(), 0u);
  EXPECT_EQ(ld32(kSelf + 1148), 0x77u);
  EXPECT_EQ(ld32(kSelf + 1132), 0u);
}

// A request of 1 switches off: sounds stop, listeners are told with 2 where switching on passes 1,
// and the effects go last. The request is then copied to + 1024, which is what keeps the next
// update from repeating the work.
TEST_F(RotatingAssemblyObjectTest, SwitchOffAndOtherRequests) {
  st32(kSelf + 1020, 0);
  auto& stop = fake(guest_addr::RotatingAssembly_StopAllSounds, "StopAll");
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  auto& release = fake(guest_addr::RotatingAssembly_ReleaseEffects, "Release");
  st32(kSelf + 1024, 0);
  st32(kSelf + 1028, 1);
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StopAll", "Notify", "Release"}));
  EXPECT_EQ(stop.call(0).ecx, kSelf);
  EXPECT_EQ(notify.call(0).args[1], 2u);
  EXPECT_EQ(release.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf + 1024), 1u);
  // No change: nothing.
  clear_calls();
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_TRUE(call_log().empty());
  // Another value is only recorded.
  st32(kSelf + 1028, 9);
  call_this(RotatingAssembly_Update, kSelf);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kSelf + 1024), 9u);
}

// The turn matrix takes the x87 sines and cosines of e = A - N unrounded into its products; each
// element is rounded once, when it is stored. The sines and cosines are those of the host's
// library (the kit's FSIN and FCOS below pi/4); the products and sums follow the rows of the
// matrix, one rounding per step as the control word leaves it. Anchor: at both control words the
// first element cos 0.2 x cos 0.1 is 0x3F79A4C3, where the product of the rounded cosines
// would give 0x3F79A4C4 (worked out apart with exact fractions).
TEST_F(RotatingAssemblyObjectTest, TurnMatrixKeepsTheSinesAndCosinesUnrounded) {
  // With the node's angles at zero, the difference e is simply the assembly's own orientation.
  put_floats(kNode + 132, {0.0f, 0.0f, 0.0f});
  put_floats(kSelf + 1048, {0.0f, 9.0f, 0.0f, 0.0f});
  link_part(0, {11.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 0.0f});
  std::vector<float> m;
  // The fake catches the matrix at the point of use, its third argument, and returns the first
  // argument in EAX.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    m = floats_at(k.args[2], 16);
    g.g_eax = k.args[0];
  });
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    put_floats(kScene + 216, {0.3f, 0.2f, 0.1f, 0.0f});
    call_this(RotatingAssembly_Update, kSelf);
    ASSERT_EQ(m.size(), 16u);
    auto r = [&](double v) { return x87_rounded(cw, v); };
    // The angles are floats widened to double, because the guest holds them as floats; the double
    // 0.3 would be a slightly different angle.
    const double ex = 0.3f, ey = 0.2f, ez = 0.1f;
    const double sx = std::sin(ex), cx = std::cos(ex), sy = std::sin(ey), cy = std::cos(ey), sz = std::sin(ez),
                 cz = std::cos(ez);
    // Listed row by row for a vector multiplied from the left. For a quarter turn about z the
    // first row is (0, 1, 0) and the second (-1, 0, 0), the turn seen in the test of carried
    // parts. A negation is exact, so the order of sign and rounding does not matter.
    const float want[9] = {static_cast<float>(r(cy * cz)),
                           static_cast<float>(r(r(r(cz * sy) * sx) + r(sz * cx))),
                           static_cast<float>(r(r(sz * sx) - r(r(cz * sy) * cx))),
                           static_cast<float>(-r(cy * sz)),
                           static_cast<float>(r(r(cz * cx) - r(r(sz * sy) * sx))),
                           static_cast<float>(r(r(r(sz * sy) * cx) + r(cz * sx))),
                           static_cast<float>(sy),
                           static_cast<float>(-r(cy * sx)),
                           static_cast<float>(r(cy * cx))};
    // The nine values go into the upper left of a matrix with four floats per row: i = 5, second
    // row and third column, is read from m[6]. Comparing bits also tells 0 from -0.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bits(m[4 * (i / 3) + i % 3]), bits(want[i])) << std::hex << cw << " " << i;
    EXPECT_EQ(bits(m[0]), 0x3F79A4C3u) << std::hex << cw;
  }
}

}  // namespace rotating_assembly_object_test
