/*
 * Checks how an animated model is built, bound to the resources of a package and destroyed.
 * Binding unloads first, follows the model ID through a 32-byte and a 28-byte entry, loads and
 * attaches a new instance, then looks up the resource entry again and starts the source on slot 0.
 * Loading by package and ID finds the table entry itself and then binds with the same pair as
 * model and source. The fakes answer like a loaded package until a test changes one of the
 * fixture's switches, and call_log() shows how far the steps got and in which order.
 */
#include "title/engine/vector_maths/animated_model.h"

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"

namespace animated_model_test {

constexpr uint32_t kModel = 0x500000;     // the AnimatedModel
constexpr uint32_t kPackage = 0x520000;   // a package ...
constexpr uint32_t kRoot = 0x530000;      // ... and its data root
constexpr uint32_t kInstance = 0x610000;  // the block MemAlloc hands out
constexpr uint32_t kSource = 0x540000;    // the source pair {package, ID}
constexpr uint32_t kModelPair = 0x540010;  // the model pair {package, ID}
constexpr uint32_t kEntry32 = 0x550000;   // a 32-byte resource entry
constexpr uint32_t kEntry28 = 0x550100;   // a 28-byte entry
constexpr uint32_t kSlot8 = 0x1FFF00;     // the object's virtual slot 8

constexpr uint32_t kModelId = 0x03000005;   // class 0x03: goes through the two tables
constexpr uint32_t kEntry28Id = 0x0E000007;  // the resource entry's +28
constexpr uint32_t kLoadedId = 0x0D000009;  // the 28-byte entry's +16
constexpr uint32_t kSourceId = 0x09000011;

// Two adjacent guest words, a package address and a resource ID. The defaulted comparison lets a
// whole recorded list be checked in one expectation.
struct Pair {
  uint32_t package;
  uint32_t id;
  bool operator==(const Pair&) const = default;
};

class AnimatedModelTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
  }

  // Every routine that binding and loading call, answering as a loaded package would.
  void fake_binding_calls() {
    fake(guest_addr::AnimatedModel_Reset, "Unload");
    // Answers only for the known root and model ID. Binding asks twice, first to resolve the model
    // and again after the load, so first_find32_done_ lets second_find32_fails_ spoil the later
    // lookup alone. It has to be false again before such a run, or the first lookup would count as
    // the second.
    find32_ = &fake(guest_addr::DataPackage_FindEntry32, "FindEntry32")
                   .pops(4)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     g.g_eax = (k.ecx == kRoot && k.args[0] == kModelId && find32_answers_)
                                   ? kEntry32
                                   : 0;
                     if (!first_find32_done_) {
                       first_find32_done_ = true;
                     } else if (second_find32_fails_) {
                       g.g_eax = 0;
                     }
                   });
    // Knows a single ID, so a resource entry that names another one, such as 0x0E000099, leads to
    // a miss.
    find28_ = &fake(guest_addr::DataPackage_FindEntry28, "FindEntry28")
                   .pops(4)
                   .does([](GuestContext& g, const FakeCall& k) {
                     g.g_eax = (k.ecx == kRoot && k.args[0] == kEntry28Id) ? kEntry28 : 0;
                   });
    fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = alloc_;
    });
    fake(guest_addr::ModelInstance_ctor, "ModelInstance_ctor")
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    // The argument is the address of a {package, ID} pair, so both words are copied while the call
    // runs. The answer is given in AL alone.
    fake(guest_addr::ModelRig_Init, "ModelInstance_Load")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          loaded_.push_back({ld32(k.args[0]), ld32(k.args[0] + 4)});
          g.set_al(load_ok_ ? 1 : 0);
        });
    fake(guest_addr::PackageRef_Init, "PackageRef_Init")
        .pops(4)
        .does([this](GuestContext&, const FakeCall& k) {
          ref_inits_.push_back({k.ecx, ld32(k.args[0]), ld32(k.args[0] + 4)});
        });
    fake(guest_addr::ModelRig_RefreshLayerSources, "SourceChanged");
    play_ = &fake(guest_addr::AnimatedModel_ReplaceChannelItem, "PlayOnSlot").pops(12);
    fake(kSlot8, "Slot8").pops(4);
    // Entry 8 is the only one filled. The words are written at the class's own table address, so
    // the model finds this fake through its normal table pointer.
    std::vector<uint32_t> vt(9, 0);
    vt[8] = kSlot8;
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::AnimatedModel_vtable + 4 * i, vt[i]);
    put_object(kModel, guest_data::AnimatedModel_vtable);
    put_package();
  }

  void put_package() {
    put_words(kPackage + DataPackage::kRoot, {kRoot});
    put_words(kEntry32 + ResourceEntry::kObject, {0x777000});
    put_words(kEntry32 + ResourceEntry::kEntry28, {kEntry28Id});
    put_words(kEntry28 + ResourceEntry::kEntry28Model, {kLoadedId});
    put_words(kSource, {kPackage, kSourceId});
    put_words(kModelPair, {kPackage, kModelId});
    // Fills the instance with 0x51 bytes, so that a field written as 0 or a single changed bit can
    // be told from one left alone.
    for (uint32_t i = 0; i < ModelInstance::kSize; i += 4) st32(kInstance + i, 0x51515151);
  }

  struct RefInit {
    uint32_t self;
    uint32_t package;
    uint32_t id;
  };

  FakeGuestFunction* find32_ = nullptr;
  FakeGuestFunction* find28_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
  uint32_t alloc_ = kInstance;
  bool load_ok_ = true;
  bool find32_answers_ = true;
  bool first_find32_done_ = false;
  bool second_find32_fails_ = false;
  std::vector<Pair> loaded_;
  std::vector<RefInit> ref_inits_;
};

TEST_F(AnimatedModelTest, ConstructorLaysOutTheObject) {
  // The 0x51 fill makes a field the constructor misses differ from a real 0, and lets the test see
  // that the byte at +11 of a slot is not written.
  for (uint32_t i = 0; i < AnimatedModel::kSize; ++i) st8(kModel + i, 0x51);
  // The base constructor's fake leaves its own table address and a 0.25 in the object. The checks
  // below want this class's table and a rate of 1.0, so the constructor has to write its table
  // after the base call, not before it.
  FakeGuestFunction& base =
      fake(guest_addr::RateNode_ctor, "RateNode_ctor").does([](GuestContext& g, const FakeCall& k) {
        st32(k.ecx, guest_data::RateNode_vtable);
        stf32(k.ecx + 248, 0.25f);
        g.g_eax = k.ecx;
      });
  c.g_eax = 0;
  EXPECT_EQ(call_this(AnimatedModel_ctor, kModel), 0);
  EXPECT_EQ(c.g_eax, kModel);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kModel);
  EXPECT_EQ(ld32(kModel), guest_data::AnimatedModel_vtable);
  EXPECT_EQ(ldf32(kModel + AnimatedModel::kRate), 1.0f);
  // These words start at 0 except +384, which starts at 4.
  const struct {
    uint32_t offset;
    uint32_t value;
  } words[] = {{260, 0}, {264, 0}, {268, 0}, {272, 0}, {276, 0}, {380, 0}, {384, 4}, {388, 0}, {392, 0}};
  for (const auto& w : words) EXPECT_EQ(ld32(kModel + w.offset), w.value) << "+" << w.offset;
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 1u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kDrawAttachments), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevelCount), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevel), 0u);
  // The three slots are set up alike although only one is in use, so a later rise in the count
  // finds full weights and masks with every bit set.
  for (uint32_t s = 0; s < 3; ++s) {
    uint32_t slot = kModel + AnimatedModel::kSlots + AnimSlot::kSize * s;
    EXPECT_EQ(ld32(slot + AnimSlot::kHead), 0u) << s;
    EXPECT_EQ(ld32(slot + AnimSlot::kTail), 0u) << s;
    EXPECT_EQ(ld16(slot + AnimSlot::kFlags), 0u) << s;
    EXPECT_EQ(ld8(slot + AnimSlot::kMode), 2u) << s;
    EXPECT_EQ(ld8(slot + 11), 0x51u) << s;  // padding untouched
    EXPECT_EQ(ldf32(slot + AnimSlot::kWeight), 1.0f) << s;
    for (uint32_t m = 0; m < 4; ++m)
      EXPECT_EQ(ld32(slot + AnimSlot::kMasks + 4 * m), 0xFFFFFFFFu) << s;
  }
}

TEST_F(AnimatedModelTest, NewAllocatesAndConstructs) {
  FakeGuestFunction& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x600000);
  fake(guest_addr::RateNode_ctor, "RateNode_ctor").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(icall_std(guest_addr::AnimatedModel_New), 0);
  EXPECT_EQ(c.g_eax, 0x600000u);
  ASSERT_EQ(alloc.count(), 1u);
  // The request covers the object's full size, and the returned block itself becomes the object,
  // with its table in the first word.
  EXPECT_EQ(alloc.call(0).args[0], AnimatedModel::kSize);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(0x600000), guest_data::AnimatedModel_vtable);

  clear_calls();
  // After a failed allocation the constructor must not run, as it would write through address 0.
  // The log stops at MemAlloc and the caller gets 0.
  alloc.returns(0);
  EXPECT_EQ(icall_std(guest_addr::AnimatedModel_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(AnimatedModelTest, DeletingDestructorReleasesInOrder) {
  FakeGuestFunction& release_all = fake(guest_addr::EffectList_ReleaseAll, "ReleaseAll");
  fake(guest_addr::AnimatedModel_Reset, "Unload");
  FakeGuestFunction& mem_free = fake(guest_addr::MemFree, "MemFree");
  FakeGuestFunction& release_if = fake(guest_addr::EffectList_ReleaseIfAny, "ReleaseIfAny");
  FakeGuestFunction& base = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  uint32_t block = 0;
  // Sets the model up for one run. The block flips between 0x620000 and 0, starting with 0x620000,
  // so both an owned block and an empty field are tried. It is kept outside the lambda because the
  // check below compares against it.
  auto place = [&] {
    put_object(kModel, guest_data::AnimatedModelEx_vtable);  // a derived class's table: the
                                                             // destructor puts its own back
    block = block == 0 ? 0x620000 : 0;                       // alternately a block and none
    st32(kModel + AnimatedModel::kOwnedBlock, block);
    return kModel;
  };
  expect_deleting_dtor(AnimatedModel_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t, uint32_t flags) {
                         EXPECT_EQ(ld32(kModel), guest_data::AnimatedModel_vtable);
                         // The effects are released and the model unloaded before the owned block
                         // is freed, and the base destructor comes after the class's own steps.
                         std::vector<std::string> expect = {"ReleaseAll", "Unload", "MemFree",
                                                            "ReleaseIfAny", "RateNode_dtor"};
                         // Bit 0 of the flags asks for the object's memory too, which adds a
                         // second MemFree after the base destructor; the first one is for the
                         // owned block.
                         if (flags & 1) expect.push_back("MemFree");
                         EXPECT_EQ(call_log(), expect);
                         // Both release calls get the address of the effects field, not the value
                         // stored in it.
                         EXPECT_EQ(release_all.call(0).ecx, kModel + AnimatedModel::kEffects);
                         EXPECT_EQ(release_if.call(0).ecx, kModel + AnimatedModel::kEffects);
                         EXPECT_EQ(base.call(0).ecx, kModel);
                         // +392 is freed even when it is 0.
                         EXPECT_EQ(mem_free.call(0).args[0], block);
                       });
}

TEST_F(AnimatedModelTest, TypeRecords) {
  // An arbitrary ECX, because the two routines return fixed record addresses and need no object.
  c.g_ecx = 0x1234;
  EXPECT_EQ(icall_std(guest_addr::AnimatedModel_TypeRecordA), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedModel_RecordA);
  EXPECT_EQ(icall_std(guest_addr::AnimatedModel_TypeRecordB), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedModel_RecordB);
}

TEST_F(AnimatedModelTest, BindLoadsTheModelThroughBothTablesAndStartsTheSource) {
  fake_binding_calls();
  // Non-zero level fields are planted so that their clearing by the bind can be seen.
  st8(kModel + AnimatedModel::kLevelCount, 5);
  st32(kModel + AnimatedModel::kLevelTable, 0x700000);
  st8(kModel + AnimatedModel::kLevel, 3);
  uint32_t esp0 = c.g_esp;
  // The low byte is 0 beforehand, so the 1 found in AL afterwards must have been set by the call.
  c.g_eax = 0xABCDEF00;
  EXPECT_EQ(call_this(AnimatedModel_Bind, kModel, kSource, kModelPair), 8);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Unload", "FindEntry32", "FindEntry28", "MemAlloc",
                                      "ModelInstance_ctor", "ModelInstance_Load", "FindEntry32",
                                      "PackageRef_Init", "SourceChanged", "PackageRef_Init",
                                      "PlayOnSlot", "Slot8"}));
  // A: the 28-byte entry's model ID; B: the resource entry's +28.
  EXPECT_EQ(loaded_, (std::vector<Pair>{{kPackage, kLoadedId}}));
  ASSERT_EQ(ref_inits_.size(), 2u);
  // The instance's reference gets the ID of the 28-byte entry and the model's gets the source ID.
  // Both are set up only after the second FindEntry32, so a miss there leaves neither initialised.
  EXPECT_EQ(ref_inits_[0].self, kInstance + ModelInstance::kSourceRef);
  EXPECT_EQ((Pair{ref_inits_[0].package, ref_inits_[0].id}), (Pair{kPackage, kEntry28Id}));
  EXPECT_EQ(ref_inits_[1].self, kModel + AnimatedModel::kPackageRef);
  EXPECT_EQ((Pair{ref_inits_[1].package, ref_inits_[1].id}), (Pair{kPackage, kSourceId}));
  // Attached, level table cleared, bit 3 of the instance's byte +15 set.
  EXPECT_EQ(ld32(kModel + AnimatedModel::kInstance), kInstance);
  EXPECT_EQ(ld32(kInstance + ModelInstance::kOwner), kModel);
  EXPECT_EQ(ld32(kInstance + ModelInstance::kStateRecord), 0u);
  // The fill value 0x51 with bit 3 (0x08) added is 0x59; the other bits of the byte must stay as
  // they were.
  EXPECT_EQ(ld8(kInstance + ModelInstance::kPassBits), 0x59u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevelCount), 0u);
  EXPECT_EQ(ld32(kModel + AnimatedModel::kLevelTable), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevel), 0u);
  // The source ID on slot 0 with start flags 3; slot 8 with 0.
  ASSERT_EQ(play_->count(), 1u);
  const FakeCall& play = play_->call(0);
  EXPECT_EQ(play.ecx, kModel);
  EXPECT_EQ(play.args[0], 0u);
  EXPECT_EQ(play.args[1], kSourceId);
  EXPECT_EQ(play.args[2], 3u);
}

TEST_F(AnimatedModelTest, BindTakesAModelClassIdUnchanged) {
  fake_binding_calls();
  // Without its top bit, 0x8D is 0x0D. An ID of this class names the model directly, so it reaches
  // both the load and the instance's reference whole, bit 31 included, and neither table is
  // searched.
  put_words(kModelPair, {kPackage, 0x8D000042});  // class 0x0D (bit 31 is not part of the class)
  EXPECT_EQ(call_this(AnimatedModel_Bind, kModel, kSource, kModelPair), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(loaded_, (std::vector<Pair>{{kPackage, 0x8D000042}}));
  ASSERT_EQ(ref_inits_.size(), 2u);
  EXPECT_EQ(ref_inits_[0].id, 0x8D000042u);
  EXPECT_EQ(find32_->count(), 0u);
  EXPECT_EQ(find28_->count(), 0u);
}

TEST_F(AnimatedModelTest, BindFailures) {
  struct Case {
    const char* name;
    // Breaks one step of a bind that would otherwise succeed. It runs after the package words and
    // switches have been put back, so its change is the one that counts.
    std::function<void()> setup;
    std::vector<std::string> calls;
    bool attached;
  };
  // The calls up to and including a refused load; nothing may follow them.
  const std::vector<std::string> through_load = {"Unload", "FindEntry32", "FindEntry28", "MemAlloc",
                                                 "ModelInstance_ctor", "ModelInstance_Load"};
  const Case cases[] = {
      {"no package",
       [this] {
         put_words(kModelPair, {0, kModelId});
       },
       {"Unload"},
       false},
      {"package not loaded",
       [this] { put_words(kPackage + DataPackage::kRoot, {0}); },
       {"Unload"},
       false},
      {"no 32-byte entry", [this] { find32_answers_ = false; }, {"Unload", "FindEntry32"}, false},
      {"no 28-byte entry",
       [this] { put_words(kEntry32 + ResourceEntry::kEntry28, {0x0E000099}); },
       {"Unload", "FindEntry32", "FindEntry28"},
       false},
      {"heap exhausted",
       [this] { alloc_ = 0; },
       {"Unload", "FindEntry32", "FindEntry28", "MemAlloc"},
       false},
      {"model does not load", [this] { load_ok_ = false; }, through_load, false},
      // After the attach: the instance stays attached.
      {"source entry missing",
       [this] { second_find32_fails_ = true; },
       {"Unload", "FindEntry32", "FindEntry28", "MemAlloc", "ModelInstance_ctor",
        "ModelInstance_Load", "FindEntry32"},
       true},
  };
  fake_binding_calls();
  for (const Case& k : cases) {
    // Restores the package, entry and pair words, so that what one case broke does not carry over
    // into the next.
    put_package();
    alloc_ = kInstance;
    load_ok_ = true;
    find32_answers_ = true;
    first_find32_done_ = false;
    second_find32_fails_ = false;
    k.setup();
    clear_calls();
    // The unload is a fake that clears nothing, so the field is zeroed by hand. An instance found
    // there afterwards must come from this bind.
    st32(kModel + AnimatedModel::kInstance, 0);
    uint32_t esp0 = c.g_esp;
    // The low byte is 1 beforehand, so a failure has to write 0 to AL rather than leave it alone.
    c.g_eax = 0x12345601;
    EXPECT_EQ(call_this(AnimatedModel_Bind, kModel, kSource, kModelPair), 8) << k.name;
    EXPECT_EQ(c.g_esp, esp0) << k.name;
    EXPECT_EQ(c.al(), 0u) << k.name;
    EXPECT_EQ(call_log(), k.calls) << k.name;
    EXPECT_EQ(ld32(kModel + AnimatedModel::kInstance), k.attached ? kInstance : 0u) << k.name;
  }
}

TEST_F(AnimatedModelTest, LoadFindsTheResourceAndBindsToIt) {
  fake_binding_calls();
  // The 32-byte table at root +108: entries at descriptor +4 + 0x100; entry 2 is ours, then
  // entry 0 (the first resource of its package).
  const uint32_t table = kRoot + PackageRoot::kResources32;
  // The offset at table +4 counts from its own address, so entry i lies at table + 4 + 0x100 + 32
  // i: entry 2 at table + 0x144 and entry 0 at table + 0x104.
  st32(table + 4, 0x100);
  FakeGuestFunction& find = fake(guest_addr::IdTable_Find, "IdTable_Find");
  put_words(kEntry32 + ResourceEntry::kEntry28, {kEntry28Id});
  // Index 0 is a real result and must not be taken for a miss, which the search reports as
  // 0xFFFFFFFF.
  for (uint32_t index : {2u, 0u}) {
    SCOPED_TRACE(index);
    clear_calls();
    // The fakes append to these vectors, so entries from the first pass would upset the checks of
    // the second.
    ref_inits_.clear();
    loaded_.clear();
    find.returns(index);
    st32(table + 4 + 0x100 + index * 32 + ResourceEntry::kObject, 0x777000);
    c.g_eax = 0;
    EXPECT_EQ(call_this(AnimatedModel_Load, kModel, kPackage, kModelId), 8);
    EXPECT_EQ(c.al(), 1u);
    ASSERT_EQ(find.count(), 1u);
    // The search is given the ID, the table's address and the entry size.
    EXPECT_EQ(find.call(0).args[0], kModelId);
    EXPECT_EQ(find.call(0).args[1], table);
    EXPECT_EQ(find.call(0).args[2], 32u);
    // Both pairs are {package, id}: the source ID starts on slot 0.
    EXPECT_EQ(play_->call(0).args[1], kModelId);
    EXPECT_EQ(ref_inits_.at(1).id, kModelId);
    // The ID passed to the load is still resolved through both tables by the bind, so the instance
    // is loaded with the 28-byte entry's model ID.
    EXPECT_EQ(loaded_, (std::vector<Pair>{{kPackage, kLoadedId}}));
  }
}

TEST_F(AnimatedModelTest, LoadFailsWithoutUnloading) {
  fake_binding_calls();
  const uint32_t table = kRoot + PackageRoot::kResources32;
  FakeGuestFunction& find = fake(guest_addr::IdTable_Find, "IdTable_Find");
  // Each row spoils one input of a lookup that would otherwise succeed. The index is what the
  // faked search returns, and the object is the word the entries hold.
  struct Case {
    const char* name;
    uint32_t package;
    uint32_t root;
    uint32_t offset;
    uint32_t index;
    uint32_t object;
  };
  const Case cases[] = {
      {"no package", 0, kRoot, 0x100, 0, 1},
      {"not loaded", kPackage, 0, 0x100, 0, 1},
      {"not found", kPackage, kRoot, 0x100, 0xFFFFFFFF, 1},
      {"entry without object", kPackage, kRoot, 0x100, 1, 0},
      {"table without entries", kPackage, kRoot, 0, 0, 1},  // entry address 0
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kPackage + DataPackage::kRoot, k.root);
    // An offset of 0 marks a table without entries, so the routine must fail there even though the
    // search answers index 0.
    st32(table + 4, k.offset);
    find.returns(k.index);
    // The rows use index 0 or 1 when the search succeeds, so both entries get the row's object
    // word.
    for (uint32_t i = 0; i < 2; ++i)
      st32(table + 4 + 0x100 + 32 * i + ResourceEntry::kObject, k.object);
    c.g_eax = 0x12345601;
    EXPECT_EQ(call_this(AnimatedModel_Load, kModel, k.package, kModelId), 8) << k.name;
    EXPECT_EQ(c.al(), 0u) << k.name;
    // Unload is the first call a bind makes, so its absence shows that a failed lookup never
    // reaches the bind and does not unload the current model.
    for (const std::string& name : call_log()) EXPECT_NE(name, "Unload") << k.name;
  }
}

}  // namespace animated_model_test
