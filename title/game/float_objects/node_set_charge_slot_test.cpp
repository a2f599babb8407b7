/*
 * Runs the charge slot's guest functions against hand-laid memory, with each guest call they make
 * replaced by a recording fake. The base fixture lays out a slot, a character and nine findable
 * objects, and covers construction, shutdown, toggle and reset. The derived fixture adds the fakes
 * for the per-frame link and drives it through a helper that sets the state and runs one frame.
 * Offsets are written as plain numbers, so the tests also pin the memory layout. Fakes must be in
 * place before the call under test, and the logs and counts add up within a test.
 */
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace node_set_charge_slot_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kVt = 0x502000;
// Not real code, only an address that the slot's vtable points to and a fake answers at.
constexpr uint32_t kRefresh = 0x5F0000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kItem = 0x512000;
constexpr uint32_t kObjs = 0x520000;  // object of serial ID i at +0x1000 i
constexpr uint32_t kTargetVt = 0x540000;
constexpr uint32_t kMatchFn = 0x5F1000;
constexpr uint32_t kMessageFn = 0x5F2000;
// The node set starts 60 bytes into the slot, so one field can appear under two offsets: kSet +
// 168 is kSlot + 228, the reach, and kSet + 16 is the link's end.
constexpr uint32_t kSet = kSlot + 60;

// ID 3, for example, lives at 0x523000.
uint32_t obj(uint32_t id) { return kObjs + 0x1000 * id; }

// Base fixture: a slot with a faked refresh that answers 0, an active character that has an
// attachment point, and objects that are found only when their bit in live_ is set.
class NodeSetChargeSlotTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSlot, kVt);
    // The refresh is the third vtable entry, at byte 8.
    st32(kVt + 8, kRefresh);
    refresh_ = &fake(kRefresh, "Refresh").returns(0);
    st32(guest_data::ActiveCharacter, kChar);
    // Offset 4 holds an object's scene object and offset 8 its serial ID; the loop below lays out
    // the findable objects in the same way.
    st32(kChar + 4, kScene);
    st32(kChar + 8, 0x77);
    // Constants are powers of two where results are compared exactly, so dt = 0.5 and the easing
    // factors 0.5 and 0.25 bring in no rounding. FloatTenth is therefore 0.25 here, not 0.1.
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::Float_31BA14, {2.0f});
    put_floats(guest_data::PanSideSectorWidth, {10.0f});
    put_floats(guest_data::Float_30E270, {0.6f});
    put_floats(guest_data::FollowEasingFactor, {0.5f});
    put_floats(guest_data::FloatTenth, {0.25f});
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      // IDs outside 1..9 answer 0 before the shift is made, so ID 0 and stray values simply count
      // as not found.
      g.g_eax = k.args[0] >= 1 && k.args[0] <= 9 && ((live_ >> k.args[0]) & 1) ? obj(k.args[0]) : 0;
    });
    for (uint32_t i = 1; i <= 9; ++i) {
      st32(obj(i), kTargetVt);
      st32(obj(i) + 4, obj(i) + 0x800);
      st32(obj(i) + 8, i);
    }
    // The slot asks a target whether it matches through entry 45 and sends it the message through
    // entry 49.
    st32(kTargetVt + 4 * 45, kMatchFn);
    st32(kTargetVt + 4 * 49, kMessageFn);
    match_ = &fake(kMatchFn, "Match").pops(4).returns(1);
    // Copies the 17 words during the call, because the message sits in a guest local that is gone
    // once the update returns.
    message_ = &fake(kMessageFn, "Message").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 17; ++i) msg_.push_back(ld32(k.args[0] + 4 * i));
    });
    stop_ = &fake(guest_addr::LinkedNodeSet_Stop, "Stop");
    shown_ = &fake(guest_addr::LinkedNodeSet_SetShown, "Shown").pops(4);
    hide_ = &fake(guest_addr::LinkedNodeSet_HideAndSilence, "Hide");
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
    stoplist_ = &fake(guest_addr::Sound_StopList, "StopList");
    forward_ = &fake(guest_addr::ActiveCharacter_GetForwardAxis, "Forward").pops(4).does([](GuestContext&, const FakeCall& k) {
      put4(k.args[0], 0.0f, 0.0f, -1.0f, 0.0f);
    });
    // Returns the fixed point (1, 2, 3, 1), or fails without writing the output when has_attach_
    // is off.
    attach_ = &fake(guest_addr::ActiveCharacter_GetAttachPoint06, "Attach").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      if (has_attach_) put4(k.args[0], 1.0f, 2.0f, 3.0f, 1.0f);
      g.g_eax = has_attach_ ? 1 : 0;
    });
  }
  static void put4(uint32_t a, float x, float y, float z, float w) {
    stf32(a, x);
    stf32(a + 4, y);
    stf32(a + 8, z);
    stf32(a + 12, w);
  }
  // Bit i makes the object of serial ID i findable; tests combine bits such as (1 << 3) | (1 <<
  // 4).
  uint32_t live_ = 0;
  bool has_attach_ = true;
  std::vector<uint32_t> msg_;
  FakeGuestFunction *refresh_, *find_, *match_, *message_, *stop_, *shown_, *hide_, *active_, *stoplist_, *forward_, *attach_;
};

TEST_F(NodeSetChargeSlotTest, ConstructAndSetUp) {
  auto& construct = fake(guest_addr::LinkedNodeSet_Construct, "Construct");
  // A nonzero pattern over the whole slot shows which words the constructor clears and which it
  // leaves.
  guest_fill32(kSlot, 0xAAAAAAAA, 1536 / 4);
  EXPECT_EQ(call_this(NodeSetChargeSlot_Construct, kSlot), 0);
  EXPECT_EQ(c.g_eax, kSlot);
  EXPECT_EQ(ld32(kSlot), guest_data::NodeSetChargeSlot_vtable);
  EXPECT_EQ(ld32(kSlot + 4) | ld32(kSlot + 28) | ld32(kSlot + 32) | ld32(kSlot + 1504), 0u);
  // The charge time is not among the cleared fields.
  EXPECT_EQ(ld32(kSlot + 36), 0xAAAAAAAAu);
  EXPECT_EQ(construct.calls()[0].ecx, kSet);
  auto& setup = fake(guest_addr::SetUpItemGroup47, "SetUp").pops(4);
  EXPECT_EQ(call_this(NodeSetChargeSlot_SetUp, kSlot), 0);
  EXPECT_EQ(setup.calls()[0].ecx, kSet);
  EXPECT_EQ(setup.calls()[0].args[0], kChar);
}

TEST_F(NodeSetChargeSlotTest, ShutdownStopsHidesAndSilences) {
  // Gives the set an owner; without one the sound list would not be asked.
  st32(kSet + 196, kChar);
  active_->returns(1);
  EXPECT_EQ(call_this(NodeSetChargeSlot_Shutdown, kSlot), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Shown", "Active", "StopList"}));
  EXPECT_EQ(shown_->calls()[0].args[0], 0u);
  EXPECT_EQ(stoplist_->calls()[0].ecx, kSet + 332);
  // Sets the silent bit. The count stays at 1 over both shutdowns, so the second one did not reach
  // the sound stop.
  st32(kSet + 128, 0x10);
  call_this(NodeSetChargeSlot_Shutdown, kSlot);
  EXPECT_EQ(stoplist_->count(), 1u);
}

TEST_F(NodeSetChargeSlotTest, StartAimsTheLink) {
  // Starts from a level of 0.7 so that the zero expected below must have been written by the
  // start.
  put_floats(kSet + 160, {0.7f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(NodeSetChargeSlot_Toggle, kSlot, 1u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(kSet + 160, 3), (std::vector<float>{0.0f, 1.0f, 0.1f}));
  // Q = P + (2 x F) x 0.1.
  EXPECT_EQ(floats_at(kSet + 16, 4), (std::vector<float>{1.0f, 2.0f, 2.8f, 1.0f}));
  // The slot's saved target point gets the same value as the set's end.
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{1.0f, 2.0f, 2.8f, 1.0f}));
  EXPECT_EQ(floats_at(kSet + 32, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(floats_at(kSlot + 1532, 1)[0], 90.0f);
  EXPECT_EQ(lds32(kSlot + 56), 1);
}

TEST_F(NodeSetChargeSlotTest, StartWithoutAttachPointOrRefused) {
  has_attach_ = false;
  // A marker in the set's end: it must survive, since without an attachment point no end is worked
  // out.
  put_floats(kSet + 16, {9.0f});
  call_this(NodeSetChargeSlot_Toggle, kSlot, 1u);
  EXPECT_EQ(floats_at(kSet + 16, 1)[0], 9.0f);
  EXPECT_EQ(floats_at(kSet + 168, 1)[0], 0.1f);
  // The start still counts, and the state becomes started even though nothing was aimed.
  EXPECT_EQ(lds32(kSlot + 56), 1);
  // Second half: clears state and lifetime, then lets the refresh refuse. AL is 1 again, but
  // neither field moves.
  st32(kSlot + 56, 0);
  put_floats(kSlot + 1532, {0.0f});
  refresh_->returns(1);
  c.g_eax = 0;
  call_this(NodeSetChargeSlot_Toggle, kSlot, 1u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(lds32(kSlot + 56), 0);
  EXPECT_EQ(floats_at(kSlot + 1532, 1)[0], 0.0f);
}

TEST_F(NodeSetChargeSlotTest, RetireDeclinedWhileTheLifetimeRuns) {
  // Exactly the threshold, the smallest lifetime that still declines.
  put_floats(kSlot + 1532, {10.0f});
  call_this(NodeSetChargeSlot_Toggle, kSlot, 0u);
  EXPECT_EQ(ld32(kSlot + 28), 2u);
  // No lookup at all shows that the effects were left alone.
  EXPECT_EQ(find_->count(), 0u);
}

TEST_F(NodeSetChargeSlotTest, RetireFlagsTheEffects) {
  live_ = (1 << 3) | (1 << 4);
  st32(kSlot + 4, 3);
  st32(kSlot + 1504, 4);
  put_floats(kSlot + 1532, {10.0f});
  // The refresh must answer nonzero here, or the state would not become retiring.
  refresh_->returns(1);
  call_this(NodeSetChargeSlot_Toggle, kSlot, 2u);
  EXPECT_EQ(lds32(kSlot + 56), 3);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 20.0f);
  // Bit 0x20 in the word at 552 is what retiring an object leaves behind, and the later tests
  // check it the same way.
  EXPECT_EQ(ld32(obj(3) + 552), 0x20u);
  EXPECT_EQ(ld32(obj(4) + 552), 0x20u);
  EXPECT_EQ(stop_->count(), 1u);
  // Without the forcing flag after the lifetime ran down: no stop of the set.
  refresh_->returns(0);
  st32(kSlot + 56, 1);
  // Below the threshold of 10, so the request goes through without the force bit. The refresh
  // answers 0, which leaves the state at 1.
  put_floats(kSlot + 1532, {5.0f});
  call_this(NodeSetChargeSlot_Toggle, kSlot, 0u);
  EXPECT_EQ(lds32(kSlot + 56), 1);
  EXPECT_EQ(stop_->count(), 1u);
}

TEST_F(NodeSetChargeSlotTest, Reset) {
  put_floats(kSlot + 32, {1, 2, 3, 4});
  put_words(kSlot + 48, {1, 1, 2});
  // Fills the target ID, the four target point words, the hold and, as the last value, the
  // lifetime.
  put_floats(kSlot + 1508, {5, 6, 7, 8, 9, 10, 10});
  st32(guest_data::ActiveCharacter, 0);
  call_this(NodeSetChargeSlot_Reset, kSlot, 1u);
  EXPECT_EQ(c.al(), 0);
  // Without a character even the enabling reset must leave the fields as they are.
  EXPECT_EQ(floats_at(kSlot + 32, 1)[0], 1.0f);
  st32(guest_data::ActiveCharacter, kChar);
  EXPECT_EQ(call_this(NodeSetChargeSlot_Reset, kSlot, 1u), 4);
  EXPECT_EQ(c.al(), 1);
  for (uint32_t off : {32u, 36u, 40u, 44u, 48u, 52u, 56u, 1508u, 1512u, 1516u, 1520u, 1524u, 1528u})
    EXPECT_EQ(ld32(kSlot + off), 0u) << off;
  // The lifetime lies right after the hold but is not part of the reset.
  EXPECT_EQ(floats_at(kSlot + 1532, 1)[0], 10.0f);
  live_ = 1 << 5;
  st32(kSlot + 4, 5);
  // ID 6 is not live: the reset still looks it up, finds nothing and goes on.
  st32(kSlot + 1504, 6);
  call_this(NodeSetChargeSlot_Reset, kSlot, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(obj(5) + 552), 0x20u);
  EXPECT_EQ(find_->calls()[1].args[0], 6u);
  EXPECT_EQ(stop_->count(), 1u);
  EXPECT_EQ(hide_->count(), 1u);
}

// The per-frame link update.
class NodeSetLinkTest : public NodeSetChargeSlotTest {
 protected:
  // The base set-up has to run first, since it lays out the memory that the values below add to or
  // replace.
  void SetUp() override {
    NodeSetChargeSlotTest::SetUp();
    charge_ = &fake(guest_addr::ChargeSlot_UpdateCharge, "Charge");
    nstep_ = &fake(guest_addr::LinkedNodeSet_Step, "SetStep");
    // Reads the three vectors during the call for the same reason as the message: they are guest
    // locals of the update.
    start_ = &fake(guest_addr::LinkedNodeSet_Start, "SetStart").pops(12).does([this](GuestContext&, const FakeCall& k) {
      p_ = floats_at(k.args[0], 4);
      e_ = floats_at(k.args[1], 4);
      d_ = floats_at(k.args[2], 4);
    });
    // Hands the vector back unrotated, so d_ shows just the scaling by the reach, and records the
    // rotation it was given. The last rotation component is the ninth argument, read from the
    // stack past the return address and eight words.
    fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext& g, const FakeCall& k) {
      rot_ = {std::bit_cast<float>(k.args[5]), std::bit_cast<float>(k.args[6]), std::bit_cast<float>(k.args[7]),
              ldf32(k.esp + 4 + 32)};
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x2000);
    fake(guest_addr::Object_GetTargetPoint, "Point").pops(12).does([](GuestContext&, const FakeCall& k) {
      put4(k.args[0], 5.0f, 2.0f, 3.0f, 1.0f);
    });
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext& g, const FakeCall& k) {
      // The type word picks the ID: 7 for the effect bound to the character, 8 for the one at the
      // link's end. The live bit is set even when the spawn is told to fail.
      uint32_t id = k.args[1] == 0x040001A7 ? 7 : 8;
      live_ |= 1u << id;
      g.g_eax = spawn_ok_ ? obj(id) : 0;
    });
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
    // A lifetime and hold well above zero keep the countdowns from changing the state unless a
    // test lowers them.
    put_floats(kSlot + 1532, {50.0f});
    put_floats(kSlot + 1528, {5.0f});
    put_floats(kSlot + 228, {0.5f});
    // The scene object points 4 bytes into its item, while the item's rotation is laid out from
    // kItem itself.
    st32(kScene + 316, kItem + 4);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(kItem + 216, {1.0f, 1.0f, 1.0f, 1.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  // Runs exactly one frame from the given state. Reach, hold and lifetime carry over, so a second
  // call goes on from the first one's results.
  void link(int32_t state) {
    st32(kSlot + 56, static_cast<uint32_t>(state));
    EXPECT_EQ(call_this(NodeSetChargeSlot_UpdateLink, kSlot), 0);
  }
  bool spawn_ok_ = true;
  std::vector<float> p_, e_, d_, rot_;
  FakeGuestFunction *charge_, *nstep_, *start_, *spawn_, *bind_;
};

TEST_F(NodeSetLinkTest, LinksToAMatchingTarget) {
  // Only the target is live, so both effects must be spawned in this frame.
  live_ = 1 << 2;
  st32(kSlot + 1508, 2);
  link(2);
  EXPECT_EQ(call_log().front(), "Refresh");
  EXPECT_EQ(call_log()[1], "Charge");
  EXPECT_EQ(rot_, (std::vector<float>{1.1f, 1.2f, 1.3f, 1.4f}));
  EXPECT_EQ(d_, (std::vector<float>{0.0f, 0.1f, -0.5f, 0.0f}));  // 0.5 x (0, 0.2, -1, 0)
  EXPECT_EQ(match_->calls()[0].args[0], 0x2000u | (1u << 16) | (1u << 3));  // the kind bit with 0x10008
  ASSERT_EQ(msg_.size(), 17u);
  // Words the update does not fill must be zero; the point starts at word 10 and the flags are
  // word 16.
  EXPECT_EQ(msg_[6] | msg_[7] | msg_[8] | msg_[9], 0u);
  EXPECT_EQ(msg_[10], bits(1.0f));  // the attachment point, not the target point
  EXPECT_EQ(msg_[16], 0x2000u | (1u << 19) | (1u << 16) | (1u << 3));  // the kind bit with 0x90008
  EXPECT_EQ(floats_at(kSlot + 1512, 4), (std::vector<float>{5.0f, 2.0f, 3.0f, 1.0f}));
  // k = 0.5 below the limit: E = P + 0.5 (T - P); the reach eased twice.
  EXPECT_EQ(p_, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(e_, (std::vector<float>{3.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kSlot + 228, 1)[0], 0.8125f);  // 0.75, then + 0.25 x 0.25
  // Hold and lifetime each lose one dt of 0.5, and the hold is still positive, so the state stays
  // 2.
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 4.5f);
  EXPECT_EQ(floats_at(kSlot + 1532, 1)[0], 49.5f);
  EXPECT_EQ(lds32(kSlot + 56), 2);
  // Both effects made: the bound one at the attachment point, the other at the link's end.
  EXPECT_EQ(bind_->calls()[0].ecx, obj(7));
  // The bind names the character by its serial ID, not by its address.
  EXPECT_EQ(bind_->calls()[0].args[0], 0x77u);
  EXPECT_EQ(ld32(kSlot + 4), 7u);
  EXPECT_EQ(ld32(kSlot + 1504), 8u);
  EXPECT_EQ(nstep_->calls()[0].ecx, kSet);
  EXPECT_EQ(call_log().back(), "SetStep");
}

// The link end E = P + k (T - P) keeps T - P unrounded: k 0.45, P (2.27, 1.28, 2.53, 1),
// T (-6.302, 18.055, -3.323, 1). Worked out with exact fractions, each step rounded to 53 or 24
// bits and E to float; a float difference gives x 0xBFCB2FEE and z 0xBDD4AF37 at 0x037F.
TEST_F(NodeSetLinkTest, LinkEndKeepsTheDifferenceUnrounded) {
  live_ = 1 << 2;
  // Replaces the base fixture's fake for this test, with values that are not exact in binary so
  // that the rounding shows.
  fake(guest_addr::ActiveCharacter_GetAttachPoint06, "Attach").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put4(k.args[0], 2.27f, 1.28f, 2.53f, 1.0f);
    g.g_eax = 1;
  });
  fake(guest_addr::Object_GetTargetPoint, "Point").pops(12).does([](GuestContext&, const FakeCall& k) {
    put4(k.args[0], -6.302f, 18.055f, -3.323f, 1.0f);
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> e;
  };
  // The same inputs under two x87 control words: the x and z results differ in their last bits, y
  // and w agree.
  const Case cases[] = {{0x037F, {0xBFCB2FECu, 0x410D428Fu, 0xBDD4AF45u, 0x3F800000u}},
                        {0x007F, {0xBFCB2FEEu, 0x410D428Fu, 0xBDD4AF40u, 0x3F800000u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSlot + 1508, 2);
    // Set again for each case, because the frame before has eased the reach.
    put_floats(kSlot + 228, {0.45f});
    link(2);
    std::vector<uint32_t> got;
    for (float f : e_) got.push_back(bits(f));
    EXPECT_EQ(got, k.e) << k.cw;
  }
}

TEST_F(NodeSetLinkTest, FarReachEndsAtTheTargetAndEffectsAreKept) {
  live_ = (1 << 7) | (1 << 8);
  st32(kSlot + 4, 7);
  st32(kSlot + 1504, 8);
  // Equal to the limit, not below it: the end jumps to the target point and the first easing is
  // skipped, leaving 0.6 + 0.4 x 0.25 = 0.7.
  put_floats(kSlot + 228, {0.6f});
  put_floats(kSlot + 1512, {4.0f, 4.0f, 4.0f, 1.0f});
  // The faked start does not write the set's end, so these values stay and must turn up as the end
  // effect's position.
  put_floats(kSet + 16, {6.0f, 7.0f, 8.0f, 1.0f});
  link(1);
  EXPECT_EQ(msg_.size(), 0u);  // no target held
  EXPECT_EQ(e_, (std::vector<float>{4.0f, 4.0f, 4.0f, 1.0f}));
  EXPECT_FLOAT_EQ(floats_at(kSlot + 228, 1)[0], 0.7f);  // eased once
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(floats_at(obj(8) + 0x800 + 200, 4), (std::vector<float>{6.0f, 7.0f, 8.0f, 1.0f}));
}

TEST_F(NodeSetLinkTest, FailedBindRetiresTheNewEffect) {
  bind_->returns(0);
  // A stale ID that finds nothing forces a spawn. After the failed bind it must still be there,
  // since the new object's ID was never stored.
  st32(kSlot + 4, 1);
  link(1);
  EXPECT_EQ(ld32(obj(7) + 552), 0x20u);
  EXPECT_EQ(ld32(kSlot + 4), 1u);
  spawn_ok_ = false;
  // Takes back the live bits the fake set, so both effects are looked for in vain and spawned
  // again, this time without success.
  live_ = 0;
  st32(kSlot + 1504, 0);
  link(1);
  EXPECT_EQ(ld32(kSlot + 1504), 0u);
  // The set is stepped in both frames, whether or not the effects could be made.
  EXPECT_EQ(nstep_->count(), 2u);
}

TEST_F(NodeSetLinkTest, NoAttachmentPointRetiresTheEndEffect) {
  has_attach_ = false;
  live_ = 1 << 8;
  st32(kSlot + 1504, 8);
  // Already below zero, so the targeted state falls back to started even though no link is made.
  put_floats(kSlot + 1528, {-1.0f});
  link(2);
  EXPECT_EQ(start_->count(), 0u);
  EXPECT_EQ(nstep_->count(), 0u);
  EXPECT_EQ(lds32(kSlot + 56), 1);  // the hold ran out
  EXPECT_EQ(ld32(obj(8) + 552), 0x20u);
  EXPECT_EQ(ld32(kSlot + 1504), 0u);
}

TEST_F(NodeSetLinkTest, RetiringWindsDown) {
  live_ = (1 << 7) | (1 << 8);
  st32(kSlot + 4, 7);
  st32(kSlot + 1504, 8);
  link(3);
  EXPECT_EQ(ld32(obj(8) + 552), 0x20u);
  // The effect bound to the character is not retired by the wind-down.
  EXPECT_EQ(ld32(obj(7) + 552), 0u);
  EXPECT_EQ(ld32(kSlot + 1504), 0u);
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 4.5f);
  EXPECT_EQ(nstep_->count(), 1u);
  EXPECT_EQ(lds32(kSlot + 56), 3);
  // Below zero the next frame goes idle and does not step the set, so the count stays at 1.
  put_floats(kSlot + 1528, {-0.5f});
  link(3);
  EXPECT_EQ(lds32(kSlot + 56), 0);
  EXPECT_EQ(nstep_->count(), 1u);
}

TEST_F(NodeSetLinkTest, LifetimeAndRefreshEdges) {
  put_floats(kSlot + 32, {0.0f});
  // Exactly zero is not yet run out: this frame lowers it to -0.5 and the state stays idle.
  put_floats(kSlot + 1532, {0.0f});
  link(0);
  EXPECT_EQ(floats_at(kSlot + 32, 1)[0], 0.0f);
  EXPECT_EQ(floats_at(kSlot + 1532, 1)[0], -0.5f);
  EXPECT_EQ(lds32(kSlot + 56), 0);
  EXPECT_EQ(nstep_->count(), 0u);
  link(0);  // run out: retiring with the hold re-armed, then counted down in the same frame
  EXPECT_EQ(lds32(kSlot + 56), 3);
  // The hold of 20 set by the run-out, less one dt of 0.5.
  EXPECT_EQ(floats_at(kSlot + 1528, 1)[0], 19.5f);
  EXPECT_EQ(nstep_->count(), 1u);
}

}  // namespace node_set_charge_slot_test
