#include "title/game/world_entities_2/placed_fixture.h"
