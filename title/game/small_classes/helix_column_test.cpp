#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_small_classes.h"

namespace helix_column_test {

constexpr uint32_t kColumn = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kAsset = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kCharacter = 0x550000;
constexpr uint32_t kCharScene = 0x560000;
constexpr uint32_t kTraveller = 0x570000;
constexpr uint32_t kTravScene = 0x580000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class HelixColumnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kColumn, kVtable);
    st32(kColumn + 4, kScene);
    st32(kColumn + 16, kNode);
    st32(kNode + 52, 0x0C000001);
    // Path A = (0, 0, 0), B = (0, 10, 0): the point list 16 bytes past the offset word.
    st32(kAsset + 76, 16);
    put_floats(kAsset + 92, {0, 0, 0});
    put_floats(kAsset + 92 + 40, {0, 10, 0});
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatTwoPi, 6.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatHalfPi, 1.5f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    stf32(guest_data::Float_310404, 0.25f);
    stf32(guest_data::Float_2F0AF0, 0.8f);
    stf32(guest_data::Float_2FE094, 1.0f);
    stf32(guest_data::Float_3157F4, 2.0f);
    find_ = &fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
    fake(guest_addr::RotateVectorAboutY, "Turn").does([](GuestContext& g, const FakeCall& k) {
      float r = as_float(k.args[3]), a = as_float(k.args[5]);
      put4(k.args[0], {static_cast<float>(r * std::sin(a)), 0, static_cast<float>(r * std::cos(a)), 0});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    fake(guest_addr::LargeVectorRoutineB, "Nearest").does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[4], 0.25f);
    });
  }
  static void put4(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  // The character test with A = (0.1, 0.2, 0.3), B = (1.7, 10.3, 0.9), the nearest point Q and the
  // character at P, at the control word cw; the character must count as inside.
  void character_test(uint32_t cw, std::array<float, 4> q, std::initializer_list<float> p) {
    c.g_fpu_cw = cw;
    st32(kColumn + 956, 1);
    st32(kCharacter + 4, kCharScene);
    put_floats(kAsset + 92, {0.1f, 0.2f, 0.3f});
    put_floats(kAsset + 132, {1.7f, 10.3f, 0.9f});
    fake(guest_addr::VectorRoutineC, "Nearest").does([q](GuestContext& g, const FakeCall& f) {
      GuestVec4{f.args[0]}.store(q);
      g.g_eax = f.args[0];
    });
    fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
    put_floats(kCharScene + 200, p);
    call_this(HelixColumn_TestCharacter, kColumn, kCharacter);
    ASSERT_EQ(c.al(), 1u) << std::hex << cw;
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(HelixColumnTest, SmallMethods) {
  put_floats(kCharacter + 2180, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Character_GetVector2180, kCharacter, 0x590000u), 4);
  EXPECT_EQ(c.g_eax, 0x590000u);
  EXPECT_EQ(floats_at(0x590000, 4), (std::vector<float>{1, 2, 3, 4}));
  // The state setter tells the character only on a change to 2.
  constexpr uint32_t kCharVtable = 0x5A0000;
  put_object(kCharacter, kCharVtable);
  st32(kCharVtable + 4 * 125, 0x600000);
  auto& told = fake(0x600000, "Told").pops(4);
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kColumn + 8, 0x77);
  st32(kColumn + 956, 2);
  EXPECT_EQ(call_this(HelixColumn_SetState, kColumn, 2u, 0u), 8);
  EXPECT_EQ(told.count(), 0u);
  st32(kColumn + 956, 1);
  call_this(HelixColumn_SetState, kColumn, 2u, 0u);
  EXPECT_EQ(told.call(0).args[0], 0x77u);
  EXPECT_EQ(ld32(kColumn + 956), 2u);
  // Stop effects without emitters: only the sound list.
  fake(guest_addr::Sound_StopList, "Stop");
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(0);
  clear_calls();
  call_this(HelixColumn_StopEffects, kColumn);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log().front(), "Stop");
  EXPECT_EQ(call_log().size(), 6u);
}

TEST_F(HelixColumnTest, ActivateAndSpawn) {
  put_floats(kScene + 200, {1, 2, 3, 0});
  st32(kColumn + 8, 0x55);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kTraveller);
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(0);
  EXPECT_EQ(call_this(HelixColumn_Activate, kColumn), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kColumn + 956), 1u);
  EXPECT_EQ(create.call(0).args[1], 0x040000C1u);
  EXPECT_EQ(create.call(0).args[2], bits(1.0f));
  EXPECT_EQ(place.call(0).args[0], 0x55u);
  EXPECT_EQ(ld32(kTraveller + 552) & 0x20u, 0x20u);
  st32(kTraveller + 8, 0x1234);
  constexpr uint32_t kRecord = 0x590000;
  EXPECT_EQ(call_this(HelixColumn_SpawnTraveller, kColumn, 0u, kRecord, 0u), 12);
  EXPECT_EQ(create.call(1).args[1], 0x040001A3u);
  EXPECT_EQ(ld32(kRecord + 12), 0x1234u);
}

TEST_F(HelixColumnTest, CharacterTest) {
  st32(kColumn + 956, 1);
  st32(kCharacter + 4, kCharScene);
  fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
    float y = ldf32(k.args[3] + 4);
    y = y < 0 ? 0 : y > 10 ? 10 : y;
    put4(k.args[0], {0, y, 0, 0});
    g.g_eax = k.args[0];
  });
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.125);
  // One unit along x at height 5: inside (1 < 4), fraction 0.5, distance 1.
  put_floats(kCharScene + 200, {1, 5, 0, 0});
  stf32(kCharScene + 220, 0.25f);
  EXPECT_EQ(call_this(HelixColumn_TestCharacter, kColumn, kCharacter), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kColumn + 1024), 0.5f);
  EXPECT_EQ(ldf32(kColumn + 1032), 1.0f);
  EXPECT_EQ(ld32(kColumn + 1036), 0x3C23D70Au);
  EXPECT_EQ(ldf32(kColumn + 1028), static_cast<float>(std::atan2(-1.0, 0.0)));
  EXPECT_EQ(ldf32(kColumn + 1040), 0.125f);
  EXPECT_EQ(ld32(kColumn + 1044), 0u);
  float sent = as_float(wrap.call(0).args[0]);
  float angle = static_cast<float>(std::atan2(-1.0, 0.0));
  EXPECT_EQ(sent, static_cast<float>((1.5 + static_cast<double>(angle)) - 0.25));
  // On the plane through A counts as inside; below it and at the capture distance is outside.
  put_floats(kCharScene + 200, {1, 0, 0, 0});
  call_this(HelixColumn_TestCharacter, kColumn, kCharacter);
  EXPECT_EQ(c.al(), 1u);
  struct Case {
    float x, y;
  };
  st32(kColumn + 1044, 9);
  for (Case k : {Case{1, -0.5f}, Case{1, 10.5f}, Case{2, 5}}) {
    put_floats(kCharScene + 200, {k.x, k.y, 0, 0});
    call_this(HelixColumn_TestCharacter, kColumn, kCharacter);
    EXPECT_EQ(c.al(), 0u) << k.x << " " << k.y;
  }
  EXPECT_EQ(ld32(kColumn + 1044), 9u);
  st32(kColumn + 956, 2);
  put_floats(kCharScene + 200, {1, 5, 0, 0});
  call_this(HelixColumn_TestCharacter, kColumn, kCharacter);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(HelixColumnTest, TravellerClimbsThenRestarts) {
  constexpr uint32_t kRecord = kColumn + 1232;
  st32(kTraveller + 4, kTravScene);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(kTraveller);
  put_floats(kRecord, {0.5f, 2.0f, 0.0f});
  st32(kRecord + 12, 0x99);
  EXPECT_EQ(call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kRecord, kAsset, 0.5f), 16);
  EXPECT_EQ(find.call(0).args[0], 0x99u);
  // Placed at the values from before the step: A + 0.5 (B - A) + (0, 0, 2).
  EXPECT_EQ(floats_at(kTravScene + 200, 4), (std::vector<float>{0, 5, 2, 0}));
  EXPECT_EQ(floats_at(kRecord, 3), (std::vector<float>{0.6f, 2.0f, 0.25f}));
  // t reaching exactly 1.0 does not restart; past it the object is marked and replaced.
  stf32(kRecord, 0.9f);
  call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kRecord, kAsset, 0.5f);
  EXPECT_EQ(ld32(kTraveller + 552) & 0x20u, 0u);
  stf32(kRecord, 0.95f);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kTraveller);
  st32(kTraveller + 8, 0x98);
  call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kRecord, kAsset, 0.5f);
  EXPECT_EQ(ld32(kTraveller + 552) & 0x20u, 0x20u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(ld32(kRecord + 12), 0x98u);
  EXPECT_EQ(floats_at(kRecord, 3), (std::vector<float>{0.25f, 1.75f, 3.0f}));
}

TEST_F(HelixColumnTest, EmitterFadesNearTheEnd) {
  constexpr uint32_t kRecord = kColumn + 1072;
  constexpr uint32_t kEmitter = 0x5B0000;
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(kEmitter);
  std::vector<std::vector<float>> points;
  fake(guest_addr::PointGrid_SetPoint, "Point").pops(8).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  put_floats(kRecord, {0.9f, 0.0f, 0.0f});
  st32(kRecord + 12, 3);
  call_this(HelixColumn_UpdateEmitter, kColumn, kScene, kRecord, kAsset, 0.5f);
  float v = static_cast<float>((static_cast<double>(0.9f) - static_cast<double>(0.8f)) * 5.0);
  EXPECT_EQ(ldf32(kEmitter + 168), 1.0f - v);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0][1], 9.0f);
  EXPECT_EQ(points[1][1], static_cast<float>(9.5f - 2.0 * v));
  EXPECT_EQ(ldf32(kRecord), static_cast<float>(0.9f + 0.1));
}

TEST_F(HelixColumnTest, UpdateClampsTheSoundHeight) {
  constexpr uint32_t kOwner = 0x5C0000, kCamera = 0x5D0000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kScene + 200, {1, 2, 3, 4});
  fake(guest_addr::HelixColumn_UpdateEmitter, "Emitter").pops(16);
  map(guest_addr::HelixColumn_UpdateEmitter, HelixColumn_UpdateEmitter);
  auto& active = fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  auto& start = fake(guest_addr::Sound_StartOnListAtPoint, "Start").pops(8);
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(0);
  fake(guest_addr::SpawnEmitterByKey, "Spawn");
  fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(0);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  for (float cam : {-3.0f, 4.0f, 20.0f}) {
    stf32(kCamera + 648, cam);
    EXPECT_EQ(call_this(HelixColumn_Update, kColumn), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kColumn + 1060), cam < 0 ? 0.0f : cam > 10 ? 10.0f : cam);
    EXPECT_EQ(ldf32(kColumn + 1056), 1.0f);
  }
  EXPECT_EQ(start.call(0).args[0], 0x1AF0002Du);
  EXPECT_EQ(start.call(0).args[1], kColumn + 1056);
  // Playing: the command-30 move with a zero vector.
  active.returns(1);
  auto& move = fake(guest_addr::SoundList_SendCmd30, "Move").pops(8);
  st32(kNode + 52, 0);
  call_this(HelixColumn_Update, kColumn);
  EXPECT_EQ(move.call(0).args[0], kColumn + 1056);
  EXPECT_EQ(ldf32(kColumn + 1060), 2.0f);
}

TEST_F(HelixColumnTest, SetUpFillsTheRecords) {
  auto& spawn = fake(guest_addr::SpawnEmitterByKey, "Spawn");
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  constexpr uint32_t kSlot41 = 0x600100;
  st32(kVtable + 4 * 41, kSlot41);
  auto& s41 = fake(kSlot41, "Slot41");
  EXPECT_EQ(call_this(HelixColumn_Setup, kColumn), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(spawn.count(), 5u);
  EXPECT_EQ(spawn.call(4).args[3], 4u);
  EXPECT_EQ(spawn.call(4).args[6], 0x14u);
  // t = 0.25 + 0.75 * 0.5; angle = 6 * 0.5; radius = 1.5 + 0.5 * 0.5.
  EXPECT_EQ(floats_at(kColumn + 1072 + 16 * 2, 4), (std::vector<float>{0.625f, 1.75f, 3.0f, as_float(2)}));
  EXPECT_EQ(floats_at(kColumn + 1232 + 16 * 7, 3), (std::vector<float>{0.625f, 1.75f, 3.0f}));
  EXPECT_EQ(s41.count(), 1u);
  st32(kColumn + 16, 0);
  clear_calls();
  call_this(HelixColumn_Setup, kColumn);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot41"}));
}


TEST_F(HelixColumnTest, EmitterRespawnsPastTheEnd) {
  constexpr uint32_t kRecord = kColumn + 1072;
  constexpr uint32_t kEmitter = 0x5B0000, kSet = 0x5C0000, kSetVtable = 0x5D0000, kOwner = 0x5E0000;
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(kEmitter);
  auto& spawn = fake(guest_addr::SpawnEmitterByKey, "Spawn");
  st32(guest_data::CameraOwnerPtr, kOwner);
  fake(guest_addr::Object_EnsureSub216, "Set").returns(kSet);
  put_object(kSet, kSetVtable);
  st32(kSetVtable + 8, 0x600200);
  auto& remove = fake(0x600200, "Remove").pops(4);
  std::vector<std::vector<float>> points;
  fake(guest_addr::PointGrid_SetPoint, "Point").pops(8).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  put_floats(kRecord, {0.95f, 0.0f, 0.0f});
  st32(kRecord + 12, 4);
  call_this(HelixColumn_UpdateEmitter, kColumn, kScene, kRecord, kAsset, 0.5f);
  EXPECT_EQ(remove.call(0).args[0], kEmitter);
  EXPECT_EQ(spawn.call(0).args[3], 4u);
  EXPECT_EQ(spawn.call(0).args[6], 20u);
  // Restarted at the nearest fraction 0.25 with angle 6 x 0.5 and radius 1.5 + 0.5 x 0.5.
  EXPECT_EQ(floats_at(kRecord, 4), (std::vector<float>{0.25f, 1.75f, 3.0f, as_float(4)}));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0][1], 2.5f);
  EXPECT_EQ(points[1][1], 3.0f);
  EXPECT_EQ(ld32(kRecord + 12), 4u);
}

TEST_F(HelixColumnTest, TravellerWithoutObjectGetsANewOne) {
  constexpr uint32_t kRecord = kColumn + 1232;
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(0);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0);
  put_floats(kRecord, {0.5f, 2.0f, 0.0f});
  call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kRecord, kAsset, 0.5f);
  EXPECT_EQ(find.count(), 2u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(ldf32(kRecord), 0.5f);  // nothing moved
  // An object but no path asset: found, nothing moved.
  find.returns(kTraveller);
  call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kRecord, 0u, 0.5f);
  EXPECT_EQ(ldf32(kRecord), 0.5f);
}

// Bit-exact cases at both precision controls, with inputs whose intermediates are no floats.
// The expected values were worked out apart from the code, with exact fractions rounded once per
// x87 step (to 53 bits at 0x037F, 24 at 0x007F) and to a float at each store.
struct PrecisionCase {
  uint32_t cw;
  uint32_t want[3];
};

// A = (0.1, 0.2, 0.3), B = (1.7, 10.3, 0.9): D = B - A is a vector of floats, though B - A is no
// float at 0x037F; the nearest point Q = (1, 5, 0.5) gives +1024 = |Q - A| / |D|.
TEST_F(HelixColumnTest, CharacterTestFractionUsesTheStoredSegmentVector) {
  for (PrecisionCase k : {PrecisionCase{0x037F, {0x3EF44D7Bu}}, PrecisionCase{0x007F, {0x3EF44D7Au}}}) {
    character_test(k.cw, {1.0f, 5.0f, 0.5f, 0.0f}, {1.5f, 5.0f, 0.6f, 0.0f});
    EXPECT_EQ(bits(ldf32(kColumn + 1024)), k.want[0]) << std::hex << k.cw;
  }
}

// W = Q - P and U = Q - A stay on the x87 stack into the angle +1028, the distance +1032 and the
// fraction +1024 = |U| / |D| (D the frame's float vector). A and B as above; floats P and Q whose
// differences are not. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits and
// the C library's arc tangent; W and U rounded to floats give 0x3F9AE9C0, 0x3F9DB8B6 and 0x3EDB610F
// at 0x037F.
TEST_F(HelixColumnTest, CharacterTestKeepsTheOffsetsFromTheNearestPoint) {
  struct Case {
    uint32_t cw;
    uint32_t angle, distance, fraction;
  };
  for (const Case& k : {Case{0x037F, 0x3F9AE9C1u, 0x3F9DB8B7u, 0x3EDB610Eu}, Case{0x007F, 0x3F9AE9C0u, 0x3F9DB8B6u, 0x3EDB610Eu}}) {
    character_test(k.cw, {0x1.23b072p+0f, 0x1.1d60b8p+2f, 0x1.059402p-1f, 0.0f},
                   {-0x1.bc8f6cp-7f, 0x1.1d60b8p+2f, 0x1.38203ap-4f, 0.0f});
    EXPECT_EQ(ld32(kColumn + 1028), k.angle) << std::hex << k.cw;
    EXPECT_EQ(ld32(kColumn + 1032), k.distance) << std::hex << k.cw;
    EXPECT_EQ(ld32(kColumn + 1024), k.fraction) << std::hex << k.cw;
  }
}

// v = (t - 0.81) x 5.3 stays on the x87 stack for the lowered second point and the intensity 1 - v.
TEST_F(HelixColumnTest, FadeValueStaysUnrounded) {
  constexpr uint32_t kRecord = kColumn + 1072;
  constexpr uint32_t kEmitter = 0x5B0000;
  stf32(guest_data::Float_2F0AF0, 0.81f);
  stf32(guest_data::FloatFive, 5.3f);
  stf32(guest_data::Float_3157F4, 1.3f);
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(kEmitter);
  std::vector<std::vector<float>> points;
  fake(guest_addr::PointGrid_SetPoint, "Point").pops(8).does([&](GuestContext&, const FakeCall& f) {
    points.push_back(floats_at(f.args[0], 4));
  });
  // want: intensity, lowered y of the second point.
  for (PrecisionCase k : {PrecisionCase{0x037F, {0x3F3698DFu, 0x410C4AC2u}},
                          PrecisionCase{0x007F, {0x3F3698DEu, 0x410C4AC2u}}}) {
    c.g_fpu_cw = k.cw;
    points.clear();
    put_floats(kRecord, {0.8641f, 0.0f, 0.0f});
    call_this(HelixColumn_UpdateEmitter, kColumn, kScene, kRecord, kAsset, 0.5f);
    EXPECT_EQ(bits(ldf32(kEmitter + 168)), k.want[0]) << std::hex << k.cw;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(bits(points[1][1]), k.want[1]) << std::hex << k.cw;
  }
}

// D = B - A and the anchor A + t D stay on the x87 stack into the placed point. A = (-FLT_MAX, -1,
// 0), B = (FLT_MAX, 1 + 2^-23, 0), t = 0.5, radius 0: D.x = 2 FLT_MAX is beyond the float range
// and the anchor's x is 0 at both control words (a float D.x would be infinite, and so the point).
// D.y = 2 + 2^-23 at 0x037F, which puts the anchor's y at 2^-24; at 0x007F D.y rounds to 2 (even)
// and y is 0. The traveller is placed there, and the emitter's first point is the same.
TEST_F(HelixColumnTest, SegmentAndAnchorStayUnrounded) {
  constexpr uint32_t kTravellerRecord = kColumn + 1232, kEmitterRecord = kColumn + 1072;
  constexpr uint32_t kEmitter = 0x5B0000;
  st32(kTraveller + 4, kTravScene);
  fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(kTraveller);
  fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(kEmitter);
  std::vector<std::vector<float>> points;
  fake(guest_addr::PointGrid_SetPoint, "Point").pops(8).does([&](GuestContext&, const FakeCall& f) {
    points.push_back(floats_at(f.args[0], 4));
  });
  put_floats(kAsset + 92, {-FLT_MAX, -1.0f, 0.0f});
  put_floats(kAsset + 132, {FLT_MAX, 0x1.000002p+0f, 0.0f});
  for (PrecisionCase k : {PrecisionCase{0x037F, {0, 0x33800000u, 0}}, PrecisionCase{0x007F, {0, 0, 0}}}) {
    c.g_fpu_cw = k.cw;
    points.clear();
    put_floats(kTravellerRecord, {0.5f, 0.0f, 0.0f});
    put_floats(kEmitterRecord, {0.5f, 0.0f, 0.0f});
    call_this(HelixColumn_UpdateTraveller, kColumn, kScene, kTravellerRecord, kAsset, 0.5f);
    EXPECT_EQ(words_at(kTravScene + 200, 4), (std::vector<uint32_t>{k.want[0], k.want[1], k.want[2], 0})) << std::hex << k.cw;
    call_this(HelixColumn_UpdateEmitter, kColumn, kScene, kEmitterRecord, kAsset, 0.5f);
    ASSERT_EQ(points.size(), 2u) << std::hex << k.cw;
    std::vector<uint32_t> first;
    for (float v : points[0]) first.push_back(bits(v));
    EXPECT_EQ(first, (std::vector<uint32_t>{k.want[0], k.want[1], k.want[2], 0})) << std::hex << k.cw;
  }
}

// t = t0 + (1 - t0) r and angle = 2pi r with the draw r = 0.3 (at 0x007F as that control word
// leaves it): r is used as the x87 stack holds it.
TEST_F(HelixColumnTest, SetUpUsesTheDrawUnrounded) {
  fake(guest_addr::SpawnEmitterByKey, "Spawn");
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  st32(kVtable + 4 * 41, 0x600100);
  fake(0x600100, "Slot41");
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  fake(guest_addr::LargeVectorRoutineB, "Nearest").does([](GuestContext&, const FakeCall& f) { stf32(f.args[4], 0.1f); });
  // want: t, radius, angle.
  for (PrecisionCase k : {PrecisionCase{0x037F, {0x3EBD70A4u, 0x3FD33333u, 0x3FF1463Au}},
                          PrecisionCase{0x007F, {0x3EBD70A4u, 0x3FD33333u, 0x3FF1463Bu}}}) {
    c.g_fpu_cw = k.cw;
    fake(guest_addr::Random_Float, "Random").returns_st0(x87_rounded(k.cw, 0.3));
    call_this(HelixColumn_Setup, kColumn);
    for (uint32_t at : {kColumn + 1072u, kColumn + 1232u + 16u * 7u})
      for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(at + 4 * i), k.want[i]) << std::hex << k.cw << " " << i;
  }
}

}  // namespace helix_column_test
