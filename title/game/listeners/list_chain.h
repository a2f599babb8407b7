// Head-less chains of ListNode records {previous, next, payload}: any member's node stands for the
// whole chain. The game object's group node is one of them.
#pragma once

#include <cstdint>

#include "title/engine/lists/lists.h"
