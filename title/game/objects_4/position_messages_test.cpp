/*
 * Checks the three senders of the position message: unconditional, by the linked object's flag,
 * and by a flag bit that the state selects. The fixture wires an object, its scene position and
 * the active character to fakes, and fills the guest jump table the third sender reads. Each test
 * sets the deciding fields, calls a sender and hands the outcome to expect_sent, which needs a
 * call log holding that one send only.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_4.h"

namespace position_messages_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVtable = 0x531000;
constexpr uint32_t kLinked = 0x540000;
constexpr uint32_t kWordSlot = 0x550000;
constexpr uint32_t kMessageSlot = 0x550010;

class PositionMessagesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kVtable + 4 * 32, kWordSlot);
    st32(kChar, kCharVtable);
    st32(kCharVtable + 4 * 121, kMessageSlot);
    st32(guest_data::ActiveCharacter, kChar);
    put_floats(kScene + 200, {1, 2, 3, 4});
    fake(kWordSlot, "Word").returns(0x99);
    // Six argument words make 24 bytes. The position is read inside the fake because the sender's
    // record is a stack local, released when it returns.
    msg_ = &fake(kMessageSlot, "Message").pops(24).does([this](GuestContext&, const FakeCall& k) {
      sent_ = floats_at(k.args[3] + 24, 4);
    });
    // State i selects entry i, giving the bits 0x2, 0x10, 0x4 and 0x20 in that order. An entry
    // with another value would send the method down its dispatch fallback.
    const uint32_t checks[4] = {0x5CF35, 0x5CF49, 0x5CFC0, 0x5CFD4};
    for (uint32_t i = 0; i < 4; ++i) {
      st32(guest_data::GameObject_SendPositionToCharacterByState_JumpTable + 4 * i, checks[i]);
    }
  }
  // The log order matters: the object's own slot is asked for its word before the character is
  // called, since that word is an argument of the message.
  void expect_sent(uint32_t flag) {
    ASSERT_EQ(msg_->count(), 1u);
    const FakeCall& m = msg_->call(0);
    EXPECT_EQ(m.ecx, kChar);
    EXPECT_EQ(m.args[0], 0x20u);
    EXPECT_EQ(m.args[1], flag);
    EXPECT_EQ(m.args[2], 1u);
    EXPECT_EQ(m.args[4], 0x99u);
    EXPECT_EQ(m.args[5], 0u);
    EXPECT_EQ(sent_, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Word", "Message"}));
  }
  FakeGuestFunction* msg_;
  std::vector<float> sent_;
};

TEST_F(PositionMessagesTest, AlwaysSends) {
  EXPECT_EQ(call_this(GameObject_SendPositionToCharacter, kObj, 0x1234u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  expect_sent(0);
}

TEST_F(PositionMessagesTest, ByLinkTakesTheLinkedFlag) {
  st32(kObj + 1024, kLinked);
  // 0xFD is the complement of 0x2, so the other bits are shown to have no influence.
  for (uint8_t b : {0x2, 0xFD}) {
    clear_calls();
    st8(kLinked + 36, b);
    EXPECT_EQ(call_this(GameObject_SendPositionToCharacterByLink, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, b == 0x2 ? 1u : 2u);
    expect_sent(b == 0x2 ? 1u : 0u);
  }
}

TEST_F(PositionMessagesTest, ByStateChecksTheSelectedBit) {
  struct Case {
    uint32_t state;
    uint8_t flags;
    bool sends;
    uint32_t state_after;
  };
  // Each state is tried with only its own bit, which blocks the send, and with that bit's
  // complement, which lets it through. Only a send from state 1 changes the state, to 3. States 4
  // and 0xFFFFFFFF fail the unsigned range check, so they send even with all flags set.
  for (const Case& k : {Case{0, 0x2, false, 0}, Case{0, 0xFD, true, 0}, Case{1, 0x10, false, 1},
                        Case{1, 0xEF, true, 3}, Case{2, 0x4, false, 2}, Case{2, 0xFB, true, 2},
                        Case{3, 0x20, false, 3}, Case{3, 0xDF, true, 3}, Case{4, 0xFF, true, 4},
                        Case{0xFFFFFFFF, 0xFF, true, 0xFFFFFFFF}}) {
    clear_calls();
    st32(kObj + 956, k.state);
    // The upper half is filled to show that only the low byte is consulted.
    st32(kObj + 952, 0xFFFF0000u | k.flags);
    EXPECT_EQ(call_this(GameObject_SendPositionToCharacterByState, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, k.sends ? 2u : 1u) << k.state << " " << int(k.flags);
    EXPECT_EQ(ld32(kObj + 956), k.state_after);
    if (k.sends) {
      expect_sent(0);
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

}  // namespace position_messages_test
