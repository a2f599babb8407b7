#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace twin_swing_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPart1 = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kCharVtable = 0x542000;
constexpr uint32_t kContact = 0x550000;
constexpr uint32_t kFn = 0x600000;

class TwinSwingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    stf32(guest_data::FloatPi, 3.0f);               // HALF
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.25f);      // speed step
    stf32(guest_data::ProximityStrengthScale, 0.1f);  // rebound limit
    stf32(guest_data::Float_2FE094, 0.5f);          // rebound factor
    stf32(guest_data::Float_2FE090, 2.0f);          // sound offset
    stf32(guest_data::BaseOverFrameRate, 60.0f);
    visit = &fake(guest_addr::GameObject_VisitAttachmentPoints, "Visit");
    start = &fake(guest_addr::Sound_StartAtObject, "StartSound");
    rebound = &fake(guest_addr::Sound_StartAtPoint, "Rebound").does([this](GuestContext&, const FakeCall& q) {
      point = floats_at(q.args[1], 4);
    });
  }
  FakeGuestFunction *visit, *start, *rebound;
  std::vector<float> point;
};

TEST_F(TwinSwingTest, InitMakesThePartsAndRestPose) {
  for (uint32_t entry : {guest_addr::TwinSwingObject_Create, guest_addr::TwinSwingObject_Create_Entry4D2B0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1056u);
    EXPECT_EQ(ld32(0x580000), guest_data::TwinSwingObject_vtable);
  }
  stf64(guest_data::Double_2FE088, 1.0);
  stf64(guest_data::Double_2FE080, 1.0);  // L = atan2(1, 1)
  st32(kSelf + 16, kRecord);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x5A0000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").does([](GuestContext& g, const FakeCall& q) {
    g.g_eax = q.args[1] == 0x0200013F ? 0u : kPart2;  // part 1 fails
  });
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(TwinSwingObject_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  float rest = static_cast<float>(std::atan2(1.0, 1.0));
  EXPECT_EQ(ldf32(kSelf + 1048), rest);
  EXPECT_EQ(create.count(), 2u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), kPart2);
  EXPECT_EQ(attach.call(0).args[0], kPart2);
  EXPECT_EQ(ld8(kPart2 + 124), 3u);
  EXPECT_EQ(ldf32(kPart2 + 220), -rest);
  EXPECT_EQ(ldf32(kSelf + 1028), 120.0f);
  EXPECT_EQ(ld32(kSelf + 1032), 2u);
}

// L = 1, HALF = 3: forwards the stop is at 2; backwards at 1.
TEST_F(TwinSwingTest, SwingsReboundsAndEnds) {
  put_words(kSelf + 1020, {kPart1, kPart2});
  stf32(kSelf + 1048, 1.0f);
  put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
  stf32(kScene + 220, 0.0f);
  // The pause runs out: the first swing goes forwards (bit 1 set after the set-up).
  st32(kSelf + 1032, 2);
  stf32(kSelf + 1028, 30.0f);
  EXPECT_EQ(call_this(TwinSwingObject_Update, kSelf), 0);
  // The attachment visit takes two words and removes both.
  ASSERT_EQ(visit->count(), 1u);
  EXPECT_EQ(visit->call(0).ecx, kSelf);
  EXPECT_EQ(visit->call(0).args[0], 0x1000000Eu);
  EXPECT_EQ(visit->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + 1032), 1u);
  EXPECT_EQ(ldf32(kSelf + 1044), 1.0f);
  EXPECT_EQ(start->call(0).args[0], 0x1AF0014Du);
  // Speeds 0.25, 0.5: angle 1.25, 1.75, then 2.5 at the stop: rebound to 3 - 0.5 = 2.5, brake 0.375.
  call_this(TwinSwingObject_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1044), 1.25f);
  EXPECT_EQ(ldf32(kPart1 + 220), 1.25f);
  EXPECT_EQ(ldf32(kPart2 + 220), -1.25f);
  call_this(TwinSwingObject_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1044), 1.75f);
  call_this(TwinSwingObject_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1044), 2.5f);
  EXPECT_EQ(ldf32(kSelf + 1052), 0.375f);
  EXPECT_EQ(rebound->call(0).args[0], 0x1AF0014Eu);
  EXPECT_EQ(point, (std::vector<float>{10.0f, 21.0f, 28.0f, 1.0f}));  // yaw 0: z - 2, y + 1
  // The brake is no longer below the limit: the next stop ends the swing.
  call_this(TwinSwingObject_Update, kSelf);  // speed 1.0: 2.5 + 1 - 0.375 = 3.125, at the stop
  EXPECT_EQ(ld32(kSelf + 1032) & 1, 0u);
  EXPECT_EQ(ldf32(kSelf + 1028), 120.0f);
  EXPECT_EQ(ldf32(kPart1 + 220), 3.125f);  // the ending frame still writes the angle
  EXPECT_EQ(rebound->count(), 1u);
}

TEST_F(TwinSwingTest, SwingAndReboundKeepTheirStepsAtTheControlWord) {
  // The speed sum, the angle's inner sum, the rebound product and the sound offset's scaled sine and
  // cosine stay on the x87 stack until stored. Two frames: a swing step, then a stop with a rebound.
  // Bits worked out with exact fractions, each x87 step rounded to 53 or 24 bits and each store to
  // a float, the sine and cosine (of a yaw below pi/4) from the C library.
  put_words(kSelf + 1020, {kPart1, kPart2});
  stf32(guest_data::FloatThousandth, 0x1.82e87ep-5f);
  stf32(guest_data::FloatPi, 0x1.8161e4p+0f);
  stf32(guest_data::Float_2FE094, 0x1.c4ea4ap-2f);
  stf32(guest_data::Float_2FE090, 0x1.26e0f4p+1f);
  stf32(kSelf + 1048, 0x1.9a5f84p-1f);
  put_floats(kScene + 200, {0x1.048e4cp+4f, 20.0f, -0x1.4536a4p+3f, 1.0f});
  stf32(kScene + 220, 0x1.3d4e9p-1f);
  struct Case {
    uint16_t cw;
    uint32_t angle1, speed1, speed2, angle2, brake, x, z;
  };
  const Case cases[] = {
      {0x037F, 0x3F138A5C, 0x3E4339C1, 0x3E7396D1, 0x3F93506F, 0x3DD77A9B, 0x416F2594, 0xC1409C99},
      {0x007F, 0x3F138A5D, 0x3E4339C1, 0x3E7396D1, 0x3F93506E, 0x3DD77A9C, 0x416F2594, 0xC1409C9A},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 1032, 1);
    stf32(kSelf + 1040, 0x1.25b962p-3f);
    stf32(kSelf + 1044, 0x1.9b5f1ap-2f);
    stf32(kSelf + 1052, 0x1.06f694p-6f);
    rebound->clear();
    EXPECT_EQ(call_this(TwinSwingObject_Update, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1044), k.angle1) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1040), k.speed1) << std::hex << k.cw;
    EXPECT_EQ(rebound->count(), 0u);
    EXPECT_EQ(call_this(TwinSwingObject_Update, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1040), k.speed2) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1044), k.angle2) << std::hex << k.cw;
    EXPECT_EQ(ld32(kPart1 + 220), k.angle2) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1052), k.brake) << std::hex << k.cw;
    ASSERT_EQ(rebound->count(), 1u);
    EXPECT_EQ(bits(point[0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(point[2]), k.z) << std::hex << k.cw;
  }
}

// The character within the knock-back range 5 (the distance routine answers 4); its push slot.
class TwinSwingContactTest : public TwinSwingTest {
 protected:
  void SetUp() override {
    TwinSwingTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kCharVtable + 4 * 122, kFn + 122);
    st32(kVtable + 4 * 32, kFn + 32);
    fake(kFn + 32, "Value").returns(0x12);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::Float_2FE07C, 5.0f);
    stf32(guest_data::FloatHundred, 2.0f);
    stf32(guest_data::FloatPi, 0.0f);
    dist = &fake(guest_addr::DistanceXZ, "Dist").returns_st0(4.0);
    push = &fake(kFn + 122, "Push").pops(56);
  }
  FakeGuestFunction *dist = nullptr, *push = nullptr;
};

TEST_F(TwinSwingContactTest, ContactKnocksBackOncePerSwing) {
  struct Case { uint32_t flags; uint8_t knocked; double distance; bool pushes; };
  for (const Case& k : {Case{0, 0, 1.0, false}, Case{1, 1, 1.0, false}, Case{1, 0, 6.0, false}, Case{1, 0, 5.0, true}}) {
    st32(kSelf + 1032, k.flags);
    st8(kSelf + 1036, k.knocked);
    st32(kContact + 60, 0);
    dist->returns_st0(k.distance);
    push->clear();
    EXPECT_EQ(call_this(TwinSwingObject_OnContact, kSelf, kContact), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kContact + 60), 2u);
    EXPECT_EQ(push->count(), k.pushes ? 1u : 0u);
    if (k.pushes) {
      EXPECT_EQ(ld8(kSelf + 1036), 1u);
      EXPECT_EQ(push->call(0).args[0], 0x20u);
    }
  }
}

// The offset d, HALF + atan2(d.x, d.z) and each scaled sine and cosine stay on the x87 stack. In
// the first pair of rows d.x = 1.54100999... is no float; bits worked out with exact fractions, each
// x87 step rounded to 53 or 24 bits, the arctangent, sine and cosine (of an angle below pi/4) from
// the C library; d stored as floats would give dz = 0x3DF63A74 at 0x037F. In the second pair d =
// (3 x 2^127, 2^127) lies beyond the float range and turns the knock by atan 3 (HALF 0, scale 2),
// where d.x stored as a float would be infinite and the angle pi/2 (knock (-1, 1)).
TEST_F(TwinSwingContactTest, KnockDirectionKeepsTheOffsetTheAngleAndProducts) {
  struct Case {
    float half, scale, sx, sz, cx, cz;
    uint16_t cw;
    uint32_t dx, dz;
  } cases[] = {
      {0x1.276c8cp-2f, 0x1.1d0d06p+0f, 0x1.ab4634p-3f, 0x1.755936p+2f, 0x1.bfe868p+0f, 0x1.39522ap+3f, 0x037F,
       0x3EA28C1D, 0x3DF63A73},
      {0x1.276c8cp-2f, 0x1.1d0d06p+0f, 0x1.ab4634p-3f, 0x1.755936p+2f, 0x1.bfe868p+0f, 0x1.39522ap+3f, 0x007F,
       0x3EA28C1C, 0x3DF63A78},
      {0.0f, 2.0f, -0x3p126f, 0.0f, 0x3p126f, 0x1p127f, 0x037F, 0xBF65B9D1, 0x3EBC2ECA},
      {0.0f, 2.0f, -0x3p126f, 0.0f, 0x3p126f, 0x1p127f, 0x007F, 0xBF65B9D0, 0x3EBC2EC8},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatPi, k.half);
    stf32(guest_data::FloatHundred, k.scale);
    put_floats(kScene + 200, {k.sx, 1.0f, k.sz, 1.0f});
    put_floats(kCharScene + 200, {k.cx, 0.0f, k.cz, 1.0f});
    st32(kSelf + 1032, 1);
    st8(kSelf + 1036, 0);
    std::vector<uint32_t> words;  // the fakes record eight stack words: keep all fourteen
    push->does([&](GuestContext&, const FakeCall& q) { words = words_at(q.esp + 4, 14); });
    EXPECT_EQ(call_this(TwinSwingObject_OnContact, kSelf, kContact), 4);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words[7], k.dx) << std::hex << k.cw << " " << k.sx;
    EXPECT_EQ(words[9], k.dz) << std::hex << k.cw << " " << k.sx;
  }
}

}  // namespace twin_swing_test
