/*
 * Checks the view base against guest memory, with a fake title heap behind its allocations. Tests
 * lay out raw words at fixed guest addresses, call the function under test through call_this, then
 * read the same words back together with EAX and the number of argument bytes popped. The
 * fixture's heap_ gives out and takes back real blocks, while alloc_, free_ and realloc_ are the
 * fakes a test overrides to force a failure or record calls. Constructors, destructors and set
 * operations outside the view base are faked where a test needs to see what they received.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/engine/vector_maths/effect_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace view_base_test {

constexpr uint32_t kView = 0x600000;
constexpr uint32_t kArray = 0x540000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kSet = 0x560000;
using Log = std::vector<std::string>;

class ViewBaseTest : public FakeTitleHeapTest {};

TEST_F(ViewBaseTest, ArrayResizeAddsWholeStepsAndKeepsTheContents) {
  struct Case {
    int32_t capacity, step, needed, expected;
  };
  // At least one step is always added, so 4 grows to 20 even for a need of 0 or -3. A need of 50
  // takes three steps: 20, 36, 52. A need equal to a step boundary stops there, 16 for 16, while
  // 17 goes on to 32.
  for (const Case& k : {Case{4, 16, 0, 20}, Case{4, 16, 50, 52}, Case{4, 16, -3, 20},
                        Case{0, 16, 16, 16}, Case{0, 16, 17, 32}, Case{20, 16, 21, 36}}) {
    const uint32_t block = k.capacity > 0 ? heap_.alloc(4 * k.capacity) : 0;
    if (block != 0) st32(block, 0xABCD);
    // The words are capacity, step, count and block, in that order; a capacity of 0 goes with a
    // block of 0, so growth from nothing is covered too.
    put_words(kArray, {static_cast<uint32_t>(k.capacity), static_cast<uint32_t>(k.step), 3, block});
    EXPECT_EQ(call_this(Array_Resize, kArray, static_cast<uint32_t>(k.needed)), 4);
    EXPECT_EQ(lds32(kArray), k.expected) << k.capacity << " " << k.needed;
    EXPECT_EQ(ld32(kArray + 8), 3u) << "the count is the caller's";
    const uint32_t data = ld32(kArray + 12);
    ASSERT_NE(data, 0u);
    if (block != 0) {
      EXPECT_EQ(ld32(data), 0xABCDu);
    }
    st32(data + 4 * static_cast<uint32_t>(k.expected) - 4, 1);  // the last slot is in the block
    heap_.free(data);
  }
}

// A step of 0 would never reach the needed count: the needed count is taken instead.
TEST_F(ViewBaseTest, ArrayResizeWithoutAStepStillMakesRoom) {
  put_words(kArray, {2, 0, 2, heap_.alloc(8)});
  call_this(Array_Resize, kArray, 3u);
  EXPECT_EQ(ld32(kArray), 3u);
  heap_.free(ld32(kArray + 12));
}

// A failed reallocation leaves the array as it was: its capacity never passes its block.
TEST_F(ViewBaseTest, ArrayResizeKeepsTheArrayWhenTheHeapHasNoRoom) {
  const uint32_t block = heap_.alloc(16);
  put_words(kArray, {4, 16, 4, block});
  // The fake reallocation answers 0 in EAX; with room, the capacity would have gone from 4 to 20.
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(Array_Resize, kArray, 5u);
  EXPECT_EQ(ld32(kArray), 4u);
  EXPECT_EQ(ld32(kArray + 12), block);
  heap_.free(block);
}

TEST_F(ViewBaseTest, ConstructorEmptiesNineteenListsAndTakesTheDevice) {
  st32(guest_data::RendererObject, kRenderer);
  st32(kRenderer + Renderer::kDevice, 0xDE71CE);
  // Every word starts as all ones, so a field the constructor forgets to set cannot pass for a
  // zero. The count is in words: 624 / 4 = 156.
  guest_fill32(kView, 0xFFFFFFFF, ArrayHost::kSize / 4);
  EXPECT_EQ(call_this(ArrayHost_ctor, kView), 0);
  EXPECT_EQ(c.g_eax, kView);
  EXPECT_EQ(ld32(kView), guest_data::ArrayHost_vtable);
  EXPECT_EQ(ld32(kView + ArrayHost::kDevice), 0xDE71CEu);
  for (uint32_t n = 0; n < ArrayHost::kListCount; ++n) {
    const uint32_t list = view_render_list(kView, n);
    EXPECT_EQ(ld32(list), 0u);
    EXPECT_EQ(ld32(list + 4), 16u);
    EXPECT_EQ(ld32(list + 8), 0u);
    EXPECT_EQ(ld32(list + 12), 0u);
  }
  EXPECT_EQ(ld32(kView + ArrayHost::kFrameFlags), 0u);
  // The window's own construction ran first.
  EXPECT_EQ(ld32(kView + ConsoleWindow::kCellWidth), 12u);
  EXPECT_EQ(ld32(kView + TextConsole::kParticleSet), 0u);
}

TEST_F(ViewBaseTest, AViewBuiltBeforeTheRendererHasNoDevice) {
  st32(guest_data::RendererObject, 0);
  // A stale value stands in the field, so the 0 read back must have been written by the
  // constructor.
  st32(kView + ArrayHost::kDevice, 0x1234);
  call_this(ArrayHost_ctor, kView);
  EXPECT_EQ(ld32(kView + ArrayHost::kDevice), 0u);
}

TEST_F(ViewBaseTest, DestructorFreesTheListsLastFirstThenTheWindow) {
  std::vector<uint32_t> freed;
  // The record pointers below are made-up numbers and not heap blocks, so the free is replaced by
  // one that only notes its argument.
  free_->does([&](GuestContext&, const FakeCall& k) { freed.push_back(k.args[0]); });
  auto& window_dtor = fake_unplaced(guest_unplaced::TextConsole_dtor);
  for (uint32_t n = 0; n < ArrayHost::kListCount; ++n) {
    st32(view_render_list(kView, n) + RenderList::kRecords, 0x700000 + n);
  }
  // A different table word shows that the destructor puts the view's own table back before it
  // works.
  st32(kView, 0x1111);
  EXPECT_EQ(call_this(ArrayHost_dtor, kView), 0);
  EXPECT_EQ(ld32(kView), guest_data::ArrayHost_vtable);
  ASSERT_EQ(freed.size(), 19u);
  // List 18 comes first with 0x700012 and list 0 last with 0x700000.
  for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(freed[i], 0x700000 + 18 - i);
  ASSERT_EQ(window_dtor.count(), 1u);
  EXPECT_EQ(window_dtor.call(0).ecx, kView);
  EXPECT_EQ(call_log().back(), "TextConsole_dtor");
}

TEST_F(ViewBaseTest, TheSubObjectsAreMadeOnceOnFirstUse) {
  struct Case {
    GuestFn ensure;
    uint32_t field, bytes, ctor;
  };
  for (const Case& k : {Case{Object_EnsureSub212, TextConsole::kParticleSet, 56,
                             guest_addr::EffectRegistry_ctor},
                        Case{Object_EnsureSub216, TextConsole::kEffectSet, 24,
                             guest_addr::EffectSet_ctor}}) {
    // The constructor must hand its object back in EAX, because that result, and not the allocated
    // address, is what gets stored in the field.
    auto& ctor = fake(k.ctor, "ctor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    st32(kView + k.field, 0);
    EXPECT_EQ(call_this(k.ensure, kView), 0);
    const uint32_t made = c.g_eax;
    ASSERT_NE(made, 0u);
    EXPECT_EQ(ld32(kView + k.field), made);
    EXPECT_EQ(alloc_->calls().back().args[0], k.bytes);
    EXPECT_EQ(ctor.call(0).ecx, made);
    // The field is now non-zero, so the second call returns it without allocating or constructing.
    call_this(k.ensure, kView);
    EXPECT_EQ(c.g_eax, made);
    EXPECT_EQ(ctor.count(), 1u) << "made once";
    heap_.free(made);
  }
}

TEST_F(ViewBaseTest, ASubObjectTheHeapCannotGiveIsLeftZero) {
  alloc_->returns(0);
  auto& ctor = fake(guest_addr::EffectRegistry_ctor, "ctor");
  st32(kView + TextConsole::kParticleSet, 0);
  call_this(Object_EnsureSub212, kView);
  EXPECT_EQ(c.g_eax, 0u);
  // Construction is skipped when the allocation gives 0, so no constructor runs on address 0.
  EXPECT_EQ(ctor.count(), 0u);
}

TEST_F(ViewBaseTest, HaltingOperationsPassTheFlagToTheirSet) {
  struct Case {
    GuestFn op;
    uint32_t field, target;
  };
  for (const Case& k : {Case{ArrayHost_SetParticlesHidden, TextConsole::kParticleSet,
                             guest_addr::EffectRegistry_SetHeld},
                        Case{ArrayHost_SetParticlesPaused, TextConsole::kParticleSet,
                             guest_addr::EffectRegistry_SetPaused},
                        Case{ArrayHost_SetEffectsHidden, TextConsole::kEffectSet,
                             guest_addr::EffectSet_SetHeld},
                        Case{ArrayHost_SetEffectsPaused, TextConsole::kEffectSet,
                             guest_addr::EffectSet_SetPaused}}) {
    auto& target = fake(k.target, "set").pops(4);
    // The field starts at 0, so the first call finds no set; it must still pop its argument.
    put_words(kView + TextConsole::kParticleSet, {0, 0});
    // The argument has a bit above the low byte: 0x101 & 0xFF = 1 is what the set should receive.
    EXPECT_EQ(call_this(k.op, kView, 0x101u), 4);
    EXPECT_EQ(target.count(), 0u) << "nothing without the set";
    st32(kView + k.field, kSet);
    EXPECT_EQ(call_this(k.op, kView, 0x101u), 4);
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.call(0).ecx, kSet);
    EXPECT_EQ(target.call(0).args[0], 1u) << "the flag byte";
  }
  // Unlike the ensure functions, these four leave a missing set missing.
  EXPECT_EQ(alloc_->count(), 0u) << "nothing is created";
}

}  // namespace view_base_test
