/*
 * Drives the contact-body functions over a body, an owner and a character laid out in guest
 * memory, with the shape calls, the flag test and the character's two slots replaced by fakes. The
 * fixture starts on phase, with contact reported and no flags set, so a test reaches the other
 * paths by changing one condition at a time. The shape and message records live in the callee's
 * stack frame, so the fakes copy them out during the call and the tests compare the copies
 * afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"

namespace contact_body_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kChar = 0x520000, kCharVtable = 0x521000, kCharScene = 0x522000;

// A test that needs no contact or a busy character swaps the answer of one fake and keeps the
// rest.
class ContactBodyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(kBody + 16, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kBody + 32, {9.0f, 9.0f, 9.0f, 9.0f});
    // Only the low two bits of the phase count: 5 ends in 01, so this body is due on frame counts
    // 1, 5, 9 and so on.
    st32(kBody + 148, 5);
    st32(guest_data::SteppedFrameCount, 1);  // 1 ^ 5 = 4: on phase
    st32(guest_data::ActiveCharacter, kChar);
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    // Vtable entries are 4 bytes wide, so slot 121 lies at +484 and slot 137 at +548.
    st32(kCharVtable + 4 * 121, 0x523000);
    st32(kCharVtable + 4 * 137, 0x523100);
    // The slot takes six words, so it removes 24 bytes. Argument 3 is the address of the message.
    message_ = &fake(0x523000, "Message").pops(24).does([this](GuestContext&, const FakeCall& k) {
      // Offsets 8 and 36 are the first and last of the eight zeroed words (8 + 4 * 7 = 36); 40 and
      // 52 are the first and last components of the position.
      msg_ = {ld32(k.args[3]), ld32(k.args[3] + 8), ld32(k.args[3] + 36), ld32(k.args[3] + 40), ld32(k.args[3] + 52),
              ld32(k.args[3] + 64)};
    });
    touch_ = &fake(0x523100, "Touch").pops(4);
    // The code 0x1234 written here must turn up as the first word of the message. A zero answer
    // would end the check before the pair test.
    shape_ = &fake(guest_addr::InvokeLinked324Slot75, "Shape").does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0] + 44, 0x1234);
      g.g_eax = 1;
    });
    // The body's shape takes 48 bytes, so the kind at +47 is its last byte; the mode is read from
    // the contact record, argument 3.
    test_ = &fake(guest_addr::ShapePair_Test, "Test").does([this](GuestContext& g, const FakeCall& k) {
      body_shape_ = floats_at(k.args[0], 4);
      radius_ = ldf32(k.args[0] + 32);
      kind_ = ld8(k.args[0] + 47);
      mode_ = ld32(k.args[3] + 60);
      g.g_eax = 1;
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  }
  std::vector<uint32_t> msg_;
  std::vector<float> body_shape_;
  float radius_ = 0;
  uint8_t kind_ = 0;
  uint32_t mode_ = 0;
  FakeGuestFunction *message_, *touch_, *shape_, *test_, *flags_;
};

TEST_F(ContactBodyTest, Accessors) {
  constexpr uint32_t kOut = 0x530000;
  EXPECT_EQ(call_this(ContactBody_GetPosition, kBody, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  put_floats(kOut, {4.0f, 5.0f, 6.0f, 7.0f});
  EXPECT_EQ(call_this(ContactBody_SetVector32, kBody, kOut), 4);
  EXPECT_EQ(floats_at(kBody + 32, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));
  // The position still holds 1, 2, 3, 1 until this call, so the new values at +16 can't come from
  // the vector setter.
  EXPECT_EQ(call_this(ContactBody_SetPosition, kBody, kOut), 4);
  EXPECT_EQ(floats_at(kBody + 16, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));
}

TEST_F(ContactBodyTest, Slot137OnContactUnlessTheCharacterIsBusy) {
  // The body travels as a stack argument; ecx is 0 because the function doesn't use it.
  EXPECT_EQ(call_this(ContactBody_TouchCharacterSlot137, 0u, kBody), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "Test", "Flags", "Flags", "Touch"}));
  EXPECT_EQ(shape_->call(0).args[1], kCharScene);
  EXPECT_EQ(body_shape_, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(radius_, 0.5f);
  EXPECT_EQ(kind_, 1);
  EXPECT_EQ(mode_, 2u);
  EXPECT_EQ(flags_->call(0).args[0], 16u);
  EXPECT_EQ(flags_->call(1).args[0], 0x103u);
  EXPECT_EQ(touch_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kBody + 32, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

  clear_calls();  // held state: only cleared
  put_floats(kBody + 32, {9.0f, 9.0f, 9.0f, 9.0f});
  st32(kChar + 2028, 75);
  EXPECT_EQ(call_this(ContactBody_TouchCharacterSlot137, 0u, kBody), 4);
  // The state is compared before the flags, so state 75 leaves no flag call in the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "Test"}));
  EXPECT_EQ(ldf32(kBody + 32), 0.0f);
}

TEST_F(ContactBodyTest, NoTestOffPhaseOrWithoutABody) {
  // The low two bits of 7 are 3, not 0, so the body is skipped before a shape is built.
  st32(guest_data::SteppedFrameCount, 2);  // 2 ^ 5 = 7
  EXPECT_EQ(call_this(ContactBody_TouchCharacterMessage, 0u, kBody), 4);
  // A null body has to be refused before the phase is read, which would load from address 148.
  EXPECT_EQ(call_this(ContactBody_TouchCharacterSlot137, 0u, 0u), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kBody + 32), 9.0f);

  st32(guest_data::SteppedFrameCount, 1);  // no contact: nothing written
  test_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(ContactBody_TouchCharacterMessage, 0u, kBody), 4);
  EXPECT_EQ(ldf32(kBody + 32), 9.0f);
  EXPECT_EQ(message_->count(), 0u);
}

TEST_F(ContactBodyTest, MessageToTheCharacter) {
  EXPECT_EQ(call_this(ContactBody_TouchCharacterMessage, 0u, kBody), 4);
  ASSERT_EQ(message_->count(), 1u);
  const FakeCall& m = message_->call(0);
  EXPECT_EQ(m.args[0], 32u);
  EXPECT_EQ(m.args[1], 0u);
  EXPECT_EQ(m.args[2], 1u);
  EXPECT_EQ(m.args[4], guest_data::TouchContactConstant);
  EXPECT_EQ(m.args[5], 0u);
  // 0x1234 is the 16-bit shape code widened to a word, and 0x3F800000 is 1.0f, the body's x and w.
  EXPECT_EQ(msg_, (std::vector<uint32_t>{0x1234, 0, 0, 0x3F800000, 0x3F800000, 0x80001}));
  EXPECT_EQ(floats_at(kBody + 32, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

  // The function checks the flag result for non-zero, so one bit of the 0x103 mask is enough to
  // hold the message back.
  flags_->returns(0x100);  // busy: cleared, nothing sent
  put_floats(kBody + 32, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(ContactBody_TouchCharacterMessage, 0u, kBody), 4);
  EXPECT_EQ(message_->count(), 1u);
  EXPECT_EQ(ldf32(kBody + 32), 0.0f);
}

TEST_F(ContactBodyTest, SurfaceUpdateLiftsTheBody) {
  auto& typed = fake(guest_addr::CreateTypedObject, "Typed");
  stf32(guest_data::FloatOne, 1.0f);
  // The owner's offset is added before the height is compared: x is 1 + 10 = 11 and y is 2 + 1 =
  // 3. Equal to the surface isn't below it.
  put_floats(kOwner + 124, {10.0f, 1.0f, 0.0f, 0.0f});
  stf32(guest_data::SurfaceHeight, 3.0f);  // q.y = 3: at the surface, left alone
  test_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(ContactBody_SurfaceUpdate, kOwner, kBody), 4);
  EXPECT_EQ(floats_at(kBody + 16, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(typed.count(), 0u);

  // Now 3 < 5, so y becomes 6, stored as 6 - 1 = 5 once the offset is taken off again. The new
  // object gets the sums themselves, 11 and 6. With no contact reported, the cleared vector is the
  // lift's doing.
  stf32(guest_data::SurfaceHeight, 5.0f);  // below: lifted to 1 + 5 in the owner's frame
  EXPECT_EQ(call_this(ContactBody_SurfaceUpdate, kOwner, kBody), 4);
  EXPECT_EQ(floats_at(kBody + 16, 4), (std::vector<float>{1.0f, 5.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kBody + 32, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  ASSERT_EQ(typed.count(), 1u);
  EXPECT_EQ(typed.call(0).args[0], 0x010000DBu);
  EXPECT_EQ(typed.call(0).args[1], 0x040001FEu);
  EXPECT_EQ(typed.call(0).arg_f32(2), 11.0f);
  EXPECT_EQ(typed.call(0).arg_f32(3), 6.0f);

  // The phase holds back the new object but not the lift, so y goes from 2 to 5 again while the
  // count stays at 1.
  st32(guest_data::SteppedFrameCount, 2);  // off phase: lifted, nothing made
  put_floats(kBody + 16, {1.0f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(ContactBody_SurfaceUpdate, kOwner, kBody), 4);
  EXPECT_EQ(ldf32(kBody + 20), 5.0f);
  EXPECT_EQ(typed.count(), 1u);
}

}  // namespace contact_body_test
