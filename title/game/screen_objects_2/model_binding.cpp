// Binding a packaged asset (usually a model in a data package) and a caption to a screen object,
// the loading steps that request the package and the item, the scene member that draws it, the
// deferred rebind of an object on screen, and the release that applies a pending binding.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Compares the class bits alone; the rest of the ID has no influence.
bool model_id_has_class(uint32_t id, uint32_t cls) { return (id & TypedId::kClassMask) == cls; }

// Adds to the bits already there, so setting one twice changes nothing.
void model_set_task_flag(uint32_t self, uint32_t bit) {
  st32(self + ScreenRecord::kFlags, ld32(self + ScreenRecord::kFlags) | bit);
}

// The result also stays in g_eax, so a caller with an answer of its own has to set g_eax
// afterwards, as the binders do with 0.
uint32_t model_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_cdecl(ret, guest_addr::SortedKeyTable_Find, id);
  return c.g_eax;
}

// The node is active in states 1, 2, 3 and 7.
bool model_node_active(uint32_t self) {
  int32_t state = lds32(self + ScreenRecord::kState);
  return state == 1 || state == 2 || state == 3 || state == 7;
}

// The two text binders: subId -1 takes the text (into `text_field`) and names no text ID.
void model_bind_with_text(GuestContext& c, const GuestSite& site, uint32_t text_field);

}  // namespace

// Puts the model fields into the unbound state: no asset, no text, nothing pending and nothing
// loading. It overwrites without releasing, so a scene or package still held would be lost; the
// object must not hold any when this runs. Binders call it before they store their own values,
// which it would otherwise wipe.
GUEST_FUNCTION(0x1AC3C0, ScreenObject_InitModelBlock) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenModel::kItemMode, ScreenModel::kInitialItemMode);
  st32(self + ScreenModel::kLoadState, ScreenModel::kIdle);
  st32(self + ScreenModel::kScene, 0u);
  stf32(self + ScreenElement::kViewAngle, ScreenModel::kInitialAngle);
  stf32(self + ScreenModel::kModelX, ScreenModel::kInitialModelX);
  stf32(self + ScreenModel::kModelY, ScreenModel::kInitialModelY);
  stf32(self + ScreenModel::kModelDepth, ScreenModel::kInitialDepth);
  stf32(self + ScreenModel::kModelScale, ScreenModel::kInitialScale);
  stf32(self + ScreenModel::kTexLeft, 0.0f);
  stf32(self + ScreenModel::kTexRight, 1.0f);
  stf32(self + ScreenModel::kTexTop, 0.0f);
  stf32(self + ScreenModel::kTexBottom, 1.0f);
  st32(self + ScreenModel::kAssetId, ScreenModel::kNoId);
  // kNoId in the pending fields is how ReleaseResource knows that no rebind is waiting.
  st32(self + ScreenModel::kPendingAssetId, ScreenModel::kNoId);
  // 0 means no item: ReleaseResource then has only the package to give back.
  st32(self + ScreenModel::kItemKey, 0u);
  st32(self + ScreenModel::kAssetObject, 0u);
  st32(self + ScreenModel::kDrawList, 0u);
  st32(self + ScreenModel::kSubId, ScreenModel::kNoId);
  st32(self + ScreenModel::kPendingSubId, ScreenModel::kNoId);
  st32(self + ScreenModel::kSubArg, ScreenModel::kNoId);
  st32(self + ScreenModel::kWord664, 0u);
  st32(self + ScreenModel::kTextPackageId, ScreenModel::kTextPackageIdValue);
  st32(self + ScreenModel::kSubText, 0u);
  st32(self + ScreenModel::kText, 0u);
  // This value remains when BindFromRecord gets a record without a weight.
  stf32(self + ScreenModel::kItemWeight, 1.0f);
  st8(self + ScreenElement::kShadowFlag, 0);
  st16(self + ScreenModel::kItemVariant, 0);
  st8(self + ScreenElement::kOutlineFlag, 0);
  st32(self + ScreenModel::kTextPackage, model_find(c, site(1), ScreenModel::kCommonPictures));
  c.ret(0);
}

// Takes asset, sub ID and draw list. It stores the binding and looks up the asset's table entry,
// but requests nothing; RequestResource does that. CreateResource later passes the draw list on
// when it attaches the surface.
GUEST_FUNCTION(0x1AC640, ScreenObject_BindResource) {
  uint32_t self = c.g_ecx;
  uint32_t asset = c.arg(0);
  uint32_t sub = c.arg(1);
  uint32_t draw_list = c.arg(2);
  c.call_this(site(1), ScreenObject_InitModelBlock, self);
  st32(self + ScreenModel::kAssetObject, model_find(c, site(2), asset));
  model_set_task_flag(self, ScreenRecord::kTaskFlagScreen);
  st32(self + ScreenModel::kAssetId, asset);
  st32(self + ScreenModel::kSubId, sub);
  st32(self + ScreenModel::kDrawList, draw_list);
  c.g_eax = 0;
  c.ret(12);
}

namespace {

// text_field selects the caption field that the text goes to. With a sub ID other than kNoId the
// text argument is ignored, and the two binders then do the same thing.
void model_bind_with_text(GuestContext& c, const GuestSite& site, uint32_t text_field) {
  uint32_t self = c.g_ecx;
  uint32_t asset = c.arg(0);
  uint32_t sub = c.arg(1);
  uint32_t text = c.arg(2);
  c.call_this(site(1), ScreenObject_InitModelBlock, self);
  st32(self + ScreenModel::kDrawList, 0u);
  st32(self + ScreenModel::kAssetId, asset);
  st32(self + ScreenModel::kAssetObject, model_find(c, site(2), asset));
  model_set_task_flag(self, ScreenRecord::kTaskFlagScreen);
  if (sub == ScreenModel::kNoId) {
    st32(self + text_field, text);
    // This value makes GetCaption skip its lookup by ID.
    st32(self + ScreenModel::kSubId, ScreenModel::kNoTextId);
  } else {
    st32(self + ScreenModel::kSubId, sub);
  }
  c.g_eax = 0;
  c.ret(12);
}

}  // namespace

// The text comes back as GetCaption's second output.
GUEST_FUNCTION(0x1AC690, ScreenObject_BindResourceWithSubText) {
  model_bind_with_text(c, site, ScreenModel::kSubText);
}

// The text comes back as GetCaption's first output, where a text other than 0 wins over any sub
// ID.
GUEST_FUNCTION(0x1AC700, ScreenObject_BindResourceWithText) {
  model_bind_with_text(c, site, ScreenModel::kText);
}

// Binds from a record whose flag bits tell which optional fields are filled in. The binding has to
// come first, because it resets the model block, including the item weight set further down.
// Sizing to the content comes after the box and the margins are set.
GUEST_FUNCTION(0x1AC770, ScreenObject_BindFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  uint32_t text = ld32(r + ScreenAssetRecord::kText);
  // When the record has a text, its sub text is not read. Otherwise the sub text is passed on,
  // even if it is 0.
  if (text != 0) {
    c.call_this(site(1), ScreenObject_BindResourceWithText, self,
                ld32(r + ScreenAssetRecord::kAssetId), ld32(r + ScreenAssetRecord::kSubId), text);
  } else {
    c.call_this(site(2), ScreenObject_BindResourceWithSubText, self,
                ld32(r + ScreenAssetRecord::kAssetId), ld32(r + ScreenAssetRecord::kSubId),
                ld32(r + ScreenAssetRecord::kSubText));
  }
  model_set_task_flag(self, ScreenRecord::kTaskFlagScreen);
  uint32_t box = self + ScreenRecord::kLayout;
  uint8_t flags = ld8(r + ScreenAssetRecord::kFlags);
  stf32(box + ScreenBox::kX, (flags & ScreenAssetRecord::kHasX) != 0
                                 ? ldf32(r + ScreenAssetRecord::kX)
                                 : ScreenAssetRecord::kDefaultX);
  stf32(box + ScreenBox::kY, (flags & ScreenAssetRecord::kHasY) != 0
                                 ? ldf32(r + ScreenAssetRecord::kY)
                                 : ScreenAssetRecord::kDefaultY);
  st32(box + ScreenBox::kFlags, (flags & ScreenAssetRecord::kHasBoxFlags) != 0
                                    ? ld32(r + ScreenAssetRecord::kBoxFlags)
                                    : ScreenBox::kCentreX | ScreenBox::kCentreY);
  if ((flags & ScreenAssetRecord::kHasWeight) != 0) {
    // Copied as a 32-bit word, so the bits arrive unchanged. Without the flag the 1.0 from the
    // reset stays.
    st32(self + ScreenModel::kItemWeight, ld32(r + ScreenAssetRecord::kWeight));
  }
  if ((flags & ScreenAssetRecord::kHasMargins) != 0) {
    // The record holds whole numbers. The box is inflated by their float values while the object
    // keeps the integers, so 8 goes out as 8.0 and is stored as 8.
    int32_t mx = lds32(r + ScreenAssetRecord::kMarginX);
    int32_t my = lds32(r + ScreenAssetRecord::kMarginY);
    c.icall_this(site(3), guest_addr::ScreenLayout_Inflate, box, static_cast<float>(mx),
                 static_cast<float>(my));
    st32(self + ScreenRecord::kMarginX, static_cast<uint32_t>(mx));
    st32(self + ScreenRecord::kMarginY, static_cast<uint32_t>(my));
  }
  c.icall_this(site(4), guest_addr::ScreenObject_SizeToContent, self);
  uint32_t sequence = ld32(r + ScreenAssetRecord::kSequence);
  // The record's field is the address of a word, and it is that word's content that is passed on;
  // an address of 0 means no attachment.
  if (sequence != 0) c.icall_this(site(5), guest_addr::TaskNode_AttachToOwner, self, ld32(sequence));
  c.g_eax = 0;
  c.ret(4);
}

// The sub ID comes before the asset, the other way round from BindResource. An active node keeps
// its present binding and gets the new one as pending, for ReleaseResource to swap in; any other
// node is reset and bound at once. The answer is 1 on both paths.
GUEST_FUNCTION(0x1ACBA0, ScreenObject_Rebind) {
  uint32_t self = c.g_ecx;
  uint32_t sub = c.arg(0);
  uint32_t asset = c.arg(1);
  uint32_t sub_arg = c.arg(2);
  if (model_node_active(self)) {
    // Set before the virtual call, so the code behind slot 4 can already see it.
    model_set_task_flag(self, ScreenModel::kTaskRebinding);
    c.vcall(site(1), self, 4, 0u);
    // kAssetId has to keep the old ID for now, because ReleaseResource gives the old package back
    // by it. A sub of kNoId counts as nothing pending, so the old sub ID then stays.
    st32(self + ScreenModel::kPendingSubId, sub);
    st32(self + ScreenModel::kPendingAssetId, asset);
    // There is no pending copy of this word; it changes at once on both paths.
    st32(self + ScreenModel::kSubArg, sub_arg);
    st32(self + ScreenRecord::kScreenFlags,
         ld32(self + ScreenRecord::kScreenFlags) | ScreenRecord::kFollowSurfaceRamp);
    model_set_task_flag(self, ScreenModel::kTaskRebindPending);
  } else {
    c.call_this(site(2), ScreenObject_InitModelBlock, self);
    st32(self + ScreenModel::kAssetObject, model_find(c, site(3), asset));
    model_set_task_flag(self, ScreenRecord::kTaskFlagScreen);
    st32(self + ScreenModel::kSubId, sub);
    st32(self + ScreenModel::kAssetId, asset);
    st32(self + ScreenModel::kDrawList, 0u);
    st32(self + ScreenModel::kSubArg, sub_arg);
    st32(self + ScreenRecord::kScreenFlags,
         ld32(self + ScreenRecord::kScreenFlags) | ScreenRecord::kFollowSurfaceRamp);
  }
  // A ramp that is already active is left alone. Without one, the node is given the ramp of its
  // own surface, if it has a surface.
  c.icall_this(site(4), guest_addr::TaskNode_GetActiveRamp, self);
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  if (c.g_eax == 0 && surface != 0) {
    c.icall_this(site(5), guest_addr::TaskNode_SetRamp, self, surface + SurfaceTarget::kRamp, 1u,
                 1u);
  }
  c.g_eax = 1;
  c.ret(12);
}

// Changes the sub ID at once and leaves the pending one alone, so a rebind that is waiting with
// its own sub ID replaces this value at release.
GUEST_FUNCTION(0x1AC570, ScreenObject_SetWord652) {
  st32(c.g_ecx + ScreenModel::kSubId, c.arg(0));
  c.ret(4);
}

// The main text goes to the first output and the sub text to the second. With neither a stored
// text nor a text ID the main text is 0.
GUEST_FUNCTION(0x1AC520, ScreenObject_GetCaption) {
  uint32_t self = c.g_ecx;
  uint32_t text_out = c.arg(0);
  uint32_t sub_text_out = c.arg(1);
  st32(sub_text_out, ld32(self + ScreenModel::kSubText));
  st32(text_out, 0u);
  uint32_t sub = ld32(self + ScreenModel::kSubId);
  if (sub != ScreenModel::kNoTextId) {
    c.icall_this(site(1), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, sub, 0u,
                 0u);
    st32(text_out, c.g_eax);
  }
  uint32_t text = ld32(self + ScreenModel::kText);
  // A stored text replaces even the one just resolved from the ID.
  if (text != 0) st32(text_out, text);
  c.ret(8);
}

// A package acquired here is given back in ReleaseResource under the same class test, which keeps
// the two in balance. Any other asset has nothing to load and is ready at once.
GUEST_FUNCTION(0x1AC4B0, ScreenObject_RequestResource) {
  uint32_t self = c.g_ecx;
  uint32_t asset = ld32(self + ScreenModel::kAssetId);
  if (model_id_has_class(asset, ScreenModel::kClassPackage)) {
    c.icall_this(site(1), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager,
                 asset);
    st32(self + ScreenModel::kLoadState, ScreenModel::kPackageRequested);
  } else {
    st32(self + ScreenModel::kLoadState, ScreenModel::kReady);
  }
  c.icall_this(site(2), guest_addr::TaskNode_AcquireAssets, self);
  c.ret(0);
}

// Meant to be called again until it stops answering 0. It moves the load state from package
// requested, through item requested if there is an item, to ready, and can pass through several
// states in one call. Once ready it answers with the result of TaskNode_AssetsReady.
GUEST_FUNCTION(0x1ACF20, ScreenObject_PollResource) {
  uint32_t self = c.g_ecx;
  uint32_t asset = ld32(self + ScreenModel::kAssetId);
  uint32_t manager = guest_data::AssetRefManager;
  uint32_t state = ld32(self + ScreenModel::kLoadState);
  if (state == ScreenModel::kPackageRequested) {
    c.icall_this(site(1), guest_addr::AssetRefManager_IsLoaded, manager, asset);
    if (c.g_eax == 0) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    // Ready is assumed once the package is in; a needed item changes it again below.
    state = ScreenModel::kReady;
    st32(self + ScreenModel::kLoadState, state);
    uint32_t sub = ld32(self + ScreenModel::kSubId);
    bool request = false;
    if (model_id_has_class(sub, ScreenModel::kClassPicture)) {
      uint32_t object = ld32(self + ScreenModel::kAssetObject);
      // Either pointer may be 0. No key is looked up then, and the object becomes ready without an
      // item.
      uint32_t data = object != 0 ? ld32(object + ScreenModel::kPackageData) : 0;
      if (data != 0) {
        uint32_t table = data + ScreenModel::kPackageIdTable;
        c.icall_cdecl(site(2), guest_addr::IdTable_Find, sub, table, ScreenModel::kIdEntrySize);
        // Read as signed, because a negative index means that the sub ID is not in the table.
        int32_t index = static_cast<int32_t>(c.g_eax);
        if (index >= 0) {
          uint32_t entry = id_table_entry_base(table) +
                           static_cast<uint32_t>(index) * ScreenModel::kIdEntrySize;
          uint32_t key = ld16(entry + ScreenModel::kIdEntryKey) & ScreenModel::kItemKeyMask;
          st32(self + ScreenModel::kItemKey, key);  // a key of 0 too; it requests nothing
          request = key != 0;
        }
      }
    } else {
      request = ld32(self + ScreenModel::kItemKey) != 0;
    }
    if (request) {
      c.icall_this(site(3), guest_addr::AssetRefManager_AcquireItem, manager, asset,
                   ld32(self + ScreenModel::kItemKey));
      state = ScreenModel::kItemRequested;
      st32(self + ScreenModel::kLoadState, state);
    }
  }
  // A separate test and not an else, so an item that is already there is picked up in the same
  // call that requested it.
  if (state == ScreenModel::kItemRequested) {
    c.icall_this(site(4), guest_addr::AssetRefManager_GetItem, manager, asset,
                 ld32(self + ScreenModel::kItemKey));
    if (c.g_eax == 0) {
      c.ret(0);
      return;
    }
    state = ScreenModel::kReady;
    st32(self + ScreenModel::kLoadState, state);
  }
  if (state == ScreenModel::kReady) {
    c.icall_this(site(5), guest_addr::TaskNode_AssetsReady, self);
    c.ret(0);
    return;
  }
  // Polled before any request: nothing to wait for yet.
  c.g_eax = 0;
  c.ret(0);
}

// Builds the scene once: if there is one already, it answers 1 and changes nothing. A failed
// allocation stores 0 and answers 0, so a later call can try again.
GUEST_FUNCTION(0x1AC930, ScreenObject_CreateResource) {
  uint32_t self = c.g_ecx;
  if (ld32(self + ScreenModel::kScene) != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenModel::kSceneSize, 0u);
  uint32_t scene = c.g_eax;
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObjectScene_Construct, scene);
    // Has to follow the constructor, which sets up the base object first.
    st32(scene, guest_data::RegisteredObjectSceneEx_vtable);
    st32(scene + ScreenModel::kSceneWord384, ScreenModel::kSceneWord384Value);
    st32(scene + ScreenModel::kSceneWord380, 0u);
  }
  st32(self + ScreenModel::kScene, scene);
  if (scene == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::ScreenObject_AttachSurface, self,
               ld32(self + ScreenModel::kDrawList));
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  // Without a surface there is nothing to mark, and the answer is still 1.
  if (surface != 0) {
    st32(surface + ScreenModel::kSurfaceItemFlags,
         ld32(surface + ScreenModel::kSurfaceItemFlags) | ScreenModel::kSurfaceItemFlag);
    st32(surface + ScreenModel::kSurfaceColour, ScreenModel::kSurfaceColourValue);
  }
  c.g_eax = 1;
  c.ret(0);
}

// Attachments are updated before the ramp moves. Without a scene the ramp still advances, and its
// result is the answer.
GUEST_FUNCTION(0x1AC500, ScreenObject_AdvanceScene) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + ScreenModel::kScene);
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_UpdateAttachments, scene);
  c.icall_this(site(2), guest_addr::ScreenObject_AdvanceRamp, self);
  c.ret(0);
}

// No arguments: the task node's broadcast of the close request, held back (answering 0) while
// the object follows its own surface's ramp and that ramp has not reached one. Both paths remove
// nothing, as the broadcast it continues in.
GUEST_FUNCTION(0x1ACC90, ScreenObject_BroadcastWhenShown) {
  uint32_t self = c.g_ecx;
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  // A ramp at 0.4 holds the request back and 1.0 lets it through. So does NaN, for which the
  // comparison is false.
  if (surface != 0 &&
      (ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kFollowSurfaceRamp) != 0 &&
      ldf32(surface + SurfaceTarget::kRamp) < ldf32(guest_data::FloatOne)) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

// A tail jump: ecx and the stack reach TaskNode_CloseNow as the caller left them.
GUEST_FUNCTION(0x1AC630, ScreenObject_RunToEnd) {
  c.ijump(guest_addr::TaskNode_CloseNow);
}

// Lets go of the scene, the item and the package in that order, then applies what Rebind left
// pending. The swap must not come earlier, because item and package are both released by the old
// kAssetId.
GUEST_FUNCTION(0x1AC580, ScreenObject_ReleaseResource) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + ScreenModel::kScene);
  if (scene != 0) {
    c.vcall(site(1), scene, 0, 1u);
    // Cleared so that CreateResource builds a new scene and a second release does not touch this
    // one.
    st32(self + ScreenModel::kScene, 0u);
  }
  uint32_t asset = ld32(self + ScreenModel::kAssetId);
  if (model_id_has_class(asset, ScreenModel::kClassPackage)) {
    uint32_t key = ld32(self + ScreenModel::kItemKey);
    if (key != 0) {
      c.icall_this(site(2), guest_addr::AssetRefManager_ReleaseItem, guest_data::AssetRefManager,
                   asset, key);
    }
    c.icall_this(site(3), guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager,
                 asset);
  }
  uint32_t pending = ld32(self + ScreenModel::kPendingAssetId);
  if (pending != ScreenModel::kNoId) {
    st32(self + ScreenModel::kAssetId, pending);
    st32(self + ScreenModel::kPendingAssetId, ScreenModel::kNoId);
    // The stored table entry still belongs to the old ID and has to be looked up again.
    st32(self + ScreenModel::kAssetObject, model_find(c, site(4), pending));
  }
  // Tested apart from the asset, so one can change without the other.
  uint32_t pending_sub = ld32(self + ScreenModel::kPendingSubId);
  if (pending_sub != ScreenModel::kNoId) {
    st32(self + ScreenModel::kSubId, pending_sub);
    st32(self + ScreenModel::kPendingSubId, ScreenModel::kNoId);
  }
  c.icall_this(site(5), guest_addr::ScreenObject_Release, self);
  c.ret(0);
}
