// Test support: the title image of the title's run, which the run loads and the game program's
// tests install as default.xbe: the writer's image (title_image_writer.h) with the known values
// and the chosen words, slots and inherited tables (title_image_choices.h).
#pragma once

#include "program/testing/title_image_writer.h"

TitleImageResult title_image_of_the_run();
