#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_7.h"

namespace strike_handlers_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kCharVt = 0x571000;
constexpr uint32_t kCharScene = 0x572000;
constexpr uint32_t kRec = 0x580000;

class StrikeTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    put_floats(guest_data::FloatPi, {3.1415927f});
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 122, 0x573000);
    hit_ = &fake(0x573000, "slot122").pops(56).does([this](GuestContext&, const FakeCall& k) {
      words_.clear();
      for (uint32_t i = 0; i < 14; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    slot(32).returns(0x77);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
  float word_f(size_t i) const {
    float f;
    uint32_t w = words_[i];
    std::memcpy(&f, &w, 4);
    return f;
  }
  std::vector<uint32_t> words_;
  FakeGuestFunction* hit_;
};

// Character straight ahead along +z: yaw atan2(0, 4) + pi = pi; push (1 - 3 sin pi, 0, 1 - 3 cos
// pi) = (1, 0, 4).
TEST_F(StrikeTest, RollerPushesAwayFromItself) {
  put_floats(kCharScene + 200, {1.0f, 0.0f, 7.0f, 0.0f});
  EXPECT_EQ(call_this(PathRollerObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot32", "slot122"}));
  EXPECT_EQ(hit_->calls()[0].ecx, kChar);
  EXPECT_EQ(words_[0], 32u);
  EXPECT_EQ(words_[1], 0u);
  EXPECT_EQ(words_[2], 1u);
  EXPECT_EQ(word_f(3), 1.0f);
  EXPECT_EQ(word_f(6), 1.0f);
  EXPECT_NEAR(word_f(7), 1.0f, 1e-6);
  EXPECT_EQ(word_f(8), 0.0f);
  EXPECT_NEAR(word_f(9), 4.0f, 1e-6);
  EXPECT_EQ(ld32(kRec + 60), 2u);
}

// X and Z stay on the x87 stack, the yaw is FPATAN's result plus the half turn (kept), and each
// product with K stays unstored before 1.0 - product is stored. A yaw below pi/4 keeps FSIN and
// FCOS to the C library's values. Expected bits from a model with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says and each store rounded to f32.
TEST_F(StrikeTest, RollerPushFromTheKeptYaw) {
  put_floats(guest_data::FloatThree, {0x1.5f55a0p+1f});
  put_floats(kScene + 200, {-0x1.e939d6p+1f, 2.0f, -0x1.ea495ap+0f, 1.0f});
  put_floats(kCharScene + 200, {-0x1.f05620p+2f, 0.0f, -0x1.ce64e2p+2f, 0.0f});
  struct Case {
    uint16_t cw;
    float px, pz;
  };
  for (const Case& k : {Case{0x037F, -0x1.4480aep-1f, -0x1.34a1d4p+0f}, Case{0x007F, -0x1.4480acp-1f, -0x1.34a1d4p+0f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(PathRollerObject_StrikeCharacter, kObj, kRec), 4);
    EXPECT_EQ(bits(word_f(7)), bits(k.px));
    EXPECT_EQ(bits(word_f(9)), bits(k.pz));
  }
}

TEST_F(StrikeTest, FixedVectorStrikes) {
  st32(kObj + 1036, 0x8);
  EXPECT_EQ(call_this(PathRollerObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(hit_->calls()[0].ecx, kChar);
  EXPECT_EQ(words_[1], 1u);
  EXPECT_EQ(word_f(10), 1.0f);  // the fixed vector's w
  EXPECT_EQ(ld32(kRec + 60), 0u);
  st32(guest_data::ActiveCharacter, 0);
  clear_calls();
  EXPECT_EQ(call_this(PathRollerObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
  // The hopper keeps the strike in its state even without a character.
  st32(kObj + 1032, 0x8);
  EXPECT_EQ(call_this(ArcHopperObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 956), 0x20u);
  // Struck already: only the record is marked.
  EXPECT_EQ(call_this(ArcHopperObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kRec + 60), 2u);
}

TEST_F(StrikeTest, HopperPushesAlongItsVelocityAndMayEndTheRun) {
  auto& end = fake(guest_addr::ArcHopperObject_EndRun, "EndRun");
  put_floats(kObj + 1060, {0.0f, 5.0f, 2.0f, 1.0f});
  st32(kObj + 1032, 0x20);
  st32(kObj + 956, 1);
  EXPECT_EQ(call_this(ArcHopperObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot32", "slot122", "EndRun"}));
  EXPECT_EQ(end.calls()[0].ecx, kObj);
  EXPECT_EQ(word_f(11), 10.0f);
  EXPECT_EQ(words_[12], 0x77u);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(ld32(kRec + 60), 2u);
  clear_calls();
  EXPECT_EQ(call_this(ArcHopperObject_StrikeCharacter, kObj, kRec), 4);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace strike_handlers_test
