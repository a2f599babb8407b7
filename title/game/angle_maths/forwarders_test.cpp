/*
 * Runs the call forwarders against fake guest routines. A test registers a fake at the address a
 * forwarder calls, runs the forwarder on one made-up object and checks the receiver, arguments,
 * return address and EAX. The fixture ties that object to a scene block whose position, rotation
 * and validity byte hold known bit patterns, so a changed or missed word shows up. The result of
 * call_this or call_std is compared with the argument bytes the forwarder itself pops, for
 * instance 8 for two words.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"

namespace forwarders_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOut = 0x520000;

class ForwardersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObject + 4, kScene);
    // The filler covers 0x60 words, bytes 0 to 383, so the fields at 200, 216 and 316 all lie
    // inside it. A word still holding 0x77777777 was not written.
    guest_fill32(kScene, 0x77777777u, 0x60);
    // 0x7FA00001 is a signalling NaN. A copy that went through an x87 float load and store would
    // quieten it to 0x7FE00001, so the pattern shows that the words are moved as integers.
    put_words(kScene + 200, {0x3F800000u, 0x40000000u, 0x7FA00001u, 0x3F800000u});
    put_words(kScene + 216, {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u});
    // Starts as valid: getters must leave the byte at 1 and setters must clear it.
    st8(kScene + 126, 1);
  }
};

// SpawnTypedObject gets a null record and then the caller's twelve words in their order; the
// forwarder removes only what it pushed.
TEST_F(ForwardersTest, CreateTypedObjectPassesTheTwelveWordsBehindANullRecord) {
  std::vector<uint32_t> seen;
  auto& spawn = fake(guest_addr::SpawnTypedObject, "SpawnTypedObject")
                    .returns(0xABCD0000u)
                    .does([&](GuestContext&, const FakeCall& k) {
                      // The first word at ESP is the return address, so the arguments start at ESP
                      // + 4. There are 13: the null record and the caller's twelve.
                      for (uint32_t i = 0; i < 13; ++i) seen.push_back(ld32(k.esp + 4 + 4 * i));
                    });
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_std(CreateTypedObject, 0x01000005u, 0x0A000002u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u,
                     0x80u, 0x3F000000u),
            0);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, 0xABCD0000u);
  ASSERT_EQ(spawn.count(), 1u);
  // A call from site(n) carries the forwarder's address plus n as its return address, which tells
  // a real call from a jump.
  EXPECT_EQ(spawn.call(0).ret, guest_addr::CreateTypedObject + 1);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0x01000005u, 0x0A000002u, 1, 2, 3, 4, 5, 6, 7, 8, 0x80,
                                         0x3F000000u}));
}

TEST_F(ForwardersTest, NewObject396ConstructsOnlyAnAllocatedBlock) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x530000u);
  // The constructor's result differs from the block on purpose: NewObject396 must hand back the
  // allocated address, not what the constructor left in EAX.
  auto& ctor = fake(guest_addr::AnimatedModel_ctor, "ctor").returns(0x12345678u);
  EXPECT_EQ(call_std(NewObject396), 0);
  EXPECT_EQ(c.g_eax, 0x530000u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 396u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  ASSERT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ctor.call(0).ecx, 0x530000u);
  EXPECT_EQ(ctor.call(0).ret, guest_addr::NewObject396 + 2);

  alloc.returns(0);
  EXPECT_EQ(call_std(NewObject396), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);  // not run again
}

TEST_F(ForwardersTest, NotifyListenersGoesToTheGlobalRegistry) {
  // The callee removes three words (sender, message, flags), while the forwarder's own caller
  // passed only two, hence 12 here and 8 below.
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  EXPECT_EQ(call_this(Object_NotifyListeners, kObject, 0x16000003u, 3u), 8);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObject);
  EXPECT_EQ(notify.call(0).args[1], 0x16000003u);
  EXPECT_EQ(notify.call(0).args[2], 3u);
}

struct GetCase {
  GuestFn fn;
  uint32_t field;
};

TEST_F(ForwardersTest, GettersCopyTheWordsExactly) {
  for (const GetCase& k : {GetCase{Object_GetModelPosition, kScene + 200},
                           GetCase{Object_GetModelVector216, kScene + 216}}) {
    // Cleared for each getter, so words left by the previous case cannot satisfy the comparison.
    guest_fill32(kOut, 0, 4);
    EXPECT_EQ(call_this(k.fn, kObject, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), ld32(k.field + 4 * i)) << i;
    EXPECT_EQ(ld8(kScene + 126), 1u);
  }
}

TEST_F(ForwardersTest, SettersStoreTheWordsAndMarkTheTransformStale) {
  // The setter does not compare old and new: writing identical words still clears the validity
  // byte.
  EXPECT_EQ(call_this(Object_SetModelPosition, kObject, 0x3F800000u, 0x40000000u, 0x7FA00001u,
                      0x3F800000u),
            16);  // the same position again
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kScene + 208), 0x7FA00001u);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(Object_SetModelVector216, kObject, 1u, 2u, 3u, 0xFFFFFFFFu), 16);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kScene + 216), 1u);
  EXPECT_EQ(ld32(kScene + 228), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kScene + 200), 0x3F800000u);  // the other block untouched
  // The rotation block is 16 bytes from 216, so the word at 232 must still hold the filler.
  EXPECT_EQ(ld32(kScene + 232), 0x77777777u);
}

TEST_F(ForwardersTest, FirstAttachmentIsTheHeadLinkMinusFour) {
  st32(kScene + 316, 0x540004u);
  EXPECT_EQ(call_this(Object_GetFirstModelAttachment, kObject), 0);
  EXPECT_EQ(c.g_eax, 0x540000u);
  // An empty list has to be tested before the link offset is subtracted, or the result would be
  // 0xFFFFFFFC.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(Object_GetFirstModelAttachment, kObject), 0);
  EXPECT_EQ(c.g_eax, 0u);  // not -4
  st32(kObject + 4, 0);
  // A nonzero EAX beforehand makes sure that the 0 for a missing scene object is really written.
  c.g_eax = 0x99;
  EXPECT_EQ(call_this(Object_GetFirstModelAttachment, kObject), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// The forwarding bodies hand this, the arguments and the result on unchanged.
TEST_F(ForwardersTest, ForwardingBodiesJumpToTheBaseRoutines) {
  auto& clear = fake(guest_addr::SmallObject_ClearKindOverride, "Clear");  // answers nothing
  EXPECT_EQ(call_this(Object_ClearField184, kObject), 0);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).ecx, kObject);
  EXPECT_EQ(clear.call(0).ret, kTestReturn);  // a jump: the caller's own return address

  // The load step takes no arguments.
  auto& step = fake(guest_addr::SmallObject_StepLoad, "StepLoad").returns(7);
  EXPECT_EQ(call_this(SmallObject_Forward23850, kObject), 0);
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.call(0).ecx, kObject);
  EXPECT_EQ(step.call(0).ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 7u);

  auto& two = fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
  EXPECT_EQ(call_this(Object_ReturnTwo, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(two.count(), 1u);
}

TEST_F(ForwardersTest, LeavingTheGroupUnlinksTheNodeAt884) {
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  auto& two = fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
  EXPECT_EQ(call_this(Object_LeaveGroupAndReturnTwo, kObject), 0);
  // The log fixes the order: the node leaves its list first, then control jumps to ReturnTwo,
  // which therefore sees the test's own return address.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Unlink", "ReturnTwo"}));
  EXPECT_EQ(unlink.call(0).ecx, kObject + 884);
  EXPECT_EQ(unlink.call(0).ret, guest_addr::Object_LeaveGroupAndReturnTwo + 1);
  EXPECT_EQ(two.call(0).ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 2u);

  clear_calls();
  // With EAX zeroed and no ReturnTwo in the log, the 2 can only come from Object_LeaveGroup
  // itself.
  c.g_eax = 0;
  EXPECT_EQ(call_this(Object_LeaveGroup, kObject), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Unlink"}));
  EXPECT_EQ(unlink.call(0).ecx, kObject + 884);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace forwarders_test
