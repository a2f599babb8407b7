/*
 * Runs the message-box forwarders against fake member routines and checks what reaches them. Each
 * call goes through call_this or call_std, whose result is the number of argument bytes the
 * function removed, so stack clean-up is tested along with the values. The fixture's ShowText fake
 * serves the fixed presentations, while the other tests install their own fakes or write guest
 * memory directly and read back registers and fields.
 */
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_screen_objects_1.h"

namespace screen_group_messages_test {

constexpr uint32_t kGroup = 0x560000;
uint32_t f32(float v) { return std::bit_cast<uint32_t>(v); }

class ScreenGroupMessagesTest : public GuestTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first because the fake is registered with the guest state it
    // prepares. The fake removes 20 bytes, which is the five 4-byte arguments of ShowText.
    GuestTest::SetUp();
    show_ = &fake(guest_addr::DialogueBox_ShowText, "ShowText").pops(20);
  }
  // Reads call 0 only, so a test that shows several texts has to clear show_ between them or it
  // would compare the first call again.
  std::vector<uint32_t> shown_args() const {
    const FakeCall& k = show_->call(0);
    EXPECT_EQ(k.ecx, kGroup + 396);
    return {k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]};
  }
  FakeGuestFunction* show_ = nullptr;
};

TEST_F(ScreenGroupMessagesTest, FixedPresentations) {
  EXPECT_EQ(call_this(ScreenGroup_ShowTextKind12, kGroup, 5u, 0x28000001u, 1.5f, 2.5f), 16);
  EXPECT_EQ(shown_args(), (std::vector<uint32_t>{5, 0x28000001, 12, f32(1.5f), f32(2.5f)}));
  show_->clear();
  EXPECT_EQ(call_this(ScreenGroup_ShowText264, kGroup, 0x28000002u, 1.0f, 3.0f), 12);
  EXPECT_EQ(shown_args(), (std::vector<uint32_t>{0xFFFFFFFF, 0x28000002, 264, f32(1.0f), f32(3.0f)}));
  show_->clear();
  // The caller passes text, reveal, flags, but ShowText receives flags before reveal, so 0x41 and
  // 4.0 swap places on the way. The extra time is not an argument here and arrives as 180.
  EXPECT_EQ(call_this(ScreenGroup_ShowTextFlags, kGroup, 0x28000003u, 4.0f, 0x41u), 12);
  EXPECT_EQ(shown_args(), (std::vector<uint32_t>{0xFFFFFFFF, 0x28000003, 0x41, f32(4.0f), f32(180.0f)}));
  show_->clear();
  EXPECT_EQ(call_this(ScreenGroup_ShowTextKind3, kGroup, 2u, 0x28000004u, 0.5f, 6.0f), 16);
  EXPECT_EQ(shown_args(), (std::vector<uint32_t>{2, 0x28000004, 3, f32(0.5f), f32(6.0f)}));
  show_->clear();
  EXPECT_EQ(call_this(ScreenObject_Member396Request, kGroup, 0x28000005u, 7.0f), 8);
  EXPECT_EQ(shown_args(), (std::vector<uint32_t>{0, 0x28000005, 531, f32(0.0f), f32(7.0f)}));
}

TEST_F(ScreenGroupMessagesTest, AskQuestionAlwaysReportsOne) {
  auto& ask = fake(guest_addr::DialogueBox_Ask, "Ask").pops(8).returns(0);
  // AL starts at 0 and the fake also answers 0, so the 1 seen afterwards can only have been set by
  // the forwarder.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(ScreenGroup_AskQuestion, kGroup, 0x28000009u, 0x102u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ask.call(0).ecx, kGroup + 396);
  EXPECT_EQ(ask.call(0).args[0], 0x28000009u);
  // Only the low byte of the second argument is passed on: 0x102 arrives as 2.
  EXPECT_EQ(ask.call(0).args[1] & 0xFF, 2u);
}

TEST_F(ScreenGroupMessagesTest, TailForwardersReachTheMembers) {
  struct Case {
    GuestFn fn;
    uint32_t target;
    uint32_t member;
    int args;
    bool answers_al;  // the member routine answers in AL; the others have no result
  };
  const Case cases[] = {
      {ScreenObject_UpdateMember396, guest_addr::DialogueBox_HandleQuestionInput, 396, 1, true},
      {ScreenObject_StepMember396, guest_addr::DialogueBox_Close, 396, 1, false},
      {ScreenObject_SetUpMember508, guest_addr::CaptionBox_Show, 508, 2, false},
      {ScreenObject_ResetMember508, guest_addr::CaptionBox_Reset, 508, 0, false},
      {ScreenGroup_IsCaptionShowing, guest_addr::CaptionBox_IsShowing, 508, 0, true},
  };
  for (const Case& k : cases) {
    auto& f = fake(k.target, "Member").pops(4 * k.args).returns(0x1234);
    // The argument count decides how many words are pushed, and a correct forwarder removes 4
    // bytes for each of them.
    int popped = k.args == 0   ? call_this(k.fn, kGroup)
                 : k.args == 1 ? call_this(k.fn, kGroup, 0x77u)
                               : call_this(k.fn, kGroup, 0x77u, 0x88u);
    EXPECT_EQ(popped, 4 * k.args);
    if (k.answers_al) {
      // The fake returns 0x1234, and only its low byte, 0x34, is the answer.
      EXPECT_EQ(c.al(), 0x34u);
    }
    ASSERT_EQ(f.count(), 1u);
    EXPECT_EQ(f.call(0).ecx, kGroup + k.member);
    if (k.args > 0) {
      EXPECT_EQ(f.call(0).args[0], 0x77u);
    }
    if (k.args > 1) {
      EXPECT_EQ(f.call(0).args[1], 0x88u);
    }
    // Nothing at the member routine: the forwarder still removes what it would.
    map(k.target, nullptr);
    popped = k.args == 0   ? call_this(k.fn, kGroup)
             : k.args == 1 ? call_this(k.fn, kGroup, 0x77u)
                           : call_this(k.fn, kGroup, 0x77u, 0x88u);
    EXPECT_EQ(popped, 4 * k.args);
  }
}

TEST_F(ScreenGroupMessagesTest, ModeActiveByDialogueState) {
  struct Case {
    uint32_t state;
    uint8_t want;
  };
  // States 0 and 3 are the inactive ones. 0x103 has 3 in its low byte yet counts as active, which
  // shows that the whole 32-bit state is compared.
  for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 0}, Case{4, 1}, Case{0x103, 1}}) {
    st32(kGroup + 444, k.state);
    EXPECT_EQ(call_this(ScreenObject_IsModeActive, kGroup), 0);
    EXPECT_EQ(c.al(), k.want) << k.state;
  }
}

TEST_F(ScreenGroupMessagesTest, WordAccessors) {
  st32(kGroup + 456, 0x28000042);
  EXPECT_EQ(call_this(ScreenObject_GetWord456, kGroup), 0);
  EXPECT_EQ(c.g_eax, 0x28000042u);
  // The filled word shows which bytes change. Byte +585 is the second byte of the little-endian
  // word at +584, so storing 0x1FE cut to 0xFE gives 0xAAAAFEAA.
  st32(kGroup + 584, 0xAAAAAAAAu);
  EXPECT_EQ(call_this(ScreenObject_SetByte585Word616, kGroup, 0x1FEu, 0xCAFEu), 8);
  EXPECT_EQ(ld32(kGroup + 584), 0xAAAAFEAAu);  // only the byte at +585
  EXPECT_EQ(ld32(kGroup + 616), 0xCAFEu);
  EXPECT_EQ(c.al(), 0xFEu);
  EXPECT_EQ(c.g_edx, 0xCAFEu);
}

TEST_F(ScreenGroupMessagesTest, KindNameLookup) {
  // Kind 3 appears twice and the first entry wins. The end entry carries a non-zero text, so
  // looking up kind 0 proves that the end mark is never taken as a match.
  put_words(guest_data::MessageKindNameTable, {3, 0x28000103, 7, 0x28000107, 3, 0x28000999, 0, 0x28000000});
  struct Case {
    uint32_t kind, want;
  };
  for (const Case& k : {Case{3, 0x28000103}, Case{7, 0x28000107}, Case{5, 0}, Case{0, 0}}) {
    EXPECT_EQ(call_std(LookupKindNameId, k.kind), 0);  // the caller pops
    EXPECT_EQ(c.g_eax, k.want) << k.kind;
  }
  // With the end mark in first place the table is empty, and a kind found a moment ago now gives
  // 0.
  st32(guest_data::MessageKindNameTable, 0);
  call_std(LookupKindNameId, 7u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace screen_group_messages_test
