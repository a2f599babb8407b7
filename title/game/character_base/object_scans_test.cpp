/*
 * Runs three object scans of the character against hand-built guest memory and checks which
 * objects are asked, what record they get and what the character does next. The fixture fakes the
 * virtual slots: a call is logged in seen_ and answered from accept_. In the two query methods an
 * accepting object goes on to the faked handler, which writes code_ to the character at +3360,
 * where the reacting query picks a rumble, a state change or nothing from it. The mask scan walks
 * the flagged list instead and filters by answer, distance and shape before it tells an object.
 */
#include "title/game/character_base/character_object.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace object_scans_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kHeads = 0x520000;
constexpr uint32_t kNodes = 0x530000;    // list nodes, 16 bytes apart
constexpr uint32_t kObjects = 0x540000;  // objects, 0x1000 apart
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlotFn = 0x570000;   // fakes of the virtual slots, 0x10 apart
constexpr uint32_t kPad = 0x580000;

// One virtual call as the object saw it: the this pointer and the 18 words of the record. The
// words are copied during the call, so a test can still read them after the scan has returned.
struct Query {
  uint32_t self;
  uint32_t words[18];
};

class ObjectScansTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(guest_data::AssetManager + 136, kHeads);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 3);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Compared with the squared distance, so 100 stands for a reach of 10 units.
    stf32(guest_data::Float_2F0DB0, 100.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1.0f);
    // The reacting query and the mask scan OR this into their mask. The plain query does not, as
    // the bare 0x100 expected in its record shows.
    fake(guest_addr::GetActiveCharacterKindMask, "KindMask").returns(0x2000);
    for (uint32_t slot : {45u, 46u, 48u, 49u}) {
      uint32_t fn = kSlotFn + 0x10 * slot;
      st32(kVtable + 4 * slot, fn);
      fake(fn, "Slot" + std::to_string(slot)).pops(4).does([this, slot](GuestContext& g, const FakeCall& k) {
        Query q{k.ecx, {}};
        // The argument of slot 45 is not read as an address here, so its recorded words stay zero.
        if (slot != 45) {
          for (uint32_t i = 0; i < 18; ++i) q.words[i] = ld32(k.args[0] + 4 * i);
        }
        seen_[slot].push_back(q);
        // The answer is in AL alone. A refusal returns 0x100, so a caller that tested the whole of
        // EAX would take it for acceptance. The count() check keeps unknown objects from being
        // added to accept_.
        g.g_eax = (accept_.count(k.ecx) != 0 && accept_[k.ecx]) ? 0x101 : 0x100;
      });
    }
    // Takes the place of the handler for an accepted object. The mode word is read through the
    // second argument while the call is live: 1 from the plain query, 0 from the reacting one.
    handle_ = &fake(guest_addr::Character_HandlePointTarget, "Handle").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      handled_mode_.push_back(ld32(k.args[1] + 64));
      // The reacting query clears +3360 on entry, so a code stored there before the call would be
      // lost; it has to arrive from here.
      st32(kChar + 3360, code_);
      g.g_eax = 1;
    });
  }
  uint32_t node(int i) const { return kNodes + 16 * static_cast<uint32_t>(i); }
  uint32_t object(int i) const { return kObjects + 0x1000 * static_cast<uint32_t>(i); }
  // Links the nodes 0..n-1 with the given owners.
  void list(uint32_t first_word, const std::vector<uint32_t>& owners) {
    st32(first_word, owners.empty() ? 0 : node(0));
    for (size_t i = 0; i < owners.size(); ++i) {
      // Node layout: +4 is the next node, 0 at the end, and +8 the owner. An owner of 0 is allowed
      // and makes a node without an object.
      st32(node(static_cast<int>(i)) + 4, i + 1 < owners.size() ? node(static_cast<int>(i) + 1) : 0);
      st32(node(static_cast<int>(i)) + 8, owners[i]);
    }
  }
  // A scene object linked (at +324) to a queried object that accepts or refuses.
  uint32_t linked(int i, bool accepts) {
    uint32_t s = object(i);
    uint32_t t = s + 0x800;
    st32(s + 324, t);
    st32(t, kVtable);
    // Keyed by the linked object, since the slot is called on that one, while the handler receives
    // s.
    accept_[t] = accepts;
    return s;
  }
  // A game object of the flagged list with its vtable and, when `scene`, its scene object at +4
  // (placed at object + 0x400).
  uint32_t game_object(int i, bool answers, bool scene) {
    uint32_t g = object(i);
    st32(g, kVtable);
    accept_[g] = answers;
    st32(g + 4, scene ? g + 0x400 : 0);
    return g;
  }
  static std::vector<float> record_floats(const Query& q, int first) {
    std::vector<float> v;
    for (int i = 0; i < 4; ++i) {
      float f;
      std::memcpy(&f, &q.words[first + i], 4);
      v.push_back(f);
    }
    return v;
  }
  // Keyed by slot number, in call order. Indexing a slot that was not called yields an empty
  // vector, which the size checks rely on.
  std::map<uint32_t, std::vector<Query>> seen_;
  std::map<uint32_t, bool> accept_;
  std::vector<uint32_t> handled_mode_;
  uint32_t code_ = 0;
  FakeGuestFunction* handle_ = nullptr;
};

TEST_F(ObjectScansTest, QueryClearsTheContactsAndOffersGroupZero) {
  put_floats(kChar + 1992, {1.0f, 2.0f, 3.0f, 4.0f});
  // Just bit 0x8000 may go: 0x8001 must end as 1.
  st32(kChar + 1356, 0x8001);
  st8(kChar + 1632, 1);
  st32(kChar + 2020, 0x100);
  st32(kChar + 2028, 3);
  uint32_t a = linked(1, true);
  uint32_t unlinked = object(2);
  uint32_t d = linked(3, false);
  // The 0 owner and the object without a link at +324 are to be skipped, which leaves two calls of
  // slot 46 for four nodes.
  list(kHeads, {a, 0, unlinked, d});
  EXPECT_EQ(call_this(Character_QueryObjects, kChar), 0);
  EXPECT_EQ(floats_at(kChar + 1992, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 1356), 0x1u);
  EXPECT_EQ(ld8(kChar + 1632), 0u);
  ASSERT_EQ(seen_[46].size(), 2u);
  EXPECT_EQ(seen_[46][0].self, a + 0x800);
  EXPECT_EQ(seen_[46][1].self, d + 0x800);
  const Query& q = seen_[46][0];
  EXPECT_EQ(q.words[0], 0u);
  EXPECT_EQ(q.words[1], 0x10000005u);
  EXPECT_EQ(q.words[14], 0xFFFFFFFFu);
  EXPECT_EQ(q.words[15], 1u);
  EXPECT_EQ(q.words[16], 0x100u);
  EXPECT_EQ(q.words[17], 0u);
  ASSERT_EQ(handle_->count(), 1u);
  EXPECT_EQ(handle_->call(0).ecx, kChar);
  // The handler gets the scene object a, not the linked a + 0x800 that answered. d refused, so it
  // does not get this far.
  EXPECT_EQ(handle_->call(0).args[0], a);
  EXPECT_EQ(handled_mode_, (std::vector<uint32_t>{1}));
  EXPECT_TRUE(seen_[48].empty());
}

// The clearing comes before the state check, and state 15 then stops the query: the empty call log
// shows that even an accepting object is not asked.
TEST_F(ObjectScansTest, QueryInStateFifteenOnlyClears) {
  put_floats(kChar + 1992, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kChar + 1356, 0x8000);
  st8(kChar + 1632, 1);
  st32(kChar + 2028, 15);
  list(kHeads, {linked(1, true)});
  EXPECT_EQ(call_this(Character_QueryObjects, kChar), 0);
  EXPECT_EQ(floats_at(kChar + 1992, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  EXPECT_EQ(ld8(kChar + 1632), 0u);
  EXPECT_TRUE(call_log().empty());
}

// A zero mask at +2020 stops the method after the clearing, before the kind mask is fetched or an
// object asked, although a mode and an accepting object are in place.
TEST_F(ObjectScansTest, ReactWithoutMaskOnlyClears) {
  st32(kChar + 3360, 2);
  st8(kChar + 1632, 1);
  st32(kChar + 2020, 0);
  st32(kChar + 2024, 1);
  list(kHeads, {linked(1, true)});
  EXPECT_EQ(call_this(Character_QueryObjectsAndReact, kChar), 0);
  EXPECT_EQ(ld32(kChar + 3360), 0u);
  EXPECT_EQ(ld8(kChar + 1632), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ObjectScansTest, ReactOffersItsOwnQueryWithTheKindMask) {
  st32(kChar + 2020, 0x200);
  st32(kChar + 2024, 3);
  st32(kChar + 2028, 15);  // the reacting query does not look at the state
  uint32_t a = linked(1, false);
  uint32_t b = linked(2, true);
  list(kHeads, {a, b});
  code_ = 4;
  EXPECT_EQ(call_this(Character_QueryObjectsAndReact, kChar), 0);
  // The kind mask is fetched again for each object, and the handler runs right after the object
  // that accepted.
  EXPECT_EQ((std::vector<std::string>{"KindMask", "Slot48", "KindMask", "Slot48", "Handle"}), call_log());
  ASSERT_EQ(seen_[48].size(), 2u);
  EXPECT_EQ(seen_[48][1].words[1], 0x1000000Eu);
  EXPECT_EQ(seen_[48][1].words[16], 0x2200u);
  EXPECT_EQ(seen_[48][1].words[14], 0xFFFFFFFFu);
  EXPECT_EQ(seen_[48][1].words[15], 1u);
  EXPECT_EQ(handle_->call(0).args[0], b);
  EXPECT_EQ(handled_mode_, (std::vector<uint32_t>{0}));
  EXPECT_EQ(ld32(kChar + 3360), 4u);  // mode 3: no reaction
}

// Entry code - 1 of the mode's table selects the reaction. In mode 1, codes 2 and 8 share an entry
// and both set state 38 with parameter 0, while codes 5 to 7 lead to CC2CC, which makes no call.
// Mode 2 uses another order: code 2 gives state 24, and code 8 gives state 38 with parameter 1.
TEST_F(ObjectScansTest, ReactionsThroughTheTitleTables) {
  const uint32_t mode1[8] = {guest_addr::Character_QueryObjectsAndReact_EntryCC280,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC29E,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2AF,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2C1,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC29E};
  const uint32_t mode2[8] = {guest_addr::Character_QueryObjectsAndReact_EntryCC250,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2C1,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2CC,
                             guest_addr::Character_QueryObjectsAndReact_EntryCC2AF};
  for (uint32_t i = 0; i < 8; ++i) {
    st32(guest_data::Character_QueryObjectsAndReact_JumpTableMode1 + 4 * i, mode1[i]);
    st32(guest_data::Character_QueryObjectsAndReact_JumpTableMode2 + 4 * i, mode2[i]);
  }
  auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  st32(kChar + 2020, 0x100);
  list(kHeads, {linked(1, true)});
  // Codes 0, 9 and 0xFFFFFFFF fall outside the eight entries and must cause no call. The same goes
  // for modes 0 and 3, even with codes that react in mode 1.
  const struct { uint32_t mode; uint32_t code; const char* call; uint32_t state; uint32_t param; } cases[] = {
      {1, 1, "Rumble", 0, 0},    {1, 2, "SetState", 38, 0}, {1, 3, "SetState", 38, 1}, {1, 4, "SetState", 24, 0},
      {1, 5, nullptr, 0, 0},     {1, 8, "SetState", 38, 0}, {2, 1, "Rumble", 0, 0},    {2, 2, "SetState", 24, 0},
      {2, 8, "SetState", 38, 1}, {2, 3, nullptr, 0, 0},     {1, 0, nullptr, 0, 0},     {1, 9, nullptr, 0, 0},
      {2, 0xFFFFFFFF, nullptr, 0, 0}, {3, 2, nullptr, 0, 0}, {0, 1, nullptr, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.code);
    rumble.clear();
    set.clear();
    st32(kChar + 2024, k.mode);
    code_ = k.code;
    EXPECT_EQ(call_this(Character_QueryObjectsAndReact, kChar), 0);
    std::string which = k.call == nullptr ? "" : k.call;
    EXPECT_EQ(rumble.count(), which == "Rumble" ? 1u : 0u);
    EXPECT_EQ(set.count(), which == "SetState" ? 1u : 0u);
    if (which == "Rumble") {
      EXPECT_EQ(rumble.call(0).ecx, kPad);
      EXPECT_EQ(rumble.call(0).args[0], 3u);
      EXPECT_EQ(rumble.call(0).args[1], 64u);
      EXPECT_EQ(rumble.call(0).args[2], 50u);
    }
    if (which == "SetState") {
      EXPECT_EQ(set.call(0).ecx, kChar);
      EXPECT_EQ(set.call(0).args[0], k.state);
      EXPECT_EQ(set.call(0).args[1], 0u);
      EXPECT_EQ(set.call(0).args[2], k.param);
    }
  }
}

// near and unit pass. Each of the other objects fails exactly one filter: edge the distance, deaf
// the answer of slot 45, bare the scene object, refused the shape test.
TEST_F(ObjectScansTest, ScanTellsNearObjectsThatAnswerTheMask) {
  auto& shape = fake(guest_addr::SceneObject_VolumeTouchesSphere, "Shape").does([this](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == object(5) + 0x400 ? 0x200 : 0x201;
  });
  // Game objects: each with its vtable and its scene object at +4 (placed at object + 0x400).
  auto game = [&](int i, bool answers, bool scene, float dx, float dy, float dz) {
    uint32_t g = game_object(i, answers, scene);
    // Offsets are taken from the character at (1, 2, 3), so near ends up at (4, 6, 3).
    if (scene) put_floats(g + 0x400 + 200, {1.0f + dx, 2.0f + dy, 3.0f + dz, 1.0f});
    return g;
  };
  uint32_t near = game(1, true, true, 3.0f, 4.0f, 0.0f);   // 25 below 100: told, normalised
  uint32_t edge = game(2, true, true, 0.0f, 0.0f, 10.0f);  // exactly 100: not a candidate
  uint32_t deaf = game(3, false, true, 0.0f, 0.0f, 0.0f);
  uint32_t bare = game(4, true, false, 0.0f, 0.0f, 0.0f);
  uint32_t refused = game(5, true, true, 1.0f, 0.0f, 0.0f);
  uint32_t unit = game(6, true, true, 0.0f, 1.0f, 0.0f);   // length exactly 1: kept as it is
  list(guest_data::FlaggedObjectList, {near, 0, edge, deaf, bare, refused, unit});
  EXPECT_EQ(call_this(Character_ScanObjectList, kChar, 0x100u, 2.5f), 8);
  // 0x20000 is added by the scan itself, which makes 0x22100 in all.
  const uint32_t mask = 0x100 | 0x2000 | 0x20000;
  // All six non-null owners are asked, edge and bare included, so neither the distance nor a
  // missing scene object may be checked ahead of slot 45.
  ASSERT_EQ(seen_[45].size(), 6u);
  for (const Query& q : seen_[45]) EXPECT_NE(q.self, 0u);
  ASSERT_EQ(shape.count(), 3u);
  EXPECT_EQ(shape.call(0).args[0], near + 0x400);
  EXPECT_EQ(shape.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(shape.call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(shape.call(0).arg_f32(3), 3.0f);
  EXPECT_EQ(shape.call(0).arg_f32(4), 1.0f);
  EXPECT_EQ(shape.call(0).arg_f32(5), 2.5f);
  ASSERT_EQ(seen_[49].size(), 2u);
  EXPECT_EQ(seen_[49][0].self, near);
  EXPECT_EQ(seen_[49][1].self, unit);
  // Written as a product with 1/5 because the scan multiplies by the reciprocal; a plain 3/5 could
  // differ in the last bit.
  EXPECT_EQ(record_floats(seen_[49][0], 6), (std::vector<float>{3.0f * (1.0f / 5.0f), 4.0f * (1.0f / 5.0f), 0.0f, 0.0f}));
  EXPECT_EQ(record_floats(seen_[49][1], 6), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  for (const Query& q : seen_[49]) {
    EXPECT_EQ(record_floats(q, 10), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(q.words[16], mask);
  }
  EXPECT_EQ(seen_[45][0].self, near);
}

TEST_F(ObjectScansTest, TheScanKeepsItsDistancesAndDirectionAtX87Precision) {
  // The character at (1.37, -0.61, 2.93). The distance test takes d = s - p, dy^2 + dz^2 + dx^2
  // with every step kept; the limit of each row lies between the 53-bit and the 24-bit sum, so
  // the object is told at 0x037F only. The direction row: d, q = dz^2 + dy^2 + dx^2, its root and
  // 1 / l kept, d x (1 / l) stored. Expected bits from a python model of those steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store); rounding any
  // one kept value turns a row's answer or changes a direction word at 53 bits.
  fake(guest_addr::SceneObject_VolumeTouchesSphere, "Shape").returns(1);
  // Positions, limit and directions are raw float bits. dir stays empty where a row tests just
  // whether the object is told.
  struct Case { uint32_t cw; uint32_t pos[3], limit; bool told; std::vector<uint32_t> dir; };
  // The rows come in pairs that differ in the control word. In the first pair d is about (3.21,
  // -2.38, -2.13), whose squares add up to about 20.5054, and the limit is almost exactly that
  // number. In the last pair the sum is about 34.93, far below 100, so both rows are told and the
  // precision shows in the x and z words instead.
  const Case cases[] = {
      {0x037F, {0x40928F5C, 0xC03F5C29, 0x3F4CCCCD}, 0x41A40B0F, true, {}},
      {0x007F, {0x40928F5C, 0xC03F5C29, 0x3F4CCCCD}, 0x41A40B0F, false, {}},
      {0x037F, {0xC05EB852, 0x3F51EB85, 0xBF2B851F}, 0x421A1C0F, true, {}},
      {0x007F, {0xC05EB852, 0x3F51EB85, 0xBF2B851F}, 0x421A1C0F, false, {}},
      {0x037F, {0x408147AE, 0xC03AE148, 0xBFE7AE14}, 0x42C80000, true, {0x3EE74B74, 0xBEC81BE4, 0xBF4D4E7B, 0}},
      {0x007F, {0x408147AE, 0xC03AE148, 0xBFE7AE14}, 0x42C80000, true, {0x3EE74B76, 0xBEC81BE4, 0xBF4D4E7C, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.pos[0] << " " << k.cw);
    // Bits 8 and 9 select the x87 precision; 0x007F has them clear, which means 24 bits.
    c.g_fpu_cw = k.cw;
    seen_.clear();
    put_floats(kScene + 200, {1.37f, -0.61f, 2.93f, 1.0f});
    st32(guest_data::Float_2F0DB0, k.limit);
    uint32_t g = game_object(1, true, true);
    for (uint32_t i = 0; i < 3; ++i) st32(g + 0x400 + 200 + 4 * i, k.pos[i]);
    list(guest_data::FlaggedObjectList, {g});
    call_this(Character_ScanObjectList, kChar, 0x100u, 2.5f);
    ASSERT_EQ(seen_[49].size(), k.told ? 1u : 0u);
    if (!k.dir.empty()) {
      EXPECT_EQ(float_words(record_floats(seen_[49][0], 6)), k.dir);
    }
  }
}

}  // namespace object_scans_test
