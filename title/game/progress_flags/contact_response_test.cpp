/*
 * Calls Character_RespondToContact on a hand-built character, scene object, motion body and hit
 * record, and checks what it writes to guest memory. SetUp plants the float constants and links
 * the character to its scene and body. A test then fills the hit record with contact(), runs
 * respond() and reads the results back by offset. Guest memory persists between calls within a
 * test, so a later respond() starts from the position, sums and flags that the earlier one left.
 */
#include "title/game/progress_flags/contact_response.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace contact_response_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBody = 0x520000;
constexpr uint32_t kHit = 0x530000;

class ContactResponseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_318B8C, 0.5f);
    stf32(guest_data::Float_318B88, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kBody);
    put_floats(kScene + 200, {10, 20, 30, 1});
    flags_ = &fake(guest_addr::Character_TestFlags, "Character_TestFlags").pops(4).returns(0);
    // The fake really stores the 16 bytes at scene + 200, so the tests can read the pushed
    // position back and a second push starts from the first one's result.
    fake(guest_addr::SceneObject_SetPosition, "SceneObject_SetPosition").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(g.g_ecx + 200, k.args[0], 16);
      st8(g.g_ecx + 126, 0);
    });
  }
  // The query word picks the path: with 1 the push and sphere checks run, while the reaction tests
  // pass 0 to reach the answer handling without a push.
  void contact(float x, float y, float z, uint32_t kind, uint32_t query = 1, uint32_t mask = 0) {
    st32(kHit, mask);
    put_floats(kHit + 8, {x, y, z});
    st32(kHit + 56, kind);
    st32(kHit + 64, query);
  }
  // The 8 is the callee's stack clean-up: two 4-byte arguments, the answer and the hit record.
  void respond(uint32_t answer = 0) { EXPECT_EQ(call_this(Character_RespondToContact, kChar, answer, kHit), 8); }
  FakeGuestFunction* flags_;
};

TEST_F(ContactResponseTest, BoxContactPushesOutAndSums) {
  contact(1, -2, 3, 0);
  respond();
  EXPECT_EQ(flags_->call(0).args[0], 0x80u);
  // The push is the contact vector reversed: 10 - 1, 20 + 2, 30 - 3.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9, 22, 27, 1}));
  EXPECT_EQ(floats_at(kBody + 416, 4), (std::vector<float>{-1, 2, -3, 0}));
  EXPECT_EQ(floats_at(kChar + 1992, 4), (std::vector<float>{-1, 2, -3, 0}));
  EXPECT_EQ(ld32(kChar + 1356), 0x8000u);
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
  // Upwards contact: the height stays; sums add up.
  contact(1, 2, 3, 0);
  respond();
  // With y = +2 the height stays at 22 while x and z move on by -1 and -3, and the y sum likewise
  // keeps its 2.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{8, 22, 24, 1}));
  EXPECT_EQ(floats_at(kChar + 1992, 4), (std::vector<float>{-2, 2, -6, 0}));
}

TEST_F(ContactResponseTest, SphereContactKnocksBackHorizontally) {
  contact(3, -0.25f, 4, 1);
  respond();
  // The y part is dropped, (3, 4) has length 5, and the unit vector (0.6, 0.8) is doubled.
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{1.2f, 0, 1.6f, 0}));
  EXPECT_EQ(ld32(kChar + 1992), 0u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  // Short but above kBoxN: unnormalised.
  contact(0.2f, 0, 0.1f, 3);
  respond();
  // The length is about 0.22, under the 0.5 minimum, so (0.2, 0.1) is doubled as it is. The result
  // replaces the earlier knock-back instead of adding to it.
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0.4f, 0, 0.2f, 0}));
  // Too short, mask 0x400, or a lift of kLift or more: no knock-back.
  guest_fill(kChar + 2292, 0, 16);
  contact(0.05f, 0, 0.05f, 1);
  respond();
  contact(3, 0, 4, 1, 1, 0x400);
  respond();
  stf32(guest_data::Float_318B8C, -0.5f);
  contact(3, -0.5f, 4, 1);
  respond();
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ContactResponseTest, UnpushableCharactersStay) {
  contact(1, -2, 3, 0);
  flags_->returns(0x80);
  respond();
  flags_->returns(0);
  st32(kChar + 1356, 0x100);
  respond();
  st32(kChar + 1356, 0);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 1352, 6);
  respond();
  // One check covers three refusals: the 0x80 answer, flag 0x100, and kind 6 on the active
  // character. Kind 2 below is then pushed.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20, 30, 1}));
  st32(kChar + 1352, 2);
  respond();
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9, 22, 27, 1}));
}

TEST_F(ContactResponseTest, ReactionCodes) {
  struct Case {
    int32_t before, answer, after;
  };
  // Before, answer, after: 4 holds against 1, and 2 holds against 3 but yields to 4. From 0, 3 or
  // -1 the answer is simply stored.
  const Case cases[] = {{4, 1, 4}, {2, 3, 2}, {2, 4, 4}, {0, 3, 3}, {3, 0, 0}, {-1, 2, 2}};
  contact(0, 0, 0, 0, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    st32(kChar + 3360, static_cast<uint32_t>(k.before));
    respond(static_cast<uint32_t>(k.answer));
    EXPECT_EQ(lds32(kChar + 3360), k.after);
  }
  EXPECT_EQ(flags_->count(), 0u);
}

TEST_F(ContactResponseTest, AnswerFourRecoilsAwayFromTheContact) {
  contact(0, 3, 4, 1, 0);
  st32(kChar + 3360, 0);
  respond(4);
  // The unit vector (0, 0.6, 0.8) times -0.5. Float comparison treats -0 and 0 as equal, so the
  // signs of the zeros are not checked.
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{-0.0f, -0.3f, -0.4f, -0.0f}));
  guest_fill(kChar + 2292, 0, 16);
  contact(0.01f, 0.01f, 0.01f, 1, 0);  // q = 0.0003: no knock-back
  respond(4);
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(lds32(kChar + 3360), 4);
}

// Held: the contact's squared length, root and reciprocal stay on the x87 stack for the unit
// vector (stored), whose halves, negated, are the knock-back: contact (0.8938, 2.4054, -2.3208).
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(ContactResponseTest, HeldKnockBackBitExact) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> knock;
  };
  const Case cases[] = {{0x037F, {0xBE0443F0u, 0xBEB1FA09u, 0x3EABB794u}},
                        {0x007F, {0xBE0443EFu, 0xBEB1FA08u, 0x3EABB793u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kChar + 3360, 0);
    contact(0.8938f, 2.4054f, -2.3208f, 0, 0);
    respond(4);
    std::vector<uint32_t> got;
    // Raw bits are compared because the two control words give results one unit apart in the last
    // place.
    for (float f : floats_at(kChar + 2292, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.knock) << k.cw;
  }
}

}  // namespace contact_response_test
