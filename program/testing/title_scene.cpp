#include "program/testing/title_scene.h"

#include <cstring>
#include <numbers>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "title/common/layouts.h"
#include "title/engine/core/package_fixup.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/package_texture.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/game/screen_objects_1/reward_table.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The package's data block: the part of a loaded package that the table walker reads (its slot
// table word at +88 is 0: every reference is to the package itself), one table of one entry, the
// model's root node and its mesh block with the mesh's arrays.
namespace ScenePackage {
inline constexpr uint32_t kDescriptor = 0x80;  // IdTable {count, keyed count, offset}
inline constexpr uint32_t kEntry = 0x90;       // PackageFixup entry, 16 bytes
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kNode = 0x100;
inline constexpr uint32_t kMesh = 0x200;
inline constexpr uint32_t kGroups = kMesh + 0x100;   // one PrimitiveGroup
inline constexpr uint32_t kVertices = kMesh + 0x120;  // four MeshVertex
inline constexpr uint32_t kColours = kMesh + 0x180;   // four colours
inline constexpr uint32_t kIndices = kMesh + 0x1A0;   // four u16
inline constexpr uint32_t kSize = 0x400;
// The entry's key: a typed ID of the package's own (lookups only; the walker does not read it).
inline constexpr uint32_t kEntryKey = 0x1C000001;
}  // namespace ScenePackage

// The draw's owner as the mesh's draw reads it (a data package whose record array holds the
// materials, 64 to a chunk): the owner, its record array, the chunk list, one chunk of one
// material (a package texture) and the texture entry and record the material's source binds.
namespace SceneOwner {
inline constexpr uint32_t kRecords = 0x60;
inline constexpr uint32_t kChunks = 0x70;
inline constexpr uint32_t kMaterial = 0x80;  // PackageTexture, 80 bytes
inline constexpr uint32_t kTextureEntry = 0xD0;
inline constexpr uint32_t kTextureRecord = 0x100;
inline constexpr uint32_t kLeafRecords = 0x180;  // one 104-byte record per leaf: the instance
inline constexpr uint32_t kSize = 0x200;
}  // namespace SceneOwner

// The reward list: a screen of the simple item class (816 bytes), the one place group with one
// reward, and the reward's state (listed).
namespace SceneList {
inline constexpr uint32_t kScreenSize = 816;
inline constexpr uint32_t kGroup = 0;    // RewardGroup
inline constexpr uint32_t kEntry = 16;   // RewardEntry
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kReward = 0x45000001;  // the first reward of the progress states
inline constexpr uint32_t kRewardListed = 1;
inline constexpr uint32_t kAnyPlace = 0xFFFFFFFF;  // the keys of a screen without a panel
}  // namespace SceneList

// The ring arcs: start and end angles (radians) and the number of steps the routine takes.
constexpr float kRingStart = 0.0f;
constexpr float kRingEnd = 6.0f;
constexpr float kRingSegments = 24.0f;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The renderer's transform flags (bytes from RendererStateBytes): the projection's and the view's;
// its transform update (virtual slot 8) multiplies what they mark.
constexpr uint32_t kTransformDirtyProjection = 1;
constexpr uint32_t kTransformDirtyView = 4;
constexpr uint32_t kRendererSlotUpdateTransforms = 8;
// The view's overlay operation that sets the texture of the commands after it.
constexpr uint32_t kViewSlotOverlaySetTexture = 39;

// The map marker: drawn at the map panel's view point (the panel's own world origin) in the
// neutral colour, turned by an eighth of a turn.
constexpr float kMarkerAngle = std::numbers::pi_v<float> / 4;
constexpr uint32_t kMarkerColour = 0x80808080;

TitleSceneState s_state;
uint32_t s_owner = 0;
uint32_t s_list_screen = 0;
uint32_t s_map_panel = 0;
TitleRunWatch* s_render_frame = nullptr;

uint32_t float_word(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void put_matrix_rows(uint32_t at, const float m[16]) {
  for (int i = 0; i < 16; ++i) st32(at + 4 * i, float_word(m[i]));
}

// The package's bytes, as a loaded package holds them before its fix-up: class keys at +0 of the
// node and of the mesh, offsets where addresses will be.
void write_package(uint32_t p, uint32_t node_key, uint32_t mesh_key) {
  namespace SP = ScenePackage;
  guest_fill32(p, 0, SP::kSize / 4);
  st16(p + SP::kDescriptor + IdTable::kCount, 1);
  st16(p + SP::kDescriptor + IdTable::kKeyedCount, 1);
  st32(p + SP::kDescriptor + IdTable::kEntries, SP::kEntry - (SP::kDescriptor + IdTable::kEntries));
  st32(p + SP::kEntry + PackageFixup::kEntryKey, SP::kEntryKey);
  st32(p + SP::kEntry + PackageFixup::kRefOffset, SP::kNode);

  const uint32_t node = p + SP::kNode;
  st32(node + ModelObject::kClassKey, node_key);
  st8(node + ModelObject::kFlags, ModelObject::kNeverCulled);
  st32(node + ModelNode::kChildCount, 1);
  st32(node + ModelNode::kChildren, (p + SP::kMesh) - (node + ModelNode::kChildren));

  const uint32_t mesh = p + SP::kMesh;
  auto offset_to = [&](uint32_t field, uint32_t target) {
    st32(mesh + field, (p + target) - (mesh + field));
  };
  st32(mesh + MeshBlock::kOperations, mesh_key);
  st8(mesh + MeshBlock::kDrawType, 0);  // drawn by the view's front-to-back pass
  // The mesh's box: a unit square in x and y.
  const float box[8] = {0, 0, 0, 1, 1, 1, 0, 1};
  for (int i = 0; i < 8; ++i) st32(mesh + MeshBlock::kBoundsA + 4 * i, float_word(box[i]));
  offset_to(MeshBlock::kGroupTable, SP::kGroups);
  offset_to(MeshBlock::kVertexData, SP::kVertices);
  offset_to(MeshBlock::kColourData, SP::kColours);
  offset_to(MeshBlock::kStripIndices, SP::kIndices);
  st32(mesh + MeshBlock::kGroupCount, 1);
  st32(mesh + MeshBlock::kVertexCount, 4);
  // One strip of two triangles over the square, seen from both sides.
  st32(p + SP::kGroups + PrimitiveGroup::kTriangleCount, 2);
  st16(p + SP::kGroups + PrimitiveGroup::kGroupFlags, PrimitiveGroup::kTwoSided);
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    const uint32_t at = p + SP::kVertices + v * MeshVertex::kSize;
    st32(at + MeshVertex::kPosition + 0, float_word(corners[v][0]));
    st32(at + MeshVertex::kPosition + 4, float_word(corners[v][1]));
    st32(at + MeshVertex::kPosition + 8, float_word(0.5f));
    st32(p + SP::kColours + 4 * v, TitleScene::kMeshColour);
    st16(p + SP::kIndices + 2 * v, static_cast<uint16_t>(v));
  }
}

// The owner of the draw: a data package whose one material is a package texture without an
// image of its own (its source binds the renderer's white texture), and the model's leaf records.
void write_owner(GuestContext& c, uint32_t ret, uint32_t o) {
  namespace SO = SceneOwner;
  guest_fill32(o, 0, SO::kSize / 4);
  st32(o + EntryMesh::kDataRecords, o + SO::kRecords);
  st32(o + SO::kRecords + EntryMesh::kRecordChunks, o + SO::kChunks);
  st32(o + SO::kChunks, o + SO::kMaterial);
  c.icall_this(ret, guest_addr::PackageTexture_ctor, o + SO::kMaterial);
  st32(o + SO::kMaterial + PackageTexture::kTextureSource + TextureSource::kEntry,
       o + SO::kTextureEntry);
  st32(o + SO::kTextureEntry + TextureEntry::kRecord, o + SO::kTextureRecord);
}

// The first frame: the package is loaded (its block from the title heap), fixed up by the table
// walker (which makes the node through the registry and tells it that it is attached; the node
// makes its mesh), and the mesh is prepared as a loaded mesh block is (its buffer slots).
bool make_scene(GuestContext& c, uint32_t ret) {
  const uint32_t mesh_creator = guest_addr::RegisteredClass_Create_1CDFC0;
  const uint32_t node_creator = guest_addr::RegisteredClass_Create_1CDFD0;
  uint32_t mesh_key = 0, node_key = 0;
  for (uint32_t i = 0; i < 15; ++i) {
    const uint32_t pair = guest_data::ClassPairTable + 8 * i;
    if (ld32(pair) == mesh_creator) mesh_key = ld32(pair + 4);
    if (ld32(pair) == node_creator) node_key = ld32(pair + 4);
  }
  c.icall_cdecl(ret, guest_addr::MemAlloc, ScenePackage::kSize, 0u);
  const uint32_t p = c.g_eax;
  c.icall_cdecl(ret, guest_addr::MemAlloc, SceneOwner::kSize, 0u);
  s_owner = c.g_eax;
  if (p == 0 || s_owner == 0) return false;
  write_package(p, node_key, mesh_key);
  write_owner(c, ret, s_owner);
  c.icall_cdecl(ret, guest_addr::PackageTable_Construct, p, p + ScenePackage::kDescriptor,
                ScenePackage::kEntrySize, 1u);
  s_state.package = p;
  s_state.node = p + ScenePackage::kNode;
  s_state.mesh = p + ScenePackage::kMesh;
  s_state.node_table = ld32(s_state.node);
  s_state.mesh_table = ld32(s_state.mesh);
  c.icall_this(ret, guest_addr::MeshBlock_BuildMorphTargetSlots, s_state.mesh);
  c.icall_this(ret, guest_addr::MeshBlock_BuildVertexFrameSlots, s_state.mesh);
  c.icall_this(ret, guest_addr::MeshBlock_BuildColourSetSlots, s_state.mesh);
  st16(s_state.mesh + MeshBlock::kPassLayer, 0xFF);
  return true;
}

// The reward list: a screen laid out over the model (the screen's box in the 1280 x 960 virtual
// screen, twice the pixels), the reward table of one place holding one reward, listed.
bool make_list(GuestContext& c, uint32_t ret) {
  namespace SL = SceneList;
  c.icall_cdecl(ret, guest_addr::MemAlloc, SL::kScreenSize, 0u);
  s_list_screen = c.g_eax;
  c.icall_cdecl(ret, guest_addr::MemAlloc, SL::kSize, 0u);
  const uint32_t records = c.g_eax;
  if (s_list_screen == 0 || records == 0) return false;
  guest_fill32(s_list_screen, 0, SL::kScreenSize / 4);
  c.icall_this(ret, guest_addr::SimpleScreenItem_Construct, s_list_screen);
  const uint32_t box = s_list_screen + ScreenRecord::kLayout;
  st32(box + ScreenBox::kX, float_word(2.0f * TitleScene::kListX));
  st32(box + ScreenBox::kY, float_word(2.0f * TitleScene::kListY));
  st32(box + ScreenBox::kWidth, float_word(2.0f * TitleScene::kListWidth));
  st32(box + ScreenBox::kHeight, float_word(2.0f * TitleScene::kListHeight));
  guest_fill32(records, 0, SL::kSize / 4);
  st32(records + SL::kGroup + RewardGroup::kKey1, SL::kAnyPlace);
  st32(records + SL::kGroup + RewardGroup::kFirst, records + SL::kEntry);
  st32(records + SL::kGroup + RewardGroup::kCount, 1);
  st32(records + SL::kEntry + RewardEntry::kId, SL::kReward);
  st32(guest_data::RewardTable + RewardTable::kGroups, records + SL::kGroup);
  st16(guest_data::RewardTable + RewardTable::kGroupCount, 1);
  st16(guest_data::RewardTable + RewardTable::kSelected, 0);
  c.icall_this(ret, guest_addr::TwoBitIdStates_Raise, guest_data::TwoBitIdStates, SL::kReward,
               SL::kRewardListed);
  return true;
}

// The map panel, made by the title's creator (zoom 1, looking at the world's origin), laid out
// over its square of the screen (its box in the 1280 x 960 virtual screen, twice the pixels).
bool make_map_panel(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::MapPanel_Create);
  s_map_panel = c.g_eax;
  if (s_map_panel == 0) return false;
  const uint32_t box = s_map_panel + ScreenRecord::kLayout;
  const int32_t left = TitleScene::kMarkerX - TitleScene::kMapHalf;
  const int32_t top = TitleScene::kMarkerY - TitleScene::kMapHalf;
  st32(box + ScreenBox::kX, float_word(2.0f * static_cast<float>(left)));
  st32(box + ScreenBox::kY, float_word(2.0f * static_cast<float>(top)));
  st32(box + ScreenBox::kWidth, float_word(4.0f * TitleScene::kMapHalf));
  st32(box + ScreenBox::kHeight, float_word(4.0f * TitleScene::kMapHalf));
  return true;
}

uint32_t records_in_lists(uint32_t view) {
  uint32_t n = 0;
  for (uint32_t l = 0; l < ArrayHost::kListCount; ++l)
    n += ld32(view_render_list(view, l) + RenderList::kCount);
  return n;
}

// Before the camera holder renders its frame (other views draw nothing of the scene): the model is
// drawn into the view's lists, the ring arc and the list into its overlay.
void scene_step(TitleRunWatch& watch) {
  GuestContext& c = guest_ctx();
  const GuestRegisters saved = GuestRegisters::save(c);
  const uint32_t view = c.g_ecx;
  const uint32_t ret = watch.guest;
  if (view != ld32(guest_data::CameraOwnerPtr) || (s_state.node == 0 && !make_scene(c, ret))) {
    saved.restore(c);
    return;
  }
  // The camera: the view and the projection leave a point where it is, so that the world matrix
  // alone puts the model on the screen; the renderer's products follow (its transform update).
  put_matrix_rows(guest_data::ViewMatrix, kIdentity);
  put_matrix_rows(guest_data::ProjectionMatrix, kIdentity);
  st8(guest_data::RendererStateBytes + kTransformDirtyProjection, 1);
  st8(guest_data::RendererStateBytes + kTransformDirtyView, 1);
  // The owner of the draw and the model's place: the unit square scaled to its square on the
  // screen.
  st32(guest_data::CurrentPackageRoot, s_owner);
  const float size = static_cast<float>(TitleScene::kMeshSize);
  const float world[16] = {size, 0, 0, 0, 0, size, 0, 0, 0, 0, 1, 0,
                           static_cast<float>(TitleScene::kMeshLeft),
                           static_cast<float>(TitleScene::kMeshTop), 0, 1};
  put_matrix_rows(guest_data::WorldMatrix, world);
  st8(guest_data::DrawMatrixDirty, 1);
  c.vcall(ret, ld32(guest_data::RendererObject), kRendererSlotUpdateTransforms);
  const uint32_t before = records_in_lists(view);
  c.vcall(ret, s_state.node, ModelObject::kSlotDraw, s_owner + SceneOwner::kLeafRecords, 0u);
  s_state.submitted = records_in_lists(view) - before;
  st32(guest_data::CurrentPackageRoot, 0);

  // The ring's texture, as the screen code sets one before its ring arcs: the material (a package
  // texture whose source binds the renderer's white texture), filtered, not wrapped.
  c.vcall(ret, view, kViewSlotOverlaySetTexture, s_owner + SceneOwner::kMaterial, 1u, 0u);
  c.icall_cdecl(ret, guest_addr::DrawRingArc, static_cast<uint32_t>(TitleScene::kRingX),
                static_cast<uint32_t>(TitleScene::kRingY), float_word(TitleScene::kRingOuter),
                float_word(TitleScene::kRingInner), float_word(kRingStart), float_word(kRingEnd),
                TitleScene::kRingColour, TitleScene::kRingColour, float_word(kRingSegments), view);
  // The map panel's marker for the point it looks at, a square turned by an eighth of a turn: the
  // panel hands the view's overlay one rotated quad (through the view's slot 42).
  if (s_map_panel != 0 || make_map_panel(c, ret)) {
    c.icall_this(ret, guest_addr::MapPanel_DrawRotatedMarker, s_map_panel, float_word(0.0f),
                 float_word(0.0f), kMarkerColour, float_word(TitleScene::kMarkerHalf),
                 float_word(kMarkerAngle), view);
  }
  // The reward list draws its row clipped to its rectangle: the selected row's highlight and its
  // icon, over the model's square, each larger than the rectangle, stay inside it.
  if (s_list_screen != 0 || make_list(c, ret))
    c.icall_this(ret, guest_addr::RewardListScreen_Draw, s_list_screen, view);
  ++s_state.frames;
  saved.restore(c);
}

}  // namespace

bool title_scene_install() {
  s_render_frame = title_run_watch("ArrayHost_RenderFrame", guest_addr::ArrayHost_RenderFrame);
  if (s_render_frame == nullptr) return false;
  s_render_frame->before_call = scene_step;
  return true;
}

const TitleSceneState& title_scene_state() { return s_state; }
