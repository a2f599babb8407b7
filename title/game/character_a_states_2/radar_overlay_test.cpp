/*
 * Runs the radar overlay update and the creator of its screen objects on guest memory laid out by
 * hand, with the functions they call replaced by fakes that log each call. The fixture sets up
 * twelve screen objects, an empty entry table and a camera at the origin looking along +z. A test
 * links game objects into the flagged list or writes table entries itself, then calls the update
 * with a mode: -1 releases, 0 creates, 1 tracks, and 2 only sets the guard bit. Afterwards it
 * reads the table and the screen objects back, matching them by index, since slot k shows entry k.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_a_states_2/radar_overlay.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace radar_overlay_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
namespace RS = RadarScreenObject;
namespace CR = CharacterARadar;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kObjs = 0x600000;     // screen objects, 0x1000 apart
constexpr uint32_t kScreenVt = 0x5F0000;
constexpr uint32_t kGameVt = 0x5F1000;
constexpr uint32_t kClose = 0x5F2000;
constexpr uint32_t kRefresh = 0x5F2100;
constexpr uint32_t kRelease = 0x5F2200;
constexpr uint32_t kTakesPart = 0x5F2300;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCam = 0x531000;
constexpr uint32_t kGameObjs = 0x700000;  // game objects, 0x1000 apart, scene at +0x800
constexpr uint32_t kNodes = 0x540000;
constexpr uint32_t kBlock = 0x550000;
// Bits of the largest finite float, so a squared distance within range sorts ahead of an empty
// entry.
constexpr uint32_t kEmpty = 0x7F7FFFFF;

uint32_t blip(uint32_t k) { return kObjs + 0x1000 * k; }
// Objects 10 and 11 come right after the ten blips, at 0x60A000 and 0x60B000, so SetUp's loop over
// twelve objects gives them the vtable and an opacity as well.
constexpr uint32_t kBackgroundObj = kObjs + 0x1000 * 10;
constexpr uint32_t kAimObj = kObjs + 0x1000 * 11;
uint32_t game(uint32_t n) { return kGameObjs + 0x1000 * n; }
uint32_t id_at(uint32_t k) { return ld32(guest_data::RadarBlipIds + 4 * k); }
float dist_at(uint32_t k) { return ldf32(guest_data::RadarBlipDistSq + 4 * k); }

// The entry table lives in guest data and not in the character, so SetUp has to empty it along
// with filling the character's slots. Each test then steers the Find and TakesPart fakes through
// registered_ and refused_.
class RadarTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Clears the x87 precision-control bits, which selects rounding to 24 bits;
    // BlipPlacementAtBothControlWords also runs with them set, because the last bit of the results
    // depends on it.
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // The range, held as a square: 100 means 10 units, and an object at exactly 10 is already
    // outside.
    stf32(guest_data::Float_318A4C, 100.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf64(guest_data::DoubleTwoPi, 2 * std::numbers::pi);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // Screen units per world unit: an object 3 units to the side puts its blip 4.5 from the centre
    // at (640, 480).
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_31C0D0, 640.0f);
    stf32(guest_data::Float_31C0CC, 480.0f);
    // What the blip of a gone object loses in opacity in one run.
    stf32(guest_data::Float_2F7768, 0.2f);
    // Up to this distance a blip is fully opaque; beyond it the opacity falls by 0.125 per unit,
    // so 5 units give 1 - 3 x 0.125 = 0.625.
    stf32(guest_data::PanSideSectorWidth, 2.0f);
    stf32(guest_data::Float_2FCE58, 0.125f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCam);
    // With the eye at the origin and the view along +z, an object's x and z are directly its
    // offsets from the camera, and a bearing of 0 is straight ahead.
    put_floats(kCam + OverlayCamera::kPosition, {0, 0, 0, 1});
    put_floats(kCam + OverlayCamera::kLookAt, {0, 0, 1, 1});
    put_vtable(kScreenVt, {});
    st32(kScreenVt + 4 * RS::kSlotClose, kClose);
    st32(kScreenVt + 4 * RS::kSlotRefresh, kRefresh);
    st32(kScreenVt + 4 * RS::kSlotRelease, kRelease);
    st32(kGameVt + 4 * 45, kTakesPart);
    for (uint32_t k = 0; k < 12; ++k) {
      st32(blip(k), kScreenVt);
      // Each object gets its own opacity, 0.1 for blip 0 up to 1.0 for blip 9, so slots start out
      // distinguishable.
      stf32(blip(k) + RS::kOpacity, 0.1f * static_cast<float>(k + 1));
    }
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) {
      st32(kChar + CR::kBlipSlots + 4 * k, blip(k));
      st32(guest_data::RadarBlipIds + 4 * k, 0);
      // kEmpty is a bit pattern, hence st32; stf32 would convert the integer to a float value and
      // store other bits.
      st32(guest_data::RadarBlipDistSq + 4 * k, kEmpty);
    }
    st32(kChar + CR::kBackground, kBackgroundObj);
    close_ = &fake(kClose, "Close");
    refresh_ = &fake(kRefresh, "Refresh");
    fake(kRelease, "Release").pops(4);
    takes_part_ = &fake(kTakesPart, "TakesPart").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // Presence in the map refuses the object, whatever the mapped value is: an entry set to
      // false would refuse too.
      g.g_eax = refused_.count(k.ecx) != 0 ? 0 : 1;
    });
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // An ID missing from registered_ yields 0, which the update takes as an object that is
          // gone.
          auto it = registered_.find(k.args[0]);
          g.g_eax = it == registered_.end() ? 0 : it->second;
        });
    // The effective opacity is the record's own component 3 (no parent record).
    fake(guest_addr::TintRamp_GetFactor, "Opacity").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // ecx points at the colour record, 296 bytes into the screen object, so going back 296 and
      // on by 324 reads the opacity of that same object.
      g.fpush(ldf32(k.ecx - RS::kColour + RS::kOpacity));
    });
    fmod_ = &fake(guest_addr::Crt_fmod, "Fmod").does([](GuestContext& g, const FakeCall&) {
      // The divisor is on top of the x87 stack and the dividend below it; popping them the other
      // way round would swap the operands. The result is left on the stack as the return value.
      double divisor = g.fpop();
      double dividend = g.fpop();
      g.fpush(std::fmod(dividend, divisor));
    });
  }
  // The mode travels as an unsigned word, so -1 arrives as 0xFFFFFFFF. The result 8 is the size of
  // the two stack arguments, which the callee has to pop itself.
  void run(int32_t mode) { EXPECT_EQ(call_this(CharacterA_UpdateRadarOverlay, kChar, static_cast<uint32_t>(mode), 0u), 8); }
  // A flagged game object n at a scene position, with serial ID 0x0B000000 + n.
  void add_object(uint32_t n, std::initializer_list<float> pos) {
    // This only makes the object visible to the list scan. Find knows it once the test also puts
    // its ID into registered_; without that the blip is treated as belonging to a gone object and
    // starts to fade.
    uint32_t obj = game(n);
    st32(obj, kGameVt);
    st32(obj + RegisteredObject::kSceneObject, obj + 0x800);
    st32(obj + RegisteredObject::kSerialId, 0x0B000000 + n);
    put_floats(obj + 0x800 + CharacterScene::kPosition, pos);
    // Nodes are handed out 0x10 apart and each is linked behind the previous one, so the scan
    // meets objects in the order of the add_object calls. Tests on ties and overflow rely on that
    // order.
    uint32_t node = kNodes + 0x10 * nodes_;
    st32(node + ListNode::kOwner, obj);
    st32(node + ListNode::kNext, 0);
    if (nodes_ == 0) {
      st32(guest_data::FlaggedObjectList + List::kHead, node);
    } else {
      st32(kNodes + 0x10 * (nodes_ - 1) + ListNode::kNext, node);
    }
    ++nodes_;
  }
  // Writes an entry without the scan, which lets a test start with an object that is already gone.
  // dist2 is the square of the distance: 25 for a position of {0, 0, 5, 0}.
  void put_entry(uint32_t k, uint32_t id, float dist2, std::initializer_list<float> pos) {
    st32(guest_data::RadarBlipIds + 4 * k, id);
    stf32(guest_data::RadarBlipDistSq + 4 * k, dist2);
    put_floats(guest_data::RadarBlipPositions + Vec4::kSize * k, pos);
  }
  Words ids() const {
    Words w;
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) w.push_back(id_at(k));
    return w;
  }

  // Serial ID to game object, the answers of Find.
  std::map<uint32_t, uint32_t> registered_;
  std::map<uint32_t, bool> refused_;
  uint32_t nodes_ = 0;
  FakeGuestFunction *close_, *refresh_, *takes_part_, *find_, *fmod_;
};

// ---- screen objects ----

TEST_F(RadarTest, EnsureCreatesAHiddenBoundObject) {
  constexpr uint32_t kSlot = 0x560000;
  // Deliberately a different address from kBlock, so the checks below show that the slot receives
  // what the constructor returns and not the allocated block.
  constexpr uint32_t kMade = 0x561000;
  st32(kMade, kScreenVt);
  st32(kMade + RS::kFlags, 0x1);
  st32(kMade + RS::kWord92, 5);
  put_words(kMade + RS::kColour, {0, 7, 7});
  uint32_t fs0 = ld32(c.g_fs_base);
  uint32_t handler = 0;
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  auto& ctor = fake(guest_addr::ScreenObjectA_ctor, "Ctor").does([&](GuestContext& g, const FakeCall&) {
    // fs:[0] points at the innermost exception registration, whose second word is the handler.
    // Reading it inside the constructor shows that the unwind handler is in place while
    // construction can still fail; the comparison with fs0 shows it is unlinked afterwards.
    handler = ld32(ld32(g.g_fs_base) + 4);
    g.g_eax = kMade;
  });
  auto& bind = fake(guest_addr::ScreenObject_BindResource, "Bind").pops(12);
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  EXPECT_EQ(call_std(CharacterA_EnsureOverlayScreenObject, kSlot, 0x010000BDu, 0x06000019u), 0);  // cdecl
  EXPECT_EQ(call_log(), (Log{"Alloc", "Ctor", "Bind", "Attach", "Refresh"}));
  EXPECT_EQ((Words{alloc.call(0).args[0], alloc.call(0).args[1]}), (Words{728, 0}));
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(handler, guest_addr::CharacterA_EnsureOverlayScreenObject_Unwind);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ((Words{bind.call(0).ecx, bind.call(0).args[0], bind.call(0).args[1], bind.call(0).args[2]}),
            (Words{kMade, 0x010000BD, 0x06000019, 0}));
  EXPECT_EQ((Words{attach.call(0).ecx, attach.call(0).args[0]}), (Words{kMade, kOwner}));
  EXPECT_EQ(refresh_->call(0).ecx, kMade);
  EXPECT_EQ(ld32(kSlot), kMade);
  // The initial 0x01 survives, with made 0x08, coloured 0x10 and hidden 0x40 added: 0x01 + 0x08 +
  // 0x10 + 0x40 = 0x59.
  EXPECT_EQ(ld32(kMade + RS::kFlags), 0x59u);
  EXPECT_EQ(ld32(kMade + RS::kWord92), 0u);
  EXPECT_EQ((Words{ld32(kMade + RS::kColour), ld32(kMade + RS::kColourWord300), ld32(kMade + RS::kColourWord304)}),
            (Words{0x3F800000, 0, 0}));
  // An occupied slot or no slot: nothing.
  clear_calls();
  EXPECT_EQ(call_std(CharacterA_EnsureOverlayScreenObject, kSlot, 1u, 2u), 0);
  EXPECT_EQ(call_std(CharacterA_EnsureOverlayScreenObject, 0u, 1u, 2u), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RadarTest, EnsureWithFailedAllocationLeavesTheSlotEmpty) {
  constexpr uint32_t kSlot = 0x560000;
  uint32_t fs0 = ld32(c.g_fs_base);
  fake(guest_addr::MemAlloc, "Alloc").returns(0);
  fake(guest_addr::ScreenObjectA_ctor, "Ctor");
  fake(guest_addr::ScreenObject_BindResource, "Bind").pops(12);
  fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  EXPECT_EQ(call_std(CharacterA_EnsureOverlayScreenObject, kSlot, 1u, 2u), 0);
  EXPECT_EQ(call_log(), (Log{"Alloc"}));
  EXPECT_EQ(ld32(kSlot), 0u);
  // The exception chain must be back in its former state on the failure path too, not just after a
  // successful construction.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(RadarTest, OtherModeOnlySetsTheGuard) {
  // Starting from 0x10 shows that bit 0 is added to the guard word and the other bits are kept:
  // 0x10 becomes 0x11.
  st32(guest_data::RadarTablesGuard, 0x10);
  run(2);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::RadarTablesGuard), 0x11u);
}

TEST_F(RadarTest, CreateFillsOnlyEmptySlots) {
  st32(kChar + CR::kBackground, 0);
  st32(kChar + CR::kBlipSlots + 4 * 3, 0);
  std::vector<uint32_t> made{0x570000, 0x571000};
  for (uint32_t m : made) st32(m, kScreenVt);
  size_t next = 0;
  fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  auto& bind = fake(guest_addr::ScreenObject_BindResource, "Bind").pops(12);
  // Both allocations return the same block, so the constructor fake tells the two objects apart.
  // The first goes to the background and the second to blip slot 3, and at() throws if a third
  // object is constructed.
  fake(guest_addr::ScreenObjectA_ctor, "Ctor").does([&](GuestContext& g, const FakeCall&) { g.g_eax = made.at(next++); });
  fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  run(0);
  EXPECT_EQ(ld32(kChar + CR::kBackground), made[0]);
  EXPECT_EQ(ld32(kChar + CR::kBlipSlots + 4 * 3), made[1]);
  EXPECT_EQ(ld32(kChar + CR::kBlipSlots + 4 * 4), blip(4));
  EXPECT_EQ(bind.call(0).args[1], 0x06000001u);
  EXPECT_EQ(bind.call(1).args[1], 0x06000019u);
  EXPECT_EQ(bind.count(), 2u);
}

TEST_F(RadarTest, ReleaseClosesAndReleasesEverySlot) {
  st32(kChar + CR::kAimMarker, kAimObj);
  st32(kChar + CR::kBlipSlots + 4 * 5, 0);
  st32(blip(2) + RS::kNodeState, 4);
  st32(blip(2) + RS::kWord92, 1);  // already closing: no close request
  st32(blip(3) + RS::kNodeState, 4);
  run(-1);
  std::vector<uint32_t> closed;
  for (const FakeCall& k : close_->calls()) closed.push_back(k.ecx);
  // The order is aim marker, background, then blips by slot. Slot 5 is empty and blip 2 is already
  // closing, which needs both state 4 and a non-zero word 92; blip 3 has state 4 alone and is
  // still asked to close.
  Words want_closed{kAimObj, kBackgroundObj, blip(0), blip(1), blip(3), blip(4), blip(6), blip(7), blip(8), blip(9)};
  EXPECT_EQ(closed, want_closed);
  EXPECT_EQ(call_log().size(), 21u);  // ten closes, eleven releases
  EXPECT_EQ(call_log().at(0), "Close");
  // Each object is closed and released before the next one is touched, so the two calls alternate
  // at the start of the log.
  EXPECT_EQ(call_log().at(1), "Release");
  EXPECT_EQ(ld32(kChar + CR::kAimMarker), 0u);
  EXPECT_EQ(ld32(kChar + CR::kBackground), 0u);
  for (uint32_t k = 0; k < CR::kBlipCount; ++k) EXPECT_EQ(ld32(kChar + CR::kBlipSlots + 4 * k), 0u);
}

// ---- list upkeep ----

TEST_F(RadarTest, CompactionKeepsOnlyGoneObjectsInOrder) {
  // Entry 0: registered (removed, the scan would find it again); 1: gone, kept; 2 and 3: removed
  // (empty, and too far); 4: gone, kept, moves to slot 2 with slot 4's opacity.
  put_entry(0, 0x0C000001, 1.0f, {0, 0, 1, 0});
  put_entry(1, 0x0C000002, 4.0f, {0, 0, 2, 0});
  put_entry(2, 0, 9.0f, {0, 0, 3, 0});
  put_entry(3, 0x0C000004, 100.0f, {0, 0, 10, 0});
  put_entry(4, 0x0C000005, 25.0f, {0, 0, 5, 0});
  registered_[0x0C000001] = game(1);
  // These two opacities must travel with their entries: 0.75 from slot 1 to slot 0, and 0.5 from
  // slot 4 to slot 1.
  stf32(blip(1) + RS::kOpacity, 0.75f);
  stf32(blip(4) + RS::kOpacity, 0.5f);
  // With no flagged objects the scan adds nothing, so the table shows the result of the compaction
  // alone.
  st32(guest_data::FlaggedObjectList + List::kHead, 0);
  run(1);
  // After the compaction entry 0 is entry 1's, entry 1 is entry 4's; the blips then fade out.
  EXPECT_EQ(find_->call(0).args[0], 0x0C000001u);
  std::vector<uint32_t> looked;
  for (const FakeCall& k : find_->calls()) looked.push_back(k.args[0]);
  // The first three lookups belong to the compaction, which skips entry 2 for its zero ID and
  // entry 3 for its distance of 100. The last two come from drawing the two entries that remain.
  EXPECT_EQ(looked, (Words{0x0C000001, 0x0C000002, 0x0C000005, 0x0C000002, 0x0C000005}));
  EXPECT_EQ(ids(), (Words{0x0C000002, 0x0C000005, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dist_at(0), 4.0f);
  EXPECT_EQ(dist_at(1), 25.0f);
  // The entry left behind by the move is emptied too, ID and distance both, or the object would be
  // listed twice.
  EXPECT_EQ(ld32(guest_data::RadarBlipDistSq + 4 * 4), kEmpty);
  EXPECT_EQ(ldf32(guest_data::RadarBlipPositions + Vec4::kSize + Vec4::kZ), 5.0f);
  // Opacities carried, then faded by 0.2 each.
  EXPECT_NEAR(ldf32(blip(0) + RS::kOpacity), 0.55f, 1e-6);
  EXPECT_NEAR(ldf32(blip(1) + RS::kOpacity), 0.3f, 1e-6);
  // Removed entries' blips are hidden; slot 4 keeps its object as it was.
  EXPECT_NE(ld32(blip(2) + RS::kFlags) & RS::kFlagHidden, 0u);
  EXPECT_NE(ld32(blip(3) + RS::kFlags) & RS::kFlagHidden, 0u);
  EXPECT_EQ(ld32(blip(4) + RS::kFlags) & RS::kFlagHidden, 0u);
  EXPECT_EQ(ldf32(blip(4) + RS::kOpacity), 0.5f);
}

TEST_F(RadarTest, ScanInsertsSortedAndSkipsWhatDoesNotTakePart) {
  add_object(1, {0, 0, 3, 0});   // 9
  add_object(2, {0, 0, 2, 0});   // 4
  add_object(3, {0, 0, 10, 0});  // 100: exactly the range, not tracked
  add_object(4, {2, 0, 0, 0});   // 4, after object 2
  add_object(5, {0, 0, 1, 0});   // refuses
  add_object(6, {1, 0, 0, 0});   // no scene object
  refused_[game(5)] = true;
  st32(game(6) + RegisteredObject::kSceneObject, 0);
  stf32(blip(0) + RS::kOpacity, 0.25f);
  stf32(blip(1) + RS::kOpacity, 0.5f);
  for (uint32_t n : {1u, 2u, 4u}) registered_[0x0B000000 + n] = game(n);
  run(1);
  EXPECT_EQ(ids(), (Words{0x0B000002, 0x0B000004, 0x0B000001, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(takes_part_->call(0).args[0], 0x801u);
  // Object 6 is asked as well although it has no scene object, so the question comes before the
  // scene object is looked at.
  EXPECT_EQ(takes_part_->count(), 6u);
  EXPECT_EQ(dist_at(2), 9.0f);
  EXPECT_EQ(floats_at(guest_data::RadarBlipPositions + Vec4::kSize, 4), (std::vector<float>{2, 0, 0, 0}));
}

TEST_F(RadarTest, ScanSkipsTheActiveCharacterAndDropsBeyondTen) {
  for (uint32_t n = 1; n <= 11; ++n) {
    // Object 11 is 5.5 away, a squared distance of 30.25 and well inside the range of 100, so it
    // is lost for want of a slot and not for its distance. Object 1 is skipped, leaving 2 to 11 to
    // fill all ten.
    add_object(n, {0, 0, static_cast<float>(n) * 0.5f, 0});
    registered_[0x0B000000 + n] = game(n);
  }
  registered_[0x0B000014] = game(20);
  st32(guest_data::ActiveCharacter, game(1));
  add_object(20, {0, 0, 0.25f, 0});  // nearest, inserted at the front: object 11 falls off
  run(1);
  Words want{0x0B000014};
  for (uint32_t n = 2; n <= 10; ++n) want.push_back(0x0B000000 + n);
  EXPECT_EQ(ids(), want);
}

// ---- blips ----

TEST_F(RadarTest, BlipPlacementByBearingAndDistance) {
  // The height of 7 plays no part: the distance is taken over x and z, sqrt(9 + 16) = 5. Counting
  // the height would give about 8.6 and a much fainter blip.
  add_object(1, {3, 7, 4, 0});   // dist 5: 1 - (5 - 2) x 0.125
  add_object(2, {0, 0, 0, 0});   // dist 0: the centre
  add_object(3, {1, 0, 1, 0});   // near: full opacity
  for (uint32_t n : {1u, 2u, 3u}) registered_[0x0B000000 + n] = game(n);
  run(1);
  EXPECT_EQ(ids(), (Words{0x0B000002, 0x0B000003, 0x0B000001, 0, 0, 0, 0, 0, 0, 0}));
  // theta = -atan2(3, 4): u = -sin theta = 0.6, v = -cos theta = -0.8.
  EXPECT_NEAR(ldf32(blip(2) + RS::kX), 640.0f + 1.5f * 3.0f, 1e-3);
  EXPECT_NEAR(ldf32(blip(2) + RS::kY), 480.0f - 1.5f * 4.0f, 1e-3);
  EXPECT_EQ(ldf32(blip(2) + RS::kOpacity), 0.625f);
  // At distance 0 the bearing does not matter, since both offsets are multiplied by 0, and the
  // centre is hit exactly.
  EXPECT_EQ((std::vector<float>{ldf32(blip(0) + RS::kX), ldf32(blip(0) + RS::kY)}), (std::vector<float>{640, 480}));
  EXPECT_EQ(ldf32(blip(0) + RS::kOpacity), 1.0f);
  EXPECT_EQ(ldf32(blip(1) + RS::kOpacity), 1.0f);
  for (uint32_t k : {0u, 1u, 2u}) {
    uint32_t o = blip(k);
    EXPECT_EQ(floats_at(o + RS::kComponents, 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ((Words{ld32(o + RS::kWord216), ld32(o + RS::kWord220), ld32(o + RS::kPlacement)}), (Words{0, 0, 3}));
    EXPECT_EQ(ld32(o + RS::kFlags) & RS::kFlagHidden, 0u);
  }
  // Refresh before each placement: three blips and the background.
  std::vector<uint32_t> refreshed;
  for (const FakeCall& k : refresh_->calls()) refreshed.push_back(k.ecx);
  EXPECT_EQ(refreshed, (Words{blip(0), blip(1), blip(2), kBackgroundObj}));
  EXPECT_EQ(floats_at(kBackgroundObj + RS::kX, 2), (std::vector<float>{1030, 710}));
  EXPECT_EQ(floats_at(kBackgroundObj + RS::kComponents, 4), (std::vector<float>{1, 1, 1, 0.35f}));
  EXPECT_EQ(ld32(blip(3) + RS::kPlacement), 0u);  // empty entries left alone
  // None of these bearings reaches half a turn, so the remainder is not needed.
  EXPECT_EQ(fmod_->count(), 0u);
}

TEST_F(RadarTest, BlipPlacementAtBothControlWords) {
  // A slanted view and one object: the offsets u x dist and v x dist are stored as floats before
  // the screen scale, and the fade follows the unrounded distance; keeping the offsets changes the
  // screen y at 53 bits (0x43EC90E9). Expected bits from a python model of the steps (fractions;
  // the host's arc tangent, sine and cosine).
  put_floats(kCam + OverlayCamera::kPosition, {-0x1.ed377cp-1f, 1.1f, -0x1.02896cp-7f, 1});
  put_floats(kCam + OverlayCamera::kLookAt, {-0x1.f5a1aap-1f, 1.1f, 0x1.40acd4p+2f, 1});
  add_object(1, {-0x1.02ca3ep-2f, 0.5f, 0x1.24ad18p+2f, 0});
  registered_[0x0B000001] = game(1);
  struct Case {
    uint32_t cw, x, y, opacity;
  };
  // Both rows describe a blip near (641.09, 473.13) with opacity near 0.6705. They differ by one
  // unit in the last place in y and in opacity, which is why the comparison is on bits and not
  // within a tolerance.
  for (Case k : {Case{0x037F, 0x442045A8, 0x43EC90E8, 0x3F2BA805}, Case{0x007F, 0x442045A8, 0x43EC90E9, 0x3F2BA806}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The second pass starts from the entry the first one left. The object is registered, so the
    // entry is removed and the scan finds it again, and slot 0 is filled in both passes.
    run(1);
    EXPECT_EQ(id_at(0), 0x0B000001u);
    EXPECT_EQ(ld32(blip(0) + RS::kX), k.x);
    EXPECT_EQ(ld32(blip(0) + RS::kY), k.y);
    EXPECT_EQ(ld32(blip(0) + RS::kOpacity), k.opacity);
  }
}

TEST_F(RadarTest, BearingAtHalfATurnIsFoldedThroughTheRemainder) {
  add_object(1, {0, 0, -4, 0});  // straight behind: rel = -pi
  registered_[0x0B000001] = game(1);
  run(1);
  // A bearing that reaches the limit counts as outside it, so it takes the remainder path once.
  // The blip still lands straight below the centre, at 480 + 6 = 486.
  EXPECT_EQ(fmod_->count(), 1u);
  EXPECT_NEAR(ldf32(blip(0) + RS::kX), 640.0f, 1e-3);
  EXPECT_NEAR(ldf32(blip(0) + RS::kY), 480.0f + 1.5f * 4.0f, 1e-3);
  // Just inside the half turn: no remainder, same place.
  clear_calls();
  // Raising the limit above pi lets the same bearing pass as it is. Equal positions on both paths
  // show that the fold does not move the blip.
  stf32(guest_data::FloatPi, 3.2f);
  run(1);
  EXPECT_EQ(fmod_->count(), 0u);
  EXPECT_NEAR(ldf32(blip(0) + RS::kY), 480.0f + 1.5f * 4.0f, 1e-3);
}

TEST_F(RadarTest, GoneObjectFadesThenIsDropped) {
  struct Case {
    float opacity;
    bool kept;
    float want;
  };
  // With a step of 0.2, 0.5 goes to 0.3 and stays. 0.2 reaches exactly 0 and still keeps its entry
  // for this run. 0.1 would go below 0, so the entry is dropped, the blip hidden and its opacity
  // put back to 1.
  const Case cases[] = {{0.5f, true, 0.5f - 0.2f}, {0.2f, true, 0.0f}, {0.1f, false, 1.0f}};
  for (const Case& k : cases) {
    put_entry(0, 0x0C000009, 1.0f, {0, 0, 1, 0});
    stf32(blip(0) + RS::kOpacity, k.opacity);
    // The blip starts hidden, so a kept entry has to clear the flag during the run; otherwise the
    // last check could pass without the update doing anything for it.
    st32(blip(0) + RS::kFlags, RS::kFlagHidden);
    run(1);
    EXPECT_EQ(id_at(0) != 0, k.kept) << k.opacity;
    EXPECT_EQ(ldf32(blip(0) + RS::kOpacity), k.want) << k.opacity;
    EXPECT_EQ((ld32(blip(0) + RS::kFlags) & RS::kFlagHidden) != 0, !k.kept) << k.opacity;
  }
}

}  // namespace radar_overlay_test
