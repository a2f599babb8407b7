// The asset-reference cache and the AssetRef records over it.
#include "title/game/listeners/asset_ref_cache.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_listeners.h"

namespace {

// AssetManager_Find(id) on the asset manager; the record or 0.
uint32_t asset_ref_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  return c.g_eax;
}

// Unlinks an item from the cache and gives it back to the heap.
void asset_ref_drop_item(GuestContext& c, GuestSite site, int n, uint32_t cache, uint32_t item) {
  c.icall_this(site(n), guest_addr::List_Remove, cache, item);
  st32(item + AssetRefCacheItem::kAsset, 0);
  c.icall_cdecl(site(n + 1), guest_addr::MemFree, item);
}

}  // namespace

// this = an item; (id), removes 4: looks the ID up; AL = 1 and +12 = id when found.
GUEST_FUNCTION(0x14F160, AssetRefCache_Resolve) {
  uint32_t item = c.g_ecx;
  uint32_t id = c.arg(0);
  st32(item + AssetRefCacheItem::kAsset, 0);
  if (id != AssetRefCache::kNoAssetId) {
    st32(item + AssetRefCacheItem::kAsset, asset_ref_find(c, site(1), id));
  }
  if (ld32(item + AssetRefCacheItem::kAsset) != 0) {
    st32(item + AssetRefCacheItem::kId, id);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// (id), removes 4: the item of the ID with one more holder, a new item when none is listed, or 0
// when the ID does not resolve or the heap is exhausted.
GUEST_FUNCTION(0x150140, AssetRefCache_Acquire) {
  uint32_t cache = c.g_ecx;
  uint32_t id = c.arg(0);
  for (uint32_t item = ld32(cache + AssetRefCache::kFirst); item != 0;
       item = ld32(item + AssetRefCacheItem::kNext)) {
    if (ld32(item + AssetRefCacheItem::kId) == id) {
      st32(item + AssetRefCacheItem::kExtraHolders, ld32(item + AssetRefCacheItem::kExtraHolders) + 1);
      c.g_eax = item;
      c.ret(4);
      return;
    }
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AssetRefCacheItem::kSize, 0u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    st32(item + AssetRefCacheItem::kAsset, 0);
    st32(item + AssetRefCacheItem::kId, 0);
    st32(item + AssetRefCacheItem::kExtraHolders, 0);
    c.call_this(site(2), AssetRefCache_Resolve, item, id);
    if (c.al() != 0) {
      c.icall_this(site(3), guest_addr::List_Append, cache, item);
    } else {
      st32(item + AssetRefCacheItem::kAsset, 0);
      c.icall_cdecl(site(4), guest_addr::MemFree, item);
      item = 0;
    }
  }
  c.g_eax = item;
  c.ret(4);
}

// (id), removes 4: one holder fewer for the first item of the ID; the last holder frees it.
GUEST_FUNCTION(0x14F1A0, AssetRefCache_Release) {
  uint32_t cache = c.g_ecx;
  uint32_t id = c.arg(0);
  for (uint32_t item = ld32(cache + AssetRefCache::kFirst); item != 0;
       item = ld32(item + AssetRefCacheItem::kNext)) {
    if (ld32(item + AssetRefCacheItem::kId) != id) continue;
    int32_t extra = lds32(item + AssetRefCacheItem::kExtraHolders) - 1;
    st32(item + AssetRefCacheItem::kExtraHolders, static_cast<uint32_t>(extra));
    if (extra < 0) asset_ref_drop_item(c, site, 1, cache, item);
    break;
  }
  c.ret(4);
}

// Frees every item whatever its count.
GUEST_FUNCTION(0x150100, AssetRefCache_Clear) {
  uint32_t cache = c.g_ecx;
  uint32_t item = ld32(cache + AssetRefCache::kFirst);
  while (item != 0) {
    uint32_t next = ld32(item + AssetRefCacheItem::kNext);
    asset_ref_drop_item(c, site, 1, cache, item);
    item = next;
  }
  c.ret(0);
}

// Looks every listed ID up again; an ID that no longer resolves keeps its item with no asset.
GUEST_FUNCTION(0x1501C0, AssetRefCache_ResolveAll) {
  uint32_t item = ld32(c.g_ecx + AssetRefCache::kFirst);
  while (item != 0) {
    uint32_t id = ld32(item + AssetRefCacheItem::kId);
    uint32_t next = ld32(item + AssetRefCacheItem::kNext);
    st32(item + AssetRefCacheItem::kAsset, 0);
    if (id != AssetRefCache::kNoAssetId) {
      uint32_t asset = asset_ref_find(c, site(1), id);
      st32(item + AssetRefCacheItem::kAsset, asset);
      if (asset != 0) st32(item + AssetRefCacheItem::kId, id);
    }
    item = next;
  }
  c.ret(0);
}

// cdecl (id): the asset record of the ID without keeping a reference, 0 for no asset.
GUEST_FUNCTION(0x14F140, LookupIdOrNone) {
  uint32_t id = c.arg(0);
  c.g_eax = id == AssetRefCache::kNoAssetId ? 0 : asset_ref_find(c, site(1), id);
  c.ret(0);
}

GUEST_FUNCTION(0x14EED0, AssetRef_Construct) {
  st32(c.g_ecx + AssetRef::kVtable, guest_data::AssetRef_vtable);
  st32(c.g_ecx + AssetRef::kItem, 0);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// (id), removes 4: AL = 1 when the ID's item is now held; a failure keeps an earlier item.
GUEST_FUNCTION(0x150250, AssetRef_Acquire) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetRefCache_Acquire, guest_data::AssetRefCache, c.arg(0));
  uint32_t item = c.g_eax;
  if (item != 0) st32(self + AssetRef::kItem, item);
  c.g_eax = item;
  c.set_al(item != 0 ? 1 : 0);
  c.ret(4);
}

namespace {

void asset_ref_destroy(GuestContext& c, uint32_t ret, uint32_t self) {
  st32(self + AssetRef::kVtable, guest_data::AssetRef_vtable);
  uint32_t item = ld32(self + AssetRef::kItem);
  if (item != 0) {
    c.icall_this(ret, guest_addr::AssetRefCache_Release, guest_data::AssetRefCache,
                 ld32(item + AssetRefCacheItem::kId));
    st32(self + AssetRef::kItem, 0);
  }
}

}  // namespace

GUEST_FUNCTION(0x151690, AssetRef_Destroy) {
  asset_ref_destroy(c, site(1), c.g_ecx);
  c.ret(0);
}

// The destructor's steps written out, then MemFree.
GUEST_FUNCTION(0x150210, AssetRef_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) { asset_ref_destroy(c, site(1), self); });
}

// Virtual slot 0 of derived records that add nothing to destroy: AssetRef_Destroy, then MemFree.
GUEST_FUNCTION(0x151670, AssetRef_DeletingDtorB) {
  deleting_dtor(c, site, AssetRef_Destroy);
}

GUEST_FUNCTION(0x14FE10, AssetRefB_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + AssetRef::kItem, 0);
  st32(self + AssetRef::kVtable, guest_data::AssetRefB_vtable);
  st32(self + AssetRefB::kCircleListId, 0);
  st32(self + AssetRefB::kLower, 0);
  st32(self + AssetRefB::kUpper, 0);
  st32(self + AssetRefB::kOffset, 0);
  st32(self + AssetRefB::kFlags, 0);
  c.g_eax = self;
  c.ret(0);
}

// (input, output, half-height h), removes 12: copies the vector and keeps y - h .. y + h inside
// the window in force; EAX = 0, 1 (lower bound moved it) or 2 (upper bound moved it).
GUEST_FUNCTION(0x14FE30, AssetRefB_ClampHeight) {
  uint32_t self = c.g_ecx;
  GuestVec4 in{c.arg(0)};
  GuestVec4 out{c.arg(1)};
  double h = static_cast<double>(c.arg_f32(2));
  out.copy_from(in);
  uint32_t result = AssetRefB::kClampedNone;
  uint32_t flags = ld32(self + AssetRefB::kFlags);
  if (flags & AssetRefB::kLowerInForce) {
    double lower = c.fprec(static_cast<double>(ldf32(self + AssetRefB::kLower)) +
                           static_cast<double>(ldf32(self + AssetRefB::kOffset)));
    double bottom = c.fprec(static_cast<double>(in.get(1)) - h);
    if (bottom < lower) {
      out.set(1, static_cast<float>(c.fprec(h + lower)));
      result = AssetRefB::kClampedLower;
    }
  }
  if (flags & AssetRefB::kUpperInForce) {
    double upper = c.fprec(static_cast<double>(ldf32(self + AssetRefB::kUpper)) +
                           static_cast<double>(ldf32(self + AssetRefB::kOffset)));
    double top = c.fprec(static_cast<double>(out.get(1)) + h);
    if (top > upper) {
      out.set(1, static_cast<float>(c.fprec(upper - h)));
      result = AssetRefB::kClampedUpper;
    }
  }
  c.g_eax = result;
  c.ret(12);
}
