/*
 * Drives the contact walk and its notify step over a small guest memory layout with every outside
 * call faked. Fields of the fixture choose what the fakes answer: the object's own volume or
 * attached ones, how many volumes exist on either side, and the shape test's verdict for each
 * pair. The response fake snapshots the hit record as it is called, because the walk keeps
 * rewriting that record. The tests then compare these snapshots, the call counts and the flags
 * passed to the queries.
 */
#include "title/game/progress_flags/character_contact.h"

#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace character_contact_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharScene = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kObject = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot47 = 0x700000;
constexpr uint32_t kSlot49 = 0x700100;
constexpr uint32_t kHit = 0x550000;

class CharacterContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kCharScene);
    st32(kScene + 324, kObject);
    st32(kObject, kVtable);
    // A slot's byte offset is its index times 4: 47 gives 188 and 49 gives 196.
    st32(kVtable + 188, kSlot47);
    st32(kVtable + 196, kSlot49);
    st32(kChar + 2020, 0x8);
    put_floats(kChar + 2132, {1, 2, 3, 4});
    put_floats(kChar + 1584, {5, 6, 7, 8});
    // The two slots answer with different values, so the value in eax tells which one was called.
    slot47_ = &fake(kSlot47, "slot 47").pops(4).returns(0x47);
    slot49_ = &fake(kSlot49, "slot 49").pops(4).returns(0x49);
    fake(guest_addr::GetActiveCharacterKindMask, "KindMask").returns(0x2000);
    own_ = &fake(guest_addr::InvokeLinked324Slot75, "InvokeLinked324Slot75").does([this](GuestContext& g, const FakeCall& k) {
      st16(k.args[0] + 44, own_mask_);
      // Kind 1 marks the object's own volume and kind 3 an attached one, which lets a recorded
      // response show where its volume came from.
      st8(k.args[0] + 47, 1);
      g.set_al(own_answer_);
    });
    // A nonzero answer sends the walk to the attached volumes, zero to the object's own volume.
    state_ = &fake(guest_addr::GameObject_TryStateStep, "TryStateStep").does([this](GuestContext& g, const FakeCall&) { g.set_al(use_attachments_); });
    shape_ = &fake(guest_addr::ShapePair_Test, "ShapePair_Test").does([this](GuestContext& g, const FakeCall&) {
      // Verdicts are used up from the front, one for each pair tested; when none are left the pair
      // does not touch.
      g.set_al(shape_answers_.empty() ? 0 : shape_answers_.front());
      if (!shape_answers_.empty()) shape_answers_.erase(shape_answers_.begin());
    });
    respond_ = &fake(guest_addr::Character_RespondToContact, "RespondToContact").pops(8).does([this](GuestContext&, const FakeCall& k) {
      responses_.push_back({k.args[0], ld32(kHit + 56), ld32(kHit + 64), ld32(kHit)});
    });
    volume_ = &fake(guest_addr::ActiveCharacter_GetContactVolume, "GetContactVolume").does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "QueryAttachments").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // The continuation is the index of the volume to hand out, and the answer is that index plus
      // 1. With two volumes the continuations 0, 1 and 2 give 1, 2 and 0. Masks run 0x100, 0x101,
      // so each volume can be recognised.
      uint32_t n = k.args[3];
      size_t count = g.g_ecx == kCharScene ? char_volumes_ : object_volumes_;
      if (n < count) {
        st16(k.args[1] + 44, 0x100 + n);
        st8(k.args[1] + 47, 3);
        g.g_eax = n + 1;
      } else {
        g.g_eax = 0;
      }
    });
  }
  void record(uint32_t point, uint32_t query, uint32_t mask = 0xFFFF, uint8_t stop = 0) {
    guest_fill(kHit, 0, 72);
    // The query flags get a value that no volume mask here uses, so the log shows whether a query
    // went out before or after a contact.
    st32(kHit, 0x77);
    st32(kHit + 4, point);
    st32(kHit + 56, mask);
    st8(kHit + 60, stop);
    st32(kHit + 64, query);
  }
  uint8_t handle() {
    // Two 4-byte arguments are popped by the callee, hence 8.
    EXPECT_EQ(call_this(Character_HandlePointTarget, kChar, kScene, kHit), 8);
    return c.al();
  }
  struct Response {
    uint32_t answer, kind, query, mask;
    bool operator==(const Response&) const = default;
  };
  FakeGuestFunction *slot47_, *slot49_, *own_, *state_, *shape_, *respond_, *volume_, *query_;
  uint16_t own_mask_ = 0;
  uint8_t own_answer_ = 1, use_attachments_ = 0;
  std::vector<uint8_t> shape_answers_;
  std::vector<Response> responses_;
  size_t char_volumes_ = 0, object_volumes_ = 0;
};

TEST_F(CharacterContactTest, NotifyPicksTheSlotByQuery) {
  for (auto [query, slot, answer] : {std::tuple<uint32_t, FakeGuestFunction*, uint32_t>{0, slot49_, 0x49},
                                     std::tuple<uint32_t, FakeGuestFunction*, uint32_t>{1, slot47_, 0x47}}) {
    record(0, query);
    EXPECT_EQ(call_this(Character_NotifyContactObject, kChar, kObject, kHit), 8);
    EXPECT_EQ(c.g_eax, answer);
    EXPECT_EQ(ld32(kHit + 64), 0x2008u);
    EXPECT_EQ(floats_at(kHit + 24, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(slot->call(0).args[0], kHit);
    EXPECT_EQ(slot->call(0).ecx, kObject);
  }
  // Query 2 fits neither slot: the answer is 0 and even the kind mask is not asked for.
  record(0, 2);
  clear_calls();
  EXPECT_EQ(call_this(Character_NotifyContactObject, kChar, kObject, kHit), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CharacterContactTest, SolidQueryOnTheObjectsOwnVolume) {
  // Caller mask 0x4 shares a bit with volume mask 0x6, so the pair reaches the shape test.
  record(0x10000005u, 1, 0x4);
  own_mask_ = 0x6;
  shape_answers_ = {1};
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(ld8(kChar + 1632), 1u);
  EXPECT_EQ(volume_->call(0).args[0], kChar + 1584);
  ASSERT_EQ(responses_.size(), 1u);
  // The response sees the answer of slot 47, the volume's kind, the caller's query and the mask.
  EXPECT_EQ(responses_[0], (Response{0x47, 1, 1, 0x6}));
  EXPECT_EQ(floats_at(kHit + 40, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(shape_->call(0).args[0], kChar + 1584);
  EXPECT_EQ(shape_->call(0).args[2], kScene);
  // Already fetched this frame: no fetch; the mask rule and bit 0x10.
  volume_->clear();
  record(0x10000005u, 1, 0x1);
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(volume_->count(), 0u);
  EXPECT_EQ(shape_->count(), 1u);  // mask 0x6 shares nothing with 0x1
  // Here the masks do share a bit, but it is the skip bit, so the shape count stays at 1.
  own_mask_ = 0x10;
  record(0x10000005u, 1, 0x10);
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(shape_->count(), 1u);
  // Mask 0 passes the rule, which the extra shape test proves; the result is 0 because the shapes
  // do not touch.
  own_mask_ = 0;
  shape_answers_ = {0};
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(shape_->count(), 2u);
}

TEST_F(CharacterContactTest, GatesBeforeAnyTest) {
  record(0x10000005u, 1);
  st32(kObject + 92, 5);
  st32(kObject + 484, 3);  // 5 - 3 = 2: refused
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(own_->count(), 0u);
  // Read as signed this is -1, which passes whatever the other counter holds.
  st32(kObject + 484, 0xFFFFFFFFu);  // negative: passes
  own_answer_ = 0;
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(own_->count(), 1u);
  own_answer_ = 1;
  // The object's volume is now available but the character's fetch fails, so the walk ends before
  // a shape test.
  volume_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  EXPECT_EQ(handle(), 0u);
  EXPECT_EQ(shape_->count(), 0u);
  // A scene without a game object is refused first.
  st32(kScene + 324, 0);
  EXPECT_EQ(handle(), 0u);
}

TEST_F(CharacterContactTest, ReactingQueryWalksEveryPair) {
  record(0x1000000Eu, 0);
  use_attachments_ = 1;
  char_volumes_ = 2;
  object_volumes_ = 2;
  // Pairs are tested with the object's volume changing fastest, so the two contacts are first with
  // first and second with second.
  shape_answers_ = {1, 0, 0, 1};
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(shape_->count(), 4u);
  ASSERT_EQ(responses_.size(), 2u);
  EXPECT_EQ(responses_[0], (Response{0x49, 3, 0, 0x100}));
  EXPECT_EQ(responses_[1], (Response{0x49, 3, 0, 0x101}));
  // The next character volume is asked with the mask of the object volume last touched.
  std::vector<uint32_t> flags;
  for (const FakeCall& k : query_->calls()) {
    if (k.ecx == kCharScene) flags.push_back(k.args[2]);
  }
  // 0x77 opens the walk, 0x100 is left by the contact in the first pair, and 0x101 by the one in
  // the last pair, which goes out with the query that finds no more volumes.
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x77, 0x100, 0x101}));
  // This point id takes its volumes from the character's scene, so the active character's fetch is
  // not used.
  EXPECT_EQ(volume_->count(), 0u);
}

TEST_F(CharacterContactTest, StopAtTheFirstContact) {
  record(0x1000000Eu, 0, 0xFFFF, 1);
  use_attachments_ = 1;
  char_volumes_ = 2;
  object_volumes_ = 2;
  shape_answers_ = {1, 1, 1, 1};
  // The contact that stops the walk still counts as a touch.
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(shape_->count(), 1u);
  EXPECT_EQ(responses_.size(), 1u);
  // The solid query through attachments refetches the volume after each contact.
  record(0x10000005u, 1);
  // With the byte already set there is no opening fetch, so the two counted calls are the
  // refetches after the two contacts.
  st8(kChar + 1632, 1);
  shape_answers_ = {1, 1};
  EXPECT_EQ(handle(), 1u);
  EXPECT_EQ(volume_->count(), 2u);
}

}  // namespace character_contact_test
