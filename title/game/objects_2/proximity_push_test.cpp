/*
 * Checks the proximity push object and the progress-setting small object by calling their routines
 * on hand-made guest memory. The update tests use a second fixture with a scene, a character and
 * two virtual slots; the character's slot copies its raw stack words for comparison. One test
 * repeats the update under two FPU control words, since rounding decides both the edge of the
 * radius and the last bit of the push vector. The small object's calls are followed through fakes
 * into the base activation.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace proximity_push_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
// Slot n's fake sits at kFn + n, so the address tells which slot was called.
constexpr uint32_t kFn = 0x600000;

class ProximityPushTest : public GuestTest {};

TEST_F(ProximityPushTest, CreateAndRecord) {
  for (uint32_t entry : {guest_addr::ProximityPushObject_Create, guest_addr::ProximityPushObject_Create_Entry4B390}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1028u);
    EXPECT_EQ(ld32(0x580000), guest_data::ProximityPushObject_vtable);
  }
  // Marker values. No record is linked yet, so init must answer -1 and leave them as they are.
  put_words(kSelf + 1020, {7, 8});
  EXPECT_EQ(call_this(ProximityPushObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1020), 7u);
  st32(kSelf + 16, kRecord);
  // 0x40A00000 is 5.0 as a float.
  put_words(kRecord + 52, {0x40A00000, 0x21});
  EXPECT_EQ(call_this(ProximityPushObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSelf + 1020), 5.0f);
  EXPECT_EQ(ld32(kSelf + 1024), 0x21u);
}

// The object with radius 5 at (1, 2, 3, 4), push code 0x21; the character's push slot keeps its
// fourteen stack words.
class ProximityUpdateTest : public ProximityPushTest {
 protected:
  void SetUp() override {
    ProximityPushTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kVtable + 4 * 32, kFn + 32);
    fake(kFn + 32, "Value").returns(0x66);
    st32(kSelf + 4, kScene);
    put_floats(kSelf + 1020, {5.0f});
    st32(kSelf + 1024, 0x21);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Deliberately not 100 and pi: with a scale of 2 and no angle offset, the expected vector
    // comes out as small exact numbers.
    stf32(guest_data::FloatHundred, 2.0f);
    stf32(guest_data::FloatPi, 0.0f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_object(kChar, kCharVtable);
    st32(kCharVtable + 4 * 122, kFn + 122);
    // Fourteen words make the 56 bytes popped.
    push = &fake(kFn + 122, "Push").pops(56).does([this](GuestContext&, const FakeCall& q) {
      words.clear();
      // The word at ESP is the return address, so the arguments start 4 bytes above it. The list
      // is cleared first and holds just the latest push.
      for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(q.esp + 4 + 4 * i));
    });
  }
  std::vector<uint32_t> words;
  FakeGuestFunction* push = nullptr;
};

// Radius 5; the character 3 and 4 away in x and z (distance 5) or nearer; yaw 0, angle offset 0:
// push vector (1 - 2 sin 0, 0, 1 - 2 cos 0, 0) = (1, 0, -1, 0).
TEST_F(ProximityUpdateTest, PushesInsideTheRadiusEveryFrame) {
  struct Case { float cx, cz; size_t pushes; };
  // With dx and dz of -3 and -4 the distance is exactly 5, which is not below the radius. With dx
  // near -2.9 the square is about 24.41, so the distance is about 4.94 and the push happens. The
  // last case puts the character on the object itself, where it is still pushed.
  for (const Case& k : {Case{4.0f, 7.0f, 0}, Case{3.9f, 7.0f, 1}, Case{1.0f, 3.0f, 1}}) {
    put_floats(kCharScene + 200, {k.cx, 2.0f, k.cz, 0.0f});
    push->clear();
    EXPECT_EQ(call_this(ProximityPushObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(push->count(), k.pushes) << k.cx;
  }
  call_this(ProximityPushObject_Update, kSelf);
  // One push from the last case, whose count was not cleared afterwards, and one from the extra
  // call.
  EXPECT_EQ(push->count(), 2u);  // no latch
  auto fb = [](float f) { return std::bit_cast<uint32_t>(f); };
  // 0x66 is what the object's own slot 32 returned, handed on to the character.
  EXPECT_EQ(words, (std::vector<uint32_t>{0x21, 0, 1, fb(1), fb(2), fb(3), fb(4), fb(1), 0, fb(-1), 0, fb(100), 0x66, 0}));
}

TEST_F(ProximityUpdateTest, DistanceAndPushVectorKeepTheirStepsAtTheControlWord) {
  // The squared distance and its root stay on the x87 stack for the radius test: the character lies
  // 1.6e-7 inside in squared distance, inside at 53 bits, on the radius (no push) at 24. The angle
  // and the scaled sine and cosine stay on the stack until the push vector is stored. Worked out
  // with exact fractions, each x87 step rounded to 53 or 24 bits; the sine and cosine (of an angle
  // below pi/4) from the C library.
  stf32(guest_data::FloatPi, 0x1.6e171ap-2f);
  stf32(guest_data::FloatHundred, 0x1.874fb6p+0f);
  // The yaw, the second word of the scene object's rotation; it is added to the angle offset set
  // above.
  stf32(kScene + 220, 0x1.c27fa2p-3f);
  struct Case {
    uint16_t cw;
    size_t edge_pushes;
    uint32_t px, pz;
  };
  // The two control words differ only in the precision bits, and 0x007F selects 24-bit rounding.
  // The expected components differ by one unit in the last place, so they are compared as bits,
  // not as floats.
  for (const Case& k : {Case{0x037F, 1, 0x3E298295, 0xBE8FB6A3}, Case{0x007F, 0, 0x3E298294, 0xBE8FB6A4}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCharScene + 200, {0x1.acb75p+1f, 0x1.a9beep-1f, -0x1.41969p+0f, 0.0f});
    push->clear();
    EXPECT_EQ(call_this(ProximityPushObject_Update, kSelf), 0);
    EXPECT_EQ(push->count(), k.edge_pushes) << std::hex << k.cw;
    // About 0.71 from the object, well inside at either precision, so the vector can be compared
    // even where the edge position gave no push.
    put_floats(kCharScene + 200, {1.5f, 2.0f, 3.5f, 0.0f});
    EXPECT_EQ(call_this(ProximityPushObject_Update, kSelf), 0);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words[7], k.px) << std::hex << k.cw;
    EXPECT_EQ(words[9], k.pz) << std::hex << k.cw;
  }
}

TEST_F(ProximityPushTest, ProgressSettingSmallObject) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor");
  EXPECT_EQ(call_this(ProgressSettingSmallObject_Create, 0u), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(alloc.call(0).args[0], 296u);
  EXPECT_EQ(ld32(0x580000), guest_data::ProgressSettingSmallObject_vtable);
  // The two keys are the outer arguments and the two numbers the inner ones. Four words make the
  // 16 bytes popped.
  EXPECT_EQ(call_this(ProgressSettingSmallObject_ConstructKeyed, kSelf, 0x01000038u, 3u, 1u, 0x05000009u), 16);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ctor.calls().back().ecx, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::ProgressSettingSmallObject_vtable);
  EXPECT_EQ(ld32(kSelf + 220), 0x01000038u);
  EXPECT_EQ(ld32(kSelf + 140), 3u);
  EXPECT_EQ(ld32(kSelf + 144), 1u);
  EXPECT_EQ(ld32(kSelf + 224), 0x05000009u);
  EXPECT_EQ(ld32(kSelf + 292), 0x4400011Au);
  // A bit outside the mask, to show that activation adds to the word and does not replace it.
  st32(guest_data::ProgressDerivedBits, 0x100);
  auto& pkg = fake(guest_addr::PackageObject_SetState128ById, "Package").returns(1);
  auto& set = fake(guest_addr::SetProgressFlag, "Set").pops(4);
  auto& base = fake(guest_addr::SmallObject_Activate23d90, "Base");
  EXPECT_EQ(call_this(ProgressSettingSmallObject_Activate, kSelf), 0);
  EXPECT_EQ(base.call(0).ret, kTestReturn);  // continues in the base activation
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x1D1u);
  EXPECT_EQ(pkg.call(0).args[0], 0x02000109u);
  EXPECT_EQ(pkg.call(0).args[1], 0u);
  EXPECT_EQ(set.call(0).args[0], 0x4400013Bu);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  struct Case { GuestFn fn; uint32_t desc; };
  const Case cases[] = {{ClassTypeGetterA, guest_data::TypeDescriptor2FCB34}, {ClassTypeGetterB, guest_data::TypeDescriptor2FCB74},
                        {ClassTypeGetterC, guest_data::TypeDescriptor2FCB84}, {ClassTypeGetterD, guest_data::TypeDescriptor2FCB44},
                        {ClassTypeGetterE, guest_data::TypeDescriptor2FCB64}, {ClassTypeGetterF, guest_data::TypeDescriptor2FCB94}};
  for (const Case& k : cases) {
    // Called with a null object, since the getters read nothing from it.
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
}

}  // namespace proximity_push_test
