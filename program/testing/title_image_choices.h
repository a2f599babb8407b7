// The words of the title image that only the image itself fixes (which function fills which slot
// of a table whose order the code leaves to the image), as the title run's image chooses them, and
// the derived tables that keep their bases' slots. Each choice is one that the code of both sides
// bears out: a stage answers a bool, a hook runs after what it needs, a derived class keeps what it
// does not override. They are choices of the test's image, not knowledge of the real one.
#pragma once

#include <vector>

#include "program/testing/title_image_writer.h"

// The values of the title's constants that the documents give (and the sound dispatcher's case
// block of every command type they name alone).
std::vector<TitleImageWord> title_image_known_values();
// The words (application stages and hooks, the renderer's and pad manager's tables, the sound
// dispatcher's cases of the command groups, the string formatter's switch tables, the start-up
// package's descriptor with the texts and table words its read needs, the disc scan as the read
// scheduler's start-up hook, and what the test run's scene needs: the class pair table, the mesh's
// and the composite's class tables, the view's drawing slots, a material's apply, two vertex
// programs and the screen layout's scales).
std::vector<TitleImageWord> title_image_chosen_words();
// Where the bindings of the start-up and shut-down stages go.
std::vector<TitleImageChoice> title_image_chosen_slots();
// Which of the tables a rule may find the image makes the one (the mesh class's among the class
// registry's tables).
std::vector<TitleImageTableChoice> title_image_chosen_tables();
// The class chains whose derived tables keep their bases' slots.
std::vector<TitleImageInherit> title_image_inherits();
