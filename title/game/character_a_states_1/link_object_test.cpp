#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_object_core.h"

namespace link_object_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot122 = 0x550000;
constexpr uint32_t kSlot123 = 0x551000;
constexpr uint32_t kObjects[] = {0x560000, 0x562000, 0x564000};
constexpr uint32_t kObjectScenes[] = {0x570000, 0x572000, 0x574000};

namespace CA = CharacterAState;
namespace SC = CharacterAScene;

using Log = std::vector<std::string>;
using Floats = std::vector<float>;

class LinkObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::Float_2F0DB0, 4.0f);  // squared reach
    st32(kChar + CA::kSceneObject, kScene);
    put_floats(kScene + SC::kPosition, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + SC::kOrientation, {0.25f, 0.5f, 0.75f, 0.125f});
    st32(kVtable + 4 * 122, kSlot122);
    st32(kVtable + 4 * 123, kSlot123);
    for (int i = 0; i < 3; ++i) {
      st32(kObjects[i], kVtable);
      st32(kObjects[i] + CA::kSceneObject, kObjectScenes[i]);
      st32(kObjects[i] + RegisteredObject::kSerialId, 100 + i);
      put_floats(kObjectScenes[i] + SC::kPosition, {10.0f, 1.0f, 20.0f, 7.0f});
    }
    count_ = 3;
    fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          uint32_t next = 0;
          if (k.args[2] == 0) next = kObjects[0];
          for (int i = 0; i + 1 < count_; ++i) {
            if (k.args[2] == kObjects[i]) next = kObjects[i + 1];
          }
          g.g_eax = count_ ? next : 0;
        });
    point_ = &fake(guest_addr::Character_GetModelPointById, "Point").pops(12).does(
        [](GuestContext& g, const FakeCall& k) {
          if (k.args[0] == 0x1000000A) put_words_static(k.args[2], {1.0f, 2.0f, 3.0f, 4.0f});
          if (k.args[0] == 0x10000009) put_words_static(k.args[2], {5.0f, 7.0f, 9.0f, 11.0f});
          g.g_eax = 1;
        });
    can_ = &fake(kSlot122, "Can").returns(1);
    accept_ = &fake(kSlot123, "Accept").pops(16).does([](GuestContext& g, const FakeCall& k) {
      // The object moves the link point and turns the orientation record.
      stf32(k.args[0] + Vec4::kY, ldf32(k.args[0] + Vec4::kY) + 0.5f);
      stf32(k.args[1] + Vec4::kW, 9.0f);
      g.g_eax = 1;
    });
    rot_x_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext& g, const FakeCall& k) {
      // A stand-in turn: (x, y, z, w) -> (x, z, y, w).
      put_words_static(k.args[0], {k.arg_f32(1), k.arg_f32(3), k.arg_f32(2), k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      // (x, y, z, w) -> (x + 1, y, z, w).
      put_words_static(k.args[0], {k.arg_f32(1) + 1.0f, k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall&) {
          // The enter of state 30 already sees the link data.
          serial_at_switch_ = ld32(kChar + CA::kLinkedSerial);
        });
    mode_ = &fake(guest_addr::Object_SetModeAndToggle, "Mode").pops(4);
  }
  static void put_words_static(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  uint8_t run(uint32_t skip) {
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(CharacterA_TryLinkNearbyObject, kChar, skip), 4);
    return c.al();
  }
  int count_ = 3;
  uint32_t serial_at_switch_ = 0;
  FakeGuestFunction *point_, *can_, *accept_, *rot_x_, *rot_y_, *set_state_, *mode_;
};

TEST_F(LinkObjectTest, LinksTheFirstAcceptingObjectAndRecordsTheLink) {
  EXPECT_EQ(run(0xFFFFFFFFu), 1u);
  EXPECT_EQ(call_log(), (Log{"Find", "Point", "Can", "Accept", "RotX", "RotY", "SetState", "Mode"}));
  EXPECT_EQ(point_->call(0).args[0], 0x1000000Au);
  EXPECT_EQ(point_->call(0).args[1], 16u);
  EXPECT_EQ(can_->call(0).ecx, kObjects[0]);
  EXPECT_EQ(accept_->call(0).ecx, kObjects[0]);
  EXPECT_EQ(accept_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(accept_->call(0).args[3], kChar + CA::kLinkSlide);
  // The rotation gets (0, -0.05, -0.29, 0) and the angle about x, then the yaw.
  EXPECT_EQ(rot_x_->call(0).arg_f32(2), -0.05f);
  EXPECT_EQ(rot_x_->call(0).arg_f32(3), -0.29f);
  EXPECT_EQ(rot_x_->call(0).arg_f32(5), 0.25f);
  EXPECT_EQ(rot_y_->call(0).arg_f32(5), 0.5f);
  // Link point as slot 123 left it: (1, 2.5, 3, 4).
  EXPECT_EQ(floats_at(kChar + CA::kLinkPoint, 4), (Floats{1.0f, 2.5f, 3.0f, 4.0f}));
  // P2 = position + (0 + 1, -0.29, -0.05, 0) = (11, 0.71, 19.95, 1); offset = P2 - point.
  Floats off = floats_at(kChar + CA::kLinkOffset, 4);
  EXPECT_EQ(off[0], 10.0f);
  EXPECT_FLOAT_EQ(off[1], 0.71f - 2.5f);
  EXPECT_FLOAT_EQ(off[2], 19.95f - 3.0f);
  EXPECT_EQ(off[3], -3.0f);
  EXPECT_EQ(floats_at(kChar + CA::kLinkOrientation, 4), (Floats{0.25f, 0.5f, 0.75f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + CA::kLinkFacing), 9.0f);
  EXPECT_EQ(ld32(kChar + CA::kLinkedSerial), 100u);
  EXPECT_EQ(serial_at_switch_, 100u);
  EXPECT_EQ(set_state_->call(0).args[0], 30u);
  EXPECT_EQ(set_state_->call(0).args[1], 0u);
  EXPECT_EQ(mode_->call(0).ecx, kObjects[0]);
  EXPECT_EQ(mode_->call(0).args[0], 1u);
}

TEST_F(LinkObjectTest, WithASkipIdTheHoldPointComesFromTheModel) {
  EXPECT_EQ(run(102), 1u);
  EXPECT_EQ(rot_x_->count(), 0u);
  EXPECT_EQ(point_->call(1).args[0], 0x10000009u);
  EXPECT_EQ(floats_at(kChar + CA::kLinkOffset, 4), (Floats{4.0f, 4.5f, 6.0f, 7.0f}));
  // No model point: the scene position stands in for both.
  point_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(run(102), 1u);
  EXPECT_EQ(floats_at(kChar + CA::kLinkPoint, 4), (Floats{10.0f, 1.5f, 20.0f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + CA::kLinkOffset, 4), (Floats{0.0f, -0.5f, 0.0f, 0.0f}));
}

TEST_F(LinkObjectTest, ReachSkipAndRefusals) {
  // Object 0 exactly at the reach (s = 4), object 1 skipped, object 2 in reach.
  put_floats(kObjectScenes[0] + SC::kPosition, {12.0f, 1.0f, 20.0f, 0.0f});
  accept_->clear();
  EXPECT_EQ(run(101), 1u);
  EXPECT_EQ(can_->count(), 1u);
  EXPECT_EQ(can_->call(0).ecx, kObjects[2]);
  EXPECT_EQ(ld32(kChar + CA::kLinkedSerial), 102u);

  // The first in list order that accepts wins, not the nearest: object 0 refuses in slot 123.
  put_floats(kObjectScenes[0] + SC::kPosition, {10.0f, 1.0f, 20.0f, 0.0f});
  put_floats(kObjectScenes[1] + SC::kPosition, {11.5f, 1.0f, 20.0f, 0.0f});
  accept_->does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kObjects[0] ? 0 : 1; });
  EXPECT_EQ(run(0xFFFFFFFFu), 1u);
  EXPECT_EQ(ld32(kChar + CA::kLinkedSerial), 101u);
}

// The offset's squares and their sums stay on the x87 stack for the compare with the squared
// reach; the reach is the sum as it rounds to 24 bits, above the sum at 53 bits, so only the kept
// sum asks the object. Both sums from a model of the steps with exact fractions, each rounded to
// 53 or 24 bits as the control word says.
TEST_F(LinkObjectTest, ReachComparesTheKeptSquaredDistance) {
  stf32(guest_data::Float_2F0DB0, 0x1.f90f32p+0f);
  put_floats(kScene + SC::kPosition, {0x1.0d85c8p+3f, 0x1.d96e02p+0f, 0x1.736542p+4f, 1.0f});
  put_floats(kObjectScenes[0] + SC::kPosition, {0x1.38dccep+3f, 0x1.17555ap+1f, 0x1.70bb88p+4f, 0.0f});
  count_ = 1;
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, asks] : cases) {
    SCOPED_TRACE(cw);
    can_->clear();
    c.g_fpu_cw = cw;
    run(0xFFFFFFFFu);
    EXPECT_EQ(can_->count(), asks);
  }
}

TEST_F(LinkObjectTest, NothingTakenChangesNothing) {
  put_words(kChar + CA::kLinkPoint, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  st32(kChar + CA::kLinkedSerial, 55);
  struct Case {
    int count;
    uint32_t can, accept;
  };
  const Case cases[] = {{0, 1, 1}, {3, 0, 1}, {3, 1, 0}};
  for (const Case& k : cases) {
    count_ = k.count;
    can_->returns(k.can);
    accept_->does([a = k.accept](GuestContext& g, const FakeCall&) { g.g_eax = a; });
    EXPECT_EQ(run(0xFFFFFFFFu), 0u);
    EXPECT_EQ(ld32(kChar + CA::kLinkedSerial), 55u);
    EXPECT_EQ(ld32(kChar + CA::kLinkPoint), 1u);
    EXPECT_EQ(ld32(kChar + CA::kLinkOffset + Vec4::kW), 12u);
    EXPECT_EQ(set_state_->count(), 0u);
    EXPECT_EQ(mode_->count(), 0u);
  }
}

}  // namespace link_object_test
