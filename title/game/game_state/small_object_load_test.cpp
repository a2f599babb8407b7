/*
 * Tests the loading, running and unloading routines of an area object, which work on guest memory
 * and guest registers. The fixture lays out an area, its record, a package file and a section
 * table at fixed guest addresses, and points one shared vtable at named fakes. A test calls a
 * routine with call_this or call_std, which return how many argument bytes the routine took off
 * the stack, and then reads the answer from c.g_eax. The expected order of work is checked through
 * the shared call log, and effects are checked by reading the guest words back. A second fixture
 * adds the fakes that the multi-step load needs, so that a test can stop the load at a chosen step
 * and resume it by changing one fake's answer.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/package_record.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace small_object_load_test {

// Hand-picked guest addresses, spaced so that the fields used by one test do not overlap. The
// tightest spot is the character: its field at 4908 lands on 0x55132C, which is also kCamera +
// 0x32C, so keep camera fields off that offset in a test that uses both.
constexpr uint32_t kArea = 0x500000;
constexpr uint32_t kRecord = 0x501000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlotFns = 0x511000;
constexpr uint32_t kFile = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kPkg = 0x530000;
constexpr uint32_t kHolder = 0x531000;
constexpr uint32_t kNode = 0x540000;
constexpr uint32_t kLocation = 0x541000;
constexpr uint32_t kCharacter = 0x550000;
constexpr uint32_t kCamera = 0x551000;
constexpr uint32_t kOwner = 0x552000;
constexpr uint32_t kPackageKey = 0x01000044u;
constexpr uint32_t kSection = 0x05000003u;
// The section that the routines treat differently: a progress flag can select it, the progress
// capture skips it, and a start point without a location sends it straight to step 9.
constexpr uint32_t kIrregular = 0x0500000Au;

// Starts every test from an area whose package already counts as loaded with one section. A test
// then spoils or changes single words, such as zeroing kFile + 36 to make the package look absent.
class SmallObjectLoadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Gives every slot its own address 16 bytes apart, so slot 10 is reached at 0x5110A0. Slots
    // without a fake below still have an address here but nothing registered behind it.
    for (uint32_t s = 0; s < 50; ++s) st32(kVtable + 4 * s, kSlotFns + 0x10 * s);
    for (uint32_t s : {0u, 6u, 10u, 11u, 14u, 20u, 29u, 30u, 31u, 38u, 39u, 40u, 42u, 43u, 44u, 46u, 47u}) {
      // The byte count must match the arguments that the callee removes: two words for slots 6, 46
      // and 47, one for slot 20. A wrong number would leave the guest stack pointer off after the
      // call.
      uint32_t pops = s == 6 || s == 46 || s == 47 ? 8 : s == 20 ? 4 : 0;
      slot_[s] = &fake(kSlotFns + 0x10 * s, "slot" + std::to_string(s)).pops(pops).returns(0);
    }
    slot_[29]->returns(kHolder);
    // The load passes this 3 on when it acquires the character's resources, which the full-load
    // test checks.
    slot_[30]->returns(3);
    // All of these share one vtable, so the log shows only which slot ran. Tests tell the
    // receivers apart by the recorded ecx.
    for (uint32_t o : {kArea, kPkg, kCharacter, kCamera, kNode}) st32(o, kVtable);
    st32(kArea + SmallObject::kRecord, kRecord);
    // All ones in the first record word means that the record names no start node; the lookup then
    // goes straight to the general searches.
    st32(kRecord, 0xFFFFFFFFu);
    st32(kArea + SmallObject::kPackageKey, kPackageKey);
    st32(kArea + SmallObject::kIndex, 12);
    // All ones means that no progress flag is attached, so section choice does not consult one
    // unless a test sets it.
    st32(kArea + SmallObject::kProgressFlag, 0xFFFFFFFFu);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    sections({kSection});
    // The lookup yields the file, and the file's word at 36 is the package root. Either one being
    // zero makes the package count as not loaded.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    st32(kFile + 36, kRoot);
  }
  // The loaded package's section table.
  void sections(std::vector<uint32_t> ids) {
    // The table holds a 16-bit count, then an offset that is relative to the offset word itself.
    // With 0x100 stored at table + 4, the entries begin at table + 0x104, 16 bytes each with the
    // ID first. A later, shorter list leaves old rows in memory but lowers the count.
    uint32_t table = kRoot + 132;
    st16(table, static_cast<uint16_t>(ids.size()));
    st32(table + 4, 0x100);
    for (uint32_t i = 0; i < ids.size(); ++i) put_words(table + 4 + 0x100 + 16 * i, {ids[i], 0, 0, 0x5F0000 + i});
    // The ID list is captured by value because the fake outlives this call's parameter. It answers
    // with the row index, or all ones when the ID is absent, so the fake and the table in memory
    // have to be built from the same list.
    fake(guest_addr::IdTable_Find, "IdTable_Find").does([ids](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0xFFFFFFFFu;
      for (uint32_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == k.args[0]) {
          g.g_eax = i;
          break;
        }
      }
    });
  }
  // Runs the load once, as one frame would, and hands back its answer: 0 while it still waits, 1
  // once it has finished. The routine takes no stack arguments, hence the 0 check.
  uint32_t step_load() {
    EXPECT_EQ(call_this(SmallObject_StepLoad, kArea), 0);
    return c.g_eax;
  }
  uint32_t step() { return ld32(kArea + SmallObject::kLoadStep); }
  // Drops names that recur too often to be worth pinning down and keeps the order of the rest. The
  // comparison is by text, since one side is a std::string.
  std::vector<std::string> log_without(std::initializer_list<const char*> skip) {
    std::vector<std::string> out;
    for (const std::string& n : call_log()) {
      bool keep = true;
      for (const char* s : skip) keep = keep && n != s;
      if (keep) out.push_back(n);
    }
    return out;
  }
  // Stays null for slots that SetUp does not fake, so a test that needs another slot must add it
  // to the list there before using its entry.
  FakeGuestFunction* slot_[50] = {};
};

TEST_F(SmallObjectLoadTest, ResolveSectionChoosesTheSection) {
  // A zero key means that nothing is chosen yet, and the resolver then writes the table's first ID
  // into the area.
  st32(kArea + SmallObject::kSectionKey, 0);
  EXPECT_EQ(call_this(SmallObject_ResolveSection, kArea), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kArea + SmallObject::kSectionKey), kSection);  // one entry: the first
  st32(kArea + SmallObject::kSectionKey, 0x05000077u);
  call_this(SmallObject_ResolveSection, kArea);
  EXPECT_EQ(ld32(kArea + SmallObject::kSectionKey), 0x05000077u);  // a key the table lacks stays
  // Two sections with the irregular one: the progress flag decides.
  sections({kSection, kIrregular});
  st32(kArea + SmallObject::kProgressFlag, 0x44000010u);
  int flag_value = 0;
  bool valid = true;
  // Imitates the flag test's two results: eax says whether the flag could be read, and the value
  // goes through the pointer in the second argument. An unreadable flag writes nothing.
  auto& test = fake(guest_addr::TestProgressFlag, "TestProgressFlag").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    if (valid) st32(k.args[1], static_cast<uint32_t>(flag_value));
    g.g_eax = valid ? 1u : 0u;
  });
  // A readable flag overrides the key already stored: value 0 switches kSection to kIrregular, and
  // value 1 switches back. When the flag cannot be read, the ordinary rule applies, so a zero key
  // becomes the first entry.
  struct Case {
    bool valid;
    int flag;
    uint32_t before, after;
  } cases[] = {{true, 0, kSection, kIrregular}, {true, 1, kIrregular, kSection}, {false, 0, 0, kSection}};
  for (const Case& k : cases) {
    valid = k.valid;
    flag_value = k.flag;
    st32(kArea + SmallObject::kSectionKey, k.before);
    test.clear();
    call_this(SmallObject_ResolveSection, kArea);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kArea + SmallObject::kSectionKey), k.after) << k.valid << k.flag;
    EXPECT_EQ(test.call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(test.call(0).args[0], 0x44000010u);
  }
  // Without a flag the irregular section is never chosen by the flag.
  st32(kArea + SmallObject::kProgressFlag, 0xFFFFFFFFu);
  // The key is present in the table and no flag speaks against it, so it has to survive unchanged.
  st32(kArea + SmallObject::kSectionKey, kIrregular);
  call_this(SmallObject_ResolveSection, kArea);
  EXPECT_EQ(ld32(kArea + SmallObject::kSectionKey), kIrregular);
  // Not loaded yet.
  st32(kFile + 36, 0);
  call_this(SmallObject_ResolveSection, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  // No file at all must give the same 0 as a file whose root word is still zero.
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  call_this(SmallObject_ResolveSection, kArea);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallObjectLoadTest, FindStartNodeByRecordThenAnyStartNode) {
  auto& get = fake(guest_addr::NodeTable_Get, "Get").pops(4).returns(kNode);
  // A queue of answers, one for each search, which lets a test say at which attempt the node turns
  // up. Once it is empty, further searches miss.
  std::vector<uint32_t> kind3_answers;
  auto& kind3 = fake(guest_addr::NodeTable_FindKind3, "FindKind3").pops(4).does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = kind3_answers.empty() ? 0u : kind3_answers.front();
    if (!kind3_answers.empty()) kind3_answers.erase(kind3_answers.begin());
  });
  auto& kind = fake(guest_addr::KindFromCharacterId, "KindFromCharacterId").returns(0);
  st32(kNode + 60, 0x2A000001u);
  // The record's first word, 4, is small enough to be a plain index and goes to the table getter.
  // The second word, 7, becomes the kind override because the record's own node was found.
  put_words(kRecord, {4, 7});
  EXPECT_EQ(call_this(SmallObject_FindStartNode, kArea), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(get.call(0).ecx, kArea + 240);
  EXPECT_EQ(get.call(0).args[0], 4u);
  EXPECT_EQ(ld32(kArea + SmallObject::kKindOverride), 7u);
  EXPECT_EQ(kind.call(0).args[0], 0x2A000001u);
  // A typed ID that is missing: the 0x4A000000 start node, then any.
  put_words(kRecord, {0x41000009u, 8});
  st32(kArea + SmallObject::kKindOverride, 0);
  // Two misses, then a hit: the record's typed ID fails, the 0x4A000000 search fails, and the
  // search with all ones finds the node. The kind is then derived from the node's character ID and
  // gives 5; the record's 8 is ignored.
  kind3_answers = {0, 0, kNode};
  kind.returns(5);
  clear_calls();
  call_this(SmallObject_FindStartNode, kArea);
  EXPECT_EQ(c.g_eax, kNode);
  ASSERT_EQ(kind3.count(), 3u);
  EXPECT_EQ(kind3.call(0).args[0], 0x41000009u);
  EXPECT_EQ(kind3.call(1).args[0], 0x4A000000u);
  EXPECT_EQ(kind3.call(2).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kArea + SmallObject::kKindOverride), 5u);  // the record's word 1 only with its node
  // The character's kind does not replace an override.
  st32(kRecord, 2);
  // Index 2 finds its node, so the override changes from 5 to the record's 8 although the
  // character lookup would still answer 5.
  call_this(SmallObject_FindStartNode, kArea);
  EXPECT_EQ(ld32(kArea + SmallObject::kKindOverride), 8u);
  // 0x01000000 is no plain index: it is looked up as a typed ID.
  st32(kRecord, 0x01000000u);
  kind3_answers = {kNode};
  clear_calls();
  call_this(SmallObject_FindStartNode, kArea);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(get.count(), 0u);
  ASSERT_EQ(kind3.count(), 1u);
  EXPECT_EQ(kind3.call(0).args[0], 0x01000000u);
  // Nothing at all.
  st32(kRecord, 0xFFFFFFFFu);
  kind3_answers = {};
  clear_calls();
  call_this(SmallObject_FindStartNode, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(kind3.count(), 2u);
  EXPECT_EQ(kind.count(), 0u);
}

TEST_F(SmallObjectLoadTest, BeginPollAndReleaseTheAssets) {
  auto& request = fake(guest_addr::AssetRefManager_Request, "Request").pops(8).returns(1);
  fake(guest_addr::AssetRefManager_Flush, "Flush");
  fake(guest_addr::IdContainer_AcquireByKey, "AcquireItem").pops(4);
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "AcquirePackage").pops(4);
  // Bit 0 asks for a flush before the requests and is cleared once it is done. The 0x40 beside it
  // must survive, which leaves 0x40.
  st32(kArea + SmallObject::kFlags, 0x41);
  EXPECT_EQ(call_this(SmallObject_BeginLoad, kArea), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flush", "Request", "Request", "AcquireItem", "AcquirePackage"}));
  EXPECT_EQ(ld32(kArea + SmallObject::kFlags), 0x40u);
  EXPECT_EQ(request.call(0).args[0], guest_data::AreaAssetIdListA);
  EXPECT_EQ(request.call(0).args[1], 1u);
  EXPECT_EQ(request.call(1).args[0], guest_data::AreaAssetIdListB);
  EXPECT_EQ(acquire.call(0).args[0], kPackageKey);
  // Beginning a load also arms a countdown of two polls, which holds back the loaded answer even
  // if every asset is ready at once.
  EXPECT_EQ(ld32(kArea + SmallObject::kLoadPolls), 2u);
  clear_calls();
  call_this(SmallObject_BeginLoad, kArea);
  EXPECT_EQ(call_log().front(), "Request");  // no flush without the bit
  // Polls: 0, 0, then 1 with everything ready.
  auto& query = fake(guest_addr::AssetRefManager_Query, "Query").pops(4).returns(1);
  auto& record = fake(guest_addr::AssetRefManager_PollPackageRecord, "PollRecord").pops(4).returns(1);
  // Only the low byte of this answer is meaningful. The upper bits are filled so that a test of
  // the whole register would show up: 0xFFFFFF01 is ready, and the 0xFFFFFF00 used further down is
  // not.
  auto& item = fake(guest_addr::IdContainer_IsItemReady, "ItemReady").pops(4).returns(0xFFFFFF01u);
  std::vector<uint32_t> answers;
  // The first two polls use up the countdown, 2 to 1 to 0, and answer 0. From the third on the
  // answer is 1 and stays so, because the counter rests at zero.
  for (int i = 0; i < 4; ++i) {
    call_this(SmallObject_PollLoaded, kArea);
    answers.push_back(c.g_eax);
  }
  EXPECT_EQ(answers, (std::vector<uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(record.call(0).args[0], kFile);
  // Any answer missing: 0, the countdown untouched.
  st32(kArea + SmallObject::kLoadPolls, 2);
  // The countdown moves only in polls where everything is ready, so it has to be 2 again
  // afterwards rather than 1.
  item.returns(0xFFFFFF00u);
  call_this(SmallObject_PollLoaded, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kArea + SmallObject::kLoadPolls), 2u);
  item.returns(1);
  // List A is ready and list B is not, which shows that both lists must answer before the load
  // counts as loaded.
  query.does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == guest_data::AreaAssetIdListB ? 0u : 1u; });
  call_this(SmallObject_PollLoaded, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  // Release, in its order.
  fake(guest_addr::AssetRefManager_ReleasePackage, "ReleasePackage").pops(4);
  auto& handle = fake(guest_addr::ResourceHandle_Release, "HandleRelease");
  fake(guest_addr::IdContainer_ReleaseByKey, "ReleaseItem").pops(4);
  request.clear();
  clear_calls();
  EXPECT_EQ(call_this(SmallObject_ReleaseLoad, kArea), 0);
  // The package goes first, then list B before list A, the opposite of the order in which they
  // were requested. The same request routine serves both directions: 1 as its second argument when
  // loading, 2 when releasing.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleasePackage", "Request", "Request", "HandleRelease", "ReleaseItem"}));
  EXPECT_EQ(request.call(0).args[0], guest_data::AreaAssetIdListB);
  EXPECT_EQ(request.call(0).args[1], 2u);
  EXPECT_EQ(request.call(1).args[0], guest_data::AreaAssetIdListA);
  EXPECT_EQ(handle.call(0).ecx, kArea + 228);
}

TEST_F(SmallObjectLoadTest, OpenAndPollOpen) {
  fake(guest_addr::AssetRefManager_Request, "Request").pops(8);
  fake(guest_addr::IdContainer_AcquireByKey, "AcquireItem").pops(4);
  fake(guest_addr::AssetRefManager_AcquirePackage, "AcquirePackage").pops(4);
  auto& field76 = fake(guest_addr::SetField76, "SetField76").pops(4);
  // The distinct value 0x44 shows that opening returns whatever the forwarded slot 7 call answers.
  auto& forward = fake(guest_addr::TaskNode_ForwardSlot7, "ForwardSlot7").returns(0x44);
  slot_[31]->returns(0x5E0000);
  EXPECT_EQ(call_this(SmallObject_Open, kArea), 0);
  EXPECT_EQ(c.g_eax, 0x44u);
  // The result of slot 31 is passed to SetField76 before the asset requests begin. No flush is
  // expected, since this test leaves the flag bit for it clear.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot40", "slot31", "SetField76", "Request", "Request", "AcquireItem",
                                                  "AcquirePackage", "ForwardSlot7"}));
  EXPECT_EQ(field76.call(0).args[0], 0x5E0000u);
  EXPECT_EQ(forward.call(0).ecx, kArea);
  fake(guest_addr::AssetRefManager_Query, "Query").pops(4).returns(1);
  fake(guest_addr::AssetRefManager_PollPackageRecord, "PollRecord").pops(4).returns(1);
  fake(guest_addr::IdContainer_IsItemReady, "ItemReady").pops(4).returns(1);
  auto& ready = fake(guest_addr::TaskNode_AssetsReady, "AssetsReady").returns(0x55);
  // One poll is left, so the first call only uses it up and must not ask the task node. The second
  // finds the countdown at zero and returns the node's own answer, 0x55.
  st32(kArea + SmallObject::kLoadPolls, 1);
  call_this(SmallObject_PollOpen, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ready.count(), 0u);
  call_this(SmallObject_PollOpen, kArea);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ready.call(0).ecx, kArea);
}

// The fakes of a full load, named.
class SmallObjectFullLoadTest : public SmallObjectLoadTest {
 protected:
  // Prepares a load that goes as far as the section handle and then the location, both of which
  // answer "not yet" by default. Pointers are kept for the fakes whose answers or arguments a test
  // changes or inspects; the others matter only through the log.
  void SetUp() override {
    SmallObjectLoadTest::SetUp();
    fake(guest_addr::NodeTable_BroadcastSlot9, "Broadcast").pops(8);
    fake(guest_addr::ResourceHandle_Assign, "HandleAssign").pops(8);
    bind_ = &fake(guest_addr::ResourceHandle_Bind, "HandleBind").returns(0);
    fake(guest_addr::Package2F1498_Create, "PackageCreate").returns(kPkg);
    add_package_ = &fake(guest_addr::AssetManager_AddPackage, "AddPackage").pops(12);
    capture_ = &fake(guest_addr::FrontEndSave_CaptureProgress, "Capture");
    fake(guest_addr::NodeTable_CreateNodes, "CreateNodes");
    kind3_ = &fake(guest_addr::NodeTable_FindKind3, "FindKind3").pops(4).returns(kNode);
    fake(guest_addr::KindFromCharacterId, "KindFromCharacterId").returns(0);
    // The routine returns a 16-bit code through its first argument and gives that pointer back in
    // eax. The point is copied out during the call, and code_ is read at call time so that a test
    // can change it between runs.
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      point_ = floats_at(k.args[1], 4);
      st16(k.args[0], code_);
      g.g_eax = k.args[0];
    });
    marker_ = &fake(guest_addr::AssetManager_AddPointMarker, "AddMarker").pops(16).returns(kLocation);
    ready_location_ = &fake(guest_addr::AssetManager_CellFlag106, "LocationReady").pops(4).returns(0);
    acquire_ = &fake(guest_addr::AcquireCharacterResources, "AcquireCharacter").pops(4);
    char_ready_ = &fake(guest_addr::AreCharacterResourcesReady, "CharacterReady").pops(4).returns(1);
    fake(guest_addr::NodeTable_Update, "NodeUpdate").pops(4);
    fake(guest_addr::NodeTable_CountPendingLoads, "CountLoading").returns(0);
    fake(guest_addr::AssetRefManager_CountNotReady, "CountNotReady").returns(0);
    camera_create_ = &fake(guest_addr::CameraCreateByType, "CameraCreate");
    put_words(kArea + SmallObject::kNumberA, {2, 3});
    put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
    put_floats(kNode + 132, {0.5f, 0.25f, 0.125f});
    // Makes the area use its start node. A test that returns 0 here gets the branch without one.
    slot_[44]->returns(1);
  }
  FakeGuestFunction *bind_, *add_package_, *capture_, *kind3_, *locate_, *marker_, *ready_location_, *acquire_,
      *char_ready_, *camera_create_;
  uint16_t code_ = 0x0102;
  std::vector<float> point_;
};

TEST_F(SmallObjectFullLoadTest, LoadRunsItsTenStepsAcrossFrames) {
  st32(kArea + SmallObject::kLoadStep, 1);
  // One call runs as many steps as it can. Starting at 1, it gets through the section choice and
  // stops at step 3, because the handle's bind still answers 0.
  EXPECT_EQ(step_load(), 0u);  // waits for the section handle
  EXPECT_EQ(step(), 3u);
  EXPECT_EQ(ld32(kArea + SmallObject::kSectionKey), kSection);
  bind_->returns(1);
  clear_calls();
  EXPECT_EQ(step_load(), 0u);  // through step 6, waiting for the location
  EXPECT_EQ(step(), 6u);
  // Resuming at step 3, the call creates the package, adds it to the holder, captures the
  // progress, creates the nodes, and finally finds and locates the start point. Slot 44 is asked
  // twice, once before the capture and once before the start node search.
  EXPECT_EQ(log_without({"Broadcast", "IdTable_Find", "Find"}),
            (std::vector<std::string>{"HandleBind", "PackageCreate", "slot6", "slot29", "AddPackage", "slot44", "Capture",
                                      "CreateNodes", "slot44", "FindKind3", "KindFromCharacterId", "Locate", "AddMarker",
                                      "LocationReady"}));
  EXPECT_EQ(ld32(kArea + SmallObject::kPackage), kPkg);
  EXPECT_EQ(add_package_->call(0).ecx, kHolder);
  EXPECT_EQ(add_package_->call(0).args[0], kFile);
  EXPECT_EQ(add_package_->call(0).args[1], kSection);
  EXPECT_EQ(add_package_->call(0).args[2], kPkg);
  EXPECT_EQ(ld32(kRecord + 88) & 1u, 1u);
  // The 12 is the area's own index from SetUp, published here as the current progress area.
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 12u);
  // The node supplies three coordinates and the fourth component is 0. A pending point brings its
  // own fourth component instead, as the branch test shows.
  EXPECT_EQ(point_, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld16(kArea + SmallObject::kLocationCode), 0x0102u);
  EXPECT_EQ(ld32(kArea + SmallObject::kLocationNode), kLocation);
  EXPECT_EQ(marker_->call(0).arg_f32(1), 2.0f);
  EXPECT_EQ(ready_location_->call(0).args[0], 0x0102u);
  // The location is ready: the character's resources, its placement, then step 9 returns.
  ready_location_->returns(0xFFFFFF01u);
  // The real call brings the character into being, so the fake has to publish one. The later steps
  // of this same call place it and call slot 10 on it.
  acquire_->does([](GuestContext&, const FakeCall&) { st32(guest_data::ActiveCharacter, kCharacter); });
  std::vector<float> moved;
  // Both arguments are pointers, so their contents are copied while the call is running;
  // afterwards that memory need not hold the same values. The result is the point's four floats
  // followed by the orientation's four.
  slot_[47]->does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
    auto o = floats_at(k.args[1], 4);
    moved.insert(moved.end(), o.begin(), o.end());
  });
  clear_calls();
  EXPECT_EQ(step_load(), 0u);
  EXPECT_EQ(step(), 10u);
  // Slot 30 is asked twice, once for acquiring the character's resources and once for checking
  // them. The two slot 10 calls go to the camera first and then to the character.
  EXPECT_EQ(log_without({"Broadcast", "IdTable_Find", "Find", "FindKind3", "KindFromCharacterId"}),
            (std::vector<std::string>{"LocationReady", "slot30", "AcquireCharacter", "slot30", "CharacterReady", "slot47",
                                      "slot10", "slot10", "slot42", "NodeUpdate"}));
  EXPECT_EQ(acquire_->call(0).ecx, guest_data::CharacterResourceHolder);
  EXPECT_EQ(acquire_->call(0).args[0], 3u);
  EXPECT_EQ(moved, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.5f, 0.25f, 0.125f, 0.0f}));
  EXPECT_EQ(slot_[10]->call(0).ecx, kCamera);
  EXPECT_EQ(slot_[10]->call(1).ecx, kCharacter);
  // Step 10 waits for its four conditions, then completes.
  st32(kArea + SmallObject::kHoldCount, 1);
  EXPECT_EQ(step_load(), 0u);
  EXPECT_EQ(step(), 10u);
  st32(kArea + SmallObject::kHoldCount, 0);
  clear_calls();
  EXPECT_EQ(step_load(), 1u);
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(log_without({"Broadcast"}),
            (std::vector<std::string>{"NodeUpdate", "CountLoading", "CountNotReady", "slot14"}));
}

TEST_F(SmallObjectFullLoadTest, StepFiveTakesTheRightBranch) {
  // Each row starts at step 5 and names the step it must choose. Code 0xFFFF stands for a point
  // that lies nowhere. Flag 0x4 turns placement off, 0x40 says that a pending point is stored in
  // the area, and 0x8 holds the load at step 5 until a character exists.
  struct Case {
    const char* name;
    bool character;
    uint32_t uses_start, flags, section;
    uint16_t code;
    uint32_t next;
    bool camera;
  } cases[] = {
      {"start node, located", false, 1, 0, kSection, 0x0102, 6, false},
      {"start node, nowhere", false, 1, 0, kSection, 0xFFFF, 7, false},
      {"start node, nowhere, irregular", false, 1, 0, kIrregular, 0xFFFF, 9, false},
      {"character present, no pending point", true, 1, 0, kSection, 0x0102, 9, false},
      {"no start node: default camera", false, 0, 0, kSection, 0x0102, 9, true},
      {"no placement flag", false, 1, 0x4, kSection, 0x0102, 9, false},
      {"pending point located", true, 1, 0x40, kSection, 0x0304, 6, false},
      {"pending point nowhere", true, 1, 0x40, kSection, 0xFFFF, 9, false},
      {"waits for a character", false, 0, 0x8, kSection, 0x0102, 5, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    st32(guest_data::ActiveCharacter, k.character ? kCharacter : 0);
    slot_[44]->returns(k.uses_start);
    st32(kArea + SmallObject::kFlags, k.flags);
    st32(kArea + SmallObject::kSectionKey, k.section);
    // Cleared for each row, so that a node left by an earlier row cannot satisfy the check for
    // step 6.
    st32(kArea + SmallObject::kLocationNode, 0);
    // The pending point is written for every row, but only the 0x40 rows may use it. Its values
    // differ from the start node's 1, 2, 3, so a mix-up would be visible.
    put_floats(kArea + 152, {7.0f, 8.0f, 9.0f, 1.0f});
    code_ = k.code;
    st32(kArea + SmallObject::kLoadStep, 5);
    // Both waits are held closed so that the load stops soon after its choice instead of running
    // on and hiding it.
    ready_location_->returns(0);
    char_ready_->returns(0);
    camera_create_->clear();
    step_load();
    uint32_t s = step();
    // Steps 6 and 8 wait here; step 7 runs straight on to 8.
    EXPECT_EQ(s == 8 ? 7u : s, k.next == 9 ? 10u : k.next);
    EXPECT_EQ(camera_create_->count(), k.camera ? 1u : 0u);
    if (k.camera) {
      EXPECT_EQ(camera_create_->call(0).args[1], 1u);
    }
    if (k.next == 6) {
      EXPECT_EQ(ld32(kArea + SmallObject::kLocationNode), kLocation);
    }
    if (k.flags == 0x40) {
      EXPECT_EQ(point_, (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
    }
  }
}

TEST_F(SmallObjectFullLoadTest, CaptureIsSkippedForTheIrregularSectionAndFlaggedAreas) {
  bind_->returns(1);
  // Recording the area index and capturing the progress are separate decisions. Flag 0x10 and the
  // irregular section stop only the capture, while flag 0x4 or a character already present stops
  // both.
  struct Case {
    uint32_t section, flags;
    bool character;
    bool recorded, captured;
  } cases[] = {{kSection, 0, false, true, true},  {kIrregular, 0, false, true, false},
               {kSection, 0x10, false, true, false}, {kSection, 0x4, false, false, false},
               {kSection, 0, true, false, false}};
  for (const Case& k : cases) {
    // Reset for each row, so that a 12 afterwards can only come from this run.
    st32(guest_data::GameProgressAreaIndex, 0);
    st32(guest_data::ActiveCharacter, k.character ? kCharacter : 0);
    st32(kArea + SmallObject::kSectionKey, k.section);
    st32(kArea + SmallObject::kFlags, k.flags);
    st32(kArea + SmallObject::kLoadStep, 4);
    // The irregular key has to be in the table for its row; the end of the loop puts the
    // single-section table back.
    if (k.section == kIrregular) sections({kSection, kIrregular});
    capture_->clear();
    code_ = 0x0102;
    step_load();
    EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), k.recorded ? 12u : 0u) << k.section << " " << k.flags;
    EXPECT_EQ(capture_->count(), k.captured ? 1u : 0u) << k.section << " " << k.flags;
    sections({kSection});
  }
}

TEST_F(SmallObjectLoadTest, ActivateOpensAndActivates) {
  fake(guest_addr::NodeTable_BroadcastSlot9, "Broadcast").pops(8);
  fake(guest_addr::TaskNode_BeginOpen, "BeginOpen").returns(1);
  auto& apply = fake(guest_addr::AreaFlags_Set, "AreaFlags").pops(12);
  st32(guest_data::ActiveCharacter, kCharacter);
  // The camera's bit 0x2 asks for activation, while the character has only 0x4. Slot 11 is
  // therefore expected on the camera but not on the character.
  st8(kCamera + 548, 0x2);
  st8(kCharacter + 548, 0x4);
  st32(kArea + SmallObject::kPackage, kPkg);
  st8(kPkg + 16, 0x80);
  st8(kPkg + 126, 1);
  // Activation clears bits 0x0E and leaves the others: 0x4F becomes 0x41.
  st32(kArea + SmallObject::kFlags, 0x4F);
  st32(kArea + SmallObject::kSectionKey, kSection);
  // One node whose object needs activation.
  constexpr uint32_t kNodes = 0x560000, kObject = 0x561000;
  // The node table is embedded in the area at 240, with its count at 24 and the pointer to its
  // node array at 28.
  st32(kArea + 240 + 24, 1);
  st32(kArea + 240 + 28, kNodes);
  st32(kNodes, kNode);
  st32(kNode + 188, kObject);
  st32(kObject, kVtable);
  // Activating the node's object clears the two low bits, so 0x43 becomes 0x40.
  st8(kObject + 548, 0x43);
  st8(kNode + 24, 0x10);
  EXPECT_EQ(call_this(SmallObject_Activate23d90, kArea), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Broadcast", "BeginOpen", "slot11", "slot11", "AreaFlags", "AreaFlags"}));
  EXPECT_EQ(slot_[11]->call(0).ecx, kObject);
  EXPECT_EQ(slot_[11]->call(1).ecx, kCamera);
  EXPECT_EQ(ld8(kObject + 548), 0x40u);
  EXPECT_EQ(ld32(kArea + SmallObject::kFlags), 0x41u);
  EXPECT_EQ(ld8(kPkg + 16), 0x83u);
  EXPECT_EQ(ld8(kPkg + 126), 0u);
  EXPECT_EQ(apply.call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ(apply.call(0).args[0], kPackageKey);
  EXPECT_EQ(apply.call(0).args[1], kSection);
  // The area flag is written twice for the same package and section, first with 0 and then with 1
  // as the last argument.
  EXPECT_EQ(apply.call(0).args[2], 0u);
  EXPECT_EQ(apply.call(1).args[2], 1u);
}

TEST_F(SmallObjectLoadTest, UpdateDropsTheReachedLocationNodeTwoUpdatesLater) {
  auto& remove = fake(guest_addr::ListNode_RemoveAndFree, "RemoveNode").pops(4);
  auto& update = fake(guest_addr::NodeTable_Update, "NodeUpdate").pops(4);
  constexpr uint32_t kPointObject = 0x570000;
  // The position to compare is the point at offset 28 of the object that the camera owner refers
  // to at 1192.
  st32(kOwner + 1192, kPointObject);
  uint16_t code = 0x0203;
  auto& locate = fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    st16(k.args[0], code);
    g.g_eax = k.args[0];
  });
  st32(kArea + SmallObject::kLocationNode, kLocation);
  st16(kLocation + 32, 0x0203);
  // A code that differs from the node's 0x0203 means that the location has not been reached, so
  // the countdown is not started.
  code = 0x0204;
  EXPECT_EQ(call_this(SmallObject_Update23120, kArea), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(locate.call(0).args[1], kPointObject + 28);
  EXPECT_EQ(ld32(kArea + SmallObject::kLocationFrames), 0u);
  code = 0x0203;
  call_this(SmallObject_Update23120, kArea);
  // The first update with a matching code only arms the countdown at 2. The next one leaves the
  // node alone, and the one after it removes the node and clears the area's pointer, so the
  // removed node is not used again.
  EXPECT_EQ(ld32(kArea + SmallObject::kLocationFrames), 2u);
  call_this(SmallObject_Update23120, kArea);
  EXPECT_EQ(remove.count(), 0u);
  call_this(SmallObject_Update23120, kArea);
  ASSERT_EQ(remove.count(), 1u);
  EXPECT_EQ(remove.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(remove.call(0).args[0], kLocation);
  EXPECT_EQ(ld32(kArea + SmallObject::kLocationNode), 0u);
  // The node table, slot 38 and slot 29 each run once per update, whatever the location node is
  // doing.
  EXPECT_EQ(update.count(), 4u);
  EXPECT_EQ(update.call(0).args[0], 0u);
  EXPECT_EQ(slot_[38]->count(), 4u);
  EXPECT_EQ(slot_[29]->count(), 4u);
  // With this bit set, slot 29 is the only call that remains.
  st32(kArea + TaskNodeRec::kFlags, 1);  // closing: no node step
  clear_calls();
  call_this(SmallObject_Update23120, kArea);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot29"}));
}

TEST_F(SmallObjectLoadTest, CloseUnloadAndTheSmallHooks) {
  auto& remove = fake(guest_addr::ListNode_RemoveAndFree, "RemoveNode").pops(4);
  // While the task node still has children, closing answers 0 and leaves the location node in
  // place, so the caller can simply try again.
  auto& none = fake(guest_addr::TaskNode_HasNoChildren, "HasNoChildren").returns(0);
  auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(1);
  st32(kArea + SmallObject::kLocationNode, kLocation);
  st32(kArea + SmallObject::kFlags, 0x41);
  EXPECT_EQ(call_this(SmallObject_Close, kArea), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(remove.count(), 0u);
  none.returns(1);
  call_this(SmallObject_Close, kArea);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(remove.call(0).args[0], kLocation);
  // A completed close also drops the pending-point bit, 0x41 to 0x01.
  EXPECT_EQ(ld32(kArea + SmallObject::kFlags), 0x1u);
  EXPECT_EQ(broadcast.call(0).ecx, kArea);

  // Unload: the objects of the area get slot 0, the package is removed, the load released.
  fake(guest_addr::NodeTable_DestroyNodes, "DestroyNodes");
  auto& release = fake(guest_addr::AssetManager_ReleaseKeyed, "RemovePackage").pops(8);
  fake(guest_addr::AssetRefManager_ReleasePackage, "ReleasePackage").pops(4);
  fake(guest_addr::AssetRefManager_Request, "Request").pops(8);
  fake(guest_addr::ResourceHandle_Release, "HandleRelease");
  fake(guest_addr::IdContainer_ReleaseByKey, "ReleaseItem").pops(4);
  auto& asset = fake(guest_addr::TaskNode_ReleaseAsset, "ReleaseAsset");
  constexpr uint32_t kLinks = 0x580000, kObjA = 0x581000, kObjB = 0x582000;
  // A singly linked list: word 0 is the next link, with zero as the end, and word 3 is the object.
  // Two links therefore give two slot 0 calls, kObjA and then kObjB.
  put_words(kLinks, {kLinks + 16, 0, 0, kObjA});
  put_words(kLinks + 16, {0, 0, 0, kObjB});
  st32(kObjA, kVtable);
  st32(kObjB, kVtable);
  st32(kArea + SmallObject::kObjectList, kLinks);
  st32(kArea + SmallObject::kPackage, kPkg);
  st32(kArea + SmallObject::kSectionKey, kSection);
  clear_calls();
  EXPECT_EQ(call_this(SmallObject_Unload, kArea), 0);
  // The nodes and objects go while the package is still registered. Only then is it removed from
  // the holder and its assets released, and the task node's own asset comes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot39", "DestroyNodes", "slot0", "slot0", "slot29", "RemovePackage",
                                                  "slot29", "ReleasePackage", "Request", "Request", "HandleRelease",
                                                  "ReleaseItem", "ReleaseAsset"}));
  EXPECT_EQ(slot_[0]->call(1).ecx, kObjB);
  EXPECT_EQ(release.call(0).ecx, kHolder);
  EXPECT_EQ(release.call(0).args[0], kPackageKey);
  EXPECT_EQ(release.call(0).args[1], kSection);
  EXPECT_EQ(ld32(kArea + SmallObject::kPackage), 0u);
  EXPECT_EQ(asset.call(0).ecx, kArea);

  // The in-game screen reset before the unload.
  constexpr uint32_t kScreen = 0x590000;
  // A screen with both fields non-zero, so the checks below can tell a reset from a screen that
  // was left alone.
  st32(guest_data::GameStateInGameScreen, kScreen);
  st8(kScreen + 584, 1);
  st32(kScreen + 608, 5);
  auto& check = fake(guest_addr::GameState_CheckReturnTarget, "CheckReturnTarget").returns(1);
  auto& step396 = fake(guest_addr::ScreenObject_StepMember396, "Step396").pops(4);
  fake(guest_addr::ScreenObject_ResetMember508, "Reset508");
  st32(kArea + SmallObject::kObjectList, 0);
  clear_calls();
  EXPECT_EQ(call_this(ResetGameStateMember132, kArea), 0);
  EXPECT_EQ(check.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(step396.call(0).ecx, kScreen);
  EXPECT_EQ(step396.call(0).args[0], 1u);
  EXPECT_EQ(ld8(kScreen + 584), 0u);
  EXPECT_EQ(ld32(kScreen + 608), 0u);
  // Entry 3, because the return-target check and the two screen calls come before the unload's
  // first call. When the check answers 0, the screen is skipped and slot 39 moves up to entry 1.
  EXPECT_EQ(call_log()[3], "slot39");
  check.returns(0);
  st32(kScreen + 608, 5);
  clear_calls();
  call_this(ResetGameStateMember132, kArea);
  EXPECT_EQ(ld32(kScreen + 608), 5u);
  EXPECT_EQ(call_log()[1], "slot39");

  // Pending state 3 is hidden while held.
  fake(guest_addr::TaskNode_IsState3Pending, "IsState3Pending").returns(1);
  // The task node reports the state as pending both times; a non-zero hold count alone turns the
  // answer into 0.
  st32(kArea + SmallObject::kHoldCount, 1);
  call_this(SmallObject_IsState3Pending, kArea);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kArea + SmallObject::kHoldCount, 0);
  call_this(SmallObject_IsState3Pending, kArea);
  EXPECT_EQ(c.g_eax, 1u);
  // The close request resets an area that is not running.
  auto& close = fake(guest_addr::TaskNode_RequestClose, "RequestClose").pops(4);
  // State 2 is not the running state, so slot 0 is called before the request is passed on. In
  // state 3 the request is forwarded alone.
  st32(kArea + TaskNodeRec::kState, 2);
  clear_calls();
  EXPECT_EQ(call_this(SmallObject_RequestClose, kArea, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot0", "RequestClose"}));
  EXPECT_EQ(close.call(0).args[0], 1u);
  st32(kArea + TaskNodeRec::kState, 3);
  clear_calls();
  call_this(SmallObject_RequestClose, kArea, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RequestClose"}));
  // Serialisation only when the area keeps save data.
  auto& save = fake(guest_addr::NodeTable_SaveAll, "SaveAll");
  call_this(SmallObject_SerializeNodes, kArea);
  EXPECT_EQ(save.count(), 0u);
  // Slot 43 decides whether the nodes are saved. The save call then receives the table embedded in
  // the area, not the area itself.
  slot_[43]->returns(1);
  call_this(SmallObject_SerializeNodes, kArea);
  EXPECT_EQ(save.call(0).ecx, kArea + 240);
}

TEST_F(SmallObjectLoadTest, PlacementAndTheKindSixOverride) {
  auto& spawn = fake(guest_addr::SpawnActiveCharacterFromRecord, "Spawn");
  // Both arguments go on to slot 46, and the character is then spawned with 0 as its first
  // argument. The routine removes its two arguments itself, hence 8.
  EXPECT_EQ(call_this(SmallObject_Place, kArea, 0x11u, 0x22u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot46", "Spawn"}));
  EXPECT_EQ(slot_[46]->call(0).args[1], 0x22u);
  EXPECT_EQ(spawn.call(0).args[0], 0u);
  // Kind 6 with a start node that has no child: the point lowered by the title's constant.
  constexpr uint32_t kMember = 0x5A0000, kScene = 0x5A1000, kPoint = 0x5A2000;
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter + 1352, 6);
  st32(kCharacter + 4908, kMember);
  st32(kCharacter + 4, kScene);
  st32(kMember, kVtable);
  // The lowering distance is read from guest memory, so the test has to supply it: the height 10.5
  // less 3.0 gives 7.5, and the other components stay as they are.
  put_floats(guest_data::FloatThree, {3.0f});
  put_floats(kPoint, {1.0f, 10.5f, 2.0f, 1.0f});
  fake(guest_addr::NodeTable_FindKind3, "FindKind3").pops(4).returns(kNode);
  fake(guest_addr::KindFromCharacterId).returns(0);
  auto& child = fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).returns(0);
  auto& set = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  std::vector<float> member_point;
  slot_[20]->does([&](GuestContext&, const FakeCall& k) { member_point = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(SmallObject_PlaceKind6, kArea, kPoint, 0u), 8);
  EXPECT_EQ(member_point, (std::vector<float>{1.0f, 7.5f, 2.0f, 1.0f}));
  EXPECT_EQ(ld8(kMember + 8) & 3u, 3u);
  EXPECT_EQ(set.call(0).ecx, kScene);
  // The scene object must end up at the same adjusted point as the character's member, or the two
  // would drift apart.
  EXPECT_EQ(floats_at(set.call(0).args[0], 4), member_point);
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{1.0f, 10.5f, 2.0f, 1.0f}));  // the caller's point stays
  // With a child: its position.
  constexpr uint32_t kChild = 0x5A3000;
  // The child's position is taken as it stands: 5.0 is not lowered, and the fourth component is
  // filled in as 1.
  put_floats(kChild + 4, {4.0f, 5.0f, 6.0f});
  child.returns(kChild);
  call_this(SmallObject_PlaceKind6, kArea, kPoint, 0u);
  EXPECT_EQ(member_point, (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  // The start node's own path flag: the character's routine only.
  auto& own = fake(guest_addr::CharacterD_ResetBodyToPath, "OwnPath");
  // This bit on the start node hands the whole adjustment to the character's routine, so slot 20
  // must stay untouched.
  st32(kNode + 36, 0x100);
  slot_[20]->clear();
  call_this(SmallObject_PlaceKind6, kArea, kPoint, 0u);
  EXPECT_EQ(own.call(0).ecx, kCharacter);
  EXPECT_EQ(slot_[20]->count(), 0u);
  // Another kind: only the placement.
  st32(kCharacter + 1352, 2);
  own.clear();
  clear_calls();
  call_this(SmallObject_PlaceKind6, kArea, kPoint, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot46", "Spawn"}));
}

TEST_F(SmallObjectLoadTest, SpawnRequestIsFilledForThePlayer) {
  constexpr uint32_t kEntry = 0x5B0000, kOrient = 0x5B1000;
  uint32_t cursor = guest_data::ObjectTableCursor;
  // Fills the request with a recognisable pattern so that a word the routine never writes can be
  // told from one it sets to zero.
  for (uint32_t off = 0; off < 60; off += 4) st32(cursor + off, 0xDDDDDDDDu);
  put_words(kEntry, {0x77, 0x3F800000, 0x40000000, 0x40400000});
  put_words(kOrient, {1, 2, 3, 4});
  // The checks run inside the fake to prove the order: the fields are already cleared when the
  // reset is called and are filled only afterwards.
  auto& reset = fake(guest_addr::ProgressMemberRecord_Reset, "CursorReset").does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(cursor + 4), 0u);
    EXPECT_EQ(ld32(cursor + 56), 0u);
  });
  // Word 52 holds 2 only while the area is being set and is 1 when the routine returns, so it has
  // to be sampled during the call.
  uint32_t during = 0;
  auto& set = fake(guest_addr::ObjectTableCursor_SetEntry, "SetArea").pops(4).does(
      [&](GuestContext&, const FakeCall&) { during = ld32(cursor + 52); });
  EXPECT_EQ(call_this(Update43cd6c, kArea, kEntry, kOrient), 8);
  EXPECT_EQ(c.g_eax, cursor);
  EXPECT_EQ(reset.call(0).ecx, cursor);
  EXPECT_EQ(set.call(0).ecx, cursor);
  EXPECT_EQ(set.call(0).args[0], kArea);
  EXPECT_EQ(during, 2u);
  // Word 0 keeps the pattern because the routine itself does not write it. The entry's four words
  // land at 4 to 16 and the orientation's four at 20 to 32, copied bit for bit.
  struct Field {
    uint32_t off, value;
  } fields[] = {{0, 0xDDDDDDDDu}, {4, 0x77}, {8, 0x3F800000}, {12, 0x40000000}, {16, 0x40400000}, {20, 1}, {24, 2},
                {28, 3}, {32, 4}, {36, 3}, {40, 0}, {44, 0xFFFFFFFFu}, {48, 1}, {52, 1}, {56, 0}};
  for (const Field& f : fields) EXPECT_EQ(ld32(cursor + f.off), f.value) << f.off;
}

TEST_F(SmallObjectLoadTest, NearestRegionBelowTheLimit) {
  constexpr uint32_t kData = 0x5C0000;
  auto& section = fake(guest_addr::PackageRoot_GetSectionData, "SectionData").pops(4).returns(kData);
  st32(kArea + SmallObject::kSectionKey, kSection);
  // The section data holds the region count at 56 and, at 60, an offset relative to that word.
  // Regions start at kData + 60 + 0x40 and are 68 bytes each.
  st32(kData + 56, 4);
  st32(kData + 60, 0x40);
  std::vector<float> distances = {5.0f, 2.0f, 2.0f, 1.0f};
  fake(guest_addr::ShapeQuery_Run, "ShapeQuery").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    // Recovers the region's index from the object pointer, so that each region gets its own
    // distance.
    uint32_t i = (g.g_ecx - (kData + 60 + 0x40)) / 68;
    EXPECT_EQ(k.args[0], 0x5D0000u);
    // The distance is returned on the x87 stack, not in eax. The fake must push exactly one value
    // for the routine to consume.
    g.fpush(static_cast<double>(distances[i]));
  });
  // The comparison is strict. A region exactly at the limit is not accepted, as 1.0 against a
  // limit of 1.0 shows, and of two equal distances the earlier region wins, which gives index 1 in
  // the third row.
  struct Case {
    std::vector<float> d;
    float limit;
    uint32_t index;
  } cases[] = {{{5.0f, 2.0f, 2.0f, 1.0f}, 3.0f, 3},
               {{5.0f, 2.0f, 2.0f, 1.0f}, 1.0f, 0xFFFFFFFFu},
               {{5.0f, 2.0f, 2.0f, 4.0f}, 3.0f, 1},
               {{9.0f, 9.0f, 9.0f, 9.0f}, 9.0f, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    distances = k.d;
    uint32_t limit_bits;
    // The limit travels as a raw argument word, so its bits are copied rather than its value
    // converted.
    std::memcpy(&limit_bits, &k.limit, 4);
    EXPECT_EQ(call_this(SmallObject_FindNearestRegion, kArea, 0x5D0000u, limit_bits), 8);
    EXPECT_EQ(c.g_eax, k.index);
    call_this(SmallObject_GetNearestRegion, kArea, 0x5D0000u, limit_bits);
    // The second routine turns the index into an address: index 1 gives 0x5C00C0. No match gives a
    // null pointer, not the all-ones index.
    EXPECT_EQ(c.g_eax, k.index == 0xFFFFFFFFu ? 0u : kData + 60 + 0x40 + 68 * k.index);
  }
  EXPECT_EQ(section.call(0).ecx, kRoot);
  EXPECT_EQ(section.call(0).args[0], kSection);
  section.returns(0);
  // The limit is the largest finite float, so the missing section data is the only reason left for
  // finding nothing.
  call_this(SmallObject_FindNearestRegion, kArea, 0x5D0000u, 0x7F7FFFFFu);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kFile + 36, 0);
  call_this(SmallObject_GetSectionData, kArea);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallObjectLoadTest, NodeCallbacksAndTheTableSearch) {
  constexpr uint32_t kObject = 0x5E0000, kDesc = 0x5E1000, kNodes = 0x5E2000;
  st32(kNode + 188, kObject);
  st32(kObject, kVtable);
  // Starting a node asks its object for a description through slot 0 and publishes that
  // description's word at 4.
  st32(kDesc + 4, 0xABCD);
  slot_[0]->returns(kDesc);
  EXPECT_EQ(call_std(NodeObject_Start, kNode), 0);
  // The zero matters when a node callback is run by the table search, which stops at the first
  // non-zero answer.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::StepClassWord), 0xABCDu);
  EXPECT_EQ(slot_[10]->call(0).ecx, kObject);
  // With this bit on the node, the object is not started through slot 10. It only gets 0x40 added
  // to its flags, so 0x1 becomes 0x41 and the slot 10 count stays at 1.
  st8(kNode + 24, 0x10);
  st8(kObject + 548, 0x1);
  call_std(NodeObject_Start, kNode);
  EXPECT_EQ(ld8(kObject + 548), 0x41u);
  EXPECT_EQ(slot_[10]->count(), 1u);
  struct Busy {
    uint8_t bits;
    uint32_t busy;
  } busy[] = {{0x2, 1}, {0x6, 0}, {0x0, 0}, {0x42, 1}};
  // An object is busy when 0x2 is set and 0x4 is clear; other bits such as 0x40 make no
  // difference.
  for (const Busy& k : busy) {
    st8(kObject + 548, k.bits);
    call_std(NodeObject_IsBusy, kNode);
    EXPECT_EQ(c.g_eax, k.busy) << int(k.bits);
  }
  // A node without an object counts as not busy, and visiting it must not call anything.
  st32(kNode + 188, 0);
  call_std(NodeObject_IsBusy, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  call_std(NodeObject_Visit, kNode);
  EXPECT_EQ(slot_[11]->count(), 0u);
  // The search stops at the first node the callback accepts.
  put_words(kNodes, {0x5E3000, 0x5E4000, 0x5E5000});
  put_words(0x5E6000 + 24, {3, kNodes});
  // The callback is called through a plain guest address. It accepts the second of three nodes, so
  // two calls prove that the third was never offered.
  auto& cb = fake(0x5E7000, "callback").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x5E4000u; });
  EXPECT_EQ(call_std(FindFirstInNodeTable, 0x5E7000u, 0x5E6000u), 0);
  EXPECT_EQ(c.g_eax, 0x5E4000u);
  EXPECT_EQ(cb.count(), 2u);
  cb.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_std(FindFirstInNodeTable, 0x5E7000u, 0x5E6000u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallObjectLoadTest, CreatePackageBindsTheRecord) {
  fake(guest_addr::Package2F1498_Create, "PackageCreate").returns(kPkg);
  EXPECT_EQ(call_this(SmallObject_CreatePackage, kArea, kPackageKey, kSection), 8);
  EXPECT_EQ(c.g_eax, kPkg);
  EXPECT_EQ(ld32(kArea + SmallObject::kPackage), kPkg);
  ASSERT_EQ(slot_[6]->count(), 1u);
  EXPECT_EQ(slot_[6]->call(0).ecx, kPkg);
  // Slot 6 of the new package receives the file found for the key, not the key itself, together
  // with the section ID.
  EXPECT_EQ(slot_[6]->call(0).args[0], kFile);
  EXPECT_EQ(slot_[6]->call(0).args[1], kSection);
}

// The task node's close request not there: the argument is still removed.
TEST_F(SmallObjectLoadTest, AnUnresolvedCloseRequestStillRemovesTheArgument) {
  // Removing the mapping leaves the forwarded call without a target. State 3 keeps slot 0 out of
  // the way, and the result must still be 4, since otherwise the guest stack would be one word off
  // after the call.
  map(guest_addr::TaskNode_RequestClose, nullptr);
  st32(kArea + TaskNodeRec::kState, 3);
  EXPECT_EQ(call_this(SmallObject_RequestClose, kArea, 1u), 4);
}

}  // namespace small_object_load_test
