// Brings one tree up to date from another: after an update, the freshly installed
// systemInfo.json is merged into the installed SystemInfo.json that the program saves.
//
// Every member of the source ends up in the target with the source's kind and value:
// objects are merged member by member, arrays are replaced whole, and members that only
// the target has stay where they are with their values. A member whose kind changes moves
// to the end of its object; new members are appended in the source's order.
//
// The merge recurses once per level of the source. Merged at the same place (root into
// root, as after an update), the result is no deeper than the deeper of the two trees: a
// member keeps the target's subtree or takes a copy of the source's. So two trees within
// the parse's depth limit merge into one within it.
#pragma once

#include "text/StringUTF8.h"
#include "json/ProfileJson.h"

#include <cstdint>

// Both nodes must be objects; anything else is left alone.
void MergeObject(IProfileJson* source, IProfileJson* target);
// Makes the target array an element-by-element copy of the source array.
void MergeArray(IProfileJson* source, IProfileJson* target);
// Adds an empty child of the kind to the target: an array for exactly kTypeArray, an
// object for exactly kTypeObject, a scalar of that mask otherwise.
IProfileJson* AddChildOfType(CStringUTF8 name, int32_t type, IProfileJson* target);
