/*
 * Runs CreateItemForTypedRecord against a small guest image whose creator and item methods are
 * fakes. The fixture writes the jump table, a few case bytes and one creator slot, so that a class
 * 2 ID goes all the way through to an initialised item. The tests then vary the ID, the package, a
 * fake's answer or a table word, and check EAX together with the log of calls made.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/item_creation.h"
#include "title/symbols/engine_scene_base.h"

namespace item_creation_test {

constexpr uint32_t kPackage = 0x500000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kVtable = 0x5F0000;
constexpr uint32_t kDelete = 0x120100;
constexpr uint32_t kInit = 0x120104;
constexpr uint32_t kCreator = 0x120108;

class ItemCreationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The routine just compares this word with zero, so a nonzero value is enough to make the
    // package count as loaded.
    st32(kPackage + 36, 0x600000);
    for (uint32_t i = 0; i < 7; ++i) {
      st32(guest_data::CreateItemForTypedRecord_JumpTable + 4 * i, CreateItemCase::kSlot[i]);
    }
    st32(guest_data::CreateItemForTypedRecord_JumpTable + 28, CreateItemCase::kNone);
    // Class 2 uses slot 3, class 5 has no creator, class 6 uses slot 0.
    st8(guest_data::CreateItemForTypedRecord_CaseIndex + 0, 3);
    // Case bytes are indexed by class minus 2, so class 5 reads byte 3; its value 7 picks the jump
    // table word at 28, the kNone entry.
    st8(guest_data::CreateItemForTypedRecord_CaseIndex + 3, 7);
    st8(guest_data::CreateItemForTypedRecord_CaseIndex + 4, 0);
    st32(guest_data::CreatorSlots + 8 * 3, kCreator);
    // The destructor sits in slot 0 and the initialiser in slot 6, the two slots the routine
    // calls.
    put_vtable(kVtable, {kDelete, 0, 0, 0, 0, 0, kInit});
    put_object(kItem, kVtable);
    creator_ = &fake(kCreator, "creator").returns(kItem);
    init_ = &fake(kInit, "init").pops(8).returns(1);
    delete_ = &fake(kDelete, "delete").pops(4);
  }
  uint32_t create(uint32_t package, uint32_t id) {
    EXPECT_EQ(call_std(CreateItemForTypedRecord, package, id), 0) << "cdecl";
    return c.g_eax;
  }
  FakeGuestFunction* creator_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* delete_ = nullptr;
};

TEST_F(ItemCreationTest, CreatesAndInitialisesTheItemForTheClass) {
  EXPECT_EQ(create(kPackage, 0x02000010u), kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"creator", "init"}));
  EXPECT_EQ(init_->call(0).ecx, kItem);
  EXPECT_EQ(init_->call(0).args[0], kPackage);
  EXPECT_EQ(init_->call(0).args[1], 0x02000010u);
}

TEST_F(ItemCreationTest, RefusalsAnswerZero) {
  struct Case {
    const char* what;
    uint32_t package, id;
    std::vector<std::string> calls;
  };
  st32(0x500100 + 36, 0);  // a package that is not loaded
  // Class 0 gives 0 - 2, which wraps to a huge unsigned index; class 28 gives 26, the first index
  // past the tables; 0xFF loses its top bit and gives 125.
  for (const Case& k : std::vector<Case>{{"no package", 0, 0x02000010u, {}},
                                         {"package not loaded", 0x500100, 0x02000010u, {}},
                                         {"class 0 (a plain index)", kPackage, 0x00000005u, {}},
                                         {"class 1", kPackage, 0x01000005u, {}},
                                         {"class 0x7F", kPackage, 0xFF000005u, {}},
                                         {"class 28", kPackage, 0x1C000005u, {}},
                                         {"class without a creator", kPackage, 0x05000005u, {}},
                                         {"empty creator slot", kPackage, 0x06000005u, {}}}) {
    clear_calls();
    // A nonzero EAX beforehand shows that the routine itself writes the zero.
    c.g_eax = 0x5555;
    EXPECT_EQ(create(k.package, k.id), 0u) << k.what;
    EXPECT_EQ(call_log(), k.calls) << k.what;
  }
  creator_->returns(0);
  EXPECT_EQ(create(kPackage, 0x02000010u), 0u);
  EXPECT_EQ(init_->count(), 0u);
}

TEST_F(ItemCreationTest, AnItemThatCannotInitialiseIsDestroyedOnce) {
  for (uint32_t answer : {0u, 0x100u}) {  // only AL counts
    init_->returns(answer);
    delete_->clear();
    EXPECT_EQ(create(kPackage, 0x02000010u), 0u) << answer;
    ASSERT_EQ(delete_->count(), 1u);
    EXPECT_EQ(delete_->call(0).ecx, kItem);
    EXPECT_EQ(delete_->call(0).args[0], 1u);
  }
}

TEST_F(ItemCreationTest, AnUnknownTableWordContinuesThere) {
  auto& other = fake(0x120200, "elsewhere").returns(0x77);
  // Class 3 reads case byte 1, here 5, and so reaches this word, which matches no known case
  // entry.
  st32(guest_data::CreateItemForTypedRecord_JumpTable + 4 * 5, 0x120200);
  st8(guest_data::CreateItemForTypedRecord_CaseIndex + 1, 5);
  EXPECT_EQ(create(kPackage, 0x03000001u), 0x77u);
  // Seeing the test's own return address proves a jump rather than a call: the target returns
  // straight to the caller.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
}

}  // namespace item_creation_test
