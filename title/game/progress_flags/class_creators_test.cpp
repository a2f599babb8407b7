/*
 * Runs the creators, their jump entries and the type-descriptor getters against a faked allocator
 * and faked constructors. One table drives the main test: each row goes through a successful and a
 * failed allocation, and the call log, arguments, first word of the block and head of the
 * exception chain are compared. A second test looks at the exception frame from inside a
 * constructor, the only time it can be observed. The fakes must be installed before a creator is
 * called, because the creators reach the allocator and constructors through guest addresses.
 */
#include "title/game/progress_flags/class_creators.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace class_creators_test {

// The address the faked MemAlloc hands out. It has to be writable guest memory, as the constructor
// fake and the creators store to its first word.
constexpr uint32_t kBlock = 0x500000;

// One row of expectations. A vtable of 0 means the creator leaves the constructor's first word in
// place.
struct Creator {
  const char* name;
  void (*fn)();
  uint32_t size, ctor, vtable;
};

class ClassCreatorsTest : public GuestTest {
 protected:
  // Sizes are written as plain numbers instead of SmallClassSize constants, so changing a constant
  // makes its row fail. A jump entry repeats the values of its target.
  std::vector<Creator> creators() {
    return {
        {"3182F0", CreateGameObject3182F0, 1020, guest_addr::GameObject_Construct, guest_data::GameObject3182F0_vtable},
        {"3182F0 jump", CreateGameObject3182F0_Jump, 1020, guest_addr::GameObject_Construct, guest_data::GameObject3182F0_vtable},
        {"character", Character_Create, 4856, guest_addr::Character_Construct, 0},
        {"318718", CreateGameObject318718, 1040, guest_addr::GameObject_Construct, guest_data::GameObject318718_vtable},
        {"318718 jump", CreateGameObject318718_Jump, 1040, guest_addr::GameObject_Construct, guest_data::GameObject318718_vtable},
        {"318270", CreateRegisteredObject318270, 552, guest_addr::RegisteredObject_Construct, guest_data::RegisteredObject552_vtable},
        {"318270 jump", CreateRegisteredObject318270_Jump, 552, guest_addr::RegisteredObject_Construct, guest_data::RegisteredObject552_vtable},
        {"317138", CreateEffectNode317138, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode317138_vtable},
        {"31716C", CreateEffectNode31716C, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode31716C_vtable},
        {"318A50", CreateEffectNode318A50, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318A50_vtable},
        {"318A84", CreateEffectNode318A84, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318A84_vtable},
        {"318AB8", CreateEffectNode318AB8, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318AB8_vtable},
        {"318AEC", CreateEffectNode318AEC, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318AEC_vtable},
        {"318B20", CreateEffectNode318B20, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318B20_vtable},
        {"318B54", CreateEffectNode318B54, 644, guest_addr::DefaultNode_ctor, guest_data::EffectNode318B54_vtable},
    };
  }
};

TEST_F(ClassCreatorsTest, CreatorsAllocateConstructAndStoreTheirVtable) {
  for (const Creator& k : creators()) {
    SCOPED_TRACE(k.name);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The marker in the first word exposes the order of the stores: a vtable written before the
    // constructor would be lost under it. Returning ECX in EAX matters for Character_Create, which
    // passes that value on.
    auto& ctor = fake(k.ctor, "ctor").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, 0xC0C0C0C0u);
      g.g_eax = g.g_ecx;
    });
    // The head of the exception chain before the call, which both outcomes must restore.
    uint32_t fs0 = ld32(c.g_fs_base);
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "ctor"}));
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    // Only the row with vtable 0 may still show the marker.
    EXPECT_EQ(ld32(kBlock), k.vtable != 0 ? k.vtable : 0xC0C0C0C0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
    // No room: 0, no constructor, the chain as it was.
    alloc.returns(0);
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
}

TEST_F(ClassCreatorsTest, ExceptionFrameIsLinkedDuringTheConstructor) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  uint32_t handler = 0;
  fake(guest_addr::DefaultNode_ctor, "ctor").does([&](GuestContext& g, const FakeCall&) {
    // The frame is read while linked: the chain head points at it, the handler is at +4 and the
    // state at +8.
    uint32_t frame = ld32(g.g_fs_base);
    handler = ld32(frame + 4);
    EXPECT_EQ(ld32(frame + 8), 0u);
  });
  EXPECT_EQ(call_std(CreateEffectNode318A50), 0);
  EXPECT_EQ(handler, guest_addr::EffectNodeCreate_Unwind);
  // This fake leaves EAX alone, which is harmless here because a creator with a vtable returns the
  // saved block.
  fake(guest_addr::GameObject_Construct, "ctor").does([&](GuestContext& g, const FakeCall&) { handler = ld32(ld32(g.g_fs_base) + 4); });
  EXPECT_EQ(call_std(CreateGameObject318718), 0);
  EXPECT_EQ(handler, guest_addr::SmallClassCreate_Unwind);
}

TEST_F(ClassCreatorsTest, GettersAnswerTheirDescriptor) {
  const std::pair<void (*)(), uint32_t> getters[] = {
      {GetTypeDescriptor_31818C, guest_data::TypeDescriptor_31818C}, {GetTypeDescriptor_31891C, guest_data::TypeDescriptor_31891C},
      {GetTypeDescriptor_31892C, guest_data::TypeDescriptor_31892C}, {GetTypeDescriptor_31893C, guest_data::TypeDescriptor_31893C},
      {GetTypeDescriptor_31894C, guest_data::TypeDescriptor_31894C}, {GetTypeDescriptor_31895C, guest_data::TypeDescriptor_31895C},
      {GetTypeDescriptor_31896C, guest_data::TypeDescriptor_31896C}};
  for (auto [fn, want] : getters) {
    // A null ECX shows that the getters need no object.
    EXPECT_EQ(call_this(fn, 0u), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

}  // namespace class_creators_test
