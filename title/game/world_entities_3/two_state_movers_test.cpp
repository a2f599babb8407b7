/*
 * Runs the mover functions on guest memory laid out by hand, with the engine calls replaced by
 * fakes. A test fills the object, its scene node and records at fixed addresses, calls a guest
 * function, then checks the words written, the arguments the fakes received and, where order
 * matters, the call log. Changing a fake's answer between calls leads the same function through
 * its other branches. The fake vtable gives each slot its own address, so a virtual call is faked
 * by slot number.
 */
#include <cmath>
#include <map>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace two_state_movers_test {

// The blocks lie at least 0x10000 bytes apart, far more than the largest mover's 1080 bytes, so
// writes to one do not reach the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSection = 0x580000;
constexpr uint32_t kRec68 = 0x590000;
constexpr uint32_t kSlotBase = 0x1000;

class MoversTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Slot i answers at 0x1000 + 16 * i, so slot 37 is faked at 0x1250. The 130 entries reach past
    // slot 121, the highest one the set-up uses.
    for (uint32_t i = 0; i < 130; ++i) st32(kVtable + 4 * i, kSlotBase + 16 * i);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
  }
};

TEST_F(MoversTest, ConstructAndCreators) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  // Fills 16 words, bytes 1020 to 1083, with a pattern, so that a field the constructor forgot
  // would show up, as would a write beyond the base object.
  guest_fill32(kObj + 1020, 0xCDCDCDCDu, 16);
  EXPECT_EQ(call_std(TwoStateMover_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.calls().back().args[0], 1052u);
  EXPECT_EQ(base.calls().back().ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::TwoStateMover_vtable);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // The seven words are the request, the four offset components and the two sound list words; the
  // section record follows at 1048.
  EXPECT_EQ(floats_at(kObj + 1020, 7), (std::vector<float>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(kObj + 1048), 0xFFFFFFFFu);
  // The word just behind the 1052-byte object still has the pattern, so the base creator stays
  // inside its allocation.
  EXPECT_EQ(ld32(kObj + 1052), 0xCDCDCDCDu);
  call_std(SlidingMover_CreateEntry);
  EXPECT_EQ(alloc.calls().back().args[0], 1080u);
  EXPECT_EQ(ld32(kObj), guest_data::SlidingMover_vtable);
  // In memory order these are travel, lower, upper, rise and fall, which is not the order in which
  // the creator writes them.
  EXPECT_EQ(floats_at(kObj + 1052, 5), (std::vector<float>{5.0f, 5.0f, 0.0f, 0.1f, 0.1f}));
  call_std(AnimatedTwoStateMover_CreateEntry);
  EXPECT_EQ(alloc.calls().back().args[0], 1064u);
  EXPECT_EQ(ld32(kObj), guest_data::AnimatedTwoStateMover_vtable);
  EXPECT_EQ(ldf32(kObj + 1052), 59.0f);
  EXPECT_EQ(ld8(kObj + 1056), 1u);
  EXPECT_EQ(ldf32(kObj + 1060), 4.0f);
  // From here the allocation fails, and the creator has to answer 0.
  alloc.returns(0);
  call_std(TwoStateMover_CreateEntry);
  EXPECT_EQ(c.g_eax, 0u);
  // Object 0 is enough, as the descriptor functions do not read the object.
  call_this(TwoStateMover_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::TwoStateMover_TypeDescriptor);
  call_this(SlidingMover_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::SlidingMover_TypeDescriptor);
  call_this(AnimatedTwoStateMover_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedTwoStateMover_TypeDescriptor);
}

// The creator's second entry, called as a creator is (no object): MemAlloc (1052, 0) inside the
// creator's exception frame, the constructor on the block in region 0, the block as the answer
// and the frame unlinked; a failed allocation answers 0 and constructs nothing.
TEST_F(MoversTest, CreateEntryAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc");
  uint32_t handler = 0, state = 0;
  // The exception frame exists only while the creator runs, so its handler at +4 and region at +8
  // are read from inside the faked base constructor.
  auto& base = fake(guest_addr::GameObject_Construct, "Base").does([&](GuestContext& g, const FakeCall&) {
    uint32_t frame = ld32(g.g_fs_base);
    handler = ld32(frame + 4);
    state = ld32(frame + 8);
  });
  for (uint32_t block : {kObj, 0u}) {
    SCOPED_TRACE(block);
    clear_calls();
    alloc.returns(block);
    // Filled again each round, so the round without a block can prove that nothing was written at
    // the object's address.
    guest_fill32(kObj, 0xCDCDCDCDu, 1052 / 4);
    const uint32_t head = ld32(c.g_fs_base);
    c.g_ecx = 0x0BADC0DEu;  // whatever the caller had: a creator takes no object
    c.g_eax = 0x12345678u;
    EXPECT_EQ(call_std(TwoStateMover_CreateEntry), 0);
    EXPECT_EQ(c.g_eax, block);
    EXPECT_EQ(ld32(c.g_fs_base), head) << "the exception frame is unlinked";
    ASSERT_EQ(alloc.calls().size(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], 1052u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    if (block != 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Base"}));
      EXPECT_EQ(base.call(0).ecx, kObj);
      EXPECT_EQ(handler, guest_addr::TwoStateMoverCreate_Unwind);
      EXPECT_EQ(state, 0u);
      EXPECT_EQ(ld32(kObj), guest_data::TwoStateMover_vtable);
      EXPECT_EQ(ld32(kObj + 956), 2u);
      // Compares raw words, not floats, because a negative zero would pass as 0.0.
      EXPECT_EQ(words_at(kObj + 1020, 7), std::vector<uint32_t>(7, 0u));
      EXPECT_EQ(ld32(kObj + 1048), 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"})) << "no constructor without a block";
      EXPECT_EQ(ld32(kObj), 0xCDCDCDCDu);
    }
  }
}

TEST_F(MoversTest, DestructorsStopTheSounds) {
  auto& active = fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  auto& stop = fake(guest_addr::Sound_StopList, "StopAll");
  auto& unlink = fake(guest_addr::SoundList_Stop, "Unlink").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(TwoStateMoverDerived_Destruct, kObj), 0);
  // The sounds must be stopped and unlinked before the base destructor runs.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Active", "StopAll", "Unlink", "Base"}));
  EXPECT_EQ(stop.calls().back().ecx, kObj + 1040);
  EXPECT_EQ(unlink.calls().back().args[0], 0u);
  // The fixture had put its own fake table here, so this shows that the destructor stored the
  // class's table.
  EXPECT_EQ(ld32(kObj), guest_data::TwoStateMover_vtable);
  // Now no sound is active. Finding the activity test first in the log shows that both deleting
  // forms go through the shared destructor.
  active.returns(0);
  for (GuestFn fn : {TwoStateMover_DeletingDestructor, TwoStateMoverDerived_DeletingDestructor})
    expect_deleting_dtor(fn, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {
      ASSERT_FALSE(call_log().empty());
      EXPECT_EQ(call_log().front(), "Active");
    });
}

TEST_F(MoversTest, RequestAndPlacement) {
  // The call returns the bytes popped, 8 for two arguments. The 99 must leave no trace, as only
  // the first argument is stored.
  EXPECT_EQ(call_this(TwoStateMover_SetRequest, kObj, 3u, 99u), 8);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  put_floats(kObj + 672, {1, 2, 3, 4});
  put_floats(kObj + 1024, {0.5f, -1, 0, 1});
  // Set to 1 beforehand, so that the 0 checked below can only come from the placement.
  st8(kScene + 126, 1);
  call_this(TwoStateMover_PlaceAtOffset, kObj);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 1, 3, 5}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(MoversTest, SetUp) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0x5A0000);
  fake(guest_addr::ResourceNode_GetData, "Section").returns(kSection);
  auto& closest = fake(guest_addr::Section_FindClosestRecord68, "Closest").pops(4).returns(7);
  fake(guest_addr::Object_SaveModelTransform, "Save");
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  auto& s37 = fake(kSlotBase + 16 * 37, "Slot37").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(kSlotBase + 16 * 121, "Slot121").returns(0x121);
  fake(kSlotBase + 16 * 32, "Slot32");
  st32(kObj + 16, kRecord);
  struct Case {
    uint32_t before, after;
  };
  // Covers a travel bit alone, a travel bit beside an end, an empty state and both ends at once.
  // 0x23 loses 0x20 and keeps 0x03, since an end is added only when neither is present.
  for (const Case& k : {Case{0x10, 0x02}, Case{0x11, 0x01}, Case{0x00, 0x02}, Case{0x23, 0x03}}) {
    clear_calls();
    st32(kObj + 956, k.before);
    EXPECT_EQ(call_this(TwoStateMover_SetUp, kObj), 0);
    EXPECT_EQ(c.g_eax, 0x121u);
    EXPECT_EQ(ld32(kObj + 956), k.after);
  }
  // The log holds the last case only, as it is cleared at the top of each round. With no resource
  // child, neither the data lookup nor slot 32 appears.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "Child", "Section", "Closest", "Save", "Snapshot", "Slot37",
                                                  "Flags", "Slot121"}));
  EXPECT_EQ(mask.calls().back().args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls().back().args[1], 3u);
  EXPECT_EQ(closest.calls().back().ecx, kSection);
  EXPECT_EQ(closest.calls().back().args[0], kScene + 200);
  EXPECT_EQ(ld32(kObj + 1048), 7u);
  EXPECT_EQ(s37.calls().back().args[0], 0u);
  EXPECT_EQ(flags.calls().back().args[0], 1u);
  // A saved object: its state word replaces ours, travel bits and all.
  child.returns(0x5B0000);
  st32(0x5A0000 + 956, 0x21);
  call_this(TwoStateMover_SetUp, kObj);
  EXPECT_EQ(ld32(kObj + 956), 0x21u);
  // A child without data takes the slot 32 branch. The log then begins with Mask, Child and Data,
  // so slot 32 stands at index 3.
  data.returns(0);
  clear_calls();
  call_this(TwoStateMover_SetUp, kObj);
  EXPECT_EQ(call_log()[3], "Slot32");
  // Without a scene object no engine call is made, yet the state word is still tidied from 0x10 to
  // 0x02.
  st32(kObj + 4, 0);
  st32(kObj + 956, 0x10);
  clear_calls();
  call_this(TwoStateMover_SetUp, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 956), 0x02u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MoversTest, SectionFlag) {
  auto& get = fake(guest_addr::Section_GetRecord68, "Get").pops(4).returns(kRec68);
  auto& section = fake(guest_addr::ResourceNode_GetData, "Section").returns(kSection);
  st32(kObj + 1048, 5);
  // The high bits are set beforehand to show that only bit 0 changes, from 0xF0 to 0xF1 and back.
  st8(kRec68 + 4, 0xF0);
  call_this(TwoStateMover_SetSectionFlag, kObj);
  EXPECT_EQ(ld8(kRec68 + 4), 0xF0u);  // no record: nothing
  st32(kObj + 16, kRecord);
  call_this(TwoStateMover_SetSectionFlag, kObj);
  EXPECT_EQ(ld8(kRec68 + 4), 0xF1u);
  EXPECT_EQ(get.calls().back().args[0], 5u);
  call_this(TwoStateMover_ClearSectionFlag, kObj);
  EXPECT_EQ(ld8(kRec68 + 4), 0xF0u);
  // The record lookup now answers 0, and the byte must stay as it is.
  get.returns(0);
  call_this(TwoStateMover_SetSectionFlag, kObj);
  EXPECT_EQ(ld8(kRec68 + 4), 0xF0u);
  section.returns(0);
  clear_calls();
  call_this(TwoStateMover_SetSectionFlag, kObj);
  // Without section data the record lookup must not be reached at all; the count starts from the
  // clearing above.
  EXPECT_EQ(get.count(), 0u);
}

TEST_F(MoversTest, LineAndPathTests) {
  std::vector<std::pair<std::vector<float>, std::vector<float>>> lines;
  std::vector<std::vector<float>> spheres;
  // The line lies in the tested function's local frame, so the fake copies the values during the
  // call; the addresses would mean nothing afterwards.
  auto& hit = fake(guest_addr::Ray_IntersectSphere, "Hit").returns(0).does([&](GuestContext&, const FakeCall& k) {
    lines.push_back({floats_at(k.args[0], 4), floats_at(k.args[0] + 16, 4)});
    spheres.push_back(floats_at(k.args[1], 5));
  });
  put_floats(0x5C0000, {1, 2, 3, 4});
  put_floats(0x5C0010, {5, 6, 7, 8});
  EXPECT_EQ(call_this(TwoStateMover_LineHitsSphere, kObj, 0x5C0000u, 0x5C0010u, 0x5D0000u), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(lines.back().first, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(lines.back().second, (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(hit.calls().back().args[1], 0x5D0000u);
  // Two hit points still give a plain 1, because the answer is a flag and not the count.
  hit.returns(2);
  call_this(TwoStateMover_LineHitsSphere, kObj, 0x5C0000u, 0x5C0010u, 0x5D0000u);
  EXPECT_EQ(c.al(), 1);
  // The blocked-path test: slot 33 gives the reference point; the transform turns nothing here.
  hit.returns(0);
  lines.clear();
  spheres.clear();
  put_floats(guest_data::FloatHalf, {0.5f});
  fake(kSlotBase + 16 * 33, "Ref").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 9.0f);
    stf32(k.args[0] + 4, 1.0f);
    stf32(k.args[0] + 8, 8.0f);
    stf32(k.args[0] + 12, 0.0f);
  });
  // The matrix fake writes nothing and the transform fake copies its input, so local and world
  // axes agree and the expected numbers can be worked out by hand.
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  put_floats(kScene + 200, {10, 0, 20, 1});
  call_this(TwoStateMover_IsPathBlocked, kObj);
  EXPECT_EQ(c.al(), 0);
  ASSERT_EQ(lines.size(), 1u);  // no camera: only the first test
  // x is 10 - 5 = 5 and y is the reference height 1 plus 0.5; z and w come straight from the scene
  // position.
  EXPECT_EQ(lines[0].first, (std::vector<float>{5.0f, 1.5f, 20.0f, 1.0f}));
  EXPECT_EQ(lines[0].second, (std::vector<float>{10, 0, 0, 0}));
  EXPECT_EQ(spheres[0], (std::vector<float>{9, 1, 8, 0, 1.0f}));
  // Builds the chain the function follows: the owner pointer, its current camera at +1208 and that
  // camera's eye at +644.
  st32(guest_data::CameraOwnerPtr, 0x5E0000);
  st32(0x5E0000 + 1208, 0x5F0000);
  put_floats(0x5F0000 + 644, {3, 4, 5, 6});
  call_this(TwoStateMover_IsPathBlocked, kObj);
  // One line is left from the call without a camera and two come from this one, so index 2 is the
  // camera test.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].first, (std::vector<float>{5.0f, 4.5f, 20.0f, 1.0f}));
  EXPECT_EQ(spheres[2], (std::vector<float>{3, 4, 5, 6, 2.5f}));
  hit.returns(1);
  lines.clear();
  call_this(TwoStateMover_IsPathBlocked, kObj);
  EXPECT_EQ(c.al(), 1);
  // A hit on the first sphere settles the answer, so the camera sphere is not tried although a
  // camera is present.
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace two_state_movers_test
