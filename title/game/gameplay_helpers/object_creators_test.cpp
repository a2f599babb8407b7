/*
 * Runs two object creators, each through its plain and its _Jump entry, with the allocator and the
 * base constructors replaced by fakes. The creation tests hand out a fixed block and read it back
 * at byte offsets; the full-heap test makes the allocator answer 0. The clock word stored in SetUp
 * lets a field copied from the clock stand out from a zeroed one. The last test creates nothing:
 * it runs state methods in sequence on one block, and its later steps depend on the state word
 * earlier ones left.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace object_creators_test {

using L = std::vector<std::string>;
constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kRecord = 0x510000;

class ObjectCreatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameClock, 0x42280000u);
  }
};

TEST_F(ObjectCreatorsTest, ReturningProjectileIsBuiltOnTheGameObject) {
  for (auto fn : {ReturningProjectile_Create, ReturningProjectile_Create_Jump}) {
    // 1096 / 4 + 1 is 275 words, one more than the object holds, so the word at +1096 acts as a
    // guard against writes past the end.
    guest_fill32(kBlock, 0xCDCDCDCDu, 1096 / 4 + 1);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The fake leaves 0x1111 in the first word, so finding the vtable there later proves the
    // creator stores it after the base constructor has run.
    auto& base = fake(guest_addr::GameObject_Construct, "base").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, 0x1111u);
      g.g_eax = g.g_ecx;
    });
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (L{"MemAlloc", "base"}));
    EXPECT_EQ(alloc.call(0).args[0], 1096u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::ReturningProjectile_vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    EXPECT_EQ(ld32(kBlock + 1024), 0x42280000u);
    for (uint32_t off : {956u, 1032u, 1068u, 1072u, 1076u, 1080u, 1084u, 1088u}) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
    EXPECT_EQ(ld8(kBlock + 1092), 0u);
    EXPECT_EQ(ld8(kBlock + 1093), 0xCDu);  // the byte only
    EXPECT_EQ(ld32(kBlock + 1096), 0xCDCDCDCDu);
    EXPECT_EQ(ld32(kBlock + 1028), 0xCDCDCDCDu);  // untouched by the constructor
  }
}

TEST_F(ObjectCreatorsTest, PathAnimatedObjectIsBuiltOnTheAnimatedBase) {
  for (auto fn : {PathAnimatedObject_Create, PathAnimatedObject_Create_Jump}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // This fake writes nothing, so the words checked at +852 and +856 must come from the creator
    // itself.
    auto& base = fake(guest_addr::AnimatedGameObjectBase_Construct, "base");
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1540u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::PathAnimatedObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1528), 0u);
    EXPECT_EQ(ld32(kBlock + 1532), 0x42280000u);
    EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
    EXPECT_EQ(ld32(kBlock + 856), 0x010000DAu);
  }
}

TEST_F(ObjectCreatorsTest, CreatorsOnAFullHeapReturnZero) {
  for (auto fn : {ReturningProjectile_Create, ReturningProjectile_Create_Jump, PathAnimatedObject_Create,
                  PathAnimatedObject_Create_Jump}) {
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& a = fake(guest_addr::GameObject_Construct, "a");
    auto& b = fake(guest_addr::AnimatedGameObjectBase_Construct, "b");
    // On 32-bit Windows the word at the fs base heads the exception-handler chain; the failing
    // path must leave it as it was too.
    uint32_t fs0 = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(a.calls().empty());
    EXPECT_TRUE(b.calls().empty());
    // A vtable stored through the null block would show up at address 0.
    EXPECT_EQ(ld32(0), 0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
}

TEST_F(ObjectCreatorsTest, AnimationStateMethods) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  st32(kBlock + 588, 7);
  // The seed 5 shows that StartAnim27 leaves this word alone, while StartAnim25 sets it to 1.
  st32(kBlock + 956, 5);
  EXPECT_EQ(call_this(Obj320F00_StartAnim27, kBlock), 0);
  EXPECT_EQ(ld32(kBlock + 588), 0u);
  EXPECT_EQ(ldf32(kBlock + 1212), 0.0f);
  EXPECT_EQ(anim.call(0).args[0], 0x09000027u);
  EXPECT_EQ(entry.call(0).args[0], kBlock + 1212);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kBlock + 956), 5u);
  EXPECT_EQ(call_this(Obj320F00_StartAnim25, kBlock), 0);
  EXPECT_EQ(ldf32(kBlock + 1212), 1.0f);
  EXPECT_EQ(anim.call(1).args[0], 0x09000025u);
  EXPECT_EQ(ld32(kBlock + 956), 1u);
  st32(kRecord + 60, 0x10);
  // Relies on the state 1 left by StartAnim25: the mark ORs in 2, so 0x10 becomes 0x12.
  EXPECT_EQ(call_this(Object_MarkArgIfState1, kBlock, kRecord), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kRecord + 60), 0x12u);
  EXPECT_EQ(call_this(Object_SetState2, kBlock, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kBlock + 956), 2u);
  st32(kRecord + 60, 0x10);
  EXPECT_EQ(call_this(Object_MarkArgIfState1, kBlock, kRecord), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kRecord + 60), 0x10u);
}

}  // namespace object_creators_test
