/*
 * Exercises the guest routines that bind an asset package and a sub id to a screen object, request
 * and poll the load, build the scene, advance it and release it. Raw words are laid out in guest
 * memory, callees are replaced by fakes at their guest addresses, and a routine is run through
 * call_this. The checks then compare the object's words, g_eax, the arguments the fakes received
 * and often the order of their calls. The value of call_this matches four bytes for each stack
 * argument passed. Many cases reuse one object, so words left by an earlier call matter to the
 * next.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace model_binding_test {

// Guest addresses for the blocks the tests fill, spaced at least 0x1000 bytes apart.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kSeq = 0x511000;
constexpr uint32_t kOut = 0x512000;
constexpr uint32_t kAssetObj = 0x520000;
constexpr uint32_t kData = 0x521000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kSurface = 0x540000;
constexpr uint32_t kVtable = 0x550000;
// The top byte selects the class: 0x01 makes RequestResource acquire a package, while 0x02 does
// not. In PollResource a 0x06 sub id is looked up in the package's ID table, whereas a 0x28 one
// skips the lookup.
constexpr uint32_t kPackage = 0x01000123;
constexpr uint32_t kPicture = 0x06000042;

// Gives the tests two objects that share one vtable, and a lookup fake whose results can be told
// apart from its inputs.
class ModelBindingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Slot i points at 0x600000 + 16 * i, so slot 0 is 0x600000 and slot 4 is 0x600040. Tests that
    // fake virtual calls use these literal addresses, so changing the formula means changing them
    // too.
    for (uint32_t i = 0; i < 8; ++i) st32(kVtable + 4 * i, 0x600000 + 16 * i);
    put_object(kObj, kVtable);
    put_object(kScene, kVtable);
    // Returning the id plus one shows that a stored object came from the lookup and is not the id
    // itself: kPackage 0x01000123 must give 0x01000124.
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").does(
        [](GuestContext& g, const FakeCall& f) { g.g_eax = f.args[0] + 1; });
  }
  FakeGuestFunction* find_ = nullptr;
};

// Fills one word beforehand and checks that initialisation writes its defaults around it without
// clearing it.
TEST_F(ModelBindingTest, InitWritesTheBlockDefaults) {
  st32(kObj + ScreenModel::kModelMatrix, 0x1234);
  EXPECT_EQ(call_this(ScreenObject_InitModelBlock, kObj), 0);
  EXPECT_EQ(ld32(kObj + ScreenModel::kItemMode), 4u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), 0u);
  EXPECT_EQ(floats_at(kObj + ScreenElement::kViewAngle, 5),
            (std::vector<float>{0.6981317f, 500, 850, 10, 5}));
  EXPECT_EQ(floats_at(kObj + ScreenModel::kTexLeft, 4), (std::vector<float>{0, 1, 0, 1}));
  // 0xFFFFFFFF marks an id as unset. ReleaseResource relies on this value in the pending fields to
  // know that there is nothing to apply.
  for (uint32_t f : {ScreenModel::kAssetId, ScreenModel::kPendingAssetId, ScreenModel::kSubId,
                     ScreenModel::kPendingSubId, ScreenModel::kSubArg}) {
    EXPECT_EQ(ld32(kObj + f), 0xFFFFFFFFu) << f;
  }
  EXPECT_EQ(ld32(kObj + ScreenModel::kTextPackageId), 0x07000001u);
  EXPECT_EQ(ldf32(kObj + ScreenModel::kItemWeight), 1.0f);
  // One lookup is expected, and its result is kept: 0x01000028 goes in and 0x01000029 is stored as
  // the text package.
  ASSERT_EQ(find_->count(), 1u);
  EXPECT_EQ(find_->call(0).args[0], 0x01000028u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kTextPackage), 0x01000029u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kModelMatrix), 0x1234u);  // the matrix is not touched
}

TEST_F(ModelBindingTest, BindersStoreTheIdsAndTheText) {
  EXPECT_EQ(call_this(ScreenObject_BindResource, kObj, kPackage, kPicture, 0x777u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kAssetId), kPackage);
  EXPECT_EQ(ld32(kObj + ScreenModel::kAssetObject), kPackage + 1);
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), kPicture);
  EXPECT_EQ(ld32(kObj + ScreenModel::kDrawList), 0x777u);
  // Only bit 0x10 is checked here, so other flag bits may hold anything.
  EXPECT_EQ(ld32(kObj + ScreenRecord::kFlags) & 0x10, 0x10u);

  struct Case {
    GuestFn fn;
    uint32_t field;
  };
  // Both binders follow the same rule and differ only in the field that takes the text, so one
  // loop covers them.
  const Case cases[] = {{ScreenObject_BindResourceWithText, ScreenModel::kText},
                        {ScreenObject_BindResourceWithSubText, ScreenModel::kSubText}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj, kPackage, 0xFFFFFFFFu, 0x888u), 12);
    // An unset sub id is replaced by 0x28000000, and only then is the text stored. GetCaption
    // treats that same id as having nothing to resolve.
    EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0x28000000u);
    EXPECT_EQ(ld32(kObj + k.field), 0x888u);
    // BindResource left 0x777 here, so the first pass proves that the text binders clear the draw
    // list.
    EXPECT_EQ(ld32(kObj + ScreenModel::kDrawList), 0u);
    EXPECT_EQ(call_this(k.fn, kObj, kPackage, 0x28000005u, 0x888u), 12);
    EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0x28000005u);
    // The previous call left 0x888 in this field, so a zero shows that it is cleared and not
    // merely left unwritten.
    EXPECT_EQ(ld32(kObj + k.field), 0u);  // the text is ignored
  }
}

TEST_F(ModelBindingTest, BindFromRecordPlacesTheBoxAndSizesIt) {
  auto& inflate = fake(guest_addr::ScreenLayout_Inflate, "Inflate").pops(8);
  auto& size = fake(guest_addr::ScreenObject_SizeToContent, "Size");
  auto& seq = fake(guest_addr::TaskNode_AttachToOwner, "Sequence").pops(4);
  // No flags, no text: defaults and the sub text.
  put_words(kRec + ScreenAssetRecord::kAssetId, {kPackage, 0xFFFFFFFFu, 0, 0, 0x333, 0, 0, 3});
  // With no flags set the box takes the position 640, 480. The size is still computed from the
  // content, but nothing is inflated and no sequence is attached.
  EXPECT_EQ(call_this(ScreenObject_BindFromRecord, kObj, kRec), 4);
  uint32_t box = kObj + ScreenRecord::kLayout;
  EXPECT_EQ(floats_at(box + ScreenBox::kX, 2), (std::vector<float>{640, 480}));
  EXPECT_EQ(ld32(box + ScreenBox::kFlags), 3u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubText), 0x333u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kText), 0u);
  EXPECT_EQ(inflate.count(), 0u);
  EXPECT_EQ(size.count(), 1u);
  EXPECT_EQ(seq.count(), 0u);

  // Every flag, a caption text and a sequence.
  put_floats(kRec + ScreenAssetRecord::kX, {100, 200});
  st32(kRec + ScreenAssetRecord::kText, 0x444);
  st8(kRec + ScreenAssetRecord::kFlags, 0x37);
  // Four consecutive words: the box flags, a pointer to the sequence, and the two margins. The
  // cast is needed because -6 travels as an unsigned word; it is read back as signed below and
  // reaches Inflate as -6.0.
  put_words(kRec + ScreenAssetRecord::kBoxFlags, {0x04, kSeq, 12, static_cast<uint32_t>(-6)});
  stf32(kRec + ScreenAssetRecord::kWeight, 0.5f);
  // The record holds the address of the sequence word. The attach call must receive the word found
  // there, 0x999, and not kSeq.
  st32(kSeq, 0x999);
  EXPECT_EQ(call_this(ScreenObject_BindFromRecord, kObj, kRec), 4);
  EXPECT_EQ(floats_at(box + ScreenBox::kX, 2), (std::vector<float>{100, 200}));
  EXPECT_EQ(ld32(box + ScreenBox::kFlags), 4u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kText), 0x444u);
  // The first pass stored 0x333 here. Binding a caption text must wipe it, so the two texts do not
  // both remain after a rebind.
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubText), 0u);
  EXPECT_EQ(ldf32(kObj + ScreenModel::kItemWeight), 0.5f);
  ASSERT_EQ(inflate.count(), 1u);
  EXPECT_EQ(inflate.call(0).ecx, box);
  EXPECT_EQ(inflate.call(0).arg_f32(0), 12.0f);
  EXPECT_EQ(inflate.call(0).arg_f32(1), -6.0f);
  EXPECT_EQ(lds32(kObj + ScreenRecord::kMarginY), -6);
  ASSERT_EQ(seq.count(), 1u);
  EXPECT_EQ(seq.call(0).ecx, kObj);
  EXPECT_EQ(seq.call(0).args[0], 0x999u);
}

// Rebinding an object that is in use only queues the new ids, and ReleaseResource applies them
// later. In states 0 and 4 the new ids take effect at once.
TEST_F(ModelBindingTest, RebindWaitsForTheReleaseWhileActive) {
  // This is slot 4 of the vtable built in SetUp.
  auto& slot4 = fake(0x600040, "Slot4").pops(4);
  fake(guest_addr::TaskNode_GetActiveRamp, "GetRamp").returns(0);
  auto& set_ramp = fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
  for (int32_t state : {1, 2, 3, 7, 4, 0}) {
    bool active = state != 4 && state != 0;
    slot4.clear();
    set_ramp.clear();
    // Each pass starts from the old binding again, because the previous pass overwrote either the
    // current or the pending ids.
    put_words(kObj + ScreenModel::kAssetId, {kPackage, 0xFFFFFFFFu});
    st32(kObj + ScreenModel::kSubId, 0x11);
    st32(kObj + ScreenModel::kPendingSubId, 0xFFFFFFFFu);
    st32(kObj + ScreenRecord::kState, static_cast<uint32_t>(state));
    st32(kObj + ScreenRecord::kFlags, 0);
    st32(kObj + ScreenRecord::kScreenFlags, 0);
    st32(kObj + ScreenRecord::kOwnSurface, kSurface);
    // The sub id comes first here and the asset id second, the reverse of BindResource.
    EXPECT_EQ(call_this(ScreenObject_Rebind, kObj, 0x22u, 0x01000555u, 7u), 12);
    EXPECT_EQ(c.g_eax, 1u);
    // The sub argument is stored directly in both branches; it has no pending copy.
    EXPECT_EQ(ld32(kObj + ScreenModel::kSubArg), 7u);
    // The same 0x100 bit makes BroadcastWhenShown hold back while the surface ramp is below 1.
    EXPECT_EQ(ld32(kObj + ScreenRecord::kScreenFlags), 0x100u);
    // The ramp call is given the address of the ramp inside the surface, not its current value.
    EXPECT_EQ(set_ramp.call(0).args[0], kSurface + SurfaceTarget::kRamp);
    if (active) {
      // While active, slot 4 is called with 0 and the flags gain 0x2000 and 0x800. The current ids
      // stay valid, since the release still needs the old package id to give it back.
      EXPECT_EQ(slot4.count(), 1u);
      EXPECT_EQ(slot4.call(0).args[0], 0u);
      EXPECT_EQ(ld32(kObj + ScreenRecord::kFlags), 0x2800u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kAssetId), kPackage);
      EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0x11u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kPendingAssetId), 0x01000555u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kPendingSubId), 0x22u);
    } else {
      // When idle, no slot 4 call is made. The ids go straight to the current fields, the lookup
      // turns 0x01000555 into 0x01000556, and the flags get the 0x10 that BindResource also sets.
      EXPECT_EQ(slot4.count(), 0u);
      EXPECT_EQ(ld32(kObj + ScreenRecord::kFlags), 0x10u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kAssetId), 0x01000555u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kAssetObject), 0x01000556u);
      EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0x22u);
    }
  }
  // A ramp link already held, or no surface: the link stays.
  set_ramp.clear();
  fake(guest_addr::TaskNode_GetActiveRamp, "GetRamp").returns(0x42);
  // The surface is still set from the last pass, so the non-zero active ramp alone must prevent
  // the link. The second call tests the missing surface alone, and the final count covers both.
  EXPECT_EQ(call_this(ScreenObject_Rebind, kObj, 1u, 2u, 3u), 12);
  fake(guest_addr::TaskNode_GetActiveRamp, "GetRamp").returns(0);
  st32(kObj + ScreenRecord::kOwnSurface, 0);
  EXPECT_EQ(call_this(ScreenObject_Rebind, kObj, 1u, 2u, 3u), 12);
  EXPECT_EQ(set_ramp.count(), 0u);
}

// A stored text wins over the text id, and the sub text is returned separately through the second
// output.
TEST_F(ModelBindingTest, CaptionPrefersTheTextOverTheTextId) {
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0x5000);
  struct Case {
    uint32_t sub, text, want;
    bool resolves;
  };
  // The id 0x28000000 is never resolved in these rows, even when there is no text and the result
  // is 0. In the last row 0x28000010 is resolved although the text 0x777 then replaces the result
  // 0x5000, so the resolve call does not depend on the text being empty.
  const Case cases[] = {{0x28000000, 0x777, 0x777, false},
                        {0x28000000, 0, 0, false},
                        {0x28000010, 0, 0x5000, true},
                        {0x28000010, 0x777, 0x777, true}};
  for (const Case& k : cases) {
    resolve.clear();
    put_words(kObj + ScreenModel::kSubText, {0x123, k.text});
    st32(kObj + ScreenModel::kSubId, k.sub);
    // Both outputs start as 9, so the row that expects 0 proves that the output is written.
    put_words(kOut, {9, 9});
    EXPECT_EQ(call_this(ScreenObject_GetCaption, kObj, kOut, kOut + 4), 8);
    EXPECT_EQ(ld32(kOut), k.want);
    EXPECT_EQ(ld32(kOut + 4), 0x123u);
    ASSERT_EQ(resolve.count(), k.resolves ? 1u : 0u);
    if (k.resolves) {
      EXPECT_EQ(resolve.call(0).ecx, guest_data::TextIdContainer);
      EXPECT_EQ(resolve.call(0).args[0], k.sub);
    }
  }
  EXPECT_EQ(call_this(ScreenObject_SetWord652, kObj, 0xABu), 4);
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0xABu);
}

// A package is acquired before the general asset request, and the load state left behind decides
// where PollResource starts.
TEST_F(ModelBindingTest, RequestAsksForPackagesOnly) {
  for (uint32_t asset : {kPackage, 0x81000001u, 0x02000001u}) {
    clear_calls();
    auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "AcquirePackage").pops(4);
    fake(guest_addr::TaskNode_AcquireAssets, "AcquireAssets");
    st32(kObj + ScreenModel::kAssetId, asset);
    EXPECT_EQ(call_this(ScreenObject_RequestResource, kObj), 0);
    // 0x81000001 still counts as class 0x01 once bit 31 is ignored, while 0x02000001 does not.
    bool package = asset != 0x02000001u;  // bit 31 is not part of the class
    EXPECT_EQ(call_log(), package ? (std::vector<std::string>{"AcquirePackage", "AcquireAssets"})
                                  : (std::vector<std::string>{"AcquireAssets"}));
    if (package) {
      EXPECT_EQ(acquire.call(0).ecx, guest_data::AssetRefManager);
      EXPECT_EQ(acquire.call(0).args[0], asset);
    }
    // State 1 makes the poll wait for the package to load. With no package there is nothing to
    // wait for, so the state goes directly to 3.
    EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), package ? 1u : 3u);
  }
}

// The package's ID table: one entry of 28 bytes for kPicture with key 0x8005 (masked: 5).
TEST_F(ModelBindingTest, PollAdvancesAsFarAsItCan) {
  uint32_t table = kData + ScreenModel::kPackageIdTable;
  st32(kAssetObj + ScreenModel::kPackageData, kData);
  // The offset counts from its own field at table + 4, which puts the entry at table + 12.
  put_words(table, {1, 8});  // count 1, entries 8 bytes after the offset field
  st16(table + 4 + 8 + ScreenModel::kIdEntryKey, 0x8005);
  // Here found is the index that the table search returns, with 0xFFFFFFFF for no match, and item
  // is the result of GetItem, where 0 means not available yet.
  struct Case {
    uint32_t state, sub, key, loaded, found, item;
    uint32_t want_state, want_key, eax;
    std::vector<std::string> log;
  };
  // One poll can pass through several states. In the second row the package is loaded, entry 0
  // gives key 5, the item is acquired and present, so state 1 goes to 3. With no item it stops at
  // 2, and a later poll resumes at GetItem without acquiring again. A failed search keeps key 9
  // but acquires nothing. A 0x28 id skips the search and uses the key already held, unless that
  // key is 0.
  const Case cases[] = {
      {1, kPicture, 0, 0, 0, 0, 1, 0, 0, {"IsLoaded"}},
      {1, kPicture, 0, 1, 0, 1, 3, 5, 0x77, {"IsLoaded", "IdFind", "AcquireItem", "GetItem", "Ready"}},
      {1, kPicture, 0, 1, 0, 0, 2, 5, 0, {"IsLoaded", "IdFind", "AcquireItem", "GetItem"}},
      {1, kPicture, 9, 1, 0xFFFFFFFF, 1, 3, 9, 0x77, {"IsLoaded", "IdFind", "Ready"}},
      {1, 0x28000001, 9, 1, 0, 1, 3, 9, 0x77, {"IsLoaded", "AcquireItem", "GetItem", "Ready"}},
      {1, 0x28000001, 0, 1, 0, 1, 3, 0, 0x77, {"IsLoaded", "Ready"}},
      {2, kPicture, 5, 1, 0, 1, 3, 5, 0x77, {"GetItem", "Ready"}},
      {3, kPicture, 5, 1, 0, 1, 3, 5, 0x77, {"Ready"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // These words run on from the asset id: pending asset id, item key, asset object, one further
    // word, then the sub id. The order must match the object's layout.
    put_words(kObj + ScreenModel::kAssetId, {kPackage, 0xFFFFFFFFu, k.key, kAssetObj, 0, k.sub});
    st32(kObj + ScreenModel::kLoadState, k.state);
    fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).returns(k.loaded);
    auto& find = fake(guest_addr::IdTable_Find, "IdFind").returns(k.found);
    auto& acquire = fake(guest_addr::AssetRefManager_AcquireItem, "AcquireItem").pops(8);
    fake(guest_addr::AssetRefManager_GetItem, "GetItem").pops(8).returns(k.item);
    fake(guest_addr::TaskNode_AssetsReady, "Ready").returns(0x77);
    EXPECT_EQ(call_this(ScreenObject_PollResource, kObj), 0);
    EXPECT_EQ(call_log(), k.log) << k.state << " " << k.sub;
    EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), k.want_state);
    EXPECT_EQ(ld32(kObj + ScreenModel::kItemKey), k.want_key);
    // The result is that of the ready call, or 0 when the poll stopped before reaching it.
    EXPECT_EQ(c.g_eax, k.eax);
    if (find.count() == 1) {
      EXPECT_EQ(find.call(0).args[0], kPicture);
      EXPECT_EQ(find.call(0).args[1], table);
      // The search gets the address of the table's count word, not of the first entry.
      EXPECT_EQ(find.call(0).args[2], 28u);
    }
    if (acquire.count() == 1) {
      EXPECT_EQ(acquire.call(0).args[0], kPackage);
      // The key passed on is the masked one: 0x8005 in the table is requested as 5.
      EXPECT_EQ(acquire.call(0).args[1], k.want_key);
    }
  }
  // An entry whose key masks to 0 still becomes itemKey (the old 9 is gone); nothing is requested.
  clear_calls();
  st16(table + 4 + 8 + ScreenModel::kIdEntryKey, 0x8000);
  put_words(kObj + ScreenModel::kAssetId, {kPackage, 0xFFFFFFFFu, 9, kAssetObj, 0, kPicture});
  st32(kObj + ScreenModel::kLoadState, 1);
  fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).returns(1);
  fake(guest_addr::IdTable_Find, "IdFind").returns(0);
  fake(guest_addr::AssetRefManager_AcquireItem, "AcquireItem").pops(8);
  fake(guest_addr::TaskNode_AssetsReady, "Ready").returns(0x77);
  EXPECT_EQ(call_this(ScreenObject_PollResource, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"IsLoaded", "IdFind", "Ready"}));
  EXPECT_EQ(ld32(kObj + ScreenModel::kItemKey), 0u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), 3u);
}

// Covers the three outcomes in turn: a scene that already exists, a failed allocation and a full
// build.
TEST_F(ModelBindingTest, CreateResourceBuildsTheSceneMemberOnce) {
  auto& attach = fake(guest_addr::ScreenObject_AttachSurface, "Attach").pops(4);
  auto& ctor = fake(guest_addr::RegisteredObjectScene_Construct, "Construct");
  st32(kObj + ScreenModel::kScene, kScene);
  // An existing scene counts as success, and the surface is not attached a second time.
  EXPECT_EQ(call_this(ScreenObject_CreateResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(attach.count(), 0u);

  st32(kObj + ScreenModel::kScene, 0);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // A null allocation gives 0 and stops before the surface is attached.
  EXPECT_EQ(call_this(ScreenObject_CreateResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(attach.count(), 0u);

  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kScene);
  st32(kObj + ScreenModel::kDrawList, 0x4444);
  st32(kObj + ScreenRecord::kOwnSurface, kSurface);
  st32(kSurface + ScreenModel::kSurfaceItemFlags, 0x100);
  EXPECT_EQ(call_this(ScreenObject_CreateResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(alloc.call(0).args[0], 388u);
  EXPECT_EQ(ctor.call(0).ecx, kScene);
  // The constructor is a fake that writes nothing, so this word must come from CreateResource
  // itself.
  EXPECT_EQ(ld32(kScene), guest_data::RegisteredObjectSceneEx_vtable);
  EXPECT_EQ(ld32(kScene + ScreenModel::kSceneWord384), 3u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kScene), kScene);
  EXPECT_EQ(attach.call(0).args[0], 0x4444u);
  // The bit 0x4 is added to the flags already there: 0x100 becomes 0x104.
  EXPECT_EQ(ld32(kSurface + ScreenModel::kSurfaceItemFlags), 0x104u);
  EXPECT_EQ(ld32(kSurface + ScreenModel::kSurfaceColour), 0x808020C0u);
}

// Without a scene the update is skipped, but the ramp still has to advance.
TEST_F(ModelBindingTest, AdvanceSceneUpdatesTheSceneThenTheRamps) {
  for (uint32_t scene : {kScene, 0u}) {
    clear_calls();
    auto& update = fake(guest_addr::SceneObject_UpdateAttachments, "Update");
    fake(guest_addr::ScreenObject_AdvanceRamp, "Ramp").returns(0);
    st32(kObj + ScreenModel::kScene, scene);
    EXPECT_EQ(call_this(ScreenObject_AdvanceScene, kObj), 0);
    EXPECT_EQ(call_log(), scene ? (std::vector<std::string>{"Update", "Ramp"})
                                : (std::vector<std::string>{"Ramp"}));
    if (scene) {
      EXPECT_EQ(update.call(0).ecx, kScene);
    }
  }
}

// Holding requires three things together: a surface, the 0x100 flag and a ramp below 1. The later
// rows remove one condition each, and the broadcast then goes through.
TEST_F(ModelBindingTest, BroadcastIsHeldUntilTheSurfaceRampReachesOne) {
  struct Case {
    uint32_t surface, flags;
    float ramp;
    bool held;
  };
  const Case cases[] = {{kSurface, 0x100, 0.5f, true},
                        {kSurface, 0x100, 1.0f, false},
                        {kSurface, 0, 0.5f, false},
                        {0, 0x100, 0.5f, false}};
  for (const Case& k : cases) {
    // The close hook and the broadcast it continues in take no arguments.
    auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(9);
    st32(kObj + ScreenRecord::kOwnSurface, k.surface);
    st32(kObj + ScreenRecord::kScreenFlags, k.flags);
    stf32(kSurface + SurfaceTarget::kRamp, k.ramp);
    EXPECT_EQ(call_this(ScreenObject_BroadcastWhenShown, kObj), 0);
    // Installing the fake again in each pass starts its count afresh, so a row that is not held
    // sees 1 and not a running total.
    EXPECT_EQ(broadcast.count(), k.held ? 0u : 1u);
    EXPECT_EQ(c.g_eax, k.held ? 0u : 9u);
  }
  auto& close = fake(guest_addr::TaskNode_CloseNow, "Close").returns(0);
  EXPECT_EQ(call_this(ScreenObject_RunToEnd, kObj), 0);
  EXPECT_EQ(close.call(0).ecx, kObj);
  // The close routine sees the test's own return address, so RunToEnd must jump to it and not push
  // a return address of its own.
  EXPECT_EQ(close.call(0).ret, kTestReturn);
}

// The first pass releases a loaded package with a new binding waiting; the second shows that
// neither step happens without a package or pending ids.
TEST_F(ModelBindingTest, ReleaseDropsTheAssetAndAppliesThePendingBinding) {
  // Slot 0 of the vtable that kScene shares with kObj.
  auto& dtor = fake(0x600000, "SceneDtor").pops(4);
  auto& item = fake(guest_addr::AssetRefManager_ReleaseItem, "ReleaseItem").pops(8);
  auto& package = fake(guest_addr::AssetRefManager_ReleasePackage, "ReleasePackage").pops(4);
  fake(guest_addr::ScreenObject_Release, "Release");
  st32(kObj + ScreenModel::kScene, kScene);
  put_words(kObj + ScreenModel::kAssetId, {kPackage, 0x01000777u, 5, 0, 0, kPicture, 0x28000001u});
  st32(kObj + ScreenModel::kLoadState, 3);
  find_->clear();
  EXPECT_EQ(call_this(ScreenObject_ReleaseResource, kObj), 0);
  // The scene goes first, then the item, then its package. The pending asset is looked up only
  // after the old one has been given back, because binding overwrites the id that the release
  // calls need.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SceneDtor", "ReleaseItem", "ReleasePackage",
                                                  "Find", "Release"}));
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(item.call(0).args[0], kPackage);
  EXPECT_EQ(item.call(0).args[1], 5u);
  EXPECT_EQ(package.call(0).args[0], kPackage);
  EXPECT_EQ(ld32(kObj + ScreenModel::kScene), 0u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kAssetId), 0x01000777u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kPendingAssetId), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + ScreenModel::kAssetObject), 0x01000778u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), 0x28000001u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kPendingSubId), 0xFFFFFFFFu);
  // The item key and load state keep their old values here, even though a new asset is bound.
  // RequestResource is what sets the load state for the new one.
  EXPECT_EQ(ld32(kObj + ScreenModel::kItemKey), 5u);
  EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), 3u);

  // Another class and nothing pending: only the release.
  clear_calls();
  // The key is still 5, yet no item is released, because the asset is not of the package class.
  // The scene was cleared by the first pass, so no destructor runs either.
  put_words(kObj + ScreenModel::kAssetId, {0x02000001u, 0xFFFFFFFFu, 5, 0, 0, kPicture, 0xFFFFFFFFu});
  EXPECT_EQ(call_this(ScreenObject_ReleaseResource, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release"}));
  EXPECT_EQ(ld32(kObj + ScreenModel::kSubId), kPicture);
}

}  // namespace model_binding_test
