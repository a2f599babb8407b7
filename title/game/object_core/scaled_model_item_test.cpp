/*
 * Runs the scaled model item's routines and the attachment-record handler on guest memory, with
 * engine routines they call replaced by fakes that record their arguments. Each test lays out
 * objects at fixed guest addresses, calls a routine and then checks EAX, the bytes it popped from
 * the stack, the memory it wrote and the calls it made. The transform tests share one linked item
 * and record, while the handler tests share a fake applied item whose class descriptor and the
 * jump table steer the path taken. Call records build up across calls, so a test that runs a
 * routine twice clears them first.
 */
#include "title/game/object_core/scaled_model_item.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace scaled_model_item_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kLinked = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kMatrix = 0x521000;
constexpr uint32_t kArg = 0x530000;

class ScaledModelItemTest : public GuestTest {};

TEST_F(ScaledModelItemTest, ConstructAndCreate) {
  auto& ctor = fake(guest_addr::MeshItem_ctor, "MeshCtor");
  EXPECT_EQ(call_this(ScaledModelItem_Construct, kItem, kLinked), 4);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ctor.call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ScaledModelItem_vtable);
  EXPECT_EQ(ld32(kItem + 308), kLinked);
  EXPECT_EQ(floats_at(kItem + 312, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  // With a failed allocation Create must return before the base constructor, so the constructor
  // count stays at the one call made by Construct.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(ScaledModelItem_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 328u);
  EXPECT_EQ(ctor.count(), 1u);
  alloc.returns(kItem);
  // A nonzero link is planted first, so the 0 found afterwards can only have been stored by
  // Create.
  st32(kItem + 308, 5);
  call_std(ScaledModelItem_Create);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ld32(kItem + 308), 0u);
  EXPECT_EQ(ld32(kItem), guest_data::ScaledModelItem_vtable);
}

TEST_F(ScaledModelItemTest, GettersAndForwarder) {
  call_this(ScaledModelItem_GetTypeDescriptor, kItem);
  EXPECT_EQ(c.g_eax, guest_data::ScaledModelItem_TypeDescriptor);
  call_this(ScaledModelItem_GetTypeDescriptorB, kItem);
  EXPECT_EQ(c.g_eax, guest_data::ScaledModelItem_TypeDescriptorB);
  call_this(ScaledModelItem_Get308, kItem);
  EXPECT_EQ(c.g_eax, 308u);
  // The target takes no stack arguments and answers nothing.
  auto& target = fake(guest_addr::MeshItem_DestroyMembers, "Target");
  EXPECT_EQ(call_this(ScaledModelItem_ForwardTo1F8D80, kItem), 0);
  EXPECT_EQ(target.call(0).ecx, kItem);
  // The forwarder jumps instead of calling, so the target sees the test's own return address on
  // the stack.
  EXPECT_EQ(target.call(0).ret, kTestReturn);
}

class ScaledTransformTest : public ScaledModelItemTest {
 protected:
  void SetUp() override {
    ScaledModelItemTest::SetUp();
    st32(kItem + 308, kLinked);
    put_floats(kItem + 312, {2.0f, 3.0f, 0.5f, 1.0f});
    std::vector<float> m;
    for (int i = 0; i < 16; ++i) m.push_back(static_cast<float>(i + 1));
    for (uint32_t i = 0; i < 16; ++i) stf32(kMatrix + 4 * i, m[i]);
    st32(kRecord + 12, kMatrix);
    // The floats are copied while the call is running, because the scaled matrix is a local of the
    // routine under test. The answer 0x55 shows that the base routine's EAX reaches the caller
    // unchanged.
    base_ = &fake(guest_addr::MeshItem_Visit, "Base").pops(12).returns(0x55).does([this](GuestContext&, const FakeCall& k) {
      seen_ = floats_at(k.args[0], 16);
      matrix_arg_ = k.args[0];
    });
  }
  // Sets the answers for the main key and for the fallback key; 0 means no such record.
  void records(uint32_t first, uint32_t second) {
    find_ = &fake(guest_addr::AnimatedModel_FindRecord72, "Find").pops(8).does([first, second](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x0E000000u ? first : second;
    });
  }
  uint32_t run() {
    EXPECT_EQ(call_this(ScaledModelItem_ApplyTransform, kItem, kArg, 7u, 8u), 12);
    EXPECT_EQ(base_->call(0).ecx, kItem);
    EXPECT_EQ(base_->call(0).args[1], 7u);
    EXPECT_EQ(base_->call(0).args[2], 8u);
    return c.g_eax;
  }
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  std::vector<float> seen_;
  uint32_t matrix_arg_ = 0;
};

// The lookup is faked only for the second half, since an unlinked item goes straight to the base
// routine.
TEST_F(ScaledTransformTest, UnlinkedOrRecordlessPassesTheMatrixOn) {
  st32(kItem + 308, 0);
  EXPECT_EQ(run(), 0x55u);
  EXPECT_EQ(matrix_arg_, kArg);
  clear_calls();
  st32(kItem + 308, kLinked);
  records(0, 0);
  run();
  EXPECT_EQ(matrix_arg_, kArg);
  ASSERT_EQ(find_->count(), 2u);
  EXPECT_EQ(find_->call(0).ecx, kLinked);
  EXPECT_EQ(find_->call(0).args[0], 0x0E000000u);
  EXPECT_EQ(find_->call(1).args[0], 0x0E000070u);
  EXPECT_EQ(find_->call(1).args[1], 0u);
}

TEST_F(ScaledTransformTest, RowsOfTheRecordMatrixAreScaled) {
  records(0, kRecord);  // only the fallback record
  run();
  EXPECT_NE(matrix_arg_, kArg);
  std::vector<float> want;
  const float scale[4] = {2.0f, 3.0f, 0.5f, 1.0f};
  for (int r = 0; r < 4; ++r) {
    // Row r is multiplied by factor r: row 1, column 2 holds 7 and becomes 7 * 3 = 21. Swapping
    // the operands of the product would scale columns and give 3.5.
    for (int k = 0; k < 4; ++k) want.push_back(static_cast<float>(4 * r + k + 1) * scale[r]);
  }
  EXPECT_EQ(seen_, want);
  EXPECT_EQ(floats_at(kMatrix, 2), (std::vector<float>{1.0f, 2.0f}));  // the record is not touched
  put_floats(kItem + 312, {1.0f, 1.0f, 1.0f, 1.0f});
  records(kRecord, 0);
  clear_calls();
  run();
  EXPECT_EQ(seen_, floats_at(kMatrix, 16));
  EXPECT_EQ(find_->count(), 1u);
}

class AttachmentHandlerTest : public GuestTest {
 protected:
  static constexpr uint32_t kItemArg = 0x540000, kKind = 0x541000, kContext = 0x542000, kRec = 0x543000;
  static constexpr uint32_t kApplied = 0x550000, kAppliedVtable = 0x551000, kDesc = 0x552000, kNew = 0x560000;
  void SetUp() override {
    GuestTest::SetUp();
    st32(kApplied, kAppliedVtable);
    st32(kAppliedVtable + 4, 0x7E0000);
    // The first word of a descriptor links to its parent, so the applied item counts as a class
    // derived from the animated model.
    st32(kDesc, guest_data::AnimatedModel_ClassDescriptor);
    desc_ = &fake(0x7E0000, "Descriptor").returns(kDesc);
    apply_ = &fake(guest_addr::ModelItem_ApplyRecordByKind, "Apply").pops(12).returns(kApplied);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kNew);
    fake(guest_addr::MeshItem_ctor, "MeshCtor");
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
    // The real constructor runs and stores this vtable in the new item, so slot 6 has to be filled
    // in the vtable itself.
    st32(guest_data::ScaledModelItem_vtable + 4 * 6, 0x7E1000);
    model_ = &fake(0x7E1000, "SetModel").pops(8);
    attach_ = &fake(guest_addr::Group_AttachChild, "AttachChild").pops(4);
    const uint32_t entry = guest_addr::RegisteredObject_HandleAttachmentRecord;
    // Six case bodies in order inside the routine; the entries name them out of order.
    put_words(guest_data::RegisteredObject_HandleAttachmentRecord_JumpTable,
              {entry + 0x150, entry + 0x100, entry + 0x110, entry + 0x120, entry + 0x130, entry + 0x140});
    // The scale follows the rank of the case body's address, not the table index: index 0 names
    // the body at 0x150, the last of six, and gives 1.0, while index 1 names the first and gives
    // 3.0.
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::Float_2F208C, {1.5f});
    put_floats(guest_data::Float_2F0AF0, {0.75f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatOne, {1.0f});
  }
  uint32_t handle(uint32_t id, uint32_t selector) {
    st32(kRec + 12, id);
    st32(kRec + 20, selector);
    EXPECT_EQ(call_this(RegisteredObject_HandleAttachmentRecord, 0x5F0000u, kItemArg, kKind, kContext, kRec), 16);
    return c.g_eax;
  }
  FakeGuestFunction *desc_, *apply_, *alloc_, *model_, *attach_;
};

TEST_F(AttachmentHandlerTest, ScaledRecordsHangANewItem) {
  // One selector, the byte stored for it in the case-index table, and the factor expected in the
  // new item.
  struct Case {
    uint32_t selector;
    uint8_t index;
    float scale;
  } cases[] = {{0x1000083, 1, 3.0f},  {0x1000090, 2, 1.5f}, {0x10000DC, 0, 1.0f},
               {0x1000084, 5, 2.0f},  {0x10000DD, 1, 1.0f}, {0x1000082, 1, 1.0f}};
  for (const Case& k : cases) {
    clear_calls();
    uint32_t s = k.selector - 0x1000083;
    // Selector 0x10000DC gives 89, the last entry. 0x10000DD gives 90 and 0x1000082 wraps to
    // 0xFFFFFFFF, so both bypass the table and keep 1.0.
    if (s <= 89) st8(guest_data::RegisteredObject_HandleAttachmentRecord_CaseIndex + s, k.index);
    EXPECT_EQ(handle(k.selector == 0x1000084 ? 0x15000006u : 0x15000004u, k.selector), 1u);
    EXPECT_EQ(apply_->call(0).ecx, kItemArg);
    // The handler takes the kind record before the context but passes them on in the opposite
    // order.
    EXPECT_EQ(std::vector<uint32_t>(apply_->call(0).args, apply_->call(0).args + 3),
              (std::vector<uint32_t>{kContext, kKind, kRec}));
    EXPECT_EQ(alloc_->call(0).args[0], 328u);
    EXPECT_EQ(ld32(kNew + 308), kApplied);
    EXPECT_EQ(model_->call(0).ecx, kNew);
    EXPECT_EQ(model_->call(0).args[0], 0x570000u);
    EXPECT_EQ(model_->call(0).args[1], 0x0200005Fu);
    EXPECT_EQ(floats_at(kNew + 312, 4), (std::vector<float>{k.scale, 1.0f, k.scale, 1.0f})) << std::hex << k.selector;
    EXPECT_EQ(attach_->call(0).ecx, kApplied);
    EXPECT_EQ(attach_->call(0).args[0], kNew);
  }
}

TEST_F(AttachmentHandlerTest, WrongClassOrNothingAppliedMakesNothing) {
  // The record is still applied here, but the answer is 0 because the parent link of 0 ends the
  // class chain without a match.
  desc_->returns(0x553000);  // a root descriptor of another class
  st32(0x553000, 0);
  EXPECT_EQ(handle(0x15000004, 0), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  apply_->returns(0);
  EXPECT_EQ(handle(0x15000006, 0), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(AttachmentHandlerTest, OtherRecordsAreAppliedUnlessSkipped) {
  // Less 0x15000002, three of these give 0, 3 and 10, the bits set in mask 0x409; 0x15000007 is
  // compared on its own.
  for (uint32_t id : {0x15000002u, 0x15000005u, 0x15000007u, 0x1500000Cu}) {
    apply_->clear();
    EXPECT_EQ(handle(id, 0), 0u) << std::hex << id;
    EXPECT_EQ(apply_->count(), 0u);
  }
  // The first two give the clear bits 1 and 6, 0x1500000D gives 11, just past the span, and
  // 0x02000001 wraps to a huge value.
  for (uint32_t id : {0x15000003u, 0x15000008u, 0x1500000Du, 0x02000001u}) {
    apply_->clear();
    // Set again on each pass, because the previous one ended with the fake answering 0.
    apply_->returns(kApplied);
    EXPECT_EQ(handle(id, 0), 1u) << std::hex << id;
    EXPECT_EQ(apply_->count(), 1u);
    apply_->returns(0);
    EXPECT_EQ(handle(id, 0), 0u);
  }
  EXPECT_EQ(alloc_->count(), 0u);
}

}  // namespace scaled_model_item_test
