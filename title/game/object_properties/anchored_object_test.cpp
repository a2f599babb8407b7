/*
 * Drives the anchored object's methods on raw guest memory, with engine functions and virtual
 * slots replaced by fakes that record their calls. The base fixture lays out one object with its
 * scene object and vtable, and two derived fixtures add what set-up and update need. A test writes
 * fields, calls a method, then compares fields, registers and the call log. Fields and fakes keep
 * their state between the calls of one test, so many steps rely on what an earlier step left
 * behind.
 */
#include "title/game/object_properties/anchored_object.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_objects_1.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_4.h"

namespace anchored_object_test {

namespace Ao = AnchoredObject;
using Log = std::vector<std::string>;

// The vtable lies 0x1000 above the object, clear of its 1204 bytes, and the other blocks start at
// least 0x10000 apart, so field writes do not run into a neighbour.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kSlots = 0x600000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
// A guest address, not to be mixed up with Ao::kAnchor, the offset of the ID field; the same goes
// for kPartner.
constexpr uint32_t kAnchor = 0x530000;
constexpr uint32_t kPartner = 0x540000;
constexpr uint32_t kRecord = 0x550000;

class AnchoredTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Clears precision-control bits 8 and 9, so x87 results are rounded to 24 bits, and masks the
    // floating-point exceptions. Exact float comparisons below depend on it.
    c.g_fpu_cw = 0x007F;
    // Slot n points at its own address, kSlots + 16 * n, so a test can fake one virtual method by
    // number; slot 69, for example, is at 0x600450.
    for (uint32_t n = 0; n < 80; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kObj, kVtable);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    stf32(guest_data::Float_30EA9C, 0.0f);
    has_ = &fake(guest_addr::ResourceObj_HasEntry140, "HasEntry").pops(4).returns(1);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    fake(guest_addr::Random_Float, "Random_Float").returns_st0(0.75);
    // Serial ID 0x11 finds the anchor and 0x22 the partner. Any other ID gives 0, which is how a
    // test makes a linked object vanish.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "FindById").pops(8).does(
        [](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.args[0] == 0x11 ? kAnchor : k.args[0] == 0x22 ? kPartner : 0;
        });
  }
  FakeGuestFunction* has_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* restart_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
};

// The model is asked first, and a refusal must leave the object as it was: AL is 0, the old
// animation stays and nothing is requested.
TEST_F(AnchoredTest, PlayAnimationChecksTheModel) {
  // The list head holds the item's address plus 4, and the check below expects the call on kItem
  // itself, so the method has to step back 4 bytes from the link.
  st32(kScene + SceneObject::kAttachHead, kItem + 4);
  has_->returns(0);
  st32(kObj + Ao::kAnimation, 0x0900000A);
  // The value compared here is the number of argument bytes the callee pops, 12 for three words;
  // the method's own answer is in AL.
  EXPECT_EQ(call_this(AnchoredObject_PlayAnimation, kObj, 0x09000002u, 0.5f, 0u), 12);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(has_->call(0).ecx, kItem);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x0900000Au);
  EXPECT_EQ(request_->count(), 0u);

  has_->returns(1);
  EXPECT_EQ(call_this(AnchoredObject_PlayAnimation, kObj, 0x09000002u, 0.5f, 0u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 0.5f);
  // The address of the phase field is bound, not its value, so the field has to stay in place as
  // long as the model entry refers to it.
  EXPECT_EQ(bind_->call(0).args[0], kObj + Ao::kPhase);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x09000002u);
  // Restart, and a phase below the limit is drawn.
  EXPECT_EQ(call_this(AnchoredObject_PlayAnimation, kObj, 0x09000003u, -1000.0f, 0x100u), 12);
  EXPECT_EQ(request_->count(), 2u);  // restart byte 0x00 of 0x100: a request
  EXPECT_EQ(call_this(AnchoredObject_PlayAnimation, kObj, 0x09000003u, -1000.0f, 1u), 12);
  EXPECT_EQ(restart_->count(), 1u);
  // The -1000 passed in never reaches the field; the 0.75 is the fixture's Random_Float result.
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 0.75f);
  // Without an attachment the model is not asked.
  st32(kScene + SceneObject::kAttachHead, 0);
  has_->clear();
  EXPECT_EQ(call_this(AnchoredObject_PlayAnimation, kObj, 0x09000004u, 0.5f, 0u), 12);
  EXPECT_EQ(has_->count(), 0u);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(AnchoredTest, SmallMethods) {
  EXPECT_EQ(call_this(AnchoredObject_SetPhase, kObj, 0.25f), 4);
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 0.25f);
  // A negative phase asks for a random one, so the field gets the drawn 0.75, whereas 0.25 above
  // was stored as given.
  EXPECT_EQ(call_this(AnchoredObject_SetPhase, kObj, -0.25f), 4);
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 0.75f);

  // The object counts as active unless it is playing the ending animation, 0x09000073.
  for (uint32_t anim : {0x09000073u, 0x09000002u}) {
    st32(kObj + Ao::kAnimation, anim);
    EXPECT_EQ(call_this(AnchoredObject_IsActive, kObj, 0u), 4);
    EXPECT_EQ(c.al(), anim != 0x09000073u ? 1u : 0u);  // AL alone is the answer
  }

  // The anchor and partner IDs are adjacent words at 1020 and 1024, so this sets the anchor to 5
  // and the partner to 6.
  put_words(kObj + Ao::kAnchor, {5, 6});
  st32(kObj + Ao::kState, 2);
  // The argument selects the effect: 0 sets state 4, 1 clears the partner ID, 2 clears the anchor
  // ID, and 3 leaves the state alone. The calls build on each other, so the anchor's 5 must
  // outlive code 1 and go only with code 2.
  EXPECT_EQ(call_this(AnchoredObject_Notify, kObj, 3u), 4);
  EXPECT_EQ(ld32(kObj + Ao::kState), 2u);
  EXPECT_EQ(call_this(AnchoredObject_Notify, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + Ao::kState), 4u);
  EXPECT_EQ(call_this(AnchoredObject_Notify, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + Ao::kPartner), 0u);
  EXPECT_EQ(ld32(kObj + Ao::kAnchor), 5u);
  EXPECT_EQ(call_this(AnchoredObject_Notify, kObj, 2u), 4);
  EXPECT_EQ(ld32(kObj + Ao::kAnchor), 0u);

  st32(kObj + Ao::kPartner, 0x22);
  // The partner's own link is cleared whatever it holds: 0x99 names neither object here and is
  // still zeroed. Both sides are cleared so that neither keeps a one-way link.
  st32(kPartner + Ao::kPartner, 0x99);
  EXPECT_EQ(call_this(AnchoredObject_DetachPartner, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kPartner + Ao::kPartner), 0u);
  EXPECT_EQ(ld32(kObj + Ao::kPartner), 0u);
}

TEST_F(AnchoredTest, LaunchSendsTheAnchorTowardsThePartner) {
  auto& dist = fake(guest_addr::Distance3D, "Distance3D").returns_st0(5.0);
  auto& launch = fake(guest_addr::BlastObject_Launch, "AnchorStartMove").pops(12);
  stf32(guest_data::Float_30EAA0, 1.5f);
  st32(kAnchor + RegisteredObject::kSceneObject, 0x531000);
  st32(kPartner + RegisteredObject::kSceneObject, 0x541000);
  st32(kObj + Ao::kAnchor, 0x11);
  stf32(kObj + Ao::kHeading, 0.5f);
  // The anchor is linked but the partner ID is still unset, so the call must return without
  // launching.
  EXPECT_EQ(call_this(AnchoredObject_Launch, kObj, 0.0f), 4);  // no partner
  EXPECT_EQ(launch.count(), 0u);
  st32(kObj + Ao::kPartner, 0x22);
  EXPECT_EQ(call_this(AnchoredObject_Launch, kObj, 0.0f), 4);
  // Distance is measured between the positions of the two scene objects, which start 200 bytes in,
  // not between the game objects.
  EXPECT_EQ(dist.call(0).args[0], 0x531000u + 200);
  EXPECT_EQ(dist.call(0).args[1], 0x541000u + 200);
  ASSERT_EQ(launch.count(), 1u);
  EXPECT_EQ(launch.call(0).ecx, kAnchor);
  EXPECT_EQ(launch.call(0).arg_f32(0), 0.5f);
  // The distance of 5.0 less the 1.5 stored in Float_30EAA0 above. The argument before it is the
  // object's heading.
  EXPECT_EQ(launch.call(0).arg_f32(1), 3.5f);
  EXPECT_EQ(launch.call(0).arg_f32(2), 0.1125f);
  // One launch moves both sides: the caller goes to state 3 and the partner to 4, the same value
  // Notify sets for code 0. Each side can thus tell whether it started the launch.
  EXPECT_EQ(ld32(kObj + Ao::kState), 3u);
  EXPECT_EQ(ld32(kPartner + Ao::kState), 4u);
}

TEST_F(AnchoredTest, ReceiveHit) {
  auto& accept = fake(kSlots + 16 * 69, "slot69").pops(4).returns(1);
  auto& react = fake(kSlots + 16 * 70, "slot70").pops(4);
  auto& trigger = fake(guest_addr::BlastObject_Trigger, "AnchorSetState2");
  // Bit 0x002 in the record's flags at offset 64 makes the method return 1 at once, with no
  // virtual call, no animation and no state change.
  st32(kRecord + 64, 0x002);
  st32(kObj + Ao::kState, 2);
  EXPECT_EQ(call_this(AnchoredObject_ReceiveHit, kObj, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + Ao::kState), 2u);
  EXPECT_TRUE(call_log().empty());

  st32(kRecord + 64, 0x010);
  st32(kObj + Ao::kAnchor, 0x11);
  // An effective hit sets state 5 and starts the ending animation at phase 0. Slot 69 is handed
  // the record's flags and its answer of 1 ends up in kHitAccepted; slot 70 gets 0.5, and the
  // anchor is found by its ID and triggered.
  EXPECT_EQ(call_this(AnchoredObject_ReceiveHit, kObj, kRecord), 4);
  EXPECT_EQ(ld32(kObj + Ao::kState), 5u);
  EXPECT_EQ(request_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x09000073u);
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 0.0f);
  EXPECT_EQ(accept.call(0).args[0], 0x010u);
  EXPECT_EQ(react.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(ld8(kObj + Ao::kHitAccepted), 1u);
  EXPECT_EQ(trigger.call(0).ecx, kAnchor);

  // A model without the ending animation keeps its animation.
  st32(kScene + SceneObject::kAttachHead, kItem + 4);
  has_->returns(0);
  // Drops the request made by the first hit, so the count below covers the second hit alone.
  request_->clear();
  accept.returns(0);
  EXPECT_EQ(call_this(AnchoredObject_ReceiveHit, kObj, kRecord), 4);
  EXPECT_EQ(request_->count(), 0u);
  EXPECT_EQ(has_->call(0).args[0], 0x09000073u);
}

// The new object takes over this object's place. The factory gets pointers to position and
// rotation, so the fake copies the words out while the call is running instead of keeping the
// pointers.
TEST_F(AnchoredTest, ReleaseLeavesAHiddenObject) {
  constexpr uint32_t kNew = 0x560000;
  std::vector<uint32_t> pos, rot;
  auto& create = fake(guest_addr::ObjectFactory_Create, "ObjectFactory_Create").pops(20).returns(0)
                     .does([&](GuestContext&, const FakeCall& k) {
                       for (uint32_t i = 0; i < 4; ++i) {
                         pos.push_back(ld32(k.args[2] + 4 * i));
                         rot.push_back(ld32(k.args[3] + 4 * i));
                       }
                     });
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  // Words 1 to 4 are the position at offset 200 and 5 to 8 the rotation at 216. The yaw used
  // elsewhere in these tests, at 220, is the second rotation word.
  put_words(kScene + 200, {1, 2, 3, 4, 5, 6, 7, 8});
  // The factory answers 0 here, and the method must stop there: no broadcast is sent and no field
  // of a new object is touched.
  EXPECT_EQ(call_this(AnchoredObject_Release, kObj), 0);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x4100009Cu);
  EXPECT_EQ(create.call(0).args[1], 0x42000001u);
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(pos, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(rot, (std::vector<uint32_t>{5, 6, 7, 8}));
  EXPECT_EQ(broadcast.count(), 0u);

  put_object(kNew, kVtable);
  st32(kNew + RegisteredObject::kSceneObject, 0x561000);
  // One bit is set beforehand to show that the top bit is added with an OR: 0x1 becomes 0x80000001
  // and is not overwritten.
  st32(kNew + 1516, 0x1);
  auto& s41 = fake(kSlots + 16 * 41, "slot41");
  create.returns(kNew);
  EXPECT_EQ(call_this(AnchoredObject_Release, kObj), 0);
  // Slot 41 and the broadcast go to the new object and its scene object, not to the one being
  // released. Both objects share kVtable, so only ECX tells them apart.
  EXPECT_EQ(s41.call(0).ecx, kNew);
  EXPECT_EQ(broadcast.call(0).ecx, 0x561000u);
  EXPECT_EQ(broadcast.call(0).args[0], 0x020000BAu);
  EXPECT_EQ(broadcast.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kNew + 1516), 0x80000001u);
  EXPECT_EQ(ld32(kNew + 980), 0x3499u);
}

TEST_F(AnchoredTest, BurstRecord) {
  // 0.25 is exact in binary while 0.3 is not, which lets the record be compared with plain
  // equality.
  stf32(guest_data::FloatThreeTenths, 0.25f);
  stf32(guest_data::FloatHalf, 0.5f);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(kScene + 220, 0.75f);
  auto& answer = fake(kSlots + 16 * 75, "slot75").pops(4).returns(0);
  auto& rnd = fake(guest_addr::Random_Int, "Random_Int").returns(17);
  std::vector<float> floats;
  uint32_t count = 0, half = 0;
  auto& add = fake(guest_addr::RecordPool_Add, "RecordPool_Add").pops(4).returns(0x101)
                  .does([&](GuestContext&, const FakeCall& k) {
                    // Sixteen floats cover bytes 0 to 63. Count and flags are 16-bit halves of the
                    // word at 64, so they are read separately. All of it is read inside the fake,
                    // while the record is sure to be filled.
                    floats = floats_at(k.args[0], 16);
                    count = ld16(k.args[0] + 64);
                    half = ld16(k.args[0] + 66);
                  });
  // Filled with ones so that the zero AL checked next cannot be left over from before the call.
  c.g_eax = 0xFFFFFFFF;
  // Slot 75 answers 0, meaning no measurements, so no record is added and AL is 0.
  EXPECT_EQ(call_this(GameObject_AddBurstRecord, kObj, 3u, 8u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(add.count(), 0u);

  // The answer buffer has its height in word 0 and its size in word 7, at byte 28.
  answer.returns(1).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 5.0f);
    stf32(k.args[0] + 28, 4.0f);
  });
  // The bounds 3 and 8 give a span of 5, and the remainder is added to the lower one, so counts
  // run from 3 to 7 and the upper bound is not reached.
  EXPECT_EQ(call_this(GameObject_AddBurstRecord, kObj, 3u, 8u), 8);
  EXPECT_EQ(add.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(count, 5u);  // 3 + 17 mod 5
  EXPECT_EQ(half, 0u);
  // Index 8 is byte 32, where the height starts. Index 10 is the size of 4 as answered, 12 the yaw
  // of 0.75 from the scene object and 13 a full turn of two pi; the last two words stay 0.
  EXPECT_EQ(floats, (std::vector<float>{1, 2, 3, 1, 0, 0, 0, 0, 3.0f, 1.0f, 4.0f, 2.0f, 0.75f,
                                        6.2831855f, 0, 0}));
  // Equal bounds leave a span of 0, which cannot be a divisor, so the count is taken as given and
  // Random_Int is not called again.
  EXPECT_EQ(call_this(GameObject_AddBurstRecord, kObj, 10u, 10u), 8);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(rnd.count(), 1u);
}

// Adds what set-up reads: the object at the origin at height 5, the partner one unit along x, and
// serial IDs for all three objects. Tests steer it through the members a_, b_ and distances_,
// which the fakes read at call time.
class AnchoredSetUpTest : public AnchoredTest {
 protected:
  static constexpr uint32_t kAnchorScene = 0x531000;
  static constexpr uint32_t kPartnerScene = 0x541000;
  void SetUp() override {
    AnchoredTest::SetUp();
    stf32(guest_data::FloatPi, 3.14159274f);
    stf32(guest_data::Float_30EAB0, 1.0f);
    st32(kObj + RegisteredObject::kResourceNode, 0x570000);
    st32(kObj + RegisteredObject::kSerialId, 0x33);
    st32(kAnchor + RegisteredObject::kSerialId, 0x11);
    st32(kPartner + RegisteredObject::kSerialId, 0x22);
    st32(kAnchor + RegisteredObject::kSceneObject, kAnchorScene);
    st32(kPartner + RegisteredObject::kSceneObject, kPartnerScene);
    put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
    put_floats(kPartnerScene + 200, {1.0f, 0.0f, 0.0f, 1.0f});
    fake(guest_addr::CreateModelForObject, "CreateModel").pops(4);
    fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
    // Index 0 gives the anchor and any other index the partner. Setting a_ or b_ to 0 stands for a
    // missing resource entry.
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0 ? a_ : b_; });
    link_ = &fake(guest_addr::BlastObject_AddLink, "AnchorRegister").pops(4);
    // Set-up measures twice, so the results alternate between the two array elements. An odd
    // number of calls would swap their roles in the next set-up.
    dist_ = &fake(guest_addr::Distance3D, "Distance3D").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(distances_[dist_calls_++ % 2]);
    });
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { placed_ = floats_at(k.args[0], 4); });
    fake(guest_addr::GameObject_ShrinkScale, "ShrinkScale");
    // The base fixture fills slots 0 to 79 only, so slot 83 needs its own entry.
    st32(kVtable + 4 * 83, kSlots + 16 * 83);
    fake(kSlots + 16 * 83, "slot83").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  }
  uint32_t a_ = kAnchor, b_ = kPartner;
  double distances_[2] = {1.0, 2.0};
  int dist_calls_ = 0;
  std::vector<float> placed_;
  FakeGuestFunction* data_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  FakeGuestFunction* dist_ = nullptr;
  FakeGuestFunction* set_pos_ = nullptr;
};

TEST_F(AnchoredSetUpTest, FacesThePartnerAndPlacesTheFartherAnchor) {
  // The first distance, 1.0, is below the second, 2.0, so the anchor is moved and the state
  // becomes 1.
  EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order is fixed: the model exists before an animation is requested on it, the phase is
  // drawn before it is bound, and the object registers with its anchor before any distance is
  // measured. HasEntry is absent because the scene object has no attachment to ask.
  EXPECT_EQ(call_log(),
            (Log{"CreateModel", "Request", "Random_Float", "Bind", "Broadcast", "GetResourceData",
                 "GetResourceData", "AnchorRegister", "Distance3D", "Distance3D", "SetPosition",
                 "ShrinkScale", "slot83", "SetGroupMask", "SetFlags"}) );
  EXPECT_EQ(ld32(kObj + Ao::kAnchor), 0x11u);
  EXPECT_EQ(ld32(kObj + Ao::kPartner), 0x22u);
  EXPECT_EQ(link_->call(0).args[0], 0x33u);
  float heading = ldf32(kObj + Ao::kHeading);
  EXPECT_NEAR(heading, 1.5 * 3.14159265, 1e-5);  // atan2(1, 0) + pi
  // The heading is written in three places, the object's field and the yaw of both its own and the
  // anchor's scene object, and they must agree.
  EXPECT_EQ(ldf32(kScene + 220), heading);
  EXPECT_EQ(ldf32(kAnchorScene + 220), heading);
  EXPECT_EQ(ld32(kObj + Ao::kState), 1u);
  ASSERT_EQ(placed_.size(), 4u);
  EXPECT_NEAR(placed_[0], 1.0f, 1e-6);   // 0 - sin(3pi/2)
  EXPECT_EQ(placed_[1], 5.0f);
  EXPECT_NEAR(placed_[2], 0.0f, 1e-6);
  EXPECT_EQ(set_pos_->call(0).ecx, kAnchorScene);
}

// The heading and the anchor's place bit for bit, the heading chosen below pi/4 so that its sine
// and cosine are the C library's: from (0.8815, 0.5197) in x and z toward the partner at
// (-0.835, -1.8535) the offsets stay on the x87 stack for the arctangent, + pi rounds once (stored);
// the reach 0.9932 x sine and cosine comes off the position in one more rounding. Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(AnchoredSetUpTest, HeadingAndPlaceBitExact) {
  stf32(guest_data::Float_30EAB0, 0.9932f);
  put_floats(kScene + 200, {0.8815f, 5.0f, 0.5197f, 1.0f});
  put_floats(kPartnerScene + 200, {-0.835f, 0.0f, -1.8535f, 1.0f});
  // Each case is one x87 control word, 0x037F for the wider precision and 0x007F for 24 bits. The
  // stored results, a heading of about 0.626 and a place near x 0.299, z -0.285, differ only in
  // the last bit, so a tolerance would hide a wrong rounding step.
  struct Case {
    uint16_t cw;
    uint32_t heading, x, z;
  } cases[] = {{0x037F, 0x3F204D8Bu, 0x3E994EBBu, 0xBE91F371u}, {0x007F, 0x3F204D8Cu, 0x3E994EBAu, 0xBE91F370u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Starts again at the pair 1.0, 2.0, so the anchor is placed in each round and placed_ is
    // refreshed.
    dist_calls_ = 0;
    EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + Ao::kHeading)), k.heading) << k.cw;
    ASSERT_EQ(placed_.size(), 4u);
    EXPECT_EQ(bits(placed_[0]), k.x) << k.cw;
    EXPECT_EQ(bits(placed_[2]), k.z) << k.cw;
  }
}

TEST_F(AnchoredSetUpTest, NearerAnchorStaysAndMissingSlots) {
  // Equal distances are the boundary case: the second has to be strictly greater for the anchor to
  // be moved, so here it stays and the state is 0.
  distances_[0] = 2.0;
  distances_[1] = 2.0;
  EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
  EXPECT_EQ(set_pos_->count(), 0u);
  EXPECT_EQ(ld32(kObj + Ao::kState), 0u);

  // Without a partner, set-up still registers with the anchor and then returns 2; there is nothing
  // to face or measure against, so registration is the last call.
  b_ = 0;
  clear_calls();
  EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + Ao::kPartner), 0u);
  EXPECT_EQ(call_log().back(), "AnchorRegister");

  // A missing anchor is a failure, unlike a missing partner: EAX is -1 and the anchor ID is 0.
  a_ = 0;
  EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + Ao::kAnchor), 0u);

  // Without a resource node set-up returns 2 before making a single call, not even the one that
  // creates the model.
  st32(kObj + RegisteredObject::kResourceNode, 0);
  clear_calls();
  EXPECT_EQ(call_this(AnchoredObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

// Starts from an object with an anchor, no partner, heading 0 and a position at the origin. At
// heading 0 the sine is 0 and the cosine 1, so offsets fall on z alone.
class AnchoredUpdateTest : public AnchoredTest {
 protected:
  void SetUp() override {
    AnchoredTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    fake(kSlots + 16 * 43, "slot43");
    st32(kObj + Ao::kAnchor, 0x11);
    st32(kAnchor + RegisteredObject::kSceneObject, 0x531000);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(kObj + Ao::kHeading, 0.0f);
  }
};

TEST_F(AnchoredUpdateTest, VanishedAnchorReleasesAFreeObject) {
  auto& create = fake(guest_addr::ObjectFactory_Create, "ObjectFactory_Create").pops(20).returns(0);
  st32(kObj + Ao::kAnchor, 0x44);  // not found
  st32(kObj + GameObject::kEventId, 0x16000004);
  // The lookup of 0x44 fails, so the ID is cleared, the object is released through the factory and
  // EAX is -1. This path leaves the event ID untouched.
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + Ao::kAnchor), 0u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0x16000004u);
  // A hit object keeps going without its anchor.
  st32(kObj + Ao::kAnchor, 0x44);
  // State 5 exempts the object from that release: the factory count stays at 1, the update returns
  // 2, and the event ID is zeroed on the way.
  st32(kObj + Ao::kState, 5);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
}

TEST_F(AnchoredUpdateTest, IdleStartsWaitingAndTheWaitLaunchesOnANegativeReach) {
  // From this animation and state 1, a single update changes to the waiting animation and state 2;
  // the query is only answered from the next update on.
  st32(kObj + Ao::kAnimation, 0x09000002);
  st32(kObj + Ao::kState, 1);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x0900012Fu);
  EXPECT_EQ(ld32(kObj + Ao::kState), 2u);

  // The fake captures this by reference, so changing it later changes the next answer. Zero is not
  // negative, so the first query stores the reach and sets a position, while -0.5 launches.
  float word1 = 0.0f;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
      [&](GuestContext&, const FakeCall& k) {
        stf32(k.args[1] + 4, word1);
        stf32(k.args[1] + 8, -2.0f);
      });
  std::vector<float> placed;
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { placed = floats_at(k.args[0], 4); });
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(query.call(0).args[0], 0x10000040u);
  EXPECT_EQ(query.call(0).args[2], 0x14u);
  EXPECT_EQ(ldf32(kObj + Ao::kReference), 3.0f);  // 1 + |-2|, word 1 exactly 0 stores
  EXPECT_EQ(placed, (std::vector<float>{0.0f, 0.0f, -3.0f, 1.0f}));  // heading 0: z - r

  auto& dist = fake(guest_addr::Distance3D, "Distance3D").returns_st0(1.0);
  word1 = -0.5f;
  // A launch needs a partner, as Launch returns without effect when there is none, so the link is
  // added only for this step.
  st32(kObj + Ao::kPartner, 0x22);
  st32(kPartner + RegisteredObject::kSceneObject, 0x541000);
  fake(guest_addr::BlastObject_Launch, "AnchorStartMove").pops(12);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(dist.count(), 1u);
  EXPECT_EQ(ld32(kObj + Ao::kState), 3u);
}

TEST_F(AnchoredUpdateTest, FollowAndEnding) {
  // An answer of 1 from the anchor keeps the current animation running. An answer of 0 switches to
  // 0x09000131 at phase 2.0 and puts the object back in state 1.
  auto& arrival = fake(guest_addr::BlastObject_CheckArrival, "AnchorFollow").pops(4).returns(1);
  st32(kObj + Ao::kAnimation, 0x09000132);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(arrival.call(0).ecx, kAnchor);
  EXPECT_EQ(arrival.call(0).args[0], kObj);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x09000132u);
  arrival.returns(0);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + Ao::kAnimation), 0x09000131u);
  EXPECT_EQ(ldf32(kObj + Ao::kPhase), 2.0f);
  EXPECT_EQ(ld32(kObj + Ao::kState), 1u);

  // The ending restarts while its phase is low, then bursts, spawns and ends.
  st32(kObj + Ao::kAnimation, 0x09000073);
  st32(kObj + GameObject::kEventId, 0x16000004);
  // A phase of 0.25 is too low to end: the same animation is restarted and the update returns 2.
  // With 0.75 further down the object finishes.
  stf32(kObj + Ao::kPhase, 0.25f);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  EXPECT_EQ(restart_->calls().back().args[0], 0x09000073u);
  EXPECT_EQ(c.g_eax, 2u);

  constexpr uint32_t kItemObj = 0x580000;
  // An answer of 0 makes the burst step return before it reaches RecordPool_Add, which is not
  // faked in this test.
  fake(kSlots + 16 * 75, "slot75").pops(4).returns(0);
  fake(guest_addr::SceneObject_GetFirstAttachment, "GetFirstAttachment").returns(kItemObj);
  // The word at offset 28 of the first attachment is passed on as the first argument of the spawn.
  st32(kItemObj + 28, 0x7777);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "SpawnAtPosition").returns(0x590000);
  st32(0x590000 + RegisteredObject::kSceneObject, 0x591000);
  std::vector<float> scale;
  fake(guest_addr::SceneObject_SetScale, "SetScale").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { scale = floats_at(k.args[0], 4); });
  // Set afresh because an update that returns 2 can zero the event ID, as the vanished-anchor test
  // shows.
  st32(kObj + GameObject::kEventId, 0x16000004);
  stf32(kObj + Ao::kPhase, 0.75f);
  EXPECT_EQ(call_this(AnchoredObject_Update, kObj), 0);
  // Finishing returns -1 and, like the release for a lost anchor, leaves the event ID as it was.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(spawn.call(0).args[0], 0x7777u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400006Au);
  // The spawned object is scaled to half on x, y and z, with the fourth component 0.
  EXPECT_EQ(scale, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0x16000004u);
}

}  // namespace anchored_object_test
