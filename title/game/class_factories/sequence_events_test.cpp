/*
 * Checks the sequence object's model events, the release of the taken item, the per-frame update
 * and the item mode switches against faked callees. The first fixture sets up an object,
 * requester, item and node for which the look-ups succeed, and its tests break one link at a time
 * to see where the handler stops. The second fixture builds on it and adds a camera owner, a point
 * and a frame step of 0.5, so that successive updates show the lead-in running out before the
 * elapsed count starts. The words at +1028, +1100 and +1280 of the object carry state from one
 * call to the next, so the order of blocks inside a test matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace sequence_events_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRequester = 0x520000;
constexpr uint32_t kReqScene = 0x521000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kEntry = 0x531000;
constexpr uint32_t kEvent = 0x532000;
constexpr uint32_t kNode = 0x533000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kPoint = 0x541000;

// The defaults let both recognised events run to their end. The base fake answers 0x42, which
// cannot be confused with the 1 that the handler gives for its own events.
class SequenceEventsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 1028, 0x77);
    st32(kRequester + 4, kReqScene);
    put_floats(kReqScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kItem + 28, 0x590000);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kRequester);
    apply_ = &fake(guest_addr::ModelItem_ApplyRecordByKind, "Apply").pops(12).returns(kNode);
    // The position is captured during the call because its argument points into the handler's
    // stack local, which is gone once the handler returns.
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([this](GuestContext&, const FakeCall& k) {
      placed_ = floats_at(k.args[0], 4);
    });
    take_ = &fake(guest_addr::InteractiveNpc_AttachHeldItem, "Take").pops(8).returns(1);
    release_ = &fake(guest_addr::InteractiveNpc_DetachHeldItem, "Release");
    base_ = &fake(guest_addr::RegisteredObject_HandleAttachmentRecord, "Base").pops(16).returns(0x42);
  }
  void event(uint8_t kind, uint32_t id) {
    st8(kEvent, kind);
    st32(kEvent + 12, id);
  }
  // The four arguments are item, entry, param and event, and the expected 16 is the number of
  // bytes popped for them.
  uint32_t handle() {
    EXPECT_EQ(call_this(SequenceObject_HandleModelEvent, kObj, kItem, kEntry, 0x99u, kEvent), 16);
    return c.g_eax;
  }
  std::vector<float> placed_;
  FakeGuestFunction *find_, *apply_, *set_pos_, *take_, *release_, *base_;
};

TEST_F(SequenceEventsTest, PlaceEventPutsTheNewNodeAtTheRequester) {
  event(5, 0x1500000A);
  // A flag already set shows that the handler adds its bit rather than overwriting the byte: 0x40
  // turns into 0x41.
  st8(kNode + 124, 0x40);
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Apply", "SetPosition"}));
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x77u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(apply_->call(0).ecx, kItem);
  EXPECT_EQ(apply_->call(0).args[0], 0x99u);
  EXPECT_EQ(apply_->call(0).args[1], kEntry);
  EXPECT_EQ(apply_->call(0).args[2], kEvent);
  EXPECT_EQ(set_pos_->call(0).ecx, kNode);
  EXPECT_EQ(placed_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kNode + 124), 0x41);

  // The faults pile up and are not undone, so they run from the last step to the first: no node,
  // then no scene object, then no requester. Each new fault stops the handler earlier than the one
  // before, and the answer stays 1 without a call to the base.
  for (int missing = 0; missing < 3; ++missing) {
    clear_calls();
    if (missing == 0) apply_->returns(0);
    if (missing == 1) st32(kRequester + 4, 0);
    if (missing == 2) find_->returns(0);
    EXPECT_EQ(handle(), 1u);
    EXPECT_EQ(set_pos_->count(), 0u);
    EXPECT_EQ(base_->count(), 0u);
  }
}

TEST_F(SequenceEventsTest, OtherEventsGoToTheBaseHandler) {
  struct Case {
    uint8_t kind;
    uint32_t id;
    uint32_t requester;
  };
  // The first case is a proper place event lacking a requester id, the next two cross the kinds
  // and ids of the recognised pairs, and the last matches neither.
  for (const Case& k : {Case{5, 0x1500000A, 0}, Case{5, 0x15000008, 0x77}, Case{2, 0x1500000A, 0x77},
                        Case{3, 0x15000004, 0x77}}) {
    clear_calls();
    event(k.kind, k.id);
    st32(kObj + 1028, k.requester);
    // The base's own answer has to come back unchanged.
    EXPECT_EQ(handle(), 0x42u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
    const FakeCall& b = base_->call(0);
    EXPECT_EQ(b.ecx, kObj);
    EXPECT_EQ(b.args[0], kItem);
    EXPECT_EQ(b.args[1], kEntry);
    EXPECT_EQ(b.args[2], 0x99u);
    EXPECT_EQ(b.args[3], kEvent);
  }
}

TEST_F(SequenceEventsTest, TakeEventHandsTheItemToTheRequester) {
  event(2, 0x15000008);
  // A different old value shows that an accepted take replaces the entry.
  st32(kObj + 1280, 0x5);
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(take_->call(0).ecx, kRequester);
  EXPECT_EQ(take_->call(0).args[0], 0x590000u);
  // The payload starts 16 bytes into the event and is passed by address.
  EXPECT_EQ(take_->call(0).args[1], kEvent + 16);
  EXPECT_EQ(ld32(kObj + 1280), kEntry);

  st32(kObj + 1280, 0x5);
  take_->returns(0);  // refused: the entry stays
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(ld32(kObj + 1280), 0x5u);

  clear_calls();
  st32(kObj + 1028, 0);  // swallowed without a requester
  EXPECT_EQ(handle(), 1u);
  EXPECT_TRUE(call_log().empty());
}

// Three states are tried in turn: requester found, requester id set but not found, and no
// requester id at all.
TEST_F(SequenceEventsTest, ReleasePartnerItem) {
  st32(kObj + 1280, kEntry);
  EXPECT_EQ(call_this(SequenceObject_ReleasePartnerItem, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Release"}));
  EXPECT_EQ(release_->call(0).ecx, kRequester);
  EXPECT_EQ(ld32(kObj + 1280), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);

  clear_calls();  // requester gone: both words cleared anyway
  st32(kObj + 1280, kEntry);
  st32(kObj + 1028, 0x77);
  find_->returns(0);
  EXPECT_EQ(call_this(SequenceObject_ReleasePartnerItem, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
  EXPECT_EQ(ld32(kObj + 1280), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);

  clear_calls();  // no requester: nothing changes
  // The requester id is still 0 from the block above, so restoring the entry alone gives the third
  // state.
  st32(kObj + 1280, kEntry);
  EXPECT_EQ(call_this(SequenceObject_ReleasePartnerItem, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 1280), kEntry);
}

// Adds what the update reads on top of the event fixture: a camera owner whose point sits at
// +1192, with the position at +28 of that point, and the two float constants in guest memory.
class SequenceUpdateTest : public SequenceEventsTest {
 protected:
  void SetUp() override {
    SequenceEventsTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1192, kPoint);
    put_floats(kPoint + 28, {5.0f, 6.0f, 7.0f});
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kObj + 1032, kItem);
    // Imitates the callee's contract: it stores the code at the first argument and returns that
    // same address, through which the update reads it. The vector is copied here because it lives
    // on the update's stack.
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      point_ = floats_at(k.args[1], 4);
      st16(k.args[0], 0x0312);
      g.g_eax = k.args[0];
    });
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    mode_ = &fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
    cues_ = &fake(guest_addr::SequenceObject_PostSoundCues, "Cues");
  }
  std::vector<float> point_;
  FakeGuestFunction *locate_, *axes_, *mode_, *cues_;
};

// With 1.0 of lead-in and a step of 0.5, the first update leaves 0.5, the second reaches 0.0 and
// ends the lead-in, and the third advances the elapsed count to 0.5. Cues are posted in each of
// the three.
TEST_F(SequenceUpdateTest, LeadInRunsOutThenTheElapsedFramesAdvance) {
  st32(kObj + 1100, 0x80000000u);
  stf32(kObj + 1108, 1.0f);
  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Locate", "Axes", "Cues"}));
  EXPECT_EQ(locate_->call(0).ecx, guest_data::AssetManager);
  // The fourth component is written as 0 and does not come from the point.
  EXPECT_EQ(point_, (std::vector<float>{5.0f, 6.0f, 7.0f, 0.0f}));
  EXPECT_EQ(ld16(kScene + 340), 0x0312u);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1284);
  EXPECT_EQ(ldf32(kObj + 1108), 0.5f);

  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);  // exactly at the end
  EXPECT_EQ(ldf32(kObj + 1108), 0.0f);
  EXPECT_EQ(ld32(kObj + 1100), 0u);
  ASSERT_EQ(mode_->count(), 1u);
  EXPECT_EQ(mode_->call(0).ecx, kItem);
  EXPECT_EQ(mode_->call(0).args[0], 0u);
  // The update that ends the lead-in does not advance the elapsed count as well.
  EXPECT_EQ(ldf32(kObj + 1104), 0.0f);

  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1104), 0.5f);
  EXPECT_EQ(cues_->count(), 3u);
}

TEST_F(SequenceUpdateTest, NoItemFlagAnswersMinusOneAndANaNLeadInNeverEnds) {
  // Sets the lead-in bit and the no-item bit together. The latter wins: the result is -1, no cues
  // are posted and the lead-in keeps its 1.0, although an item is present.
  st32(kObj + 1100, 0x80000001u);
  stf32(kObj + 1108, 1.0f);
  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Locate", "Axes"}));
  EXPECT_EQ(ldf32(kObj + 1108), 1.0f);

  st32(kObj + 1100, 0x80000000u);
  // This bit pattern is a quiet NaN. Subtracting the step leaves it a NaN, and the comparison with
  // zero is unordered, so the flag stays set and no mode change follows.
  st32(kObj + 1108, 0x7FC00000u);
  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1100), 0x80000000u);
  EXPECT_EQ(mode_->count(), 0u);

  clear_calls();  // without an item the clocks stay
  st32(kObj + 1032, 0);
  st32(kObj + 1100, 0);
  EXPECT_EQ(call_this(SequenceObject_Update, kObj), 0);
  // A missing item gives the normal answer 2; -1 is tied to the flag, not to the item word.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Locate", "Axes"}));
}

TEST_F(SequenceUpdateTest, ItemModeSwitches) {
  EXPECT_EQ(call_this(SequenceObject_SetItemMode1, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(mode_->call(0).args[0], 1u);
  EXPECT_EQ(call_this(SequenceObject_SetItemMode0, kObj), 0);
  EXPECT_EQ(mode_->call(1).args[0], 0u);
  // Without an item the switch makes no call, so the count stays at two, yet the answer is still
  // 0.
  st32(kObj + 1032, 0);
  EXPECT_EQ(call_this(SequenceObject_SetItemMode0, kObj), 0);
  EXPECT_EQ(mode_->count(), 2u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace sequence_events_test
