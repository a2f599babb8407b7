/*
 * Drives RenderModel_SkinParts against a small model laid out by hand in guest memory, with each
 * routine it calls through the fixture replaced by a fake. The fixture links model, entries, mesh
 * data, lists, nodes, parts and bones, and the fakes hand back those addresses while logging their
 * calls in order. The tests then compare that log, the draw records and buffer flags, the bone
 * palette and the deformed vertices with values worked out by hand. Since the tests share this
 * layout, a changed number in the set-up usually changes an expected result further down.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/skin_parts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace skin_parts_test {

// Guest addresses of the blocks, spaced so that none overlap: the four part buffers of 104 bytes,
// for instance, end at 0x5071A0, well before the records at 0x508000.
constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kSt = 0x501000;
constexpr uint32_t kE1 = 0x502000;
constexpr uint32_t kE2 = 0x502100;
constexpr uint32_t kBase = 0x503000;
constexpr uint32_t kPivots = 0x503800;
constexpr uint32_t kMesh = 0x504000;
constexpr uint32_t kLists = 0x504800;
constexpr uint32_t kChannels = 0x504C00;
constexpr uint32_t kPkg = 0x505000;
constexpr uint32_t kRoot = 0x505800;
constexpr uint32_t kNodes0 = 0x506000;
constexpr uint32_t kBufs = 0x507000;
constexpr uint32_t kRecs = 0x508000;
constexpr uint32_t kMats = 0x509000;
constexpr uint32_t kGroupNode = 0x50A000;
constexpr uint32_t kPlainNode = 0x50A400;  // itself the part of list 1
constexpr uint32_t kPartA = 0x50B000;
constexpr uint32_t kPartB = 0x50B400;
constexpr uint32_t kBoneTable = 0x50C000;
constexpr uint32_t kGroup0 = 0x50C100;
constexpr uint32_t kGroup1 = 0x50C200;
constexpr uint32_t kBones = 0x50C300;
constexpr uint32_t kInfl = 0x50C400;
constexpr uint32_t kVertsA = 0x50D000;
constexpr uint32_t kOut = 0x50E000;
constexpr uint32_t kNodeVtable = 0x50F000;
constexpr uint32_t kPartVtable = 0x50F100;
constexpr uint32_t kDescGroupChild = 0x50F200;
constexpr uint32_t kDescPlain = 0x50F300;
constexpr uint32_t kNodeSlot0 = 0x50F400;
constexpr uint32_t kSlot5 = 0x50F410;
constexpr uint32_t kSlot6 = 0x50F420;
constexpr uint32_t kCallback = 0x50F430;

// Stores the distance from the field itself, so field address plus value gives the target: kLists
// seen from kMesh + 108 is stored as 0x794.
void rel(uint32_t at, uint32_t target) { st32(at, target - at); }
void floats(uint32_t at, std::initializer_list<float> v) {
  for (float f : v) {
    stf32(at, f);
    at += 4;
  }
}

class SkinPartsTest : public GuestTest {
 protected:
  // Events in call order, shared by all the fakes; a test that runs the routine twice must clear
  // it in between.
  std::vector<std::string> ev;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // Unpacking and packing use different scales, so a stored normal changes even without
    // rotation: x by 0.5 x 4 = 2, z by 0.25 x 8 = 2.
    stf32(guest_data::PackedNormalScaleXY, 0.5f);
    stf32(guest_data::PackedNormalScaleZ, 0.25f);
    stf32(guest_data::PackNormalScaleXY, 4.0f);
    stf32(guest_data::PackNormalScaleZ, 8.0f);
    // Takes the register numbers in the influences to palette slots: 7 is slot 0 and 9 is slot 1.
    st32(guest_data::BoneRegisterMap + 4 * 7, 0);
    st32(guest_data::BoneRegisterMap + 4 * 9, 1);
    st32(kModel + SkinModel::kCallback, kCallback);
    st32(kModel + SkinModel::kBoneMatrices, kMats);
    st32(kModel + SkinModel::kVariantIndex, 2);
    st32(kModel + SkinModel::kVariantState, kSt);
    st32(kE1 + SkinEntry::kObject, kBase);
    st32(kE2 + SkinEntry::kObject, kMesh);
    rel(kBase + SkinBase::kPivots, kPivots);
    st32(kSt + SkinVariant::kPartBuffers, kBufs);
    st32(kSt + SkinVariant::kDrawRecords, kRecs);
    st32(kSt + SkinVariant::kMeshRef, kPkg);
    st32(kPkg + 36, kRoot);
    // The two counts add up: one each makes the two lists that are walked.
    st32(kMesh + VariantMesh::kListCountA, 1);
    st32(kMesh + VariantMesh::kListCountB, 1);
    rel(kMesh + VariantMesh::kLists, kLists);
    rel(kMesh + VariantMesh::kChannels, kChannels);
    st16(kChannels + 16 + VariantMesh::kChannelMode, 1);  // channel 1: processor vertices
    // List 0: the group node with parts A and B, no channel; list 1: the plain node, twice,
    // channel 1.
    rel(kLists + MeshPartList::kBoneGroups, kBoneTable);
    st32(kLists + MeshPartList::kPartCount, 2);
    // Only the low 24 bits index the node table: 1 here gives the entry at +20, and 3 in the next
    // list gives the one at +60.
    st32(kLists + MeshPartList::kNodeId, 0x05000001);
    st32(kLists + MeshPartList::kChannel, 0xFFFFFFFF);
    rel(kLists + 20 + MeshPartList::kBoneGroups, kBoneTable);
    st32(kLists + 20 + MeshPartList::kPartCount, 2);
    st32(kLists + 20 + MeshPartList::kNodeId, 0x06000003);
    st32(kLists + 20 + MeshPartList::kChannel, 1);
    st32(kNodes0 + 20 + SkinEntry::kObject, kGroupNode);
    st32(kNodes0 + 60 + SkinEntry::kObject, kPlainNode);
    st32(kGroupNode, kNodeVtable);
    st32(kPlainNode, kPartVtable);
    st32(kNodeVtable, kNodeSlot0);
    st32(kPartVtable, kNodeSlot0);
    // Slots are four bytes wide, so slot 5 sits at +20 and slot 6 at +24.
    st32(kPartVtable + 20, kSlot5);
    st32(kPartVtable + 24, kSlot6);
    // The group node's slot 0 answers this descriptor, which is not the group descriptor but holds
    // its address in the first word; the match has to come through that link.
    st32(kDescGroupChild, guest_data::GroupNode_TypeDescriptor);
    rel(kGroupNode + SkinNode::kParts, kPartA);
    rel(kGroupNode + SkinNode::kParts + 4, kPartB);
    st32(kPartA, kPartVtable);
    st32(kPartB, kPartVtable);
    // Only part A carries the skinned flag. Part B has neither the flag nor a channel, so its
    // vertices are never asked for.
    st32(kPartA + SkinPart::kFlags, 0x2000);
    st16(kPartA + SkinPart::kBoneGroupIndex, 1);
    st32(kPartA + SkinPart::kVertexCount, 2);
    rel(kPartA + SkinPart::kVertices, kVertsA);
    rel(kBoneTable, kGroup0);
    rel(kBoneTable + 4, kGroup1);
    // Group 1: bones 3 and 5.
    st32(kGroup1 + BoneGroup::kBoneCount, 2);
    rel(kGroup1 + BoneGroup::kBones, kBones);
    rel(kGroup1 + BoneGroup::kInfluences, kInfl);
    st8(kBones, 3);
    st8(kBones + 1, 5);
    // Bone 3: translation (10, 0, 0); bone 5: scale 2. Pivots (1, 1, 1, 1) and (0, 0, 1, 1).
    floats(kMats + 64 * 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
    floats(kMats + 64 * 5, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    floats(kPivots + 16 * 3, {1, 1, 1, 1});
    floats(kPivots + 16 * 5, {0, 0, 1, 1});
    // Vertex 0 at (1, 2, 3) on registers 7 and 9 by halves; vertex 1 at the origin on register 9.
    floats(kVertsA, {1, 2, 3});
    // x and y take 11 bits each and z the top 10; the mask keeps the sign bits of -200 (stored as
    // 1848) out of the z field.
    st32(kVertsA + 12,
         (100u & 0x7FF) | ((static_cast<uint32_t>(-200) & 0x7FF) << 11) | (50u << 22));
    floats(kVertsA + 24, {0, 0, 0});
    st32(kVertsA + 36, 0);
    // The lowest byte is the first influence, so this reads as registers 7, 9, 0, 0; the last two
    // have weight zero.
    st32(kInfl, 0x00000907);
    floats(kInfl + 4, {0.5f, 0.5f, 0.0f, 0.0f});
    st32(kInfl + 20, 0x00000009);
    floats(kInfl + 24, {1.0f, 0.0f, 0.0f, 0.0f});
    st32(kOut + 16, 0xABCDEF01);  // not written

    fake(guest_addr::PackageRef_Get116, "Get").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == kModel + SkinModel::kBaseRef  ? kE1
                : k.ecx == kSt + SkinVariant::kMeshRef ? kE2
                                                       : 0;
      ev.push_back("Get");
    });
    fake(guest_addr::DataTable20_FindEntry, "Find")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kRoot);
          EXPECT_EQ(k.args[0], 0u);
          g.g_eax = kNodes0;
          ev.push_back("Find");
        });
    fake(kNodeSlot0, "Slot0").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == kGroupNode ? kDescGroupChild : kDescPlain;
      ev.push_back(k.ecx == kGroupNode ? "Slot0G" : "Slot0N");
    });
    // The first argument is a part buffer's address, logged as its index: kBufs + 208 becomes 2.
    // Every part gets the same output block, but only part A is deformed and the Blend fake writes
    // nothing, so A's vertices last until the checks.
    fake(kSlot5, "Slot5").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[1], 1u);
      g.g_eax = kOut;
      ev.push_back("Slot5:" + name(k.ecx) + ":" + std::to_string((k.args[0] - kBufs) / 104));
    });
    fake(kSlot6, "Slot6").pops(4).does([this](GuestContext&, const FakeCall& k) {
      ev.push_back("Slot6:" + name(k.ecx) + ":" + std::to_string((k.args[0] - kBufs) / 104));
    });
    // Zero means no map, and bone numbers are then used as they stand.
    fake(guest_addr::ModelRig_GetCurrentNodeMap, "Remap")
        .returns(0)
        .does([this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kModel);
          ev.push_back("Remap");
        });
    fake(guest_addr::MeshBlock_BlendMorphTargets, "Blend")
        .pops(12)
        .does([this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(k.args[0], kChannels + 16);
          EXPECT_EQ(k.args[1], kModel);
          EXPECT_EQ(k.args[2], kOut);
          ev.push_back("Blend:" + name(k.ecx));
        });
    fake(kCallback, "Callback").does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], 0u);
      EXPECT_EQ(k.args[1], kModel);
      ev.push_back("Callback");
    });
  }
  static std::string name(uint32_t part) {
    return part == kPartA ? "A" : part == kPartB ? "B" : part == kPlainNode ? "N" : "?";
  }
  // A space follows each event, the last one too, so expected strings end in a space.
  std::string log() const {
    std::string s;
    for (const auto& e : ev) s += e + " ";
    return s;
  }
};

TEST_F(SkinPartsTest, WalksThePartsAndSkinsThoseThatNeedIt) {
  // The result matches the number of parts walked, with B counted although it is not skinned.
  EXPECT_EQ(call_this(RenderModel_SkinParts, kModel, 0xDEADu), 4);
  // Slot 0 is asked once per list, not per part. Slots 5 and 6 bracket the work on a part's
  // vertices, and the callback comes after the last part.
  EXPECT_EQ(
      log(),
      "Get Get Find Slot0G Slot5:A:0 Remap Slot6:A:0 Slot0N Slot5:N:2 Remap Blend:N Slot6:N:2 "
      "Slot5:N:3 Remap Blend:N Slot6:N:3 Callback ");
  // Draw records for all four parts.
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t r = kRecs + 20 * i;
    // Each list has two parts, so i / 2 gives the list, while the sequence number runs on across
    // lists.
    EXPECT_EQ(ld32(r + MeshDrawRecord::kList), kLists + 20 * (i / 2));
    EXPECT_EQ(ld32(r + MeshDrawRecord::kModel), kModel);
    EXPECT_EQ(ld32(r + MeshDrawRecord::kBoneGroups), kBoneTable);
    EXPECT_EQ(ld32(r + MeshDrawRecord::kSequence), i);
    EXPECT_EQ(ld32(r + MeshDrawRecord::kVariant), 2u);
  }
  EXPECT_EQ(ld32(kBufs + 12), 0x8u);
  EXPECT_EQ(ld32(kBufs + 104 + 12), 0x8u);
  // 0x9 is the walked bit plus the processor-vertices bit, which comes from the channel's mode;
  // part A, skinned but without a channel, keeps 0x8.
  EXPECT_EQ(ld32(kBufs + 208 + 12), 0x9u);
  EXPECT_EQ(ld32(kBufs + 312 + 12), 0x9u);
  // Palette of part A: bone 3 less its pivot (-1, -1, -1, 0) and bone 5 less its (0, 0, -2, 0).
  EXPECT_EQ(ldf32(guest_data::BonePalette + 48), -1.0f);
  EXPECT_EQ(ldf32(guest_data::BonePalette + 60), 0.0f);
  EXPECT_EQ(ldf32(guest_data::BonePalette + 64 + 40), 2.0f);
  EXPECT_EQ(ldf32(guest_data::BonePalette + 64 + 56), -2.0f);
  // Vertex 0: 0.5 (0, 1, 2) + 0.5 (2, 4, 4); normal by bone 3 (unrotated), packed at 4 and 8.
  EXPECT_EQ(ldf32(kOut), 1.0f);
  EXPECT_EQ(ldf32(kOut + 4), 2.5f);
  EXPECT_EQ(ldf32(kOut + 8), 3.0f);
  // x is 100 x 0.5 x 4 = 200. A half-and-half blend with bone 5's scale of 2 would give 300, so
  // the normal follows one bone only.
  EXPECT_EQ(ld32(kOut + 12), 200u | ((static_cast<uint32_t>(-400) & 0x7FF) << 11) | (100u << 22));
  EXPECT_EQ(ld32(kOut + 16), 0xABCDEF01u);
  EXPECT_EQ(ldf32(kOut + 24), 0.0f);
  EXPECT_EQ(ldf32(kOut + 32), -2.0f);
  EXPECT_EQ(ld32(kOut + 36), 0u);
}

// A map from the rig is indexed by bone number and swaps bones 3 and 5 here; this fake takes the
// place of the one from SetUp.
TEST_F(SkinPartsTest, RemappedBonesPickMatrixAndPivot) {
  constexpr uint32_t kRemap = 0x50C800;
  st8(kRemap + 3, 5);
  st8(kRemap + 5, 3);
  fake(guest_addr::ModelRig_GetCurrentNodeMap, "Remap").returns(kRemap);
  call_this(RenderModel_SkinParts, kModel, 0u);
  // Slot 0 now holds bone 5 and slot 1 bone 3.
  EXPECT_EQ(ldf32(guest_data::BonePalette), 2.0f);
  EXPECT_EQ(ldf32(guest_data::BonePalette + 56), -2.0f);
  // This value needs matrix and pivot to be remapped together: bone 3's matrix with bone 5's pivot
  // would give 0, and the reverse -2.
  EXPECT_EQ(ldf32(guest_data::BonePalette + 64 + 48), -1.0f);
}

TEST_F(SkinPartsTest, NothingWithoutMeshDataAndCallbackEvenWithoutLists) {
  // An entry without an object stops the routine after the two lookups, before the node table and
  // the callback.
  st32(kE2 + SkinEntry::kObject, 0);
  call_this(RenderModel_SkinParts, kModel, 0u);
  EXPECT_EQ(log(), "Get Get ");
  st32(kE2 + SkinEntry::kObject, kMesh);
  st32(kMesh + VariantMesh::kListCountA, 0);
  st32(kMesh + VariantMesh::kListCountB, 0);
  ev.clear();
  call_this(RenderModel_SkinParts, kModel, 0u);
  EXPECT_EQ(log(), "Get Get Find Callback ");
  // The first buffer ends up marked although neither run had a part to walk, so the bit alone does
  // not prove that a part was there.
  EXPECT_EQ(ld32(kBufs + 12), 0x8u);
}

}  // namespace skin_parts_test
