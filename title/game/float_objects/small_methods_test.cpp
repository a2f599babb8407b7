/*
 * Checks the small guest functions by seeding guest memory, calling them and comparing the words
 * they leave behind, with the allocator, the spawner and the destroy request replaced by fakes.
 * The phase tests cover both the plain arithmetic and its dependence on the x87 control word. The
 * others pin call order, constant answers and the exact extent of a new node.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace small_methods_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kBlock = 0x520000;

class SmallMethodsTest : public GuestTest {};

TEST_F(SmallMethodsTest, PhasesFallWithoutWrapping) {
  put_floats(guest_data::BaseOverFrameRate, {0.5f});
  put_floats(guest_data::Float_315CBC, {1.0f});
  put_floats(guest_data::FloatTwelfthPi, {2.0f});
  put_floats(guest_data::Float_31B9EC, {4.0f});
  put_floats(guest_data::Float_31B9E8, {8.0f});
  // Rates in powers of two make each phase land on its own exact value, which shows which rate
  // drives which slot: the fourth falls by 0.5 x 8 = 4, from 1 to -3.
  put_floats(kSet + 176, {1.0f, 1.0f, 1.0f, 1.0f});
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(LinkedNodeSet_AdvancePhases, kSet), 0);
  EXPECT_EQ(floats_at(kSet + 176, 4), (std::vector<float>{0.5f, 0.0f, -1.0f, -3.0f}));
}

TEST_F(SmallMethodsTest, PhaseStepFollowsThePrecisionControl) {
  const float dt = 0.1f, rate = 0.7f, phase = 1.0f;
  put_floats(guest_data::BaseOverFrameRate, {dt});
  for (uint32_t a : {guest_data::Float_315CBC, guest_data::FloatTwelfthPi, guest_data::Float_31B9EC, guest_data::Float_31B9E8})
    put_floats(a, {rate});
  // 53-bit control: the product stays a double until the store; 24-bit: rounded at each step.
  const float wide = static_cast<float>(1.0 - static_cast<double>(dt) * static_cast<double>(rate));
  // Float operands keep this in single precision, so the product is rounded before the
  // subtraction, as under control word 0x007F.
  const float narrow = phase - dt * rate;
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    // The call updates the phases in place, so both passes must start from the same value.
    put_floats(kSet + 176, {phase, phase, phase, phase});
    call_this(LinkedNodeSet_AdvancePhases, kSet);
    EXPECT_EQ(bits(floats_at(kSet + 176, 1)[0]), bits(cw == 0x037Fu ? wide : narrow)) << cw;
  }
}

TEST_F(SmallMethodsTest, BurstThenRemoveEvenWithoutTheBurst) {
  st32(kObj + 4, kScene);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0.6f, 0.7f, 0.8f});
  // A spawn that answers 0 must not stop the destroy request that follows it.
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn").returns(0);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  EXPECT_EQ(call_this(GameObject_BurstAndRemove, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Destroy"}));
  EXPECT_EQ(destroy.calls()[0].ecx, kObj);
  const FakeCall& k = spawn.calls()[0];
  EXPECT_EQ(k.args[0], 0x01000040u);
  EXPECT_EQ(k.args[1], 0x0400006Au);
  // Six words run from scene +200: the four of the position, then the first two of the rotation at
  // +216.
  std::vector<uint32_t> words(k.args + 2, k.args + 8);
  std::vector<uint32_t> want;
  for (uint32_t i = 0; i < 6; ++i) want.push_back(ld32(kScene + 200 + 4 * i));
  EXPECT_EQ(words, want);
}

TEST_F(SmallMethodsTest, ConstantAnswers) {
  struct Row { GuestFn fn; uint32_t want; };
  const Row rows[] = {{AnswerMinusOne, 0xFFFFFFFFu},
                      {ClassDescriptor_Get31B930, guest_data::ClassDescriptor_31B930},
                      {ClassDescriptor_Get31B940, guest_data::ClassDescriptor_31B940},
                      {ClassDescriptor_Get31B950, guest_data::ClassDescriptor_31B950},
                      {ClassDescriptor_Get31B960, guest_data::ClassDescriptor_31B960}};
  for (const auto& r : rows) {
    // Cleared so that an answer left by the previous row cannot pass for this one.
    c.g_eax = 0;
    EXPECT_EQ(call_this(r.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, r.want);
  }
  EXPECT_EQ(guest_data::ClassDescriptor_31B950 - guest_data::ClassDescriptor_31B940, 16u);
}

TEST_F(SmallMethodsTest, BareNodeCreated) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  // Fills eight words although the node has seven (28 bytes), so the last one reveals a write past
  // its end.
  guest_fill32(kBlock, 0xCCCCCCCC, 8);
  EXPECT_EQ(call_std(BareNode_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.calls()[0].args[0], 28u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 8; ++i) words.push_back(ld32(kBlock + 4 * i));
  EXPECT_EQ(words, (std::vector<uint32_t>{guest_data::BareNode_vtable, 0, 0, 0, kBlock, 0, 0, 0xCCCCCCCC}));
  // A failed allocation must come back as 0 without any field being written.
  alloc.returns(0);
  EXPECT_EQ(call_std(BareNode_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace small_methods_test
