/*
 * Checks how contacts choose character D's move block and how an impact turns into rumble and
 * sound, against hand-built guest memory. The first fixture lays out a model record, a contact
 * list and the pointer chain from a contact to the key of its surface, and fakes the entry lookup
 * and the parameter setter. The second adds a surface normal and fakes for rumble and sound. Tests
 * write raw words at fixed offsets, call one guest function, then read back memory and recorded
 * calls. Because the contact counter and the guest memory persist within a test, a test that runs
 * several cases has to reset them between calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace contacts_test {

constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kList = 0x540000;
constexpr uint32_t kContacts = 0x541000;
constexpr uint32_t kBlockA = 0x550000;
constexpr uint32_t kBlockB = 0x551000;
constexpr uint32_t kOut = 0x552000;
constexpr uint32_t kEntries = 0x560000;
constexpr uint32_t kChain = 0x570000;  // object, model, resource, package, surfaces, chunks, records
constexpr uint32_t kPad = 0x580000;

// Holds the guest memory shared by the tests: three table entries, one surface chain used by every
// added contact, and fakes that record what the code installs.
class ContactsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_3090D8, {0.0f});
    put_floats(guest_data::FloatColourMax, {255.0f});
    put_floats(guest_data::FloatHundred, {100.0f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 2);
    st32(kList + 12, kContacts);
    // Three table entries with the keys 0x06000001..3.
    for (uint32_t i = 0; i < 3; ++i) {
      // Word 0 of an entry is its key and word w holds 10 x (i + 1) + w, so a value tells which
      // entry it came from: word 2 of the second entry is 22, of the third 32.
      st32(kEntries + 96 * i, 0x06000001 + i);
      for (uint32_t w = 1; w < 24; ++w) put_floats(kEntries + 96 * i + 4 * w, {static_cast<float>(10 * (i + 1) + w)});
    }
    // The lookup maps a key to its 96-byte entry: 0x06000003 gives kEntries + 192. A key outside
    // the three falls back to the first entry, which is what a lookup for no contact can rely on.
    find_ = &fake(guest_addr::CharacterDModelRecord_FindEntry, "FindEntry").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          uint32_t key = k.args[0];
          g.g_eax = key >= 0x06000001 && key <= 0x06000003 ? kEntries + 96 * (key - 0x06000001) : kEntries;
        });
    params_ = &fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4);
    // The surface chain: contact +52 object; object +64 model; model +76 resource; resource +36 package;
    // package +72 surfaces; surfaces +8 chunk table; chunk 0 holds the records.
    st32(kChain + 64, kChain + 0x100);
    st32(kChain + 0x100 + 76, kChain + 0x200);
    st32(kChain + 0x200 + 36, kChain + 0x300);
    st32(kChain + 0x300 + 72, kChain + 0x400);
    st32(kChain + 0x400 + 8, kChain + 0x500);
    st32(kChain + 0x500, kChain + 0x1000);       // chunk 0
    st32(kChain + 0x500 + 4, kChain + 0x3000);   // chunk 1
    // Records are 80 bytes with the key at +24. The keys repeat every three records, so surfaces 0
    // and 3 share 0x06000001 while surface 1 has 0x06000002.
    for (uint32_t n = 0; n < 4; ++n) st32(kChain + 0x1000 + 80 * n + 24, 0x06000001 + n % 3);
    // Surface 66 is record 2 of chunk 1, since 66 = 64 + 2. It makes the lookup cross into the
    // second chunk.
    st32(kChain + 0x3000 + 80 * 2 + 24, 0x06000003);  // surface 66
  }
  // Appends a 68-byte contact and raises the list's count. The contact points at its surface
  // number instead of holding it, so each one gets its own 16-bit cell. Setting count_ back to 0
  // makes the next call overwrite the list from its start.
  void add_contact(uint16_t surface) {
    uint32_t e = kContacts + 68 * count_;
    st32(e + 52, kChain);
    st32(e + 48, kChain + 0x800 + 2 * count_);
    st16(kChain + 0x800 + 2 * count_, surface);
    st32(kList + 16, ++count_);
  }
  uint32_t count_ = 0;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* params_ = nullptr;
};

TEST_F(ContactsTest, BlendMixesTheFloatsAndKeepsTheFirstBlocksWords) {
  // Block B is three times block A, so an averaged word gives 2w and a word taken from A gives w;
  // for w = 21 that is 42 against 21.
  for (uint32_t w = 0; w < 24; ++w) {
    put_floats(kBlockA + 4 * w, {static_cast<float>(w)});
    put_floats(kBlockB + 4 * w, {static_cast<float>(3 * w)});
  }
  // Words 19 and 20 of the output get marker values, because the blend must leave them as they
  // were.
  st32(kOut + 76, 0x7777);
  st32(kOut + 80, 0x8888);
  EXPECT_EQ(call_std(CharacterDMoveBlock_Blend, kBlockA, kBlockB, kOut), 0);
  EXPECT_EQ(c.g_eax, kOut);
  // A blend does not carry the key of either source: its word 0 is 0x06000000, which none of the
  // table entries use.
  EXPECT_EQ(ld32(kOut), 0x06000000u);
  for (uint32_t w = 2; w <= 18; ++w) EXPECT_EQ(ldf32(kOut + 4 * w), 2.0f * w) << w;  // (w + 3w) / 2
  for (uint32_t w : {1u, 21u, 22u, 23u}) EXPECT_EQ(ldf32(kOut + 4 * w), static_cast<float>(w)) << w;
  EXPECT_EQ(ld32(kOut + 76), 0x7777u);
  EXPECT_EQ(ld32(kOut + 80), 0x8888u);
}

// Runs the selection on one model record for several contact lists. A block is expected to be
// installed only when the chosen key differs from the current one, or when two keys are blended.
TEST_F(ContactsTest, SelectMoveBlockBySurface) {
  struct Case {
    std::vector<uint16_t> surfaces;
    uint32_t current, installed;  // 0: nothing installed
  };
  for (const Case& k : {
           Case{{}, 0x06000002, 0x06000001},              // no contact: the first entry
           Case{{}, 0x06000001, 0},                       // already current
           Case{{1, 1}, 0x06000001, 0x06000002},          // the same key twice: that entry
           Case{{0}, 0x06000001, 0},
           Case{{1, 66}, 0x06000001, 0x06000000},         // two keys: blended
       }) {
    count_ = 0;
    st32(kList + 16, 0);
    for (uint16_t s : k.surfaces) add_contact(s);
    // The whole block is cleared for each case. Otherwise word 1 from an earlier install would
    // still be at +360 and the check for an untouched block would fail.
    for (uint32_t w = 0; w < 24; ++w) st32(kModel + 356 + 4 * w, 0);
    st32(kModel + 356, k.current);
    size_t params = params_->calls().size();
    EXPECT_EQ(call_this(CharacterDModelRecord_SelectMoveBlock, kModel, kList), 4);
    if (k.installed == 0) {
      EXPECT_EQ(params_->calls().size(), params);
      EXPECT_EQ(ld32(kModel + 360), 0u);
    } else {
      ASSERT_EQ(params_->calls().size(), params + 1);
      EXPECT_EQ(params_->calls().back().ecx, kModel);
      // The setter gets the address after the key word, so the parameters start at +360 while the
      // key stays at +356.
      EXPECT_EQ(params_->calls().back().args[0], kModel + 360);
      EXPECT_EQ(ld32(kModel + 356), k.installed);
    }
  }
  // The blend of entries 2 and 3: (20 + w + 30 + w) / 2 at word 2; word 1 from entry 2.
  EXPECT_EQ(ldf32(kModel + 356 + 8), 27.0f);
  EXPECT_EQ(ldf32(kModel + 356 + 4), 21.0f);
  // A blended current block is installed again every time.
  count_ = 0;
  // The count at kList + 16 needs no clearing here, since add_contact writes 1 and then 2 over it.
  add_contact(1);
  add_contact(66);
  size_t params = params_->calls().size();
  call_this(CharacterDModelRecord_SelectMoveBlock, kModel, kList);
  EXPECT_EQ(params_->calls().size(), params + 1);
}

// Adds what the feedback reads: a normal pointing up at +136 and the sound word at +444, which
// lies inside the move block as its word 22.
class ImpactTest : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    put_floats(kModel + 136, {0.0f, 1.0f, 0.0f, 0.0f});
    st32(kModel + 444, 0x1AF00444);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    sound_ = &fake(guest_addr::Sound_StartEx, "Sound");
  }
  FakeGuestFunction* rumble_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(ImpactTest, FallingOntoTheSurface) {
  put_floats(kModel + 120, {0.0f, -0.5f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(CharacterDModelRecord_ImpactFeedback, kModel, 0x1AF00001u, 0u, 100u), 12);
  // speed 0.5, dot -0.5: strength 255 x 1 = 255, capped at 255.
  ASSERT_EQ(rumble_->calls().size(), 1u);
  EXPECT_EQ(rumble_->call(0).ecx, kPad);
  EXPECT_EQ(rumble_->call(0).args[0], 2u);
  EXPECT_EQ(rumble_->call(0).args[1], 255u);
  EXPECT_EQ(rumble_->call(0).args[2], 3u);
  ASSERT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00001u);
  EXPECT_EQ(sound_->call(0).args[1], kModel + 88);
  // volume = 0 + (100 - 0) x 0.01 x 50, truncated.
  EXPECT_EQ(sound_->call(0).args[5], static_cast<uint32_t>(100.0 * static_cast<double>(0.01f) * 50.0));
  EXPECT_EQ(sound_->call(0).args[6], 0u);
}

TEST_F(ImpactTest, RumbleFromTheKeptSpeedAndDotAtBothControlWords) {
  // The speed (root of the kept sum of squares), the dot product and 255 x |speed + |dot|| stay on
  // the x87 stack up to the truncation: with 53-bit steps the strength ends just below 245, with
  // 24-bit steps it rounds to 245. Worked out in python, each x87 step rounded to 53 or to 24 bits.
  put_floats(kModel + 120, {0x1.8870d6p-6f, -0x1.01027cp-2f, -0x1.4bd144p-2f, 0x1.c1ef1ap-2f});
  put_floats(kModel + 136, {0x1.622d76p-7f, 0x1.d51f2ap-5f, 0x1.2232e8p-2f, -0x1.275e3ep-1f});
  struct Case {
    uint16_t cw;
    uint32_t level;
  };
  // The control word 0x007F selects 24-bit precision; 0x037F is the wide setting, whose expected
  // level is the one worked out with 53-bit steps.
  for (const Case& k : {Case{0x037F, 244}, Case{0x007F, 245}}) {
    c.g_fpu_cw = k.cw;
    size_t mark = rumble_->calls().size();
    call_this(CharacterDModelRecord_ImpactFeedback, kModel, 1u, 11u, 115u);
    ASSERT_EQ(rumble_->calls().size(), mark + 1);
    EXPECT_EQ(rumble_->call(mark).args[1], k.level) << std::hex << k.cw;
    // The volume is not near a whole number, 11 + 62.54 = 73.54, so it truncates to 73 at both
    // precisions.
    EXPECT_EQ(sound_->calls().back().args[5], 73u);  // 11 + 104 x 0.01 x 100 x speed, truncated
  }
}

TEST_F(ImpactTest, MovingAwayOrAlongGivesNothing) {
  // A dot product above zero means leaving the surface and zero means sliding along it. Feedback
  // needs a negative one, whatever the speed.
  for (float vy : {0.5f, 0.0f}) {
    put_floats(kModel + 120, {1.0f, vy, 0.0f, 0.0f});
    call_this(CharacterDModelRecord_ImpactFeedback, kModel, 1u, 0u, 100u);
  }
  EXPECT_TRUE(call_log().empty());
}

// A strength of 0.51 truncates to 0 and no rumble is requested, but the sound still starts at its
// lowest volume.
TEST_F(ImpactTest, GentleTouchSoundsWithoutRumble) {
  put_floats(kModel + 120, {0.0f, -0.001f, 0.0f, 0.0f});  // strength 255 x 0.002 = 0.51
  call_this(CharacterDModelRecord_ImpactFeedback, kModel, 1u, 20u, 40u);
  EXPECT_EQ(rumble_->calls().size(), 0u);
  ASSERT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[5], 20u);  // 20 + 20 x 0.01 x 0.1
}

TEST_F(ImpactTest, ApplyContactsFeedsTheVelocityBeforeTheResponse) {
  st8(kModel + 476, 1);
  // The current key equals that of surface 0, so the move block, and with it the sound word at
  // +444, has no reason to be replaced.
  st32(kModel + 356, 0x06000001);
  add_contact(0);
  put_floats(kModel + 120, {0.0f, -0.5f, 0.0f, 0.0f});
  // The faked response clears the velocity. Had the feedback run after it, the dot product would
  // be zero and neither rumble nor sound would be recorded.
  auto& resolve = fake(guest_addr::RollingBody_ResolveContacts, "Resolve").pops(4).does(
      [](GuestContext&, const FakeCall&) { for (uint32_t i = 0; i < 4; ++i) st32(kModel + 120 + 4 * i, 0); });
  EXPECT_EQ(call_this(CharacterDModelRecord_ApplyContacts, kModel, kList), 4);
  EXPECT_EQ(resolve.call(0).args[0], kList);
  EXPECT_EQ(rumble_->calls().size(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], ld32(kModel + 444));
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{0, 0, 0, 0}));
  st32(kList + 16, 0);
  // The velocity is set again because the fake cleared it; without this the silence could come
  // from the zero speed and not from the empty list.
  put_floats(kModel + 120, {0.0f, -0.5f, 0.0f, 0.0f});
  call_this(CharacterDModelRecord_ApplyContacts, kModel, kList);
  EXPECT_EQ(rumble_->calls().size(), 1u);  // no contact: no feedback
  // With the byte at +476 clear the call does nothing at all: not even the contact response is
  // reached.
  st8(kModel + 476, 0);
  size_t mark = call_log().size();
  call_this(CharacterDModelRecord_ApplyContacts, kModel, kList);
  EXPECT_EQ(call_log().size(), mark);
}

}  // namespace contacts_test
