/*
 * Runs creators, constructors, descriptor getters, constant getters and short forwarding routines
 * of a set of game classes through their guest addresses, then checks guest memory and registers.
 * The fixture fakes the allocator so that a creator builds its object in one fixed block, and the
 * tests fake the base constructors, so what appears in that block comes from the routine under
 * test. An icall returns the number of argument bytes the routine popped, results arrive in EAX or
 * on the FPU stack, and a shared call log gives the order of the faked calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"

namespace class_table_test {

using namespace object_interface_support;

// Guest address the faked allocator hands out; a creator must build its object here and return
// this address.
constexpr uint32_t kBlock = 0x530000;

// One row per class: the heap creator, the constructor run on the static instance, and the vtable,
// allocation size and instance address expected of them.
struct SmallClass {
  uint32_t create, ctor, vtable, size, instance;
};
// The last row is the one class of 440 bytes instead of 428; SmallObjectCreators uses the size to
// tell which objects own the extra words.
const SmallClass kSmall[] = {
    {guest_addr::SmallObjectBC48_Create, guest_addr::SmallObject30bc48_ctor, guest_data::SmallObjectBC48_vtable, 428, guest_data::SmallObjectBC48_StaticInstance},
    {guest_addr::SmallObjectBD88_Create, guest_addr::SmallObject30bd88_ctor, guest_data::SmallObjectBD88_vtable, 428, guest_data::SmallObjectBD88_StaticInstance},
    {guest_addr::SmallObjectBEC8_Create, guest_addr::SmallObject30bec8_ctor, guest_data::SmallObjectBEC8_vtable, 428, guest_data::SmallObjectBEC8_StaticInstance},
    {guest_addr::SmallObjectD068_Create, guest_addr::SmallObject30d068_ctor, guest_data::SmallObjectD068_vtable, 428, guest_data::SmallObjectD068_StaticInstance},
    {guest_addr::SmallObjectD1A8_Create, guest_addr::SmallObject30d1a8_ctor, guest_data::SmallObjectD1A8_vtable, 428, guest_data::SmallObjectD1A8_StaticInstance},
    {guest_addr::SmallObjectD2E8_Create, guest_addr::SmallObject30d2e8_ctor, guest_data::SmallObjectD2E8_vtable, 428, guest_data::SmallObjectD2E8_StaticInstance},
    {guest_addr::SmallObjectD638_Create, guest_addr::SmallObject30d638_ctor, guest_data::SmallObjectD638_vtable, 428, guest_data::SmallObjectD638_StaticInstance},
    {guest_addr::SmallObjectDD98_Create, guest_addr::SmallObject30dd98_ctor, guest_data::SmallObjectDD98_vtable, 428, guest_data::SmallObjectDD98_StaticInstance},
    {guest_addr::SmallObjectDED8_Create, guest_addr::SmallObject30ded8_ctor, guest_data::SmallObjectDED8_vtable, 428, guest_data::SmallObjectDED8_StaticInstance},
    {guest_addr::SmallObjectE018_Create, guest_addr::SmallObject30e018_ctor, guest_data::SmallObjectE018_vtable, 428, guest_data::SmallObjectE018_StaticInstance},
    {guest_addr::SmallObjectE158_Create, guest_addr::SmallObject30e158_ctor, guest_data::SmallObjectE158_vtable, 440, guest_data::SmallObjectE158_StaticInstance},
};

// Gives the tests a fixed clock and a faked allocator, so a creator needs no heap and the time it
// stores is predictable.
class ClassTableTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The small classes copy this clock to +340. A nonzero value tells a real copy from memory
    // that was merely cleared.
    stf32(guest_data::GameClock, 12.5f);
    // The pointer is kept so that a test can switch the result to 0 and drive the
    // failed-allocation path.
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  }
  FakeGuestFunction* alloc_;
};

// A getter answers the address of its class's descriptor, not something read from it, and pops
// nothing. ObjectSceneE590 has two getters with a descriptor each, so both pairs are listed.
TEST_F(ClassTableTest, DescriptorGetters) {
  struct Getter {
    uint32_t fn, desc;
  } getters[] = {
      {guest_addr::GameObject1188_GetTypeDescriptor, guest_data::GameObject1188_TypeDescriptor},
      {guest_addr::SmallObjectBC48_GetTypeDescriptor, guest_data::SmallObjectBC48_TypeDescriptor},
      {guest_addr::PathSteeredObject_GetTypeDescriptor, guest_data::PathSteeredObject_TypeDescriptor},
      {guest_addr::GroupSpawner_GetTypeDescriptor, guest_data::GroupSpawner_TypeDescriptor},
      {guest_addr::RoutedCreature_GetTypeDescriptor, guest_data::RoutedCreature_TypeDescriptor},
      {guest_addr::SpawnerBase_GetTypeDescriptor, guest_data::SpawnerBase_TypeDescriptor},
      {guest_addr::TimedCreatureBase_GetTypeDescriptor, guest_data::TimedCreatureBase_TypeDescriptor},
      {guest_addr::PathWalker_GetTypeDescriptor, guest_data::PathWalker_TypeDescriptor},
      {guest_addr::ModelSpawner_GetTypeDescriptor, guest_data::ModelSpawner_TypeDescriptor},
      {guest_addr::ProximitySpawner_GetTypeDescriptor, guest_data::ProximitySpawner_TypeDescriptor},
      {guest_addr::BobbingSpawner_GetTypeDescriptor, guest_data::BobbingSpawner_TypeDescriptor},
      {guest_addr::AnimationKeyedSpawner_GetTypeDescriptor, guest_data::AnimationKeyedSpawner_TypeDescriptor},
      {guest_addr::GameObjectDB58_GetTypeDescriptor, guest_data::GameObjectDB58_TypeDescriptor},
      {guest_addr::SmallObjectE158_GetTypeDescriptor, guest_data::SmallObjectE158_TypeDescriptor},
      {guest_addr::AnimatedPathObject_GetTypeDescriptor, guest_data::AnimatedPathObject_TypeDescriptor},
      {guest_addr::ObjectSceneE590_GetTypeDescriptor, guest_data::ObjectSceneE590_TypeDescriptor},
      {guest_addr::ObjectSceneE590_GetTypeDescriptorB, guest_data::ObjectSceneE590_TypeDescriptorB},
  };
  for (const Getter& g : getters) {
    EXPECT_EQ(icall_this(g.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, g.desc) << std::hex << g.fn;
  }
}

// Each class is created twice, once with a block and once with a failing allocation. The faked
// base constructor writes nothing, so the vtable, the zero at +336 and the clock at +340 must come
// from the creator itself.
TEST_F(ClassTableTest, SmallObjectCreators) {
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor");
  for (const SmallClass& k : kSmall) {
    // 112 words are 448 bytes, enough to cover the 440-byte class. A word that still reads
    // 0xA5A5A5A5 afterwards was left alone.
    guest_fill32(kBlock, 0xA5A5A5A5u, 112);
    // The previous round ended with the allocator returning 0, so the block has to be set again.
    alloc_->returns(kBlock);
    EXPECT_EQ(icall_std(k.create), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(ctor.calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 336), 0u);
    EXPECT_EQ(ldf32(kBlock + 340), 12.5f);
    // Nothing of the static instance's keys and no reset of the link.
    EXPECT_EQ(ld32(kBlock + 220), 0xA5A5A5A5u);
    // A 428-byte object ends at +428, so the words at +428 and +432 lie beyond it and must keep
    // the fill. In the 440-byte class they belong to the object and must be cleared.
    uint32_t sound = k.size == 440 ? 0u : 0xA5A5A5A5u;
    EXPECT_EQ(ld32(kBlock + 428), sound);
    EXPECT_EQ(ld32(kBlock + 432), sound);
    // Calls add up over the rows, so the count is taken just before the failing run. Without
    // memory the creator must return 0 and must not run the base constructor on address 0.
    size_t n = ctor.calls().size();
    alloc_->returns(0);
    EXPECT_EQ(icall_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.calls().size(), n);
  }
}

// The constructor takes the object in ECX and four stack arguments, hence the 16 bytes popped.
// Nothing may be allocated here: a call to the faked allocator would appear in the log as Alloc.
TEST_F(ClassTableTest, StaticInstanceConstructors) {
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor");
  auto& reset = fake(guest_addr::SmallObject_ResetLink, "Reset");
  for (const SmallClass& k : kSmall) {
    // The log is compared as a whole, so the calls of the previous row must be gone.
    clear_calls();
    // The first three arguments are looked for at +220, +140 and +144: 0x010000D7, 2 and 10. The
    // heap creators, by contrast, leave +220 untouched.
    EXPECT_EQ(icall_this(k.ctor, k.instance, 0x010000D7u, 2u, 10u, 0u), 16);
    EXPECT_EQ(c.g_eax, k.instance);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Ctor", "Reset"}));
    EXPECT_EQ(ctor.calls().back().ecx, k.instance);
    EXPECT_EQ(reset.calls().back().ecx, k.instance);
    EXPECT_EQ(ld32(k.instance), k.vtable);
    EXPECT_EQ(ld32(k.instance + 220), 0x010000D7u);
    EXPECT_EQ(ld32(k.instance + 140), 2u);
    EXPECT_EQ(ld32(k.instance + 144), 10u);
    EXPECT_EQ(ld32(k.instance + 224), 0u);
    EXPECT_EQ(ldf32(k.instance + 340), 12.5f);
  }
  // The static instances lie 432 bytes apart.
  EXPECT_EQ(guest_data::SmallObjectE158_StaticInstance - guest_data::SmallObjectBC48_StaticInstance,
            10u * 432u);
}

// The word and float getters answer the contents of class data, so the test plants values there
// first; the block getter answers an address.
TEST_F(ClassTableTest, ClassConstants) {
  // Every word of the class-static data holds a value of its own, so a getter that reads its
  // neighbour's word (or another class's) answers the wrong one.
  struct Words {
    // word0 and block are guest addresses, while a and b are the values planted at word0 and in
    // the word after it.
    uint32_t word0_fn, word1_fn, block_fn, word0, block, a, b;
  } words[] = {
      {guest_addr::SmallObjectBC48_GetWord0, guest_addr::SmallObjectBC48_GetWord1, guest_addr::SmallObjectBC48_GetBlock,
       guest_data::SmallObjectBC48_Word0, guest_data::SmallObjectBC48_Block, 0x11, 0x22},
      {guest_addr::SmallObjectBD88_GetWord0, guest_addr::SmallObjectBD88_GetWord1, guest_addr::SmallObjectBD88_GetBlock,
       guest_data::SmallObjectBD88_Word0, guest_data::SmallObjectBD88_Block, 0x33, 0x44},
  };
  // All rows are written before the first getter runs; otherwise the other class's words would not
  // yet hold their own values when a wrong getter read them.
  for (const Words& w : words) put_words(w.word0, {w.a, w.b});  // word B follows word A
  for (const Words& w : words) {
    EXPECT_EQ(icall_this(w.word0_fn, kObj), 0);
    EXPECT_EQ(c.g_eax, w.a) << std::hex << w.word0_fn;
    EXPECT_EQ(icall_this(w.word1_fn, kObj), 0);
    EXPECT_EQ(c.g_eax, w.b) << std::hex << w.word1_fn;
    EXPECT_EQ(icall_this(w.block_fn, kObj), 0);
    // The address itself is the result, so nothing has to be written to the block beforehand.
    EXPECT_EQ(c.g_eax, w.block) << std::hex << w.block_fn;
  }
  // A table of N entries ends where word 0 begins.
  EXPECT_EQ(guest_data::SmallObjectBC48_ScreenTable + 24 * 5, guest_data::SmallObjectBC48_Word0);
  struct Float {
    uint32_t fn, constant;
  } floats[] = {{guest_addr::SmallObjectDD98_GetFloat0, guest_data::BodyImpulseLimit},
                {guest_addr::SmallObjectDED8_GetFloat1, guest_data::Float_307ECC},
                {guest_addr::SmallObjectE158_GetFloat0, guest_data::PanCentreSectorStart}};
  // The values run 1.25, 2.5 and 5, which binary floating point holds exactly, so the widened
  // result can be compared for equality. Doubling keeps each constant different from those set
  // before it.
  float v = 1.25f;
  for (const Float& f : floats) {
    stf32(f.constant, v);
    EXPECT_EQ(icall_this(f.fn, kObj), 0);
    // The result comes back on the FPU stack, and fpop takes it off again before the next getter
    // runs.
    EXPECT_EQ(c.fpop(), static_cast<double>(v));
    v *= 2;
  }
  // This is the same 388 that GameObjectCreators expects ObjectSceneE590_Create to request from
  // the allocator.
  EXPECT_EQ(icall_this(guest_addr::ObjectSceneE590_GetSize, kObj), 0);
  EXPECT_EQ(c.g_eax, 388u);
}

// Checks the larger classes for allocation size, vtable, the order of the constructor calls and
// the addresses those calls receive.
TEST_F(ClassTableTest, GameObjectCreators) {
  auto& go = fake(guest_addr::GameObject_Construct, "GoCtor");
  auto& opb = fake(guest_addr::ObjectParamBlock_ctor, "OpbCtor");
  auto& anim = fake(guest_addr::AnimatedGameObjectBase_Construct, "AnimCtor");
  auto& scene = fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
  struct Creator {
    // stub is a second entry address that must behave exactly like fn; ObjectSceneE590 repeats fn
    // there and simply runs twice. opb_at is the offset inside the object where
    // ObjectParamBlock_ctor must run, with 0 for a class that does not call it.
    uint32_t fn, stub, size, vtable;
    std::vector<std::string> calls;
    uint32_t opb_at;
  } creators[] = {
      {guest_addr::GameObjectB7E8_Create, guest_addr::GameObjectB7E8_Create_Entry6EEA0, 1188,
       guest_data::GameObjectB7E8_vtable, {"Alloc", "GoCtor", "OpbCtor"}, 1020},
      {guest_addr::GameObjectB9F0_Create, guest_addr::GameObjectB9F0_Create_Entry6EF30, 1188,
       guest_data::GameObjectB9F0_vtable, {"Alloc", "GoCtor", "OpbCtor"}, 1020},
      {guest_addr::BobbingSpawner_Create, guest_addr::BobbingSpawner_Create_Entry75800, 1044,
       guest_data::BobbingSpawner_vtable, {"Alloc", "GoCtor"}, 0},
      {guest_addr::GameObjectDB58_Create, guest_addr::GameObjectDB58_Create_Entry758B0, 1220,
       guest_data::GameObjectDB58_vtable, {"Alloc", "GoCtor", "OpbCtor"}, 1036},
      {guest_addr::AnimatedPathObject_Create, guest_addr::AnimatedPathObject_Create_Entry76B60,
       1508, guest_data::AnimatedPathObject_vtable, {"Alloc", "AnimCtor"}, 0},
      {guest_addr::ObjectSceneE590_Create, guest_addr::ObjectSceneE590_Create, 388,
       guest_data::RegisteredObjectSceneB_vtable, {"Alloc", "SceneCtor"}, 0},
  };
  for (const Creator& k : creators) {
    for (uint32_t fn : {k.fn, k.stub}) {
      clear_calls();
      // 400 words are 1600 bytes, which covers the largest object in the table, 1508 bytes.
      guest_fill32(kBlock, 0xA5A5A5A5u, 400);
      alloc_->returns(kBlock);
      EXPECT_EQ(icall_std(fn), 0);
      EXPECT_EQ(c.g_eax, kBlock);
      EXPECT_EQ(call_log(), k.calls) << std::hex << k.fn;
      EXPECT_EQ(alloc_->calls().back().args[0], k.size);
      EXPECT_EQ(ld32(kBlock), k.vtable);
      // The second name in the expected list is the base constructor, so it selects the fake whose
      // ECX is checked.
      FakeGuestFunction* base = k.calls[1] == "GoCtor" ? &go : k.calls[1] == "AnimCtor" ? &anim : &scene;
      EXPECT_EQ(base->calls().back().ecx, kBlock);
      // For an offset of 1020 the embedded block must be constructed at 0x5303FC, that is 0x530000
      // plus 0x3FC.
      if (k.opb_at != 0) {
        EXPECT_EQ(opb.calls().back().ecx, kBlock + k.opb_at);
      }
    }
    // The failing allocation is tried on the main entry. The log must stop at Alloc, so neither
    // the base nor the embedded block is constructed on address 0.
    clear_calls();
    alloc_->returns(0);
    EXPECT_EQ(icall_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

// Covers fields that two of the creators set besides the vtable. The faked constructors write
// nothing, so these values must come from the creators.
TEST_F(ClassTableTest, CreatorDefaults) {
  fake(guest_addr::GameObject_Construct, "GoCtor");
  fake(guest_addr::ObjectParamBlock_ctor, "OpbCtor");
  fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
  // Without the fill, a field the creator skipped could read as 0 from untouched memory and pass.
  guest_fill32(kBlock, 0xA5A5A5A5u, 400);
  EXPECT_EQ(icall_std(guest_addr::GameObjectDB58_Create), 0);
  // +1216 is the last word of the 1220-byte object. The run from +1180 to +1188 must stop there:
  // the next word, +1192, has to keep the fill.
  for (uint32_t off : {1216u, 1180u, 1184u, 1188u}) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  EXPECT_EQ(ld32(kBlock + 1192), 0xA5A5A5A5u);
  // The allocator fake still returns the same block, so this object is built over the previous
  // one.
  EXPECT_EQ(icall_std(guest_addr::ObjectSceneE590_Create), 0);
  EXPECT_EQ(ld32(kBlock + 384), 3u);
  EXPECT_EQ(ld32(kBlock + 380), 0u);
}

// The first routine sets a bit; the others pass control to another function, and for them the
// object must arrive there in ECX unchanged.
TEST_F(ClassTableTest, SmallRoutines) {
  // Bit 28 is 0x10000000, so 0x5 becomes 0x10000005. The low bits survive, and the argument 0x99
  // leaves no trace in the word although its 4 bytes are popped.
  st32(kObj + 1208, 0x5);
  EXPECT_EQ(icall_this(guest_addr::AnimationKeyedSpawner_SetFlag1208Bit28, kObj, 0x99u), 4);
  EXPECT_EQ(ld32(kObj + 1208), 0x10000005u);
  // The 7 must still be in EAX after the forwarder returns, which shows that the target's result
  // is handed back.
  auto& recreate = fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(7);
  EXPECT_EQ(icall_this(guest_addr::AnimationKeyedSpawner_JumpToRecreateModel, kObj), 0);
  EXPECT_EQ(recreate.call(0).ecx, kObj);
  EXPECT_EQ(c.g_eax, 7u);
  auto& task = fake(guest_addr::TaskNode_dtor, "TaskDtor");
  EXPECT_EQ(icall_this(guest_addr::TaskNode_DestructJump, kObj), 0);
  EXPECT_EQ(task.call(0).ecx, kObj);
  auto& scene_dtor = fake(guest_addr::RegisteredObjectScene_Destruct, "SceneDtor");
  EXPECT_EQ(icall_this(guest_addr::RegisteredObjectSceneEx_DestructAlias, kObj), 0);
  EXPECT_EQ(scene_dtor.call(0).ecx, kObj);
}

}  // namespace class_table_test
