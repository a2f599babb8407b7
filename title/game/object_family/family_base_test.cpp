/*
 * Exercises the family's guest factories, constructors, descriptor getters and sound-list
 * destructor with their callees faked, then reads the outcome back from guest memory. The fixture
 * replaces the game object constructor and the parameter block constructor, so what a test finds
 * in the block comes from the family's own code or from those two fakes. Most tests fill the block
 * with a known byte first, run one routine and compare words at fixed offsets, which shows both
 * what was written and what was left alone. The call records of the fakes supply the arguments and
 * the order of calls, and the word at the guest fs base shows whether an exception frame is linked
 * or removed.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"

namespace family_base_test {

// The faked allocator hands out this address and the constructors are also called on it directly,
// so the same offsets serve both kinds of test.
constexpr uint32_t kBlock = 0x600000;

class FamilyBaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
    // Unlike the game object fake, this one stores its table pointer at the address it is given,
    // so finding that pointer at +1108 proves which address the constructor passed. The fake is
    // kept in param_ for checks on its recorded call.
    param_ = &fake(guest_addr::ObjectParamBlock_ctor, "ParamCtor").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, guest_data::ObjectParamBlock_vtable);
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* param_ = nullptr;
  // A block full of 0xCD, so the words a constructor clears show.
  void dirty_block(uint32_t size) { guest_fill(kBlock, 0xCD, size); }
};

// One row per class: the native factory, the guest address that reaches the same factory through
// an indirect call, the byte count it must request and the table it must leave at +0.
struct FactoryCase {
  GuestFn factory;
  uint32_t alias;
  uint32_t size;
  uint32_t vtable;
};

// Runs each factory twice, first directly and then through its guest address, and expects the same
// result from both routes.
TEST_F(FamilyBaseTest, EveryFactoryAllocatesItsSizeAndWritesItsTable) {
  const FactoryCase cases[] = {
      {FamilyObjectBase_Create, guest_addr::FamilyObjectBase_CreateAlias, 1316, guest_data::FamilyObjectBase_vtable},
      {FamilyClass1_Create, guest_addr::FamilyClass1_CreateAlias, 1316, guest_data::FamilyClass1_vtable},
      {FamilyClass2_Create, guest_addr::FamilyClass2_CreateAlias, 1316, guest_data::FamilyClass2_vtable},
      {FamilyClass3_Create, guest_addr::FamilyClass3_CreateAlias, 1344, guest_data::FamilyClass3_vtable},
      {FamilyClass4_Create, guest_addr::FamilyClass4_CreateAlias, 1336, guest_data::FamilyClass4_vtable},
      {FamilyClass5_Create, guest_addr::FamilyClass5_CreateAlias, 1316, guest_data::FamilyClass5_vtable},
      {FamilyClass6_Create, guest_addr::FamilyClass6_CreateAlias, 1320, guest_data::FamilyClass6_vtable},
      {FamilyClass7_Create, guest_addr::FamilyClass7_CreateAlias, 1552, guest_data::FamilyClass7_vtable},
      {FamilyClass8_Create, guest_addr::FamilyClass8_CreateAlias, 1316, guest_data::FamilyClass8_vtable},
      {FamilyClass9_Create, guest_addr::FamilyClass9_CreateAlias, 1328, guest_data::FamilyClass9_vtable},
      {FamilyClass10_Create, guest_addr::FamilyClass10_CreateAlias, 1316, guest_data::FamilyClass10_vtable},
      {FamilyClass11_Create, guest_addr::FamilyClass11_CreateAlias, 1316, guest_data::FamilyClass11_vtable},
      {FamilyClass12_Create, guest_addr::FamilyClass12_CreateAlias, 1344, guest_data::FamilyClass12_vtable},
      {FamilyClass13_Create, guest_addr::FamilyClass13_CreateAlias, 1344, guest_data::FamilyClass13_vtable},
      {FamilyClass14_Create, guest_addr::FamilyClass14_CreateAlias, 1344, guest_data::FamilyClass14_vtable},
      {FamilyClass15_Create, guest_addr::FamilyClass15_CreateAlias, 1316, guest_data::FamilyClass15_vtable},
      {FamilyClass16_Create, guest_addr::FamilyClass16_CreateAlias, 1316, guest_data::FamilyClass16_vtable},
      {FamilyClass17_Create, guest_addr::FamilyClass17_CreateAlias, 1344, guest_data::FamilyClass17_vtable},
      {FamilyClass18_Create, guest_addr::FamilyClass18_CreateAlias, 1324, guest_data::FamilyClass18_vtable},
  };
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(n++);
    for (int via_alias = 0; via_alias < 2; ++via_alias) {
      // 1552 is the largest size in the table, so the fill covers every row. It is repeated on
      // each pass because the table pointer and zeros left by the previous pass would otherwise
      // satisfy the checks below.
      dirty_block(1552);
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
      // On 32-bit Windows the word at fs:0 heads the exception frame chain. The factory links a
      // frame while it constructs, so the old head must be back when it returns.
      uint32_t fs_before = ld32(c.g_fs_base);
      uint32_t esp = c.g_esp;
      if (via_alias) {
        EXPECT_EQ(icall_std(k.alias), 0);
      } else {
        EXPECT_EQ(call_std(k.factory), 0);
      }
      EXPECT_EQ(c.g_eax, kBlock);
      EXPECT_EQ(c.g_esp, esp);
      EXPECT_EQ(ld32(c.g_fs_base), fs_before);
      // One allocation is expected per pass, which relies on registering the fake again to start a
      // new call record.
      ASSERT_EQ(alloc.calls().size(), 1u);
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      EXPECT_EQ(ld32(kBlock), k.vtable);
      // +1020 and +1104 are the first and last words the base constructor clears;
      // BaseConstructorClearsTheFamilyWords checks the whole range.
      EXPECT_EQ(ld32(kBlock + 1020), 0u);
      EXPECT_EQ(ld32(kBlock + 1104), 0u);
      EXPECT_EQ(ld32(kBlock + 1108), guest_data::ObjectParamBlock_vtable);
      EXPECT_EQ(ld32(kBlock + 1252), 0xCDCDCDCDu);  // not the constructor's to write
      // +1316 is the first byte past the base object. For a 1316-byte class the untouched fill
      // shows that nothing was written beyond the allocation; for a larger class it shows that its
      // own words start out uninitialised.
      uint32_t sound = ld32(kBlock + 1316);
      // Class 9 is the exception: of its 12 extra bytes (1328 - 1316), the words at +1316 and
      // +1320 are cleared and the one at +1324 keeps the fill.
      if (k.vtable == guest_data::FamilyClass9_vtable) {
        EXPECT_EQ(sound, 0u);
        EXPECT_EQ(ld32(kBlock + 1320), 0u);
        EXPECT_EQ(ld32(kBlock + 1324), 0xCDCDCDCDu);
      } else {
        EXPECT_EQ(sound, 0xCDCDCDCDu);
      }
    }
  }
}

// A null allocation must skip construction, return 0 and still unlink the exception frame.
TEST_F(FamilyBaseTest, FactoryWithoutMemoryConstructsNothing) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(FamilyObjectBase_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  // Compared before the second factory runs, because that call would add its own entry to the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  EXPECT_EQ(call_std(FamilyClass9_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// The frame exists only while the factory runs, so it is inspected from inside a replacement for
// the game object constructor.
TEST_F(FamilyBaseTest, FactoryRunsTheConstructorInsideTheFrame) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  uint32_t handler = 0;
  // Starts at a value other than the expected 0, so the test fails if the fake is never reached.
  int32_t state = 5;
  fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([&](GuestContext& g, const FakeCall& k) {
    // The frame holds the link to the previous frame at +0, the handler at +4 and the unwind state
    // at +8.
    uint32_t frame = ld32(g.g_fs_base);
    handler = ld32(frame + 4);
    state = static_cast<int32_t>(ld32(frame + 8));
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_std(FamilyClass3_Create), 0);
  EXPECT_EQ(handler, guest_addr::FamilyObject_Create_Unwind);
  EXPECT_EQ(state, 0);
}

TEST_F(FamilyBaseTest, BaseConstructorClearsTheFamilyWords) {
  dirty_block(1316);
  EXPECT_EQ(call_this(FamilyObjectBase_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::FamilyObjectBase_vtable);
  // Both ends are included, which makes (1104 - 1020) / 4 + 1 = 22 words, ending just below the
  // parameter block at +1108.
  for (uint32_t off = 1020; off <= 1104; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  // The log also fixes the order: the game object part is built before the parameter block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GameObjectCtor", "ParamCtor"}));
  EXPECT_EQ(param_->call(0).ecx, kBlock + 1108);
  EXPECT_EQ(param_->call(0).ret, guest_addr::FamilyObjectBase_Construct + 2);
}

TEST_F(FamilyBaseTest, VariantConstructorWritesItsParameterRecord) {
  dirty_block(1552);
  EXPECT_EQ(call_this(FamilyObjectVariant_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::FamilyClass7_vtable);
  // These are the 24 words from +1408 to +1500; the default values begin right after them at
  // +1504.
  for (uint32_t off = 1408; off < 1504; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  EXPECT_EQ(floats_at(kBlock + 1504, 6), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.08f}));
  // This is the sixth float above (1504 + 5 * 4), checked again as the bit pattern of 0.08f.
  EXPECT_EQ(ld32(kBlock + 1524), 0x3DA3D70Au);
  EXPECT_EQ(ld32(kBlock + 1528), 0u);
  EXPECT_EQ(ld32(kBlock + 1532), 0u);
  // The fill must survive at the start of the probe (+1316) and on both sides of the record: +1404
  // is the last word before it and +1536 the first after it.
  EXPECT_EQ(ld32(kBlock + 1316), 0xCDCDCDCDu);
  EXPECT_EQ(ld32(kBlock + 1536), 0xCDCDCDCDu);
  EXPECT_EQ(ld32(kBlock + 1404), 0xCDCDCDCDu);
}

TEST_F(FamilyBaseTest, GettersAnswerTheirDescriptorWhateverEcx) {
  // Rows must stay in ascending address order, because the expected address advances by 16 per
  // row: 0x318C00 for the first and 0x318D30 for the twentieth.
  const std::pair<GuestFn, uint32_t> getters[] = {
      {FamilyObject_GetClassDescriptor00, guest_data::FamilyClassDescriptor00},
      {FamilyObject_GetClassDescriptor01, guest_data::FamilyClassDescriptor01},
      {FamilyObject_GetClassDescriptor02, guest_data::FamilyClassDescriptor02},
      {FamilyObject_GetClassDescriptor03, guest_data::FamilyClassDescriptor03},
      {FamilyObject_GetClassDescriptor04, guest_data::FamilyClassDescriptor04},
      {FamilyObject_GetClassDescriptor05, guest_data::FamilyClassDescriptor05},
      {FamilyObject_GetClassDescriptor06, guest_data::FamilyClassDescriptor06},
      {FamilyObject_GetClassDescriptor07, guest_data::FamilyClassDescriptor07},
      {FamilyObject_GetClassDescriptor08, guest_data::FamilyClassDescriptor08},
      {FamilyObject_GetClassDescriptor09, guest_data::FamilyClassDescriptor09},
      {FamilyObject_GetClassDescriptor10, guest_data::FamilyClassDescriptor10},
      {FamilyObject_GetClassDescriptor11, guest_data::FamilyClassDescriptor11},
      {FamilyObject_GetClassDescriptor12, guest_data::FamilyClassDescriptor12},
      {FamilyObject_GetClassDescriptor13, guest_data::FamilyClassDescriptor13},
      {FamilyObject_GetClassDescriptor14, guest_data::FamilyClassDescriptor14},
      {FamilyObject_GetClassDescriptor15, guest_data::FamilyClassDescriptor15},
      {FamilyObject_GetClassDescriptor16, guest_data::FamilyClassDescriptor16},
      {FamilyObject_GetClassDescriptor17, guest_data::FamilyClassDescriptor17},
      {FamilyObject_GetClassDescriptor18, guest_data::FamilyClassDescriptor18},
      {FamilyObject_GetClassDescriptor19, guest_data::FamilyClassDescriptor19},
  };
  uint32_t expected = 0x318Cu << 8;  // the first descriptor (written apart from its name); 16 bytes apart
  for (const auto& [fn, desc] : getters) {
    EXPECT_EQ(desc, expected);
    expected += 16;
    // The object pointer is an arbitrary value, so the answer must not depend on the object.
    EXPECT_EQ(call_this(fn, 0xDEAD0000u), 0);
    EXPECT_EQ(c.g_eax, desc);
  }
}

TEST_F(FamilyBaseTest, SoundListDestructorStopsTheListThenTheGameObject) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  int32_t state_in_stop = 5;
  // Reads the state of the innermost frame while the list is being stopped, which must be 0 at
  // that moment.
  stop.does([&](GuestContext& g, const FakeCall&) { state_in_stop = static_cast<int32_t>(ld32(ld32(g.g_fs_base) + 8)); });
  auto& dtor = fake(guest_addr::GameObject_Destruct, "Destruct");
  st32(kBlock, guest_data::FamilyClass9_vtable);
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(FamilySoundListObject_Destruct, kBlock), 0);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "Stop");
  EXPECT_EQ(stop.call(0).ecx, kBlock + 1316);
  EXPECT_EQ(stop.call(0).args[0], 0u);
  EXPECT_EQ(state_in_stop, 0);
  EXPECT_EQ(dtor.call(0).ecx, kBlock);
  // The faked game object destructor writes no table of its own, so class 9's pointer is still in
  // place.
  EXPECT_EQ(ld32(kBlock), guest_data::FamilyClass9_vtable);
  // Both fakes were already called once above, so the counts of 1 hold only if the call records
  // start afresh before each callback. Offsets are taken from self, the object the helper passes
  // in.
  expect_deleting_dtor(FamilySoundListObject_DeletingDestruct, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(stop.count(), 1u);
    EXPECT_EQ(stop.call(0).ecx, self + 1316);
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, self);
  });
}

}  // namespace family_base_test
