/*
 * Runs the rider's functions against hand-laid records in guest memory, with the engine calls they
 * make replaced by fakes that log their order and arguments. A base fixture lays out the rider,
 * scene, placement record and constants; derived fixtures add the fakes for follower creation, the
 * surface vector and the ride. Values passed in guest stack locals are captured inside the fakes,
 * since they are gone once the tested function returns. Fields are often filled with odd values
 * first, so that a missing write shows up.
 */
#include <array>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace surface_rider_test {

using Log = std::vector<std::string>;
using V4 = std::array<float, 4>;

// Guest addresses for the records, spaced so that none overlaps: the rider takes 1056 bytes and
// the next record starts 0x1000 further on.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kFollower = 0x530000;
constexpr uint32_t kItem = 0x531000;
constexpr uint32_t kAsset = 0x532000;
constexpr uint32_t kContacts = 0x540000;
constexpr uint32_t kMaterials = 0x541000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharVtable = 0x551000;
// Code addresses, not data: they are placed in the virtual tables and faked as functions, so 16
// bytes between them is enough.
constexpr uint32_t kSlot37 = 0x560000;
constexpr uint32_t kSlot32 = 0x560010;
constexpr uint32_t kReport = 0x560020;
constexpr uint32_t kFollowerDelete = 0x560030;
constexpr uint32_t kFollowerVtable = 0x561000;
constexpr uint32_t kWorld = 0x570000;
constexpr uint32_t kNone = 0xFFFFFFFF;

// Lays out a rider with its scene object, placement record and virtual tables, plus the globals
// the code reads.
class SurfaceRiderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Slots are 4 bytes each. Slot 37 is called at the end of set-up, and slot 32 supplies the
    // value for a touch report.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 32, kSlot32);
    // The rider finds its scene object at +4 and its placement record at +16; tests write 0 there
    // to take one away.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kFollower, kFollowerVtable);
    st32(kFollowerVtable, kFollowerDelete);
    st32(kChar, kCharVtable);
    // Slot 121 of the active character is where a touch is reported.
    st32(kCharVtable + 4 * 121, kReport);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveAssetManager, kWorld);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {1e-4f});
    // Powers of two keep the expected products exact, so most results can be compared with plain
    // equality.
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::Float_2F1A40, {2.0f});
    put_floats(guest_data::Float_2F61A0, {0.25f});
  }
  V4 vec(uint32_t a) { return {ldf32(a), ldf32(a + 4), ldf32(a + 8), ldf32(a + 12)}; }
  void put(uint32_t a, const V4& v) { put_floats(a, {v[0], v[1], v[2], v[3]}); }
};

// ---- Creation and set-up ----

TEST_F(SurfaceRiderTest, CreatorBuildsOnTheGameObjectBase) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  uint32_t handler = 0;
  int32_t state = 0;
  // The exception frame is linked just for the duration of the creator, so the handler and state
  // are read from inside the constructor call: the frame sits at the head of the chain, the
  // handler at +4 and the state at +8.
  fake(guest_addr::GameObject_Construct, "Base").does([&](GuestContext& g, const FakeCall&) {
    uint32_t frame = ld32(g.g_fs_base);
    handler = ld32(frame + 4);
    state = static_cast<int32_t>(ld32(frame + 8));
  });
  // A recognisable word for the clock, expected unchanged in the timer's second word at +1032.
  st32(guest_data::GameClock, 0x41200000);
  // The stub has to behave exactly like the creator, so both go through the same checks.
  for (GuestFn fn : {SurfaceRider_Create, SurfaceRider_CreateStub}) {
    clear_calls();
    uint32_t fs = ld32(c.g_fs_base);
    // A nonzero delay beforehand, so the 0 expected later proves the creator wrote it.
    st32(kObj + 1028, 7);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.call(0).args[0], 1056u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(handler, guest_addr::GlobalSmallObjectE_Create_Unwind);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(ld32(kObj), guest_data::SurfaceRider_vtable);
    EXPECT_EQ(ld32(kObj + 1028), 0u);
    EXPECT_EQ(ld32(kObj + 1032), 0x41200000u);
    // The head of the exception chain must be what it was before the call, or later unwinding
    // would walk into a dead frame.
    EXPECT_EQ(ld32(c.g_fs_base), fs);
  }
  clear_calls();
  // With no memory the base constructor must not run, which the log with a single entry shows.
  alloc.returns(0);
  EXPECT_EQ(call_std(SurfaceRider_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"Alloc"}));
}

// Adds fakes for allocating, constructing, starting, placing and deleting the follower, by default
// set so that creation succeeds.
class SurfaceRiderFollowerTest : public SurfaceRiderTest {
 protected:
  void SetUp() override {
    SurfaceRiderTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kFollower);
    construct_ = &fake(guest_addr::PathFollowerTimed_Construct, "Construct").does([&](GuestContext& g, const FakeCall&) {
      handler_ = ld32(ld32(g.g_fs_base) + 4);
      // The tested code takes the follower from EAX, so the fake constructor has to return its
      // object pointer there.
      g.g_eax = g.g_ecx;
    });
    // The pop count is the size of the stack arguments the callee removes: three words here, five
    // for the placement. A wrong count would leave the guest stack unbalanced.
    init_ = &fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
    place_ = &fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
    delete_ = &fake(kFollowerDelete, "Delete").pops(4);
    // Four different components, so a swapped or repeated one would show in the placement
    // arguments.
    put(kScene + 200, {1, 2, 3, 4});
  }
  uint32_t handler_ = 0;
  FakeGuestFunction *alloc_, *construct_, *init_, *place_, *delete_;
};

TEST_F(SurfaceRiderFollowerTest, CreatedOnceAndPlacedOnThePath) {
  st32(kObj + 1036, 0);
  // The return value of the call helper is the number of argument bytes removed, two words here.
  EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, 0x0B000010u, 6u), 8);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(call_log(), (Log{"Alloc", "Construct", "Init", "Place"}));
  EXPECT_EQ(alloc_->call(0).args[0], 92u);
  EXPECT_EQ(handler_, guest_addr::SurfaceRider_CreateFollower_Unwind);
  EXPECT_EQ(init_->call(0).ecx, kFollower);
  EXPECT_EQ(std::vector<uint32_t>(init_->call(0).args, init_->call(0).args + 3),
            (std::vector<uint32_t>{0x0B000010, 6, 1}));
  EXPECT_EQ(place_->call(0).ecx, kFollower);
  // The bit patterns of 1.0, 2.0, 3.0 and 4.0, followed by the scene object: the position is
  // passed as raw words.
  EXPECT_EQ(std::vector<uint32_t>(place_->call(0).args, place_->call(0).args + 5),
            (std::vector<uint32_t>{0x3F800000, 0x40000000, 0x40400000, 0x40800000, kScene}));
  EXPECT_EQ(ld32(kObj + 1036), kFollower);
  // A second call answers the same follower.
  clear_calls();
  // Asks for a different path and different flags on purpose; the existing follower wins and no
  // fake is called.
  EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, 0x0B000011u, 0u), 8);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SurfaceRiderFollowerTest, NoPathNoSceneOrAFailedStart) {
  uint32_t fs = ld32(c.g_fs_base);
  for (uint32_t path : {kNone, 0x0B000000u}) {
    clear_calls();
    // A made-up follower pointer. A missing path must answer 0 without using it or clearing it.
    st32(kObj + 1036, 0x1234);
    EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, path, 0u), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kObj + 1036), 0x1234u);
  }
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, 0x0B000010u, 0u), 8);
  // Without a scene object the stored word comes straight back, so the made-up pointer is returned
  // but not followed.
  EXPECT_EQ(c.g_eax, 0x1234u);
  st32(kObj + 4, kScene);
  st32(kObj + 1036, 0);
  // The follower cannot start: deleted through its slot 0 with 1.
  init_->returns(0);
  EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, 0x0B000010u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"Alloc", "Construct", "Init", "Delete"}));
  EXPECT_EQ(delete_->call(0).ecx, kFollower);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  // No memory.
  clear_calls();
  alloc_->returns(0);
  EXPECT_EQ(call_this(SurfaceRider_CreateFollower, kObj, 0x0B000010u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"Alloc"}));
  // Checked after all the early exits and failures above, so each of them has to have unlinked its
  // frame.
  EXPECT_EQ(ld32(c.g_fs_base), fs);
}

TEST_F(SurfaceRiderFollowerTest, SetupTakesSpeedRotationAndPath) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& slot37 = fake(kSlot37, "Slot37").pops(8);
  // Gives the follower a point other than the scene's (1, 2, 3, 4), so the copy made by the set-up
  // becomes visible as (5, 6, 7, 8).
  place_->does([this](GuestContext&, const FakeCall&) { put_floats(kFollower + 8, {5, 6, 7, 8}); });
  struct Case {
    uint8_t flags;
    float speed;
    float want;
  };
  // In turn: an ordinary speed, the same speed cancelled by the still flag 0x08, a zero speed, and
  // a negative speed kept under the reversing flag 0x04.
  for (const Case& k : {Case{0, 3.5f, 3.5f}, Case{0x08, 3.5f, 0.0f}, Case{0, 0.0f, 0.0f}, Case{0x04, -2.0f, -2.0f}}) {
    clear_calls();
    st32(kObj + 1036, 0);
    // Junk in each field the set-up has to initialise. The speed is included, so the cases
    // expecting 0 prove it was cleared and not merely left alone.
    for (uint32_t off : {1020u, 1024u, 1028u, 1040u, 1044u, 1048u, 1052u}) st32(kObj + off, 0x5555);
    st8(kNode + 36, k.flags);
    stf32(kNode + 56, k.speed);
    st32(kNode + 52, 0x0B000020);
    put_floats(kNode + 132, {0.1f, 0.2f, 0.3f});
    put(kScene + 200, {1, 2, 3, 4});
    // This is the w of the rotation at +216; the record has no such value, so the 9 must turn into
    // 0.
    st32(kScene + 228, 9);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(SurfaceRider_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The model comes before the follower, and the virtual call comes last, when the group mask
    // and flags are already set.
    EXPECT_EQ(call_log(), (Log{"Model", "Alloc", "Construct", "Init", "Place", "Mask", "Flags", "Slot37"}));
    EXPECT_EQ(ldf32(kObj + 1024), k.want) << k.speed;
    for (uint32_t off : {1020u, 1028u, 1040u, 1044u, 1048u, 1052u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
    EXPECT_EQ(model.call(0).ecx, kScene);
    EXPECT_EQ(model.call(0).args[0], kNode);
    EXPECT_EQ(vec(kScene + 216), (V4{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(init_->call(0).args[0], 0x0B000020u);
    EXPECT_EQ(init_->call(0).args[1], 0u);
    EXPECT_EQ(vec(kScene + 200), (V4{5, 6, 7, 8}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(mask.call(0).ecx, kScene);
    EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
    EXPECT_EQ(mask.call(0).args[1], 3u);
    EXPECT_EQ(flags.call(0).args[0], 1u);
    EXPECT_EQ(slot37.call(0).ecx, kObj);
    EXPECT_EQ(slot37.call(0).args[0], 0u);
    EXPECT_EQ(slot37.call(0).args[1], 0u);
  }
  // No path: the scene keeps its position.
  clear_calls();
  st32(kObj + 1036, 0);
  st32(kNode + 52, kNone);
  // Put back because the loop left the scene at (5, 6, 7, 8); it has to stay at these values when
  // there is no follower to copy from.
  put(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(SurfaceRider_Setup, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Model", "Mask", "Flags", "Slot37"}));
  EXPECT_EQ(vec(kScene + 200), (V4{1, 2, 3, 4}));
  // Neither a placement record nor a scene object: the flags and slot 37 only.
  clear_calls();
  st32(kObj + 16, 0);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(SurfaceRider_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Flags", "Slot37"}));
  EXPECT_EQ(ld32(kObj + 1024), 0u);
}

TEST_F(SurfaceRiderTest, RefreshSpeedOnlyForKindOne) {
  stf32(kNode + 56, 6.25f);
  struct Case {
    uint32_t node, kind, eax;
    float speed;
  };
  // Kind 1 returns the bits of 6.25 and takes the speed; kind 2 returns the record's address and
  // leaves 1.5; kind 1 without a record returns 0 and also leaves 1.5.
  for (const Case& k : {Case{kNode, 1, 0x40C80000, 6.25f}, Case{kNode, 2, kNode, 1.5f}, Case{0, 1, 0, 1.5f}}) {
    st32(kObj + 16, k.node);
    stf32(kObj + 1024, 1.5f);
    // The second argument is ignored, but its four bytes still have to be removed, hence 8.
    EXPECT_EQ(call_this(SurfaceRider_RefreshSpeed, kObj, k.kind, 0x77u), 8);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ldf32(kObj + 1024), k.speed);
  }
}

// ---- The surface vector ----

class SurfaceNormalTest : public SurfaceRiderTest {
 protected:
  void SetUp() override {
    SurfaceRiderTest::SetUp();
    st32(kQuery + 12, kContacts);
    // The target vector is a guest stack local, so it is copied during the call. The answer
    // written back is chosen by the test, which separates the easing from the choice of contact.
    ease_ = &fake(guest_addr::VectorGeometryQueryA, "Ease").does([&](GuestContext&, const FakeCall& k) {
      eased_target_ = vec(k.args[2]);
      put(k.args[0], eased_);
    });
    // With the rider at the origin, the distance to a contact is simply the length of its point.
    put(kScene + 200, {0, 0, 0, 0});
  }
  // Writes one 68-byte contact with its own material table. Index 2 must lead to entry 3, at byte
  // 30. The two flag bytes, 0x21 and 0x01, differ in the rideable bit alone, so another set bit
  // must not be enough.
  void contact(uint32_t i, const V4& surface, const V4& point, bool rideable) {
    uint32_t c68 = kContacts + 68 * i;
    put(c68, surface);
    put(c68 + 32, point);
    st32(c68 + 48, kMaterials + 0x100 * i);
    st16(c68 + 60, 2);
    st8(kMaterials + 0x100 * i + 30, rideable ? 0x21 : 0x01);  // entry 3 of 10 bytes
  }
  // Calls the update directly on a hand-made query, whose count is at +16 and whose list pointer
  // the fixture stored at +12.
  void update(uint32_t count) {
    st32(kQuery + 16, count);
    EXPECT_EQ(call_this(SurfaceRider_UpdateSurfaceNormal, kObj, kQuery), 4);
  }
  static constexpr uint32_t kQuery = 0x580000;
  V4 eased_target_{}, eased_{};
  FakeGuestFunction* ease_;
};

TEST_F(SurfaceNormalTest, WithoutContactsOnlyRenormalises) {
  // Length 2 scales to exactly 1; the zero vector that follows is below the minimum length and has
  // to stay zero, with no division.
  put(kObj + 1040, {0, 2, 0, 0});
  update(0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 1, 0, 0}));
  put(kObj + 1040, {0, 0, 0, 0});
  update(0);
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 0, 0, 0}));
  // Over all four components: (0, 3, 0, 4) has length 5.
  put(kObj + 1040, {0, 3, 0, 4});
  update(0);
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 0.6f, 0, 0.8f}));
}

TEST_F(SurfaceNormalTest, NearestRideableContactSteersTheVector) {
  put(kObj + 1040, {0, 1, 0, 0});
  // Has length 5 and differs from every contact's surface, so the final (0, 0, 0.6, 0.8) can come
  // only from this result after normalising.
  eased_ = {0, 0, 3, 4};
  contact(0, {1, 0, 0, 0}, {0, 5, 0, 0}, true);
  contact(1, {0, 0, 1, 0}, {0, 2, 0, 0}, true);
  contact(2, {0, 0, 0, 1}, {0, 1, 0, 0}, false);  // nearest but not rideable
  contact(3, {1, 1, 0, 0}, {0, -2, 0, 0}, true);  // as near as contact 1: the earlier stays
  update(4);
  // One easing call for four contacts: it happens after the scan, not for each nearer contact
  // found on the way.
  EXPECT_EQ(call_log(), (Log{"Ease"}));
  const FakeCall& k = ease_->call(0);
  EXPECT_EQ(k.args[1], kObj + 1040);
  EXPECT_EQ(k.arg_f32(3), 10.0f);
  EXPECT_EQ(k.arg_f32(4), 0.1f);
  EXPECT_EQ(eased_target_, (V4{0, 0, 1, 0}));
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 0, 0.6f, 0.8f}));  // the eased vector, unit length
  // Contact 0 not rideable: nothing can be taken.
  clear_calls();
  put(kObj + 1040, {0, 2, 0, 0});
  contact(0, {1, 0, 0, 0}, {0, 5, 0, 0}, false);
  update(4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 1, 0, 0}));
}

TEST_F(SurfaceNormalTest, LengthsStayOnTheStackUntilCompared) {
  // The squared lengths, their roots and 1 / n stay on the x87 stack: the nearest contact is chosen
  // by the kept distance and the vector scaled by the kept factor. Contact 0 lies exactly 5 away;
  // contact 1's float differences square and sum to just under 25, so its root is below 5 with 53
  // bits and rounds to 5 (a tie: contact 0 stays) with 24. Expected bits from a separate model with
  // exact fractions, each x87 step (the roots included) rounded to 53 or 24 bits.
  struct Case {
    uint16_t cw;
    V4 chosen;
    std::vector<uint32_t> unit;
  };
  // The control word decides how far each step is rounded. The first case keeps the wider
  // precision and picks contact 1; the second rounds to 24 bits, makes the distances tie and keeps
  // contact 0.
  for (const Case& k : {Case{0x037F, {0, 0, 1, 0}, {0xbf12a115, 0x3eddd72d, 0x3e8a9619, 0xbf241b54}},
                        Case{0x007F, {1, 0, 0, 0}, {0xbf12a115, 0x3eddd72e, 0x3e8a961a, 0xbf241b55}}}) {
    c.g_fpu_cw = k.cw;
    eased_ = {0, 0, 0, 0};
    contact(0, {1, 0, 0, 0}, {-3, -4, 0, 0}, true);
    contact(1, {0, 0, 1, 0}, {-0x1.2bd5fap+2f, -0x1.31cb7ap+0f, -0x1.0f5a0ep+0f, -0x1.6a65f4p-1f}, true);
    update(2);
    EXPECT_EQ(eased_target_, k.chosen) << std::hex << k.cw;
    put(kObj + 1040, {-0x1.a32744p-1f, 0x1.3d1374p-1f, 0x1.8c297ap-2f, -0x1.d51d52p-1f});
    // No contacts this time, so the normalising step works on exactly the vector stored above.
    update(0);
    // Compared as bit patterns because the two cases differ by a single last bit in three of the
    // four components.
    EXPECT_EQ(words_at(kObj + 1040, 4), k.unit) << std::hex << k.cw;
  }
}

TEST_F(SurfaceNormalTest, QueryBuildsASphereAtTheRiderMatrix) {
  uint32_t shape_words[5] = {};
  uint32_t q = 0;
  auto& init = fake(guest_addr::ContactQuery_Init, "Init").does([&](GuestContext& g, const FakeCall&) {
    q = g.g_ecx;
    // Fills the query with junk, 82 words of it, so that the fields checked later must have been
    // written after the initialiser. The count is then zeroed, so the junk list pointer is not
    // followed.
    guest_fill32(q, 0xCDCDCDCD, 82);
    st32(q + 16, 0);
  });
  auto& local = fake(guest_addr::SceneNode_BuildLocalMatrix, "Local").pops(4);
  // The shape exists on the guest stack only while the query runs, so it is inspected here. The
  // query holds its address at +244 and the number of shapes at +324.
  auto& bounds = fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8).does([&](GuestContext&, const FakeCall&) {
    uint32_t s = ld32(q + 244);
    for (int i = 0; i < 4; ++i) shape_words[i] = ld32(s + 4 * i);
    shape_words[4] = ld32(s + 60);
    EXPECT_EQ(ldf32(s + 16), 4.0f);
    EXPECT_EQ(ld8(q + 324), 1u);
  });
  auto& package = fake(guest_addr::AssetManager_VolumeQueryPackage, "Package").pops(4);
  auto& objects = fake(guest_addr::AssetManager_VolumeQueryObjects, "Objects").pops(8);
  auto& process = fake(guest_addr::ContactQuery_ProcessInstances, "Process");
  put(kObj + 1040, {0, 4, 0, 0});
  EXPECT_EQ(call_this(SurfaceRider_QuerySurface, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Init", "Local", "Bounds", "Package", "Objects", "Process"}));
  EXPECT_EQ(local.call(0).ecx, kScene);
  // The matrix is built inside the query itself, at +252, and the same address goes to the bounds
  // call below.
  EXPECT_EQ(local.call(0).args[0], q + 252);
  EXPECT_EQ(bounds.call(0).ecx, q);
  EXPECT_EQ(bounds.call(0).args[0], q + 252);
  EXPECT_EQ(bounds.call(0).args[1], 4u);
  EXPECT_EQ(std::vector<uint32_t>(shape_words, shape_words + 5), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(package.call(0).ecx, kWorld);
  EXPECT_EQ(package.call(0).args[0], q);
  EXPECT_EQ(objects.call(0).ecx, kWorld);
  EXPECT_EQ(objects.call(0).args[0], q);
  EXPECT_EQ(objects.call(0).args[1], kScene);
  EXPECT_EQ(process.call(0).ecx, q);
  EXPECT_EQ(init.call(0).ecx, q);
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 1, 0, 0}));  // the normal step ran on the query's contacts
}

// ---- The ride ----

class SurfaceRideTest : public SurfaceRiderTest {
 protected:
  void SetUp() override {
    SurfaceRiderTest::SetUp();
    st32(kObj + 1036, kFollower);
    st32(kFollower + 4, kItem);
    st32(kItem + 8, kAsset);
    // Just bit 29 is set, so the advance must receive 1 as its flag.
    st32(kAsset + 16, 0x20000000);
    stf32(kObj + 1024, 4.0f);
    put(kObj + 1040, {0, 1, 0, 0});
    put(kFollower + 8, {10, 0, 0, 1});
    st8(kFollower + 59, 1);
    // A bit unrelated to the direction, there to show that turning round changes the backward bit
    // and nothing else in the word.
    st16(kFollower + 56, 0x10);
    put(kScene + 200, {10, 0, 0, 1});
    // The angles sit on both sides of the half turn, so easing them without wrapping would go the
    // long way round.
    put(kScene + 216, {0.5f, 3.0f, -3.0f, 1.0f});
    // Reports no contacts, so the upright surface vector set above stays as it is through the
    // ride.
    fake(guest_addr::ContactQuery_Init, "Init").does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 16, 0); });
    fake(guest_addr::SceneNode_BuildLocalMatrix, "Local").pops(4);
    fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8);
    fake(guest_addr::AssetManager_VolumeQueryPackage, "Package").pops(4);
    fake(guest_addr::AssetManager_VolumeQueryObjects, "Objects").pops(8);
    fake(guest_addr::ContactQuery_ProcessInstances, "Process");
    // Moves the follower's point by (2, 0, 1) whatever distance is asked for; the distance itself
    // is checked from the arguments.
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does([this](GuestContext&, const FakeCall&) {
      put_floats(kFollower + 8, {12, 0, 1, 1});
    });
    basis_ = &fake(guest_addr::Matrix_BasisFromPoints, "Basis").pops(16).does([&](GuestContext&, const FakeCall& k) {
      basis_from_ = vec(k.args[0]);
      basis_ref_ = vec(k.args[3]);
    });
    euler_ = &fake(guest_addr::RotationToEuler, "Euler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // The fourth value is a marker: it has to reach the scene object without being eased.
      put_floats(k.args[0], {1.0f, -3.0f, 3.0f, 7.0f});
    });
    // A stand-in wrap that folds by 2pi (the caller only relies on a fold into one turn).
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > 3.14159265358979) a -= 6.28318530717959;
      while (a < -3.14159265358979) a += 6.28318530717959;
      // The result is returned on the x87 stack, where the caller pops it. The argument stays for
      // the caller to remove.
      g.fpush(a);
    });
    set216_ = &fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does([&](GuestContext&, const FakeCall& k) {
      angles_ = vec(k.args[0]);
    });
    at_end_ = &fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0).does([&](GuestContext&, const FakeCall& k) {
      // The event record is a stack local as well, so its mask at +56 and its query flags at +68
      // are read during the touch test.
      event_mask_ = ld32(k.args[1] + 56);
      event_param_ = ld32(k.args[1] + 68);
    });
  }
  void ride() { EXPECT_EQ(call_this(SurfaceRider_Ride, kObj), 0); }
  V4 basis_from_{}, basis_ref_{}, angles_{};
  uint32_t event_mask_ = 0, event_param_ = 0;
  FakeGuestFunction *advance_, *basis_, *euler_, *wrap_, *set216_, *at_end_, *touch_;
};

TEST_F(SurfaceRideTest, NoFollowerOrNoSpeed) {
  st32(kObj + 1036, 0);
  ride();
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1036, kFollower);
  stf32(kObj + 1024, 0.0f);
  // Values that are neither upright nor unit length, so the vector checked afterwards must have
  // been written by the zero-speed branch.
  put(kObj + 1040, {0.3f, 0.3f, 0.3f, 0.3f});
  ride();
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(vec(kObj + 1040), (V4{0, 1, 0, 0}));
  EXPECT_EQ(vec(kScene + 200), (V4{10, 0, 0, 1}));
}

TEST_F(SurfaceRideTest, AdvancesTurnsAndMovesOntoThePath) {
  // A ride that does not reach the end of the path must leave this word alone, as checked at the
  // bottom.
  st32(kObj + 944, 2);
  ride();
  // The surface query comes first, one wrap follows for each of three angles, and the touch test
  // is last because it needs the new position.
  EXPECT_EQ(call_log(), (Log{"Init", "Local", "Bounds", "Package", "Objects", "Process", "Advance", "Basis", "Euler",
                             "Wrap", "Wrap", "Wrap", "Set216", "AtEnd", "Touch"}));
  // Speed 4 times the frame time 0.5; the asset's bit 29.
  EXPECT_EQ(advance_->call(0).ecx, kFollower);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(advance_->call(0).args[1], 1u);
  // The move (2, 0, 1, 0) times direction 1 times 2.0, ahead of the position.
  EXPECT_EQ(basis_from_, (V4{14, 0, 2, 1}));
  EXPECT_EQ(basis_->call(0).args[1], kScene + 200);
  EXPECT_EQ(basis_->call(0).args[2], kObj + 1040);
  EXPECT_EQ(basis_ref_, (V4{0, 0, 1, 0}));
  // The angles have to be extracted from the same matrix that the basis call filled.
  EXPECT_EQ(euler_->call(0).ecx, basis_->call(0).ecx);
  EXPECT_EQ(euler_->call(0).args[1], 5u);
  EXPECT_EQ(ld8(kScene + 128), 5u);
  // A quarter of each remaining turn: x 0.5 -> 1.0 gives 0.625; y 3.0 -> -3.0 goes the short way
  // (+0.283 over the half turn) and z -3.0 -> 3.0 likewise.
  EXPECT_FLOAT_EQ(angles_[0], 0.625f);
  // The bracket is -6 wrapped by a full turn with its sign reversed, about -0.283; the expected
  // angle is therefore about 3.071, and its mirror image below about -3.071.
  EXPECT_NEAR(angles_[1], 3.0f + 0.25f * (6.0f - 6.2831853f + 0.0f) * -1.0f, 1e-5f);
  EXPECT_NEAR(angles_[2], -3.0f - 0.25f * (6.2831853f - 6.0f), 1e-5f);
  // Compared as bits to show that the word was passed on without any arithmetic.
  EXPECT_EQ(bits(angles_[3]), bits(7.0f));
  EXPECT_EQ(set216_->call(0).ecx, kScene);
  EXPECT_EQ(vec(kScene + 200), (V4{12, 0, 1, 1}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(event_mask_, kNone);
  EXPECT_EQ(event_param_, 0u);
  EXPECT_EQ(touch_->call(0).args[0], kScene);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

TEST_F(SurfaceRideTest, LookAheadAndTurnKeepTheirProductsOnTheStack) {
  // m x dir x K_AHEAD and the wrapped turn x K_TURN stay on the x87 stack until the sums are stored.
  // Expected bits from a separate model with exact fractions, each x87 step rounded to 53 or 24 bits
  // and each store to a float; the wrap is this fixture's fold by 2pi, in doubles.
  put_floats(guest_data::Float_2F1A40, {0x1.75b49ep+0f});
  put_floats(guest_data::Float_2F61A0, {0x1.b86d58p-3f});
  fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does([this](GuestContext&, const FakeCall&) {
    put_floats(kFollower + 8, {0x1.8e04b2p+2f, 0x1.fc71e4p+0f, -0x1.2c646ap+0f, 0x1.7bae78p+2f});
  });
  fake(guest_addr::RotationToEuler, "Euler").pops(8).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {0x1.224a2p-1f, -0x1.783ec2p+1f, 0x1.402b7ap+1f, 7.0f});
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> ahead, turned;
  };
  // The two cases share their inputs and differ in the last bit of several outputs, which is all
  // that separates the precisions.
  for (const Case& k : {Case{0x037F, {0x414344b2, 0x411ba68b, 0x411e54e8, 0x41464181}, {0x3e0cb334, 0x404991d7, 0xc03d9c0b}},
                        Case{0x007F, {0x414344b2, 0x411ba68c, 0x411e54e8, 0x41464180}, {0x3e0cb335, 0x404991d7, 0xc03d9c0a}}}) {
    c.g_fpu_cw = k.cw;
    // Set again for each case because a ride moves both the follower's point and the scene object.
    put(kFollower + 8, {0x1.26c19ap+2f, 0x1.ada792p-1f, -0x1.62591p+1f, 0x1.1e452ap+2f});
    put(kScene + 200, {0x1.3b2a96p+3f, 0x1.01b946p+3f, 0x1.e4514cp+2f, 0x1.4854d6p+3f});
    put(kScene + 216, {0x1.42fae2p-6f, 0x1.8c53dep+1f, -0x1.5e7daap+1f, 1.0f});
    ride();
    std::vector<uint32_t> turned = {bits(angles_[0]), bits(angles_[1]), bits(angles_[2])};
    EXPECT_EQ((std::vector<uint32_t>{bits(basis_from_[0]), bits(basis_from_[1]), bits(basis_from_[2]), bits(basis_from_[3])}),
              k.ahead) << std::hex << k.cw;
    EXPECT_EQ(turned, k.turned) << std::hex << k.cw;
  }
}

// Two rides with the end reported both times show that turning round undoes itself: direction 1,
// 0xFF, 1 and mode 0x10, 0x14, 0x10.
TEST_F(SurfaceRideTest, PathEndsReverseOrFinish) {
  at_end_->returns(1);
  st8(kNode + 36, 0x04);
  st32(kObj + 944, 2);
  ride();
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(ld16(kFollower + 56), 0x14u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  ride();
  EXPECT_EQ(ld8(kFollower + 59), 1u);
  EXPECT_EQ(ld16(kFollower + 56), 0x10u);
  // One-way: the end finishes the rider, which still moves and announces itself.
  clear_calls();
  st8(kNode + 36, 0);
  ride();
  EXPECT_EQ(ld32(kObj + 944), kNone);
  EXPECT_EQ(vec(kScene + 200), (V4{12, 0, 1, 1}));
  EXPECT_EQ(touch_->calls().size(), 1u);
}

TEST_F(SurfaceRideTest, BackwardsTheLookAheadPointsBehind) {
  // The byte 0xFF is -1, so the movement (2, 0, 1) doubled is subtracted from (10, 0, 0), giving
  // (6, 0, -2).
  st8(kFollower + 59, 0xFF);
  ride();
  EXPECT_EQ(basis_from_, (V4{6, 0, -2, 1}));
}

TEST_F(SurfaceRideTest, ATouchIsReportedToTheCharacter) {
  touch_->returns(1);
  auto& value = fake(kSlot32, "Value").returns(0x66);
  std::vector<uint32_t> words;
  V4 seen{};
  // Six argument words make 24 bytes. They are read from just above the return address, and the
  // position is found 20 bytes into the report that the fourth word points to.
  auto& report = fake(kReport, "Report").pops(24).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 6; ++i) words.push_back(ld32(g.g_esp + 4 + 4 * i));
    seen = vec(k.args[3] + 20);
  });
  // The ride pushes the report's arguments by hand, so an equal stack pointer afterwards shows
  // that each branch balanced them.
  uint32_t esp0 = c.g_esp;
  ride();
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(value.call(0).ecx, kObj);
  EXPECT_EQ(report.call(0).ecx, kChar);
  // The first word is the contact kind. The fourth is not compared, since it is the address of a
  // stack local; its contents are checked through the position.
  EXPECT_EQ(words[0], 0x20u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(words[4], 0x66u);
  EXPECT_EQ(words[5], 0u);  // the closing 0.0
  EXPECT_EQ(seen, (V4{12, 0, 1, 1}));
  // No active character: the value is asked for, nobody is told.
  clear_calls();
  st32(guest_data::ActiveCharacter, 0);
  ride();
  // In this case no callee removes the word pushed before the value was asked for, so the balance
  // depends on the ride itself.
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(value.calls().size(), 1u);
  EXPECT_TRUE(report.calls().empty());
}

TEST_F(SurfaceRideTest, StepRidesOnceTheDelayIsOver) {
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  // An odd leftover value: the step has to replace it with 2 even when the delay keeps the ride
  // from running.
  st32(kObj + 944, 0x77);
  EXPECT_EQ(call_this(SurfaceRider_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Tick"}));
  EXPECT_EQ(tick.call(0).ecx, kObj + 1028);
  tick.returns(0);
  at_end_->returns(1);
  EXPECT_EQ(call_this(SurfaceRider_Step, kObj), 0);
  // The result has to be read after the ride, since the path's end sets it to -1 in the same step.
  EXPECT_EQ(c.g_eax, kNone);
  // The calls were not cleared between the two steps, so a count of one also proves that the first
  // step did not ride.
  EXPECT_EQ(advance_->calls().size(), 1u);
}

}  // namespace surface_rider_test
