// The records of a model item: the kind handlers that make (or reuse) a record's scene object,
// binding and unbinding objects in the record hierarchy, the master and effect records, resetting,
// stopping and releasing records.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

void records_set_bit(uint32_t bits, uint32_t i, bool on) {
  uint32_t word = bits + 4 * (i >> 5);
  uint32_t mask = 1u << (i & 31);
  st32(word, on ? (ld32(word) | mask) : (ld32(word) & ~mask));
}

// The package a key names: the item's own for key -1, else the one the key opens (when opening
// is enabled); 0 unless it and its loaded data are there.
uint32_t records_package_of(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key) {
  uint32_t pkg;
  if (key == 0xFFFFFFFFu) {
    pkg = ld32(self + ModelItem::kPackage);
  } else {
    c.icall_cdecl(ret, guest_addr::PackageFile_OpenIfEnabled, key, 0u);
    pkg = c.g_eax;
  }
  if (pkg == 0 || ld32(pkg + SequenceTable::kPackageRoot) == 0) return 0;
  return pkg;
}

// A made object is finished: rate 0, then its evaluation flags settled.
uint32_t records_finish(GuestContext& c, uint32_t ret, uint32_t o) {
  stf32(o + ModelRecordObject::kRate, 0.0f);
  c.icall_this(ret, guest_addr::SceneNode_RefreshBounds, o);
  return o;
}

void records_set_reference(uint32_t o, uint32_t package) {
  st32(o + ModelRecordObject::kPackage, package);
  st32(o + ModelRecordObject::kTypedId, 0);
  st32(o + ModelRecordObject::kGeneration, 0xFFFFFFFFu);
}

// The shared body of the typed-object and child-item handlers (child: the object gets the
// item's listener and the item as owner before it is finished).
uint32_t records_make_typed(GuestContext& c, GuestSite site, uint32_t self, uint32_t record,
                            uint32_t params, bool child) {
  uint32_t pkg = records_package_of(c, site(1), self, ld32(params + RecordEvent::kKey));
  if (pkg == 0) return 0;
  uint32_t id = ld32(params + RecordEvent::kId);
  uint32_t o = ld32(record + ModelRecord::kObject);
  if (!(o != 0 && ld32(o + ModelRecordObject::kPackage) == pkg &&
        ld32(o + ModelRecordObject::kTypedId) == id)) {
    c.icall_cdecl(site(2), guest_addr::RateNode_CreateForId, id, o);
    o = c.g_eax;
    if (o == 0) return 0;
    c.vcall(site(3), o, ModelRecordObject::kSlotBind, pkg, id);
    if (c.al() == 0) {
      c.icall_cdecl(site(4), guest_addr::RateNode_Release, o);
      return 0;
    }
  }
  if (child) {
    st32(o + ModelRecordObject::kListener, ld32(self + ModelItem::kListener));
    st32(o + ModelRecordObject::kOwner, self);
  }
  return records_finish(c, site(5), o);
}

}  // namespace

// P = {package key, typed ID}: the record's object when it already shows that entry, else a new
// one built for the ID (in the old object's memory when there is one) and bound to it.
GUEST_FUNCTION(0x1F6180, ModelItem_MakeTypedObject) {
  c.g_eax = records_make_typed(c, site, c.g_ecx, c.arg(1), c.arg(2), false);
  c.ret(12);
}

// As the typed object, for a child model item: it gets this item's listener and this item as
// its owner.
GUEST_FUNCTION(0x1F6220, ModelItem_MakeChildItem) {
  c.g_eax = records_make_typed(c, site, c.g_ecx, c.arg(1), c.arg(2), true);
  c.ret(12);
}

// A plain rate node (the record's object when it has one) naming the item's package.
GUEST_FUNCTION(0x1F62D0, ModelItem_MakeGroupNode) {
  uint32_t self = c.g_ecx;
  uint32_t o = ld32(c.arg(1) + ModelRecord::kObject);
  if (o == 0) {
    c.icall_cdecl(site(1), guest_addr::RateNode_CreateForId, ModelRecordObject::kGroupNodeId, 0u);
    o = c.g_eax;
  }
  if (o != 0) records_set_reference(o, ld32(self + ModelItem::kPackage));
  c.g_eax = o;
  c.ret(8);
}

// A 312-byte effect node (the record's object when it has one) set up from the event.
GUEST_FUNCTION(0x1F6310, ModelItem_MakeEffect312) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(2);
  uint32_t o = ld32(c.arg(1) + ModelRecord::kObject);
  if (o == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelRecordObject::kEffect312Size, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::RecordNode_ctor, c.g_eax);
      o = c.g_eax;
    }
  }
  if (o != 0) {
    c.icall_this(site(3), guest_addr::RecordNode_InitFromRecord, o, event);
    records_set_reference(o, ld32(self + ModelItem::kPackage));
  }
  c.g_eax = o;
  c.ret(12);
}

// An animated model for {package A, ID a} animated by {package B, ID b}: the record's object
// when it already shows that model (its channel 0 replaced), else the object (or a new one)
// bound to the two pairs; the first channel item then takes the event's parameters.
GUEST_FUNCTION(0x1F7050, ModelItem_MakeAnimatedModel) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  uint32_t params = c.arg(2);
  uint32_t key_b = ld32(params + RecordEvent::kKeyB);
  uint32_t id_b = ld32(params + RecordEvent::kIdB);
  uint32_t id_a = ld32(params + RecordEvent::kIdA);
  uint32_t pkg_a = records_package_of(c, site(1), self, ld32(params + RecordEvent::kKeyA));
  uint32_t pkg_b = key_b == 0xFFFFFFFFu ? pkg_a : records_package_of(c, site(2), self, key_b);
  if (pkg_a == 0 || pkg_b == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t o = ld32(record + ModelRecord::kObject);
  if (o != 0 && ld32(o + ModelRecordObject::kPackage) == pkg_a &&
      ld32(o + ModelRecordObject::kTypedId) == id_a) {
    c.icall_this(site(3), guest_addr::AnimatedModel_ReplaceChannelItem, o, 0u, id_a,
                 RecordEvent::kReplaceFlags);
  } else {
    if (o == 0) {
      c.icall_cdecl(site(4), guest_addr::RateNode_CreateForId, ModelRecordObject::kAnimatedModelId,
                    0u);
      o = c.g_eax;
      if (o == 0) {
        c.g_eax = 0;
        c.ret(12);
        return;
      }
    }
    uint8_t bound;
    {
      GuestLocal pairs(c, 2 * WordPair::kSize, 4);  // two {package, ID} pairs
      uint32_t first = pairs.addr();
      uint32_t second = pairs + WordPair::kSize;
      st32(first + WordPair::kFirst, pkg_a);
      st32(first + WordPair::kSecond, id_a);
      st32(second + WordPair::kFirst, id_b == 0xFFFFFFFFu ? pkg_a : pkg_b);
      st32(second + WordPair::kSecond, id_b == 0xFFFFFFFFu ? id_a : id_b);
      c.icall_this(site(5), guest_addr::AnimatedModel_Bind, o, first, second);
      bound = c.al();
    }
    if (bound == 0) {
      c.icall_cdecl(site(6), guest_addr::RateNode_Release, o);
      c.g_eax = 0;
      c.ret(12);
      return;
    }
  }
  uint32_t node = ld32(o + ModelRecordObject::kFirstChannel);
  if (node != 0 && node - 4 != 0) {
    uint32_t item = node - 4;
    uint32_t flags = ld32(item + ChannelItem::kFlags);
    st32(item + ChannelItem::kFlags, (flags & ~1u) | RecordEvent::kChannelItemFlags);
    c.icall_this(site(7), guest_addr::BlendTrack_LoadKeys, item,
                 ld32(pkg_a + SequenceTable::kPackageRoot), params);
    uint32_t model_flags = ld8(params + RecordEvent::kModelFlags) & RecordEvent::kChannelFlagsMask;
    if (model_flags != 0)
      st16(item + RecordEvent::kChannelItemWord114, static_cast<uint16_t>(model_flags << 7));
  }
  st32(o + ModelRecordObject::kOwner, self);
  c.g_eax = records_finish(c, site(8), o);
  c.ret(12);
}

// A sound node for one of the event's sound IDs (a random one when the event asks), which the
// listener may replace; a class-27 ID plays through the asset manager instead (answer 0). The
// record's object, when it has one, is answered unchanged.
GUEST_FUNCTION(0x1F71C0, ModelItem_MakeSound) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  uint32_t event = c.arg(2);
  uint32_t flags = ld32(event + RecordEvent::kSoundFlags);
  uint32_t n = ld8(event + RecordEvent::kSoundChoices);
  uint32_t answer = 0;
  uint32_t existing = ld32(record + ModelRecord::kObject);
  if (n == 0) {
    answer = 0;
  } else if (existing != 0) {
    answer = existing;
  } else {
    uint32_t choice = 0;
    if ((flags & RecordEvent::kSoundRandom) != 0) {
      c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
      choice = c.g_eax % n;
    }
    GuestLocal id_slot(c, 4, 4);
    st32(id_slot.addr(), ld32(event + RecordEvent::kSoundIds + 4 * choice));
    uint32_t listener = ld32(self + ModelItem::kListener);
    if (listener != 0 && ld32(listener + ModelItemListener::kSoundId) != 0)
      c.icall_cdecl(site(2), ld32(listener + ModelItemListener::kSoundId), self, event,
                    id_slot.addr());
    uint32_t id = ld32(id_slot.addr());
    uint32_t cls = (id >> 24) & 0x7F;
    if (cls == RecordEvent::kClassSound || cls == RecordEvent::kClassListenerZone) {
      c.icall_cdecl(site(3), guest_addr::RateNode_CreateForId, ModelRecordObject::kSoundNodeId, 0u);
      uint32_t o = c.g_eax;
      if (o != 0) {
        c.vcall(site(4), o, ModelRecordObject::kSlotBind, ld32(self + ModelItem::kPackage), id);
        if (c.al() == 0) {
          c.icall_cdecl(site(5), guest_addr::RateNode_Release, o);
        } else {
          uint32_t key = (flags & RecordEvent::kSoundOwned) != 0
                             ? (self & ModelItem::kSoundOwnerMask) | ModelItem::kSoundOwnerTag
                             : 0u;
          c.icall_this(site(6), guest_addr::SoundNode_SetParams, o,
                       ld32(event + RecordEvent::kSoundParam), ld32(event + RecordEvent::kSoundRange),
                       static_cast<uint32_t>(ld8(event + RecordEvent::kSoundChannel)), flags, key);
          answer = o;
        }
      }
    } else if (cls == RecordEvent::kClassHostSound) {
      uint32_t host = ld32(guest_data::ActiveAssetManager);
      if (host != 0)
        c.vcall(site(7), host, RecordEvent::kHostSlotPlay, id, flags,
                static_cast<uint32_t>(ld8(event + RecordEvent::kSoundByte23)),
                static_cast<uint32_t>(ld8(event + RecordEvent::kSoundByte22)));
    }
  }
  c.g_eax = answer;
  c.ret(12);
}

// A host item node holding an item the asset manager makes (with a vector {0, 0, 1, 0} when the
// selector is set). The record's object, when it has one, is answered unchanged. The title takes
// the pooled item for granted; without one the node is answered without an item instead of
// writing through address 0.
GUEST_FUNCTION(0x1F72E0, ModelItem_MakeHostItemNode) {
  uint32_t record = c.arg(1);
  uint32_t params = c.arg(2);
  uint32_t host = ld32(guest_data::ActiveAssetManager);
  uint32_t o = 0;
  if (host != 0) {
    o = ld32(record + ModelRecord::kObject);
    if (o == 0) {
      c.icall_cdecl(site(1), guest_addr::RateNode_CreateForId, ModelRecordObject::kHostItemNodeId,
                    0u);
      o = c.g_eax;
      if (o != 0) {
        st8(o + ModelRecordObject::kTransformFlags, ld8(o + ModelRecordObject::kTransformFlags) | 1);
        uint32_t a = ld32(params + RecordEvent::kHostA);
        uint32_t b = ld32(params + RecordEvent::kHostB);
        uint32_t cc = ld32(params + RecordEvent::kHostC);
        uint32_t r;
        if (ld16(params + RecordEvent::kSelector) != 0) {
          GuestLocal v(c, 16, 4);
          stf32(v.addr(), 0.0f);
          stf32(v.addr() + Vec4::kY, 0.0f);
          st32(v.addr() + Vec4::kZ, ld32(guest_data::FloatOne));
          stf32(v.addr() + Vec4::kW, 0.0f);
          c.icall_this(site(2), guest_addr::PooledRecord_SpawnB, host, a, v.addr(), b, cc);
          r = c.g_eax;
        } else {
          c.icall_this(site(3), guest_addr::PooledRecord_SpawnA, host, a, b, cc);
          r = c.g_eax;
        }
        if (r != 0) {
          st8(r + HostItem::kPointMode, ld8(params + RecordEvent::kHostFlags) & 2);
          st8(r + HostItem::kChanged, 1);
          c.icall_this(site(4), guest_addr::LightNode_AttachLight, o, r);
        }
      }
    }
  }
  c.g_eax = o;
  c.ret(12);
}

// Binds the object to the event's record: under the parent record's object when it has one,
// else into the item's root nodes (parent 255); marks it bound to a record.
GUEST_FUNCTION(0x1F6F60, ModelItem_BindRecordObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t event = c.arg(1);
  uint32_t i = ld8(event + SequenceEvent::kRecord);
  uint32_t record = model_record_at(self, i);
  uint32_t current = ld32(record + ModelRecord::kObject);
  if (current == object) {
    c.ret(8);
    return;
  }
  if (current != 0) c.call_this(site(1), ModelItem_UnbindRecord, self, record);
  uint32_t p = ld8(event + SequenceEvent::kParent);
  if (p != ModelRecord::kNone) {
    uint32_t q = ld32(model_record_at(self, p) + ModelRecord::kObject);
    if (q != 0) {
      st32(object + ModelRecordObject::kOwner, q);
      c.icall_this(site(2), guest_addr::List_PushFront, q + ModelRecordObject::kChildren,
                   object + ModelItem::kNode);
    } else {
      p = ModelRecord::kNone;
    }
  }
  if (p == ModelRecord::kNone) {
    // Appending a node that is already on the list would tie the list into a loop; the title's
    // callers never do, and a node found there stays where it is.
    c.icall_this(site(3), guest_addr::List_Contains, self + ModelItem::kRootNodes,
                 object + ModelItem::kNode);
    if (c.al() == 0) {
      st32(object + ModelRecordObject::kOwner, self);
      c.icall_this(site(4), guest_addr::List_Append, self + ModelItem::kRootNodes,
                   object + ModelItem::kNode);
    }
  }
  st8(object + ModelRecordObject::kFlags,
      ld8(object + ModelRecordObject::kFlags) | ModelRecordObject::kBoundToRecord);
  st8(object + ModelRecordObject::kRotationMode, 0);
  st8(object + ModelRecordObject::kMatrixValid, 0);
  st8(record + ModelRecord::kParent, static_cast<uint8_t>(p));
  st32(record + ModelRecord::kObject, object);
  st8(record + ModelRecord::kBound, 1);
  records_set_bit(self + ModelItem::kBoundBits, i, true);
  c.ret(8);
}

// Unbinds a record (never the master): the listener is told, the records whose objects are
// children of its object are unbound first, the object is taken off its list and released; the
// record's bits are cleared.
GUEST_FUNCTION(0x1F6E10, ModelItem_UnbindRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if (ld8(record + ModelRecord::kIsMaster) != 0) {
    c.ret(4);
    return;
  }
  uint32_t o = ld32(record + ModelRecord::kObject);
  if (o != 0) {
    uint32_t listener = ld32(self + ModelItem::kListener);
    if (listener != 0 && ld32(listener + ModelItemListener::kUnbind) != 0)
      c.icall_cdecl(site(1), ld32(listener + ModelItemListener::kUnbind), self, record);
    uint32_t node = ld32(o + ModelRecordObject::kChildren);
    while (node != 0) {
      uint32_t next = ld32(node + ListNode::kNext);
      uint32_t child = node - 4;
      uint32_t count = ld8(self + ModelItem::kRecordCount);
      for (uint32_t j = 0; j < count; ++j) {
        if (ld32(model_record_at(self, j) + ModelRecord::kObject) == child) {
          c.call_this(site(2), ModelItem_UnbindRecord, self, model_record_at(self, j));
          break;
        }
      }
      node = next;
    }
    uint32_t p = ld32(o + ModelRecordObject::kOwner);
    c.vcall(site(3), p, ModelRecordObject::kSlotDescriptor);
    const bool is_model_item =
        class_chain_contains(c.g_eax, guest_data::ModelItem_TypeDescriptor);
    uint32_t list = (is_model_item && ld8(record + ModelRecord::kParent) == ModelRecord::kNone)
                        ? self + ModelItem::kRootNodes
                        : p + ModelRecordObject::kChildren;
    c.icall_this(site(4), guest_addr::List_Remove, list, o + ModelItem::kNode);
    st32(o + ModelRecordObject::kOwner, 0);
    st32(record + ModelRecord::kObject, 0);
    st8(record + ModelRecord::kBound, 0);
    c.icall_cdecl(site(5), guest_addr::RateNode_Release, o);
  }
  uint32_t index = ld8(record + ModelRecord::kIndex);
  records_set_bit(self + ModelItem::kBoundBits, index, false);
  records_set_bit(self + ModelItem::kStartedBits, index, false);
  c.ret(4);
}

// Receiver the record: local time 0, the event's track and start (relative to the parent
// record's start), the cursor as its event, every channel active again with cleared slots; then
// evaluated at its start when asked.
GUEST_FUNCTION(0x1F7920, ModelRecord_Reset) {
  uint32_t record = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t sequence = c.arg(1);
  uint32_t event = c.arg(2);
  uint8_t evaluate = static_cast<uint8_t>(c.arg(3));
  stf32(record + ModelRecord::kLocalTime, 0.0f);
  st16(record + ModelRecord::kTrack, ld16(event + SequenceEvent::kTrack));
  float start = static_cast<float>(lds16(event + SequenceEvent::kStartFrame));
  uint32_t parent = ld8(event + SequenceEvent::kParent);
  if (parent != ModelRecord::kNone) start = start - ldf32(model_record_at(item, parent) + ModelRecord::kStart);
  stf32(record + ModelRecord::kStart, start);
  st32(record + ModelRecord::kEventOffset, ld32(item + ModelItem::kCursor));
  st32(record + ModelRecord::kActiveChannels, 0xFFFFFFFFu);
  guest_fill(record + ld16(record + ModelRecord::kSlotOffset), 0,
             ld16(record + ModelRecord::kSlotCount) * ModelRecord::kSlotSize);
  if (evaluate != 0)
    c.icall_this(site(1), guest_addr::ModelRecord_Evaluate, record, item, sequence,
                 ld32(record + ModelRecord::kStart));
  c.ret(16);
}

// The master record stands for the item itself; reset and evaluated at once. EAX = 1.
GUEST_FUNCTION(0x1F7F30, ModelItem_StartMasterRecord) {
  uint32_t self = c.g_ecx;
  uint32_t sequence = c.arg(0);
  uint32_t event = c.arg(1);
  uint32_t m = model_record_at(self, ld8(self + ModelItem::kRecordCount));
  st8(self + ModelRecordObject::kRotationMode, 0);
  st8(self + ModelRecordObject::kMatrixValid, 0);
  st32(m + ModelRecord::kObject, self);
  st8(m + ModelRecord::kParent, ModelRecord::kNone);
  st8(m + ModelRecord::kIsMaster, 1);
  c.call_this(site(1), ModelRecord_Reset, m, self, sequence, event, 1u);
  c.g_eax = 1;
  c.ret(8);
}

// The record gets a new 292-byte effect node set up from the event, bound, started and reset
// (kind 1); the listener is told. EAX = 1, or 0 when the node cannot be made.
GUEST_FUNCTION(0x1F7F80, ModelItem_StartEffectRecord) {
  uint32_t self = c.g_ecx;
  uint32_t sequence = c.arg(0);
  uint32_t event = c.arg(1);
  uint32_t record = c.arg(2);
  c.call_this(site(1), ModelItem_UnbindRecord, self, record);
  uint32_t o = 0;
  c.icall_cdecl(site(2), guest_addr::MemAlloc, ModelRecordObject::kEffect292Size, 0u);
  if (c.g_eax != 0) {
    c.icall_this(site(3), guest_addr::ViewNode_ctor, c.g_eax);
    o = c.g_eax;
  }
  if (o == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  records_set_reference(o, ld32(self + ModelItem::kPackage));
  c.icall_this(site(4), guest_addr::ViewNode_InitFromRecord, o, event);
  c.call_this(site(5), ModelItem_BindRecordObject, self, o, event);
  records_set_bit(self + ModelItem::kStartedBits, ld8(event + SequenceEvent::kRecord), true);
  c.call_this(site(6), ModelRecord_Reset, record, self, sequence, event, 1u);
  st8(record + ModelRecord::kKind, kModelRecordKindEffect);
  uint32_t listener = ld32(self + ModelItem::kListener);
  if (listener != 0 && ld32(listener + ModelItemListener::kEffectStarted) != 0)
    c.icall_cdecl(site(7), ld32(listener + ModelItemListener::kEffectStarted), self, sequence,
                  event, o);
  c.g_eax = 1;
  c.ret(12);
}

// In run-through mode a bound record whose track holds its final pose takes the pose at the
// stop event's frame; then the record is unbound.
GUEST_FUNCTION(0x1F7430, ModelItem_StopRecord) {
  uint32_t self = c.g_ecx;
  uint32_t sequence = c.arg(0);
  uint32_t event = c.arg(1);
  uint32_t record = c.arg(2);
  uint32_t index = ld8(record + ModelRecord::kIndex);
  bool bound = (ld32(self + ModelItem::kBoundBits + 4 * (index >> 5)) & (1u << (index & 31))) != 0;
  if (ld32(self + ModelItem::kMode) == ModelItem::kModeRunThrough && bound) {
    uint32_t table = guest_self_relative(sequence + ModelSequence::kTrackTable);
    uint32_t entry = table + 4 * ld16(record + ModelRecord::kTrack);
    uint32_t track = guest_self_relative(entry);
    if ((ld32(track + SequenceTrack::kFlags) & SequenceTrack::kHoldOnStop) != 0) {
      float frame = static_cast<float>(lds16(event + SequenceEvent::kStartFrame));
      c.icall_this(site(1), guest_addr::ModelRecord_Evaluate, record, self, sequence, frame);
    }
  }
  c.call_this(site(2), ModelItem_UnbindRecord, self, record);
  c.ret(12);
}

// Unbinds every record (bound when the pass starts) whose object asks to be released. A record
// unbound earlier in the pass as a child of another has no object left and is passed over.
GUEST_FUNCTION(0x1F73A0, ModelItem_ReleaseFlaggedRecords) {
  uint32_t self = c.g_ecx;
  uint32_t bits[4];
  for (uint32_t n = 0; n < 4; ++n) bits[n] = ld32(self + ModelItem::kBoundBits + 4 * n);
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    if ((bits[i >> 5] & (1u << (i & 31))) == 0) continue;
    uint32_t record = model_record_at(self, i);
    uint32_t o = ld32(record + ModelRecord::kObject);
    if (o != 0 && (ld8(o + ModelRecordObject::kFlags) & ModelRecordObject::kReleaseRequest) != 0)
      c.call_this(site(1), ModelItem_UnbindRecord, self, record);
  }
  c.ret(0);
}
