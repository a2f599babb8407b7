/*
 * Tests the screen item's creation, destruction, binding to a record and track selection on
 * hand-written guest memory, with keyframe evaluation and resource binding faked. put_record()
 * packs tracks the way the item code walks them and returns their addresses, which tests compare
 * with the pointers stored in the item. Where a field left alone must be told from one that was
 * written, a marker such as 0xEEEEEEEE or 0x222 goes in before the call. A derived fixture adds a
 * small tree of items to follow track selection down through children.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_item_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kBlock = 0x520000;

class ScreenItemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Samples the byte at +761 during the evaluation, because BindRecord changes it as soon as the
    // evaluation returns.
    eval_ = &fake(guest_addr::ScreenItemA_EvaluateKeyframes, "Eval").does(
        [this](GuestContext&, const FakeCall& k) { bound_at_eval_ = ld8(k.ecx + 761); });
    bind_ = &fake(guest_addr::ScreenObject_BindResource, "Bind").pops(12);
  }
  // A record at r with tracks {key, keyframe count}; returns the address of each track.
  std::vector<uint32_t> put_record(uint32_t r, const std::vector<std::pair<uint32_t, uint8_t>>& tracks) {
    st32(r + 52, static_cast<uint32_t>(tracks.size()));
    std::vector<uint32_t> at;
    uint32_t t = r + 56;
    for (auto [key, n] : tracks) {
      at.push_back(t);
      st32(t, key);
      st8(t + 4, n);
      // Steps over the 8-byte head and n keyframes of 24 bytes. The keyframes are left unwritten,
      // which is enough while evaluation is faked.
      t += 8 + 24u * n;
    }
    return at;
  }
  FakeGuestFunction* eval_;
  FakeGuestFunction* bind_;
  // 0xFF is neither of the two values the code stores, so an evaluation that never ran cannot pass
  // the check.
  uint32_t bound_at_eval_ = 0xFF;
};

TEST_F(ScreenItemTest, ConstructClearsLinksAndCurrentKeyframe) {
  auto& base = fake(guest_addr::ScreenObjectA_ctor, "Base").returns(kItem);
  // Marks +720 to +815, the last 24 words of the 816-byte item, so cleared fields and untouched
  // ones can both be recognised.
  guest_fill32(kItem + 720, 0xEEEEEEEEu, 24);
  EXPECT_EQ(call_this(ScreenItemA_Construct, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(base.calls()[0].ecx, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ScreenItemA_vtable);
  for (uint32_t off : {732u, 736u, 740u, 744u, 748u, 752u, 768u, 776u, 788u, 792u, 796u, 800u, 804u,
                       808u, 812u}) {
    EXPECT_EQ(ld32(kItem + off), 0u) << off;
  }
  EXPECT_EQ(ld8(kItem + 763), 0u);
  // Left as the base left them.
  EXPECT_EQ(ld32(kItem + 756), 0xEEEEEEEEu);
  EXPECT_EQ(ld8(kItem + 760), 0xEEu);
  EXPECT_EQ(ld8(kItem + 762), 0xEEu);
  EXPECT_EQ(ld32(kItem + 772), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kItem + 780), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kItem + 784), 0xEEEEEEEEu);
}

TEST_F(ScreenItemTest, CreateAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  fake(guest_addr::ScreenObjectA_ctor, "Base").returns(kBlock);
  EXPECT_EQ(call_std(ScreenItemA_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.calls()[0].args[0], 816u);
  EXPECT_EQ(ld32(kBlock), guest_data::ScreenItemA_vtable);
  alloc.returns(0);
  // Emptied so that the log shows the failing attempt alone: no constructor call may follow an
  // allocation that returned 0.
  clear_calls();
  call_std(ScreenItemA_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(ScreenItemTest, DestroyFreesPrivateCopyOnce) {
  auto& base = fake(guest_addr::ScreenBase_Destruct, "Base");
  uint32_t vtable_at_base = 0;
  // The vtable is read inside the base destructor, the moment by which it must already be the base
  // class's.
  base.does([&](GuestContext&, const FakeCall& k) { vtable_at_base = ld32(k.ecx); });
  expect_deleting_dtor(ScreenItemA_DeletingDtor, guest_addr::MemFree,
                       [&]() {
                         // Gives the item a private copy at kBlock and shared keys at 0x530000.
                         // After destruction the active pointer must have moved to the shared keys
                         // and the flag must be 0.
                         st8(kItem + 762, 1);
                         st32(kItem + 776, kBlock);
                         st32(kItem + 772, 0x530000);
                         return kItem;
                       },
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld8(self + 762), 0u);
                         EXPECT_EQ(ld32(self + 776), 0x530000u);
                         EXPECT_EQ(vtable_at_base, guest_data::ScreenObjectA_vtable);
                       });
  // Without a private copy nothing is freed by the destructor itself.
  auto& free = fake(guest_addr::MemFree, "MemFree");
  st8(kItem + 762, 0);
  call_this(ScreenItemA_Destruct, kItem);
  EXPECT_TRUE(free.calls().empty());
  ASSERT_FALSE(base.calls().empty());
  EXPECT_EQ(base.calls().back().ecx, kItem);
}

TEST_F(ScreenItemTest, BindRecordSetsTrackResourceTintAndModes) {
  put_record(kRec, {{0x61000048u, 3}});
  st32(kRec + 8, 0x06000010u);
  st32(kRec + 12, 0x01000099u);
  st32(kRec + 16, 0xFFFFFFFFu);
  put_floats(kRec + 36, {0.25f, 0.75f, 0.125f, 0.5f});
  // 0x16 is 0x10 + 0x4 + 0x2: the shadow bit plus two competing mode bits, of which 0x2 decides
  // and gives mode 4.
  st16(kRec + 6, 0x16);
  st8(kRec + 4, 0x1);
  // Leftovers of earlier use, a tint in progress, the private flag and a finished play state, all
  // of which binding has to reset.
  put_floats(kItem + 296, {0.3f, 0.1f});
  st32(kItem + 304, 4);
  st8(kItem + 762, 1);
  st32(kItem + 728, 4);
  EXPECT_EQ(call_this(ScreenItemA_BindRecord, kItem, kRec), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kItem + 768), kRec);
  EXPECT_EQ(ld8(kItem + 762), 0u);
  EXPECT_EQ(ld32(kItem + 780), kRec + 56);
  EXPECT_EQ(ld32(kItem + 784), 3u);
  // The first track starts at +56 and its keyframes follow the 8-byte head, hence +64 for both
  // pointers.
  EXPECT_EQ(ld32(kItem + 776), kRec + 64);
  EXPECT_EQ(ld32(kItem + 772), kRec + 64);
  EXPECT_EQ(ld32(kItem + 728), 0u);
  EXPECT_EQ(bound_at_eval_, 0u);
  EXPECT_EQ(ld8(kItem + 761), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Eval", "Bind"}));
  EXPECT_EQ(bind_->calls()[0].ecx, kItem);
  // The asset id is passed before the resource id, the reverse of their order in the record (+12
  // and +8).
  EXPECT_EQ(std::vector<uint32_t>(bind_->calls()[0].args, bind_->calls()[0].args + 3),
            (std::vector<uint32_t>{0x01000099u, 0x06000010u, 0}));
  EXPECT_EQ(floats_at(kItem + 428, 4), (std::vector<float>{640.0f, 480.0f, 1.0f, 1.0f}));
  EXPECT_EQ(floats_at(kItem + 616, 4), (std::vector<float>{0.25f, 0.75f, 0.125f, 0.5f}));
  EXPECT_EQ(floats_at(kItem + 296, 2), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(ld32(kItem + 304), 0u);
  EXPECT_EQ(ld32(kItem + 348), 4u);  // bit 1 wins over bit 2
  EXPECT_EQ(ld8(kItem + 688), 1u);
  EXPECT_EQ(ld32(kItem + 224), 24u);
}

TEST_F(ScreenItemTest, BindRecordModesAndResourceChoices) {
  // In turn: the own resource preferred to the alternative, the alternative used with its fixed
  // asset id, neither present and so no binding, and the lowest mode bit winning over the other
  // two.
  struct Case {
    uint16_t modes;
    uint32_t resource, alternative, mode;
    std::vector<uint32_t> bind;  // asset, id; empty: no binding
  } cases[] = {{0x0, 5, 6, 2, {0x77, 5}},
               {0x1, 0xFFFFFFFFu, 6, 2, {0x0100002Du, 6}},
               {0x4, 0xFFFFFFFFu, 0xFFFFFFFFu, 7, {}},
               {0x7, 5, 0xFFFFFFFFu, 2, {0x77, 5}}};
  for (const Case& k : cases) {
    put_record(kRec, {{1, 1}});
    st16(kRec + 6, k.modes);
    st32(kRec + 8, k.resource);
    st32(kRec + 12, 0x77);
    st32(kRec + 16, k.alternative);
    // The 5.0 must survive in the two cases without an own resource.
    put_floats(kItem + 428, {5.0f});
    st8(kItem + 688, 0);
    // No case sets bit 0 of the build flags, so this 3 must still be there after binding.
    st32(kItem + 224, 3);
    clear_calls();
    call_this(ScreenItemA_BindRecord, kItem, kRec);
    EXPECT_EQ(ld32(kItem + 348), k.mode) << k.modes;
    EXPECT_EQ(ld8(kItem + 688), 0u);
    EXPECT_EQ(ld32(kItem + 224), 3u);
    if (k.bind.empty()) {
      EXPECT_TRUE(bind_->calls().empty());
    } else {
      ASSERT_EQ(bind_->calls().size(), 1u);
      EXPECT_EQ(bind_->calls()[0].args[0], k.bind[0]);
      EXPECT_EQ(bind_->calls()[0].args[1], k.bind[1]);
    }
    // The model position is set only with the record's own resource.
    EXPECT_EQ(floats_at(kItem + 428, 1)[0], k.resource == 5 ? 640.0f : 5.0f) << k.modes;
  }
}

TEST_F(ScreenItemTest, BindRecordEdgeCases) {
  // A first track without keyframes keeps the keyframe pointers.
  put_record(kRec, {{1, 0}});
  // With both ids absent, resource binding stays out of the picture.
  st32(kRec + 8, 0xFFFFFFFFu);
  st32(kRec + 16, 0xFFFFFFFFu);
  st32(kItem + 772, 0x111);
  st32(kItem + 776, 0x222);
  st32(kItem + 784, 9);
  call_this(ScreenItemA_BindRecord, kItem, kRec);
  EXPECT_EQ(ld32(kItem + 784), 0u);
  EXPECT_EQ(ld32(kItem + 772), 0x111u);
  EXPECT_EQ(ld32(kItem + 776), 0x222u);
  // A null record changes nothing.
  st32(kItem + 768, 0x333);
  clear_calls();
  // Preset to all ones, so a function that cleared AL alone would be caught.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(ScreenItemA_BindRecord, kItem, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);  // false, in all of EAX
  EXPECT_EQ(ld32(kItem + 768), 0x333u);
  EXPECT_TRUE(call_log().empty());
}

constexpr uint32_t kChild = 0x501000, kGrandchild = 0x502000, kOther = 0x503000, kOtherChild = 0x504000;

class SelectTrackTest : public ScreenItemTest {
 protected:
  void SetUp() override {
    ScreenItemTest::SetUp();
    private_ = &fake(guest_addr::ScreenItemA_SetKeyframesPrivate, "Private").pops(4);
    // kItem and kChild and kGrandchild have key 0x49; kOther lacks it, but its child has it.
    tracks_ = put_record(kRec, {{0x48, 2}, {0x49, 3}, {0x4A, 0}});
    put_record(kRec + 0x1000, {{0x49, 1}});
    put_record(kRec + 0x2000, {{0x48, 1}});
    for (auto [item, rec] : {std::pair{kItem, kRec}, {kChild, kRec + 0x1000}, {kGrandchild, kRec + 0x1000},
                             {kOther, kRec + 0x2000}, {kOtherChild, kRec + 0x1000}}) {
      st32(item + 768, rec);
      // Each item starts as playing, looping and at frame 3, so a reset and an untouched item look
      // different.
      st32(item + 728, 1);
      st8(item + 760, 1);
      put_floats(item + 756, {3.0f});
    }
    // kItem has the children kChild and kOther, linked as siblings; kGrandchild hangs below kChild
    // and kOtherChild below kOther.
    st32(kItem + 796, kChild);
    st32(kChild + 804, kOther);
    st32(kChild + 796, kGrandchild);
    st32(kOther + 796, kOtherChild);
  }
  FakeGuestFunction* private_;
  std::vector<uint32_t> tracks_;
};

TEST_F(SelectTrackTest, SelectsHereAndInChildrenWithTheKey) {
  EXPECT_EQ(call_this(ScreenItemA_SelectTrack, kItem, 0x49u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kItem + 780), tracks_[1]);
  // The track before it takes 8 + 2 * 24 = 56 bytes, which puts this one at record + 112.
  EXPECT_EQ(tracks_[1], kRec + 56 + 8 + 48);
  EXPECT_EQ(ld32(kItem + 784), 3u);
  EXPECT_EQ(ld32(kItem + 776), tracks_[1] + 8);
  EXPECT_EQ(ld32(kItem + 772), tracks_[1] + 8);
  for (uint32_t item : {kItem, kChild, kGrandchild}) {
    EXPECT_EQ(ld32(item + 728), 0u) << std::hex << item;
    EXPECT_EQ(floats_at(item + 756, 1)[0], 0.0f);
    EXPECT_EQ(ld8(item + 760), 0u);
  }
  EXPECT_EQ(ld32(kChild + 780), kRec + 0x1000 + 56);
  // kOther has no such track: untouched, and its child is not visited.
  EXPECT_EQ(ld32(kOther + 728), 1u);
  EXPECT_EQ(ld32(kOtherChild + 728), 1u);
  // One call for each of the three items that switched, and none from kOther's branch.
  ASSERT_EQ(private_->calls().size(), 3u);
  EXPECT_EQ(private_->calls()[0].ecx, kItem);
  EXPECT_EQ(private_->calls()[0].args[0], 0u);
  // Each item drops its private keys before it is evaluated, and a parent finishes both steps
  // before its children start.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Private", "Eval", "Private", "Eval", "Private", "Eval"}));
}

TEST_F(SelectTrackTest, MissingKeyChangesNothing) {
  // Starts at kOther itself, whose record has key 0x48 but not 0x49.
  EXPECT_EQ(call_this(ScreenItemA_SelectTrack, kOther, 0x49u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kOther + 728), 1u);
  // The track with key 0x48 is still in memory; a track count of 0 must keep the search from
  // looking at it.
  st32(kRec + 52, 0);
  call_this(ScreenItemA_SelectTrack, kItem, 0x48u);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(SelectTrackTest, EmptyTrackClearsKeyframePointers) {
  st32(kItem + 772, 0x111);
  st32(kItem + 776, 0x222);
  // Key 0x4A exists but has no keyframes, so selection succeeds and the old pointers are replaced
  // by 0.
  call_this(ScreenItemA_SelectTrack, kItem, 0x4Au);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kItem + 784), 0u);
  EXPECT_EQ(ld32(kItem + 772), 0u);
  EXPECT_EQ(ld32(kItem + 776), 0u);
}

}  // namespace screen_item_test
