/*
 * Checks the asset-reference functions on scratch guest memory, with the id-list lookup and the
 * reference manager replaced by fakes. SetUp installs both fakes for each test, which then
 * compares their recorded calls, the object's words and EAX with what the function should leave.
 * The value call_this returns is the number of argument bytes the function pops. Recorded calls
 * add up within a test, so a call inserted midway shifts the indexes and counts after it.
 */
#include "title/game/character_base/character_object.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_scene_setters.h"

namespace asset_references_test {

constexpr uint32_t kHolder = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kTable = 0x540000;

class AssetReferencesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The fake list address carries the kind, so kind 3 shows up as 0x5F0003 in the request's
    // first argument.
    lists_ = &fake(guest_addr::GetCharacterResourceIdList, "List").does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = 0x5F0000 + k.args[0]; });
    // Pops the list and the operation, 8 bytes; 0x77 in EAX shows that the acquire passes the
    // manager's result through.
    request_ = &fake(guest_addr::AssetRefManager_Request, "Request").pops(8).returns(0x77);
  }
  FakeGuestFunction* lists_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
};

TEST_F(AssetReferencesTest, HolderAcquiresAndReleasesOnce) {
  EXPECT_EQ(call_this(AcquireCharacterResources, kHolder, 3u), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(ld32(kHolder), 3u);
  EXPECT_EQ(lists_->call(0).args[0], 3u);
  EXPECT_EQ(request_->call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(request_->call(0).args[0], 0x5F0003u);
  EXPECT_EQ(request_->call(0).args[1], 1u);
  EXPECT_EQ(call_this(CharacterResourceHolder_Release, kHolder, 0u), 4);
  EXPECT_EQ(request_->count(), 2u);
  EXPECT_EQ(request_->call(1).args[0], 0x5F0003u);
  EXPECT_EQ(request_->call(1).args[1], 2u);
  EXPECT_EQ(ld32(kHolder), 0u);
  // The first release zeroed the holder's kind, so this one makes no request.
  call_this(CharacterResourceHolder_Release, kHolder, 0u);
  EXPECT_EQ(request_->count(), 2u);

  st32(kChar + 1352, 6);
  EXPECT_EQ(call_this(Character_ReleaseResources, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(request_->call(2).args[0], 0x5F0006u);
  EXPECT_EQ(request_->call(2).args[1], 2u);
}

TEST_F(AssetReferencesTest, TableClear) {
  // Fills one word more than the 71 to be cleared; the word at 4 * 71 = 284 must survive.
  for (uint32_t i = 0; i < 72; ++i) st32(kTable + 4 * i, 0xAA);
  EXPECT_EQ(call_this(EntryTable10_Clear, kTable), 0);
  EXPECT_EQ(c.g_eax, kTable);
  for (uint32_t i = 0; i < 71; ++i) ASSERT_EQ(ld32(kTable + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(kTable + 284), 0xAAu);
}

TEST_F(AssetReferencesTest, CopyResourceParams) {
  EXPECT_EQ(call_this(Object_CopyResourceParams, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 16, kNode);
  // The fourth word lands at +64 and is read as signed, hence -1.0 below.
  put_words(kNode + 52, {5, 6, 7, 0xFFFFFFFFu});
  st32(kObj + 1036, 9);
  EXPECT_EQ(call_this(Object_CopyResourceParams, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1024), 5u);
  EXPECT_EQ(ld32(kObj + 1028), 6u);
  EXPECT_EQ(ld32(kObj + 1032), 7u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(ldf32(kObj + 1020), -1.0f);
}

TEST_F(AssetReferencesTest, EnsureModel) {
  auto& ensure = fake(guest_addr::Object_EnsureModelOrDefault, "Ensure");
  EXPECT_EQ(call_this(Object_EnsureModelUnlessFlagged, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 16, kNode);
  st8(kNode + 36, 1);
  call_this(Object_EnsureModelUnlessFlagged, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ensure.count(), 0u);
  // Bits 1 and 2 do not block the model; only bit 0 does.
  st8(kNode + 36, 6);
  call_this(Object_EnsureModelUnlessFlagged, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(ensure.count(), 1u);
  EXPECT_EQ(ensure.call(0).ecx, kObj);
}

TEST_F(AssetReferencesTest, CountFlags) {
  EXPECT_EQ(call_this(Object_CountResourceFlags, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kObj + 16, kNode);
  // The counters are not reset between cases: flags 7 raise all three to 1, flags 1 only the first
  // to 2, flags 6 the other two to 2, and 0xF8 none.
  const struct { uint8_t flags; uint32_t a, b, d; } cases[] = {{7, 1, 1, 1}, {1, 2, 1, 1}, {6, 2, 2, 2}, {0xF8, 2, 2, 2}};
  for (const auto& k : cases) {
    st8(kNode + 36, k.flags);
    c.g_eax = 0;
    call_this(Object_CountResourceFlags, kObj);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount1), k.a);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount2), k.b);
    EXPECT_EQ(ld32(guest_data::CountedObjectCount4), k.d);
  }
}

}  // namespace asset_references_test
