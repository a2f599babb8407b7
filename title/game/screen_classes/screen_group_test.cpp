/*
 * Tests the screen group's functions by laying out a group, its elements and their records as raw
 * words in guest memory, calling one function, then checking registers, memory and the log of
 * faked callees. The elements() helper builds the shared picture: a pointer array at +376, its
 * count at +380 and a track filter at +372, where 0xFFFFFFFF means no filter. Two derived fixtures
 * extend it, one for showing and hiding a single element, the other for activation and release.
 * Because the callees are fakes, state they would change, such as an element's current track, has
 * to be written by the test between calls.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_group_test {

// The guest addresses are fixed and spaced so that the blocks stay apart: elements step by 0x1000,
// so 32 of them fit between kItems and kCamera.
constexpr uint32_t kGroup = 0x500000;
constexpr uint32_t kArray = 0x510000;
constexpr uint32_t kRecords = 0x520000;
constexpr uint32_t kTracks = 0x530000;
constexpr uint32_t kItems = 0x540000;  // element i at kItems + 0x1000 * i
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kCameraTarget = 0x561000;
constexpr uint32_t kDisplay = 0x570000;
constexpr uint32_t kExtra = 0x580000;
constexpr uint32_t kSurface = 0x581000;
constexpr uint32_t kTarget = 0x590000;

uint32_t item(uint32_t i) { return kItems + 0x1000 * i; }

class ScreenGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kCamera);
    // The camera target reached through +1360 is the default parent that activation attaches to,
    // and it also holds the rectangle used for the draw backdrop.
    st32(kCamera + 1360, kCameraTarget);
    st32(guest_data::GameStateInGameScreen, kDisplay);
  }
  // Elements with {record key, type, id, track key, play state}; entry 0 of keys.size() may be
  // left empty by passing a key of 0xDEAD.
  struct El {
    uint32_t key, type, id, track, state;
  };
  // Builds a record, a track and an item per entry, then the group's array over them. Entry 1, for
  // example, gets its record at 0x520100, its track at 0x530100 and its item at 0x541000.
  void elements(const std::vector<El>& els) {
    for (uint32_t i = 0; i < els.size(); ++i) {
      if (els[i].key == 0xDEAD) {
        // An empty slot still counts towards the size at +380, so code walking the array has to
        // test the pointer for 0.
        st32(kArray + 4 * i, 0);
        continue;
      }
      uint32_t rec = kRecords + 0x100 * i, track = kTracks + 0x100 * i;
      st32(rec + 20, els[i].key);
      st32(rec + 24, els[i].type);
      st32(rec + 28, els[i].id);
      // The second id is one above the first, so a lookup that compares the wrong id slot finds
      // nothing instead of the same element.
      st32(rec + 32, els[i].id + 1);
      // The track has its own block instead of sitting at record + 56. This works because the
      // item's own track search is faked in the tests that reach it.
      st32(track, els[i].track);
      st32(item(i) + 768, rec);
      st32(item(i) + 780, track);
      st32(item(i) + 728, els[i].state);
      st32(kArray + 4 * i, item(i));
    }
    st32(kGroup + 376, kArray);
    st32(kGroup + 380, static_cast<uint32_t>(els.size()));
    // All ones lets elements on different tracks through; a test that needs a filter writes it
    // after this call.
    st32(kGroup + 372, 0xFFFFFFFFu);
  }
};

TEST_F(ScreenGroupTest, ConstructSetsEmptyGroup) {
  fake(guest_addr::ScreenObject_ctor, "ctor").returns(kGroup);
  // Marks the 12 words from +348 to the end of the 396-byte object, so a field the constructor
  // misses shows up instead of passing on zeroed memory.
  guest_fill32(kGroup + 348, 0xEEEEEEEEu, 12);
  // call_this gives the number of argument bytes the callee pops, 4 per argument; the function's
  // own result is read from EAX.
  EXPECT_EQ(call_this(ScreenItemB_Construct, kGroup), 0);
  EXPECT_EQ(c.g_eax, kGroup);
  EXPECT_EQ(ld32(kGroup), guest_data::ScreenItemB_vtable);
  for (uint32_t off : {348u, 352u, 356u, 376u, 380u, 388u, 392u}) EXPECT_EQ(ld32(kGroup + off), 0u) << off;
  EXPECT_EQ(ld8(kGroup + 360), 0u);
  // The neighbouring byte keeps its marker, which shows that +360 is written as a byte and not as
  // a word.
  EXPECT_EQ(ld8(kGroup + 361), 0xEEu);
  for (uint32_t off : {364u, 368u, 372u}) EXPECT_EQ(ld32(kGroup + off), 0xFFFFFFFFu) << off;
  EXPECT_EQ(ld32(kGroup + 384), 3u);
}

TEST_F(ScreenGroupTest, CreateAndDestroy) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kGroup);
  fake(guest_addr::ScreenObject_ctor, "ctor").returns(kGroup);
  call_std(ScreenItemB_Create);
  EXPECT_EQ(c.g_eax, kGroup);
  EXPECT_EQ(alloc.calls()[0].args[0], 396u);
  // A failed allocation must come back as 0 in EAX.
  alloc.returns(0);
  call_std(ScreenItemB_Create);
  EXPECT_EQ(c.g_eax, 0u);

  fake(guest_addr::ScreenItemB_FreeContent, "Free");
  fake(guest_addr::ScreenBase_Destruct, "Base");
  expect_deleting_dtor(ScreenItemB_DeletingDtor, guest_addr::MemFree, kGroup, [&](uint32_t, uint32_t) {
    std::vector<std::string> log = call_log();
    // Content has to be freed before the base destructor runs; this size check guards the two
    // index reads below.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Free");
    EXPECT_EQ(log[1], "Base");
  });
}

TEST_F(ScreenGroupTest, FindersSkipEmptyEntries) {
  // Slot 0 is empty. The other two share an id and differ in type, so the type argument decides
  // between them.
  elements({{0xDEAD, 0, 0, 0, 0}, {7, 0x60000005u, 0x61000010u, 1, 0}, {8, 0x60000006u, 0x61000010u, 1, 0}});
  struct Case {
    uint32_t key, want;
  } by_key[] = {{7, item(1)}, {8, item(2)}, {9, 0}};
  for (const Case& k : by_key) {
    EXPECT_EQ(call_this(ScreenItemB_FindElementByKey, kGroup, k.key), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.key;
  }
  // Index 0 compares the first id and index 1 the second: 0x61000011 is item 1's second id
  // (0x61000010 + 1), so it is found with index 1 and not with index 0. Type 0xFFFFFFFF accepts
  // either element.
  struct Find {
    uint32_t id, index, type, want;
  } finds[] = {{0x61000010u, 0, 0xFFFFFFFFu, item(1)}, {0x61000010u, 0, 0x60000006u, item(2)},
               {0x61000011u, 1, 0xFFFFFFFFu, item(1)}, {0x61000011u, 0, 0xFFFFFFFFu, 0},
               {0x61000010u, 0, 0x60000007u, 0}};
  for (const Find& k : finds) {
    // The extra 0xFF00 must not matter, because the index is taken from the low byte.
    EXPECT_EQ(call_this(ScreenItemB_FindElement, kGroup, k.id, k.index | 0xFF00u, k.type), 12);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.id << " " << k.index << " " << k.type;
  }
}

TEST_F(ScreenGroupTest, QueriesFollowTheTrackFilter) {
  // Element 0 has finished (state 4) on track 0x48 and element 1 is playing (state 1) on 0x49.
  // Without a filter one is playing, so not all have finished; with the filter at 0x48 element 1
  // drops out and both answers flip.
  elements({{1, 0, 0, 0x48, 4}, {2, 0, 0, 0x49, 1}, {0xDEAD, 0, 0, 0, 0}});
  call_this(ScreenItemB_AnyElementPlaying, kGroup);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(ScreenItemB_AllElementsFinished, kGroup);
  EXPECT_EQ(c.al(), 0u);
  st32(kGroup + 372, 0x48);
  call_this(ScreenItemB_AnyElementPlaying, kGroup);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(ScreenItemB_AllElementsFinished, kGroup);
  EXPECT_EQ(c.al(), 1u);
  // With a count of 0, "all finished" is true and "any playing" is false, so an empty group counts
  // as done.
  st32(kGroup + 380, 0);
  call_this(ScreenItemB_AllElementsFinished, kGroup);
  EXPECT_EQ(c.al(), 1u);
  call_this(ScreenItemB_AnyElementPlaying, kGroup);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ScreenGroupTest, FanOutPlaysAndClearsLoopOnMatchingElements) {
  elements({{1, 0, 0, 0x48, 0}, {2, 0, 0, 0x49, 0}, {3, 0, 0, 0x48, 0}});
  auto& play = fake(guest_addr::ScreenItemA_Play, "Play").pops(8);
  // Filter 0x48 picks elements 0 and 2, and both Play arguments must be handed on unchanged.
  st32(kGroup + 372, 0x48);
  EXPECT_EQ(call_this(ScreenItemB_PlayElements, kGroup, 1u, 0u), 8);
  ASSERT_EQ(play.calls().size(), 2u);
  EXPECT_EQ(play.calls()[0].ecx, item(0));
  EXPECT_EQ(play.calls()[1].ecx, item(2));
  EXPECT_EQ(play.calls()[0].args[0], 1u);
  EXPECT_EQ(play.calls()[0].args[1], 0u);
  // All three loop bytes start at 1, so the one still set on element 1 shows that clearing also
  // respects the filter.
  for (uint32_t i = 0; i < 3; ++i) st8(item(i) + 760, 1);
  call_this(ScreenItemB_ClearElementLoop, kGroup);
  EXPECT_EQ(ld8(item(0) + 760), 0u);
  EXPECT_EQ(ld8(item(1) + 760), 1u);
  EXPECT_EQ(ld8(item(2) + 760), 0u);
}

TEST_F(ScreenGroupTest, SelectTrackSetsFilterAndAsksEveryElement) {
  elements({{1, 0, 0, 0, 0}, {0xDEAD, 0, 0, 0, 0}, {2, 0, 0, 0, 0}});
  // The fake returns junk in the upper half and 0 in AL, so a group that tested all of EAX would
  // report success here.
  auto& select = fake(guest_addr::ScreenItemA_SelectTrack, "Select").pops(4).returns(0xABCD0000u);
  EXPECT_EQ(call_this(ScreenItemB_SelectTrack, kGroup, 0x61000049u), 4);
  EXPECT_EQ(c.g_eax, 0u);  // only AL counts
  // The filter is stored even though no element reported having the track.
  EXPECT_EQ(ld32(kGroup + 372), 0x61000049u);
  ASSERT_EQ(select.calls().size(), 2u);
  EXPECT_EQ(select.calls()[1].ecx, item(2));
  EXPECT_EQ(select.calls()[1].args[0], 0x61000049u);
  select.returns(1);
  call_this(ScreenItemB_SelectTrack, kGroup, 0x61000048u);
  EXPECT_EQ(c.g_eax, 1u);
}

// Fixture with one element, key 5, on track 0x61000049, and two children linked by hand. Items 1
// and 2 are not in the group's array; they are reached through the first-child link at +796 and
// the sibling link at +804, so a pair of ShowTree or HideTree entries in the log proves that walk.
class ShowElementTest : public ScreenGroupTest {
 protected:
  void SetUp() override {
    ScreenGroupTest::SetUp();
    elements({{5, 0, 0, 0x61000049u, 0}});
    st32(item(0) + 796, item(1));  // two children
    st32(item(1) + 804, item(2));
    select_ = &fake(guest_addr::ScreenItemA_SelectTrack, "Select").pops(4);
    play_ = &fake(guest_addr::ScreenItemA_Play, "Play").pops(8);
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "ShowTree").pops(8);
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "HideTree").pops(8);
  }
  std::vector<std::string> run(uint32_t show, uint32_t hide) {
    // Cleared first, so the returned log and later calls().back() reads belong to this ShowElement
    // call alone.
    clear_calls();
    EXPECT_EQ(call_this(ScreenItemB_ShowElement, kGroup, 5u, show, hide), 12);
    return call_log();
  }
  FakeGuestFunction *select_, *play_, *show_, *hide_;
};

TEST_F(ShowElementTest, ShowOnlyWhenHiddenHeldOrOnHiddenTrack) {
  EXPECT_TRUE(run(1, 0).empty());  // already showing
  // Each case breaks one condition for being shown: the track is 0x61000048, the word at +68 is
  // set, or bit 0x40 is set at +60. One is enough to select 0x61000049, play it and show both
  // children.
  struct Case {
    uint32_t track, hold, flags;
  } cases[] = {{0x61000048u, 0, 0}, {0x61000049u, 1, 0}, {0x61000049u, 0, 0x41}};
  for (const Case& k : cases) {
    // The fakes leave the item as it is, so the state for the case is written in full before each
    // run.
    st32(kTracks, k.track);
    st32(item(0) + 68, k.hold);
    st32(item(0) + 60, k.flags);
    EXPECT_EQ(run(1, 1), (std::vector<std::string>{"Select", "Play", "ShowTree", "ShowTree"}));
    EXPECT_EQ(select_->calls().back().args[0], 0x61000049u);
    EXPECT_EQ(play_->calls().back().args[0], 0u);
    EXPECT_EQ(play_->calls().back().args[1], 1u);
    EXPECT_EQ(show_->calls().back().ecx, item(2));
    EXPECT_EQ(show_->calls().back().args[0], 0xFFFFFFFFu);
    EXPECT_EQ(show_->calls().back().args[1], 1u);
    // Bit 0x40 is cleared and the rest kept: 0x41 ends as 0x01.
    EXPECT_EQ(ld32(item(0) + 60), k.flags & ~0x40u);
  }
}

TEST_F(ShowElementTest, HideRunsOutThenHides) {
  // With 1 as the last argument, hiding goes in stages over repeated calls: select and play
  // 0x61000048, do nothing while that runs, then hide the children once the play state is 4.
  EXPECT_EQ(run(0, 1), (std::vector<std::string>{"Select", "Play"}));
  EXPECT_EQ(select_->calls().back().args[0], 0x61000048u);
  // The faked select did not move the track, so the test does it to reach the second stage.
  st32(kTracks, 0x61000048u);
  EXPECT_TRUE(run(0, 1).empty());  // still playing out
  st32(item(0) + 728, 4);
  EXPECT_EQ(run(0, 1), (std::vector<std::string>{"HideTree", "HideTree"}));
  EXPECT_EQ(ld32(item(0) + 60), 0x40u);
  st32(item(0) + 60, 0);
  st32(kTracks, 0x61000049u);
  // With 0 as the last argument the children are hidden at once, without Select or Play, although
  // the element is back on track 0x61000049.
  EXPECT_EQ(run(0, 0), (std::vector<std::string>{"HideTree", "HideTree"}));
  EXPECT_EQ(ld32(item(0) + 60), 0x40u);
  clear_calls();
  // No element has key 6, so nothing may be called.
  call_this(ScreenItemB_ShowElement, kGroup, 6u, 0u, 0u);
  EXPECT_TRUE(call_log().empty());
}

// Fixture for Activate and Release. Callees are faked under short names, so a test can compare the
// whole order through call_log() and read one callee's arguments through last().
class ActivationTest : public ScreenGroupTest {
 protected:
  void SetUp() override {
    ScreenGroupTest::SetUp();
    struct F {
      uint32_t addr;
      const char* name;
      // Argument bytes the callee removes itself; the two sound commands have 0 because their
      // caller cleans the stack.
      uint32_t pops;
    } fakes[] = {{guest_addr::GameState_Pause, "Pause", 4},
                 {guest_addr::GameState_Resume, "Resume", 4},
                 {guest_addr::GameState_ClearFlag2, "ClearFlag2", 4},
                 {guest_addr::GameState_SetFlag2, "SetFlag2", 4},
                 {guest_addr::TaskNode_AttachToOwner, "Attach", 4},
                 {guest_addr::TaskNode_AddChild, "AddChild", 8},
                 {guest_addr::ListInsert, "Insert", 8},
                 {guest_addr::AssetRefManager_AcquireFileByKey, "Acquire", 4},
                 {guest_addr::SetField76, "Field76", 4},
                 {guest_addr::ScreenItemB_FreeContent, "Free", 0},
                 {guest_addr::Sound_PostCmd11, "Cmd11", 0},
                 {guest_addr::Sound_PostCmd10, "Cmd10", 0}};
    for (const F& f : fakes) f_[f.name] = &fake(f.addr, f.name).pops(f.pops);
    // The fake stores a surface pointer at +288 of the object, since Activate goes on to set flag
    // bits at +112 of that surface.
    f_["Surface"] = &fake(guest_addr::ScreenObject_AttachSurface, "Surface").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { st32(k.ecx + 288, kSurface); });
    f_["Start"] = &fake(guest_addr::ClearField112, "Start").returns(1);
    f_["Release"] = &fake(guest_addr::ScreenObject_Release, "Release");
    f_["MemAlloc"] = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kExtra);
    f_["ctor"] = &fake(guest_addr::ScreenObject_ctor, "ctor").returns(kExtra);
    // 9.0 marks the camera vector as unwritten; the values expected from the code are 0.4, 0.3 and
    // 0.
    put_floats(kCamera + 624, {9.0f, 9.0f, 9.0f});
  }
  // The name must be one registered in SetUp and must have been called since the last clear,
  // because back() needs an entry.
  const FakeCall& last(const std::string& name) { return f_[name]->calls().back(); }
  std::vector<float> camera() { return floats_at(kCamera + 624, 3); }
  std::map<std::string, FakeGuestFunction*> f_;
};

TEST_F(ActivationTest, DefaultFlagsPauseAndHoldDisplay) {
  st32(kGroup + 384, 3);
  st32(kGroup + 372, 0x48);
  EXPECT_EQ(call_this(ScreenItemB_Activate, kGroup), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pause", "ClearFlag2", "Attach", "Start"}));
  EXPECT_EQ(last("Pause").ecx, guest_data::GameState);
  EXPECT_EQ(last("Pause").args[0], 1u);
  EXPECT_EQ(last("ClearFlag2").args[0], 1u);
  EXPECT_EQ(last("Attach").ecx, kGroup);
  EXPECT_EQ(last("Attach").args[0], kCameraTarget);
  // Activation also drops the 0x48 filter set above.
  EXPECT_EQ(ld32(kGroup + 372), 0xFFFFFFFFu);
  EXPECT_EQ(camera(), (std::vector<float>{9.0f, 9.0f, 9.0f}));
}

// Bit 0x08 gives 0.4 and 0x40 gives 0.3. With both (0x48) 0.4 wins, and adding 0x02 (0x4A) leaves
// the vector unwritten. Release makes the same choice but writes 0.
TEST_F(ActivationTest, CameraVectorByFlags) {
  struct Case {
    uint32_t flags;
    float on, off;
  } cases[] = {{0x08, 0.4f, 0.0f}, {0x40, 0.3f, 0.0f}, {0x48, 0.4f, 0.0f}, {0x4A, 9.0f, 9.0f}, {0x0, 9.0f, 9.0f}};
  for (const Case& k : cases) {
    put_floats(kCamera + 624, {9.0f, 9.0f, 9.0f});
    st32(kGroup + 384, k.flags);
    call_this(ScreenItemB_Activate, kGroup);
    EXPECT_EQ(camera()[0], k.on) << k.flags;
    if (k.on != 9.0f) {
      EXPECT_EQ(camera()[1], 0.0f);
    }
    // The marker goes back in so that Release's own write, or its absence, can be seen.
    put_floats(kCamera + 624, {9.0f, 9.0f, 9.0f});
    call_this(ScreenItemB_Release, kGroup);
    EXPECT_EQ(camera()[0], k.off) << k.flags;
  }
}

TEST_F(ActivationTest, AllSideEffectsInOrder) {
  // The bits add up to 0x195. Bit 0x2 is left out: Pause then gets 0 instead of 1, and ClearFlag2
  // is missing from the log.
  st32(kGroup + 384, 0x1 | 0x4 | 0x10 | 0x80 | 0x100);
  // A nonzero +388 replaces the camera target as the parent to attach to.
  st32(kGroup + 388, 0x5A0000);
  st32(kGroup + 356, 0x01000042u);
  st32(kGroup + 348, 0x5B0000);
  // One bit is preset to show that activation adds 0x1004 to the surface's flags and does not
  // overwrite them: 0x1 becomes 0x1005.
  st32(kSurface + 112, 0x1);
  call_this(ScreenItemB_Activate, kGroup);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pause", "Cmd11", "Attach", "MemAlloc", "ctor", "AddChild",
                                                  "Insert", "Surface", "Acquire", "Field76", "Start"}));
  EXPECT_EQ(last("Pause").args[0], 0u);
  EXPECT_EQ(ld8(kDisplay + 583), 1u);
  EXPECT_EQ(last("Cmd11").args[0], 5u);
  EXPECT_EQ(last("Cmd11").args[1], 1u);
  EXPECT_EQ(last("Attach").args[0], 0x5A0000u);
  // Bit 0x80 asks for an extra child object: 348 bytes, constructed, kept at +392, added to the
  // group as a child and inserted into the list at +124 through its own node at +140.
  EXPECT_EQ(last("MemAlloc").args[0], 348u);
  EXPECT_EQ(last("ctor").ecx, kExtra);
  EXPECT_EQ(ld32(kGroup + 392), kExtra);
  EXPECT_EQ(last("AddChild").ecx, kGroup);
  EXPECT_EQ(last("AddChild").args[0], kExtra);
  EXPECT_EQ(last("AddChild").args[1], 8u);
  EXPECT_EQ(last("Insert").ecx, kGroup + 124);
  EXPECT_EQ(last("Insert").args[0], kExtra + 140);
  EXPECT_EQ(last("Insert").args[1], 8u);
  EXPECT_EQ(last("Surface").ecx, kExtra);
  EXPECT_EQ(last("Surface").args[0], 0u);
  EXPECT_EQ(ld32(kSurface + 112), 0x1005u);
  EXPECT_EQ(last("Acquire").ecx, guest_data::AssetRefManager);
  EXPECT_EQ(last("Acquire").args[0], 0x01000042u);
  EXPECT_EQ(ld8(kGroup + 360), 1u);
  EXPECT_EQ(last("Field76").args[0], 0x5B0000u);

  clear_calls();
  // Runs on the group just activated, so the counterparts show: Resume for Pause, Cmd10 for Cmd11
  // with the same 5, and the display byte back to 0. Freeing the content and releasing the object
  // come last.
  EXPECT_EQ(call_this(ScreenItemB_Release, kGroup), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Resume", "Cmd10", "Free", "Release"}));
  EXPECT_EQ(last("Resume").args[0], 0u);
  EXPECT_EQ(last("Cmd10").args[0], 5u);
  EXPECT_EQ(ld8(kDisplay + 583), 0u);
  EXPECT_EQ(last("Release").ecx, kGroup);
}

TEST_F(ActivationTest, ExtraObjectWithoutMemoryIsSkipped) {
  st32(kGroup + 384, 0x80);
  // Without memory the constructor and the linking steps are skipped, yet Activate carries on to
  // Start and +392 ends as 0.
  f_["MemAlloc"]->returns(0);
  call_this(ScreenItemB_Activate, kGroup);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "MemAlloc", "Start"}));
  EXPECT_EQ(ld32(kGroup + 392), 0u);
}

TEST_F(ActivationTest, ReleaseWithHoldResetsDisplayFlag) {
  // Release mirrors the default activation: Resume and SetFlag2 get 1 where Pause and ClearFlag2
  // got 1.
  st32(kGroup + 384, 0x3);
  call_this(ScreenItemB_Release, kGroup);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Resume", "SetFlag2", "Free", "Release"}));
  EXPECT_EQ(last("Resume").args[0], 1u);
  EXPECT_EQ(last("SetFlag2").args[0], 1u);
}

TEST_F(ScreenGroupTest, EnsureDrawTargetPlaysFirstWhenAsked) {
  elements({{1, 0, 0, 0x48, 0}});
  auto& play = fake(guest_addr::ScreenItemA_Play, "Play").pops(8);
  auto& ensure = fake(guest_addr::ScreenObject_EnsureDrawTarget, "Ensure").returns(3);
  st32(kGroup + 384, 0x3);
  EXPECT_EQ(call_this(ScreenItemB_EnsureDrawTarget, kGroup), 0);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_TRUE(play.calls().empty());
  // Bit 0x20 is what asks for Play; the default flags 0x3 above did not cause it.
  st32(kGroup + 384, 0x20);
  call_this(ScreenItemB_EnsureDrawTarget, kGroup);
  ASSERT_EQ(play.calls().size(), 1u);
  EXPECT_EQ(play.calls()[0].args[0], 0u);
  EXPECT_EQ(play.calls()[0].args[1], 1u);
  EXPECT_EQ(ensure.calls().back().ecx, kGroup);
}

TEST_F(ScreenGroupTest, OpenOverrideSelectsTrackThenEnsures) {
  elements({{1, 0, 0, 0x48, 0}});
  auto& select = fake(guest_addr::ScreenItemA_SelectTrack, "Select").pops(4).returns(1);
  fake(guest_addr::ScreenObject_EnsureDrawTarget, "Ensure").returns(3);
  st32(kGroup + 384, 0);
  EXPECT_EQ(call_this(ScreenItemB_SelectTrack2DAndEnsureDrawTarget, kGroup), 0);
  // Select returns 1 and Ensure returns 3, so EAX shows whose result is handed back.
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(select.calls()[0].args[0], 0x6100002Du);
  EXPECT_EQ(ld32(kGroup + 372), 0x6100002Du);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Select", "Ensure"}));
}

TEST_F(ScreenGroupTest, DrawAddsBlackBackdropWhileActiveAndHolding) {
  put_words(kCameraTarget + 24, {1, 2, 640, 480});
  auto& fill = fake(guest_addr::ScreenObject_FillRect, "Fill").pops(8).does(
      [this](GuestContext&, const FakeCall& k) {
        // The rectangle is checked inside the fake, through the pointer it was given, because it
        // may be a temporary that is gone once Draw returns.
        EXPECT_EQ(ld32(k.args[0]), 1u);
        EXPECT_EQ(ld32(k.args[0] + 12), 480u);
      });
  auto& refresh = fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0);
  // The backdrop needs both state 3 at +88 and flag 0x2; the second and third cases each take one
  // of them away. Refresh is expected in all three.
  struct Case {
    uint32_t state, flags;
    bool backdrop;
  } cases[] = {{3, 0x2, true}, {3, 0x1, false}, {4, 0x2, false}};
  for (const Case& k : cases) {
    st32(kGroup + 88, k.state);
    st32(kGroup + 384, k.flags);
    // The log is not cleared between cases, so fills are counted as a difference, and calls()[0]
    // below is still the first case's fill.
    size_t before = fill.calls().size();
    EXPECT_EQ(call_this(ScreenItemB_Draw, kGroup, kTarget), 4);
    EXPECT_EQ(fill.calls().size(), before + (k.backdrop ? 1 : 0));
    EXPECT_EQ(refresh.calls().back().ecx, kGroup);
    EXPECT_EQ(refresh.calls().back().args[0], kTarget);
  }
  EXPECT_EQ(fill.calls()[0].ecx, kTarget);
  EXPECT_EQ(fill.calls()[0].args[1], 0xFF000000u);
  EXPECT_EQ(call_this(ScreenItemB_DrawStub, kGroup, kTarget), 4);
}

TEST_F(ScreenGroupTest, AttachOnlyIdleScreens) {
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& reset = fake(guest_addr::TaskNode_AddChildResetting, "AddResetting").pops(8);
  // State 4 at +88 together with a nonzero +92 is the pair that permits attaching.
  st32(kGroup + 88, 4);
  st32(kGroup + 92, 1);
  EXPECT_EQ(call_this(ScreenObject_Attach, kGroup, 0x5C0000u), 4);
  EXPECT_EQ(add.calls()[0].ecx, 0x5C0000u);
  EXPECT_EQ(add.calls()[0].args[0], kGroup);
  EXPECT_EQ(add.calls()[0].args[1], 0x11u);
  // A parent of 0 means the game state, reached through the resetting variant with 0 as its last
  // argument instead of 0x11.
  call_this(ScreenObject_Attach, kGroup, 0u);
  EXPECT_EQ(reset.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(reset.calls()[0].args[0], kGroup);
  EXPECT_EQ(reset.calls()[0].args[1], 0u);
  // Each pair spoils one of the two conditions, and then neither add function may be called.
  for (auto [state, ready] : {std::pair{3u, 1u}, {4u, 0u}}) {
    st32(kGroup + 88, state);
    st32(kGroup + 92, ready);
    clear_calls();
    call_this(ScreenObject_Attach, kGroup, 0u);
    EXPECT_TRUE(call_log().empty());
  }
}

}  // namespace screen_group_test
