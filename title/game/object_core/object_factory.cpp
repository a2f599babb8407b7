// The object factory: template lookup by key pair with the any-variant fallback, creation from a
// template (for a ResourceNode or alone) and the start of the new object.
#include "title/game/object_core/object_factory.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

// (templates, count); EAX = templates.
GUEST_FUNCTION(0x28360, ObjectFactory_Init) {
  uint32_t self = c.g_ecx;
  uint32_t templates = c.arg(0);
  st32(self + ObjectFactory::kSuspendCount, 0);
  st32(self + ObjectFactory::kLoadCount, 0);
  st32(self + ObjectFactory::kWord80, ObjectFactory::kWord80Initial);
  st32(guest_data::NodeWalkStamp, ObjectFactory::kInitialStamp);
  st32(guest_data::NodeReadyStamp, ObjectFactory::kInitialStamp);
  st32(guest_data::NodeActiveStamp, ObjectFactory::kInitialStamp);
  st32(guest_data::ObjectTemplates, templates);
  st32(guest_data::ObjectTemplateCount, c.arg(1));
  c.g_eax = templates;
  c.ret(8);
}

// c-call (key41, key42); EAX = the template of exactly that pair, else (for a wildcard variant)
// the first template of the kind, else 0.
GUEST_FUNCTION(0x283A0, ObjectFactory_FindTemplate) {
  uint32_t key41 = c.arg(0);
  uint32_t key42 = c.arg(1);
  if (key42 == ObjectFactory::kAnyVariantAsNone) key42 = ObjectKeyPair::kAnyKey42;
  uint32_t table = ld32(guest_data::ObjectTemplates);
  int32_t count = lds32(guest_data::ObjectTemplateCount);
  uint32_t found = 0;
  for (int32_t i = 0; i < count && found == 0; ++i) {
    uint32_t t = table + static_cast<uint32_t>(i) * ObjectTemplate::kSize;
    if (ld32(t + ObjectTemplate::kKey41) == key41 && ld32(t + ObjectTemplate::kKey42) == key42) found = t;
  }
  if (found == 0 && (key42 == ObjectKeyPair::kAnyKey42 || key42 == ObjectKeyPair::kAnyKey41)) {
    for (int32_t i = 0; i < count && found == 0; ++i) {
      uint32_t t = table + static_cast<uint32_t>(i) * ObjectTemplate::kSize;
      if (ld32(t + ObjectTemplate::kKey41) == key41) found = t;
    }
  }
  c.g_eax = found;
  c.ret(0);
}

// (template, node, position, rotation, setup); EAX = the started object, or 0 when nothing was
// made or its start failed (the start has then released it).
GUEST_FUNCTION(0x28D70, ObjectFactory_CreateFromTemplate) {
  uint32_t tmpl = c.arg(0);
  uint32_t node = c.arg(1);
  uint32_t position = c.arg(2);
  uint32_t rotation = c.arg(3);
  uint32_t setup = c.arg(4);
  uint32_t record = 0;
  if (node != 0) {
    c.vcall(site(1), node, ResourceNode::kSlotCreationRecord);
    record = c.g_eax;
  }
  if (record == 0) record = tmpl + ObjectTemplate::kCreationRecord;
  c.icall(site(2), ld32(record + CreationRecord::kCreate));
  uint32_t object = c.g_eax;
  if (object == 0) {
    c.g_eax = 0;
    c.ret(20);
    return;
  }
  st32(object + RegisteredObject::kTemplate, tmpl);
  c.icall_this(site(3), guest_addr::RegisteredObject_BindResourceNode, object, node);
  if (node != 0 && (ld32(node + ResourceNode::kOptions) & ResourceNode::kOptionFactoryMade) != 0) {
    st32(object + RegisteredObject::kActivity,
         ld32(object + RegisteredObject::kActivity) | ObjectFactory::kFactoryMade);
  }
  c.icall_this(site(4), guest_addr::RegisteredObject_StartAtPose, object, position, rotation, 0u, setup);
  bool started = c.al() != 0;
  if (node != 0) {
    st16(node + ResourceNode::kFlags,
         ld16(node + ResourceNode::kFlags) & static_cast<uint16_t>(~ResourceNode::kFlagsClearedByCreation));
  }
  c.g_eax = started ? object : 0;
  c.ret(20);
}

// (key41, key42, position, rotation, setup); EAX = the new object or 0.
GUEST_FUNCTION(0x28E60, ObjectFactory_Create) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(2);
  uint32_t rotation = c.arg(3);
  uint32_t setup = c.arg(4);
  c.call_cdecl(site(1), ObjectFactory_FindTemplate, c.arg(0), c.arg(1));
  uint32_t tmpl = c.g_eax;
  if (tmpl != 0) {
    c.call_this(site(2), ObjectFactory_CreateFromTemplate, self, tmpl, 0u, position, rotation, setup);
  } else {
    c.g_eax = 0;
  }
  c.ret(20);
}

GUEST_FUNCTION(0x284C0, ObjectFactory_GetBitStream) {
  c.g_eax = guest_data::SaveBitStream;
  c.ret(0);
}
