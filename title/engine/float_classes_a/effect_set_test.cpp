// The effect set: creation, the growable array of emitters, finders, release and removals.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace effect_set_test {

// The set's methods run against guest memory prepared by the fixture, with the emitters' deleting
// destructor faked and the allocator and array routines faked where a test needs them. A test
// fills the set, calls one method and compares the remaining entries, in order, with the deletions
// recorded, in order. The bytes popped from the stack are checked along with the results, since
// they are part of each method's calling convention.
constexpr uint32_t kSet = 0x510000;
constexpr uint32_t kItems = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlotDelete = 0x600010;
constexpr uint32_t kObjectA = 0x540000;
constexpr uint32_t kObjectB = 0x540100;

// The 0x100 stride leaves room for an emitter's 208 bytes.
uint32_t emitter(uint32_t k) { return 0x550000 + 0x100 * k; }

class EffectSetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Removal goes through slot 1; slot 0 holds a different address, so a call through the wrong
    // slot would not be recorded as a deletion.
    put_vtable(kVtable, {0x600000, kSlotDelete});
    // The fake only records, so a deleted emitter's words stay readable and the same emitter can
    // be deleted twice in a test.
    deleted_ = &fake(kSlotDelete, "Delete").pops(4);
  }
  // The set holding emitters 0 .. n-1 (attach objects and IDs as given).
  void fill(const std::vector<uint32_t>& objects, const std::vector<uint32_t>& ids = {}) {
    // Capacity 8 and growth 40 are fixed; the count follows the number of objects given. Only the
    // array is set up here, not the set's vtable or its suspend flags.
    put_words(kSet + EffectSet::kCapacity, {8, 40, static_cast<uint32_t>(objects.size()), kItems});
    for (uint32_t k = 0; k < objects.size(); ++k) {
      st32(kItems + 4 * k, emitter(k));
      put_object(emitter(k), kVtable);
      st32(emitter(k) + EmitterBase::kAttachObject, objects[k]);
      st32(emitter(k) + EmitterBase::kEffectId, k < ids.size() ? ids[k] : 0);
    }
  }
  std::vector<uint32_t> entries() {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < ld32(kSet + EffectSet::kCount); ++k) v.push_back(ld32(kItems + 4 * k));
    return v;
  }
  // Gives the emitters in deletion order and checks on the way that each call passed flag 1.
  std::vector<uint32_t> deleted() {
    std::vector<uint32_t> v;
    for (const auto& k : deleted_->calls()) {
      EXPECT_EQ(k.args[0], 1u);
      v.push_back(k.ecx);
    }
    return v;
  }
  FakeGuestFunction* deleted_ = nullptr;
};

TEST_F(EffectSetTest, ConstructorAndDestructor) {
  // Six words of garbage, so that a field the constructor fails to write shows up.
  for (uint32_t i = 0; i < 24; i += 4) st32(kSet + i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(EffectSet_ctor, kSet), 0);
  EXPECT_EQ(c.g_eax, kSet);
  EXPECT_EQ(ld32(kSet), guest_data::EffectSet_vtable);
  // Capacity, growth, count, items, then the two suspend bytes. The constructor writes just the
  // low two bytes of that last word, hence the 0xFFFF mask; the upper two still hold garbage.
  const uint32_t want[5] = {0, 40, 0, 0, 0};
  for (uint32_t i = 0; i < 5; ++i)
    EXPECT_EQ(ld32(kSet + 4 + 4 * i) & (i == 4 ? 0xFFFFu : ~0u), want[i]);
  auto& free = fake(guest_addr::MemFree, "MemFree");
  fill({kObjectA, kObjectB});
  // Bit 0 of the flags asks for the set itself to be freed after its contents, which accounts for
  // the last MemFree.
  EXPECT_EQ(call_this(EffectSet_DeletingDtor, kSet, 1u), 4);
  EXPECT_EQ(c.g_eax, kSet);
  EXPECT_EQ(deleted(), (std::vector<uint32_t>{emitter(0), emitter(1)}));
  // Clear deletes both emitters and frees the block, the destructor then passes the block word to
  // MemFree again, and the set goes last.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Delete", "Delete", "MemFree", "MemFree", "MemFree"}));
  EXPECT_EQ(free.call(0).args[0], kItems);
  EXPECT_EQ(free.call(1).args[0], 0u);  // the block word, 0 by now
  EXPECT_EQ(free.call(2).args[0], kSet);
  // Still readable because MemFree is faked; the base table is the last one the destructor stores.
  EXPECT_EQ(ld32(kSet), guest_data::EffectContainerBase_vtable);
}

TEST_F(EffectSetTest, ClearDeletesEveryEmitter) {
  auto& free = fake(guest_addr::MemFree, "MemFree");
  fill({kObjectA, 0, kObjectB});
  st32(kItems + 4, 0);  // a null entry is skipped
  EXPECT_EQ(call_this(EffectSet_Clear, kSet), 0);
  EXPECT_EQ(deleted(), (std::vector<uint32_t>{emitter(0), emitter(2)}));
  EXPECT_EQ(free.call(0).args[0], kItems);
  EXPECT_EQ(ld32(kSet + EffectSet::kItems), 0u);
  EXPECT_EQ(ld32(kSet + EffectSet::kCapacity), 0u);
  EXPECT_EQ(ld32(kSet + EffectSet::kCount), 0u);
}

// The first add grows the capacity through Array_Resize; an allocation failure leaves a 0 entry.
TEST_F(EffectSetTest, AddEmitter) {
  // Stands in for the growth: it is called on the array part of the set, whose first word is the
  // capacity and whose word at 12 is the item block.
  auto& resize = fake(guest_addr::Array_Resize, "Array_Resize")
                     .pops(4)
                     .does([](GuestContext& g, const FakeCall&) {
                       st32(g.g_ecx, 40);  // capacity
                       st32(g.g_ecx + 12, kItems);
                     });
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(emitter(0));
  auto& ctor = fake(guest_addr::Emitter_ctor, "Emitter_ctor").returns(emitter(0));
  put_words(kSet + EffectSet::kCapacity, {0, 40, 0, 0});
  // The argument 0x77 is unused but still has to be popped, hence the 4.
  EXPECT_EQ(call_this(EffectSet_AddEmitter, kSet, 0x77u), 4);
  EXPECT_EQ(c.g_eax, emitter(0));
  EXPECT_EQ(resize.call(0).ecx, kSet + EffectSet::kArray);
  // The size asked for is the new count, 0 + 1, not the growth step.
  EXPECT_EQ(resize.call(0).args[0], 1u);
  EXPECT_EQ(alloc.call(0).args[0], 208u);
  EXPECT_EQ(ctor.call(0).ecx, emitter(0));
  EXPECT_EQ(ld32(kItems), emitter(0));
  EXPECT_EQ(ld32(emitter(0) + EmitterBase::kSet), kSet);
  EXPECT_EQ(ld32(kSet + EffectSet::kCount), 1u);
  // Room left: no resize. The allocation fails: the count grew and the entry is 0.
  alloc.returns(0);
  // The set word of an emitter at address 0 would be at guest address 80, so a marker there
  // reveals a write through the null entry.
  st32(80, 0x5A5A5A5Au);
  call_this(EffectSet_AddEmitter, kSet, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(resize.count(), 1u);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(ld32(kSet + EffectSet::kCount), 2u);
  EXPECT_EQ(ld32(kItems + 4), 0u);
  EXPECT_EQ(ld32(80), 0x5A5A5A5Au) << "nothing written through the null entry";
}

TEST_F(EffectSetTest, Finders) {
  // All three share ID 7, so only the attach object and the order of entries decide the result.
  fill({kObjectA, kObjectB, kObjectB}, {7, 7, 7});
  st32(emitter(1) + EmitterBase::kUserTag, 0x33);
  st32(emitter(2) + EmitterBase::kUserTag, 0x33);
  struct Case {
    bool by_tag;
    uint32_t key, object, found;
  };
  const Case cases[] = {
      {false, 7, kObjectB, emitter(1)},  // the earlier of two
      {false, 7, 0x999, 0},              // right ID, other object
      {false, 8, kObjectA, 0},
      {true, 0x33, kObjectB, emitter(1)},
      {true, 0x33, kObjectA, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(k.by_tag ? EffectSet_FindByOwnerAndKey : EffectSet_FindEmitter, kSet, k.key,
                        k.object),
              8);
    EXPECT_EQ(c.g_eax, k.found);
  }
  // With a count of 0, the old entries still lying in the item block must not be searched.
  fill({});
  call_this(EffectSet_FindEmitter, kSet, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(EffectSetTest, ReleaseEmitter) {
  fill({kObjectA, kObjectB});
  put_words(emitter(1) + EmitterBase::kRows, {6});
  struct Case {
    uint32_t head, next;
  };
  // With 6 rows, head 2 moves to 3, while head 5 would become 6, past the last row 5, and so
  // restarts at 0.
  for (const Case k : {Case{2, 3}, Case{5, 0}}) {  // the last ring row wraps to 0
    // The first release clears the object, and an emitter without one is left unchanged, so it has
    // to be set again for each case.
    st32(emitter(1) + EmitterBase::kAttachObject, kObjectB);
    st32(emitter(1) + EmitterBase::kHead, k.head);
    st8(emitter(1) + EmitterBase::kFinishing, 0);
    // Cleared beforehand so that AL = 1 can only come from the call; the failing lookup below
    // starts from all ones for the same reason.
    c.g_eax = 0;
    EXPECT_EQ(call_this(EffectSet_ReleaseEmitter, kSet, emitter(1)), 4);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(emitter(1) + EmitterBase::kHead), k.next);
    EXPECT_EQ(ld32(emitter(1) + EmitterBase::kAttachObject), 0u);
    EXPECT_EQ(ld8(emitter(1) + EmitterBase::kFinishing), 1u);
  }
  // Already released: answered 1, nothing changes.
  st8(emitter(1) + EmitterBase::kFinishing, 0);
  // With the flag reset and the head at 0, a second release that did any work would show as flag 1
  // and head 1.
  call_this(EffectSet_ReleaseEmitter, kSet, emitter(1));
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(emitter(1) + EmitterBase::kFinishing), 0u);
  EXPECT_EQ(ld32(emitter(1) + EmitterBase::kHead), 0u);
  // Not in the set.
  c.g_eax = 0xFFFFFFFFu;
  call_this(EffectSet_ReleaseEmitter, kSet, emitter(5));
  EXPECT_EQ(c.al(), 0u);
  // Releasing neither removes an entry nor deletes an emitter, whatever it answers.
  EXPECT_EQ(entries().size(), 2u);
  EXPECT_TRUE(deleted().empty());
}

TEST_F(EffectSetTest, RemoveEmitter) {
  fill({kObjectA, kObjectB, kObjectA});
  EXPECT_EQ(call_this(EffectSet_RemoveEmitter, kSet, emitter(0)), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(entries(), (std::vector<uint32_t>{emitter(1), emitter(2)}));
  // After the first removal the count is 2, so this word lies just past the last entry. Removing
  // entry 1 must leave it alone.
  st32(kItems + 8, 0xABCD);
  call_this(EffectSet_RemoveEmitter, kSet, emitter(2));  // the last: nothing moves
  EXPECT_EQ(entries(), (std::vector<uint32_t>{emitter(1)}));
  EXPECT_EQ(ld32(kItems + 8), 0xABCDu);
  EXPECT_EQ(deleted(), (std::vector<uint32_t>{emitter(0), emitter(2)}));
  c.g_eax = 0xFFFFFFFFu;
  call_this(EffectSet_RemoveEmitter, kSet, emitter(0));
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(EffectSetTest, RemoveByOwnerKeepsTheOthersInOrder) {
  fill({kObjectA, kObjectB, kObjectA, kObjectB, kObjectA});
  EXPECT_EQ(call_this(EffectSet_RemoveByOwner, kSet, kObjectA), 4);
  // Going from the last entry down, removing 4 and then 2 shifts only entries already checked:
  // emitter 3 moves to index 2, then to 1 once entry 0 is gone.
  EXPECT_EQ(entries(), (std::vector<uint32_t>{emitter(1), emitter(3)}));
  EXPECT_EQ(deleted(), (std::vector<uint32_t>{emitter(4), emitter(2), emitter(0)}));
  call_this(EffectSet_RemoveByOwner, kSet, kObjectB);
  EXPECT_TRUE(entries().empty());
}

TEST_F(EffectSetTest, RemoveEmitterAllRemovesEveryCopy) {
  fill({kObjectA, kObjectB, kObjectA});
  // The entries are now emitters 0, 1 and 0, a duplicate for which RemoveEmitter would take out
  // the first alone.
  st32(kItems + 8, emitter(0));
  EXPECT_EQ(call_this(EffectSet_RemoveEmitterAll, kSet, emitter(0)), 4);
  EXPECT_EQ(entries(), (std::vector<uint32_t>{emitter(1)}));
  // One delete call is made for each matching entry, so the same emitter appears twice.
  EXPECT_EQ(deleted(), (std::vector<uint32_t>{emitter(0), emitter(0)}));
}

}  // namespace effect_set_test
