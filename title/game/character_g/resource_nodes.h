// The base construction that every resource-node class of character G's group begins with.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// The base table, the embedded record's constructor (called with return address `ret_model`),
// +144, +152 and the half-word +156 cleared, then the node base's initialisation (`ret_init`).
// The class then stores its own fields and its table.
void resource_node_construct_base(GuestContext& c, uint32_t ret_model, uint32_t ret_init, uint32_t self);
