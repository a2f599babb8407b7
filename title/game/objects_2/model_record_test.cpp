/*
 * Checks the model-record constructor and set-up hook, the creators and keyed constructors, the
 * package-holding object and the constant getters against fake guest functions. PackageSmallTest
 * and InitFromRecordTest extend the plain fixture with the fakes and starting memory that their
 * tests share, and single tests then change one fake or field to reach another path. Expected
 * offsets, keys and sizes are plain numbers, so a changed constant in the header is noticed.
 * Several tests make repeated calls on the same object, and there the state left by one call is
 * the input of the next.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace model_record_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kBlock = 0x580000;

class ModelRecordTest : public GuestTest {};

TEST_F(ModelRecordTest, ConstructorDefaults) {
  stf32(guest_data::GameClock, 7.25f);
  // Fills the whole 1076-byte object, so each zero or -1 found afterwards must have been written
  // by the constructor.
  guest_fill(kSelf, 0xCD, 1076);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_this(ModelRecordObject_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::ModelRecordObject_vtable);
  for (uint32_t at = 1020; at <= 1048; at += 4) EXPECT_EQ(ld32(kSelf + at), 0xFFFFFFFFu) << at;
  EXPECT_EQ(ld16(kSelf + 1052), 0u);
  // The mask is a halfword, so the two bytes after it must still hold the fill.
  EXPECT_EQ(ld16(kSelf + 1054), 0xCDCDu);
  EXPECT_EQ(ld32(kSelf + 1056), 0u);
  EXPECT_EQ(ld32(kSelf + 1060), 0u);
  EXPECT_EQ(ldf32(kSelf + 1064), 7.25f);
  EXPECT_EQ(ld32(kSelf + 1068), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kSelf + 1072), 0u);
  EXPECT_EQ(ld32(kSelf + 956), 0u);
}

TEST_F(ModelRecordTest, Creators) {
  // The base column names the constructor that is faked. For ModelRecordObjectB_Create that is
  // GameObject_Construct, because the real ModelRecordObject_Construct runs in between and calls
  // it.
  struct Case { uint32_t entry, size, base, vtable; };
  const Case cases[] = {
      {guest_addr::SpinPairHolderObject_Create, 1220, guest_addr::GameObject_Construct, guest_data::SpinPairHolderObject_vtable},
      {guest_addr::SpinPairHolderObject_Create_Entry49410, 1220, guest_addr::GameObject_Construct, guest_data::SpinPairHolderObject_vtable},
      {guest_addr::SeekingShotObject_Create, 1076, guest_addr::GameObject_Construct, guest_data::SeekingShotObject_vtable},
      {guest_addr::SeekingShotObject_Create_Entry49490, 1076, guest_addr::GameObject_Construct, guest_data::SeekingShotObject_vtable},
      {guest_addr::ModelRecordObjectB_Create, 1076, guest_addr::GameObject_Construct, guest_data::ModelRecordObjectB_vtable},
      {guest_addr::ModelRecordObjectB_Create_Entry49510, 1076, guest_addr::GameObject_Construct, guest_data::ModelRecordObjectB_vtable},
      {guest_addr::KeyedSmallObjectB_Create, 296, guest_addr::SmallObject_ctor, guest_data::KeyedSmallObjectB_vtable},
      {guest_addr::PackageSmallObject_Create, 300, guest_addr::SmallObject_ctor, guest_data::PackageSmallObject_vtable},
  };
  for (const Case& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(k.base, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    // For ModelRecordObjectB this also proves the order of the table writes: the derived table has
    // to replace the one from ModelRecordObject_Construct.
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // Second round with a failed allocation: the answer must be 0 and the base constructor must
    // not run.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(k.base, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(ModelRecordTest, KeyedConstructors) {
  struct Case { GuestFn fn; uint32_t vtable; };
  // Both classes store their arguments alike, so one set of values serves for both and only the
  // table differs.
  for (const Case& k : {Case{KeyedSmallObjectB_ConstructKeyed, guest_data::KeyedSmallObjectB_vtable},
                        Case{PackageSmallObject_ConstructKeyed, guest_data::PackageSmallObject_vtable}}) {
    fake(guest_addr::SmallObject_ctor, "Ctor");
    EXPECT_EQ(call_this(k.fn, kSelf, 0x010000ECu, 2u, 6u, 9u), 16);
    EXPECT_EQ(c.g_eax, kSelf);
    EXPECT_EQ(ld32(kSelf), k.vtable);
    EXPECT_EQ(ld32(kSelf + 220), 0x010000ECu);
    EXPECT_EQ(ld32(kSelf + 140), 2u);
    EXPECT_EQ(ld32(kSelf + 144), 6u);
    EXPECT_EQ(ld32(kSelf + 224), 9u);
  }
}

// Records the package calls and starts with the release flag clear, so a test must call flag(1) to
// reach the release path.
class PackageSmallTest : public ModelRecordTest {
 protected:
  void SetUp() override {
    ModelRecordTest::SetUp();
    acquire = &fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
    release = &fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
    flag(0);
  }
  // Installs a TestProgressFlag fake that writes set through its second argument. EAX is 1
  // whatever the flag is, so code that took the return value for the answer would fail with
  // flag(0).
  void flag(uint32_t set) {
    test = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([set](GuestContext& g, const FakeCall& q) {
      st32(q.args[1], set);
      g.g_eax = 1;
    });
  }
  // Collects the first argument of each recorded call, in call order, which gives the package
  // keys.
  std::vector<uint32_t> keys(FakeGuestFunction* f) {
    std::vector<uint32_t> v;
    for (const FakeCall& q : f->calls()) v.push_back(q.args[0]);
    return v;
  }
  FakeGuestFunction *acquire, *release, *test = nullptr;
};

TEST_F(PackageSmallTest, AcquireHoldsThePackagesUntilTheFlag) {
  auto& flags = fake(guest_addr::SetFlags188And92, "Flags");
  // Neither 0 nor 1, so the check for 1 below proves that the byte was written.
  st8(kSelf + 296, 7);
  EXPECT_EQ(call_this(PackageSmallObject_AcquirePackages, kSelf), 0);
  EXPECT_EQ(test->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(test->call(0).args[0], 0x44000082u);
  EXPECT_EQ(keys(acquire), (std::vector<uint32_t>{0x0100010E, 0x01000086}));
  EXPECT_EQ(acquire->call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(ld8(kSelf + 296), 1u);
  EXPECT_EQ(flags.call(0).ecx, kSelf);
  // With the flag set the second call must take nothing and must turn the 1 left by the first call
  // back to 0.
  flag(1);
  acquire->clear();
  EXPECT_EQ(call_this(PackageSmallObject_AcquirePackages, kSelf), 0);
  EXPECT_EQ(acquire->count(), 0u);
  EXPECT_EQ(ld8(kSelf + 296), 0u);
  // The count of 2 shows that SetFlags188And92 runs whether or not packages were taken.
  EXPECT_EQ(flags.count(), 2u);
}

TEST_F(PackageSmallTest, ReleaseAndUpdate) {
  fake(guest_addr::ResetGameStateMember132, "Reset");
  st8(kSelf + 296, 1);
  EXPECT_EQ(call_this(PackageSmallObject_ReleasePackages, kSelf), 0);
  EXPECT_EQ(keys(release), (std::vector<uint32_t>{0x0100010E, 0x01000086}));
  // The byte is still 1 after the release, and the update calls below start from that value.
  EXPECT_EQ(ld8(kSelf + 296), 1u);
  auto& base = fake(guest_addr::SmallObject_Update23120, "Base");
  // A non-zero answer means a keeper was found, so the first update must not release anything
  // although the flag is set.
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).returns(0x590000);
  release->clear();
  flag(1);
  EXPECT_EQ(call_this(PackageSmallObject_Update, kSelf), 0);  // a keeper exists
  EXPECT_EQ(release->count(), 0u);
  EXPECT_EQ(find.call(0).args[0], 0x41000154u);
  EXPECT_EQ(find.call(0).args[1], 0x42000001u);
  // With the keeper gone the same update gives back both packages and clears the byte.
  find.returns(0);
  EXPECT_EQ(call_this(PackageSmallObject_Update, kSelf), 0);
  EXPECT_EQ(release->count(), 2u);
  EXPECT_EQ(ld8(kSelf + 296), 0u);
  EXPECT_EQ(call_this(PackageSmallObject_Update, kSelf), 0);  // not twice
  EXPECT_EQ(release->count(), 2u);
  // One base update for each of the three calls so far, including those that released nothing.
  EXPECT_EQ(base.count(), 3u);
  // Held packages with the flag clear: the update must leave the byte at 1.
  flag(0);
  st8(kSelf + 296, 1);
  EXPECT_EQ(call_this(PackageSmallObject_Update, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 296), 1u);
}

TEST_F(ModelRecordTest, SmallMethodsAndConstants) {
  auto& two = fake(guest_addr::ReturnTwo, "Two").returns(2);
  EXPECT_EQ(call_this(ReturnTwoWrapper, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(two.count(), 1u);
  EXPECT_EQ(call_this(SetFlagIdField292, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 292), 0x4400011Au);
  struct Case { GuestFn fn; uint32_t want; };
  // Each pair of class words is adjacent in guest memory, so one put_words fills both getters'
  // sources.
  put_words(guest_data::ClassStaticWord348F98, {0x11, 0x22});
  put_words(guest_data::ClassStaticWord348FB0, {0x33, 0x44});
  const Case cases[] = {
      {GetTypeDescriptor_2FBFC4, guest_data::TypeDescriptor2FBFC4}, {GetTypeDescriptor_2FBFB4, guest_data::TypeDescriptor2FBFB4},
      {StagedBreakable_GetDescriptor, guest_data::TypeDescriptor327850}, {GetTypeDescriptor_2FBFD4, guest_data::TypeDescriptor2FBFD4},
      {GetTypeDescriptor_2FBFE4, guest_data::TypeDescriptor2FBFE4}, {GetTypeDescriptor_2FBFF4, guest_data::TypeDescriptor2FBFF4},
      {GetTypeDescriptor_2FCB54, guest_data::TypeDescriptor2FCB54}, {GetClassStaticRecord_348FA0, guest_data::ClassStaticRecord348FA0},
      {GetClassStaticRecord_348FB8, guest_data::ClassStaticRecord348FB8}, {GetClassStaticWord_348F98, 0x11},
      {GetClassStaticWord_348F9C, 0x22}, {GetClassStaticWord_348FB0, 0x33}, {GetClassStaticWord_348FB4, 0x44},
  };
  for (const Case& k : cases) {
    // The object pointer is 0 because these answers do not depend on an object.
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

// Prepares an object as the constructor would leave its identifiers and nearest index, with a
// scene object at +4 and a table whose slot 37 is faked. The placement record at +16 is left to
// the test that needs it.
class InitFromRecordTest : public ModelRecordTest {
 protected:
  static constexpr uint32_t kScene = 0x510000;
  static constexpr uint32_t kRecord = 0x520000;
  static constexpr uint32_t kVtable = 0x530000;
  void SetUp() override {
    ModelRecordTest::SetUp();
    put_object(kSelf, kVtable);
    // Table entries are four bytes wide, so slot 37 sits at +148.
    st32(kVtable + 4 * 37, 0x600037);
    slot37 = &fake(0x600037, "Slot37").pops(8);
    st32(kSelf + 4, kScene);
    guest_fill32(kSelf + 1020, 0xFFFFFFFF, 8);
    st32(kSelf + 1068, 0xFFFFFFFF);
    flags = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    // Reports success by default, so the group mask call is expected unless a test changes the
    // answer to 0.
    attach = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(1);
    mask = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  }
  FakeGuestFunction *slot37, *flags, *attach, *mask;
};

TEST_F(InitFromRecordTest, RefusedBeforeAnythingIsWritten) {
  // Bit 1 of the state byte refuses the set-up even though the scene object is present.
  st8(kSelf + 956, 2);
  EXPECT_EQ(call_this(ModelRecordObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // An empty log shows that the refusal comes before the first guest call.
  EXPECT_TRUE(call_log().empty());
  // Clears the refusing bit, so the second -1 can come only from the missing scene object.
  st8(kSelf + 956, 0);
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(ModelRecordObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(InitFromRecordTest, WithoutRecordAttachesTheDefaultVariant) {
  // A failed attach must suppress the group mask call, which is why "Mask" is absent from the log,
  // while the answer stays 2.
  attach->returns(0);
  EXPECT_EQ(call_this(ModelRecordObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Attach"}));
  // No record was copied, so the variant at +1024 is still the -1 from the set-up.
  EXPECT_EQ(attach->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(attach->call(0).args[4], 1u);
  EXPECT_EQ(ld32(kSelf + 1048), 0xFFFFFFFFu);
}

TEST_F(InitFromRecordTest, CopiesTheRecordAndMarksTheClosestEntry) {
  st32(kSelf + 16, kRecord);
  // Starting at record +52, the first six words are the identifiers and the seventh, 0x44, falls
  // on +76, the query flags that end up at +980.
  put_words(kRecord + 52, {1, 0x02000009, 3, 4, 5, 6, 0x44});
  st16(kRecord + 80, 0xBEEF);
  fake(guest_addr::ResourceNode_GetData, "Data").returns(0x540000);
  auto& closest = fake(guest_addr::Section_FindClosestRecord68, "Closest").pops(4).returns(7);
  auto& entry = fake(guest_addr::AssetManager_FindIn68Table, "Entry").pops(4).returns(0x550000);
  struct Case { uint32_t flags; uint16_t state; bool found; uint8_t entry_byte; bool slot37; };
  // The rows cover each flag path: 0x10 finds and marks the entry, 0x110 does that and calls slot
  // 37, 0x200 calls slot 37 alone, and 0 does neither. State 0 sets bit 0 of the entry and state 5
  // clears it.
  const Case cases[] = {
      {0x10, 0, true, 0x81, false}, {0x110, 5, true, 0x80, true}, {0x200, 0, false, 0x80, true}, {0x0, 0, false, 0x80, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kRecord + 36, k.flags);
    st16(kSelf + 956, k.state);
    // In the two rows that find an entry, bit 0 starts as the opposite of the expected result, so
    // the check passes only if the byte was really rewritten.
    st8(0x550000 + 4, 0x80 | (k.state ? 1 : 0));
    // Put back to -1 so that the 7 stored by an earlier row cannot show up in a row that does no
    // search.
    st32(kSelf + 1068, 0xFFFFFFFF);
    EXPECT_EQ(call_this(ModelRecordObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 952), k.flags);
    EXPECT_EQ(ld32(kSelf + 980), 0x44u);
    EXPECT_EQ(ld32(kSelf + 1020), 1u);
    EXPECT_EQ(ld32(kSelf + 1024), 0x02000009u);
    EXPECT_EQ(ld32(kSelf + 1040), 6u);
    // The seventh identifier is not part of the six-word copy and keeps its -1.
    EXPECT_EQ(ld32(kSelf + 1044), 0xFFFFFFFFu);
    // The flag field gets the bare base value, not a word from the record.
    EXPECT_EQ(ld32(kSelf + 1048), 0x44000000u);
    EXPECT_EQ(ld16(kSelf + 1052), 0xBEEFu);
    EXPECT_EQ(ld32(kSelf + 1068), k.found ? 7u : 0xFFFFFFFFu);
    EXPECT_EQ(ld8(0x550000 + 4), k.entry_byte);
    EXPECT_EQ(slot37->count(), k.slot37 ? 1u : 0u);
    // The variant handed to the attach call is the record's second identifier, which proves that
    // the copy came first.
    EXPECT_EQ(attach->call(0).args[0], 0x02000009u);
    EXPECT_EQ(mask->call(0).args[1], 3u);
    if (k.found) {
      // The search receives the address of the position, 200 bytes into the scene object.
      EXPECT_EQ(closest.call(0).args[0], kScene + 200);
      EXPECT_EQ(entry.call(0).args[0], 7u);
    }
  }
}

TEST_F(ModelRecordTest, PlayIdPairAndUnlink) {
  auto& emit = fake(guest_addr::GameObject_RemoveEmitterPair19, "Emitters");
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  fake(guest_addr::ReturnTwo, "Two").returns(2);
  EXPECT_EQ(call_this(Object_PlayIdPairAndUnlink884, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(emit.call(0).ecx, kSelf);
  // The list link is embedded in the object at +884, and that address is what gets unlinked.
  EXPECT_EQ(unlink.call(0).ecx, kSelf + 884);
  // ReturnTwo comes last because the function ends by jumping to it; its 2 is the answer checked
  // above.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Emitters", "Unlink", "Two"}));
}

}  // namespace model_record_test
