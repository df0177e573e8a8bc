// The program's numbered texts.
#pragma once

#include <vector>

namespace resources {

// The UTF-8 text with this id; an empty text for an unknown id. The pointer
// stays valid for the life of the program.
const char* LoadString(int id);

// Whether the table has a text with this id.
bool HasString(int id);

// Every id of the table, in order.
std::vector<int> AllStringIds();

// Ids given two different texts by the subsystems' lists (should be none).
std::vector<int> ClashingStringIds();

}  // namespace resources
