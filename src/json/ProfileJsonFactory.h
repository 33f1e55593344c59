// The two ways a node comes into being: built from a parsed value, or made empty by the
// program (AddArray, AddObject, AddValue). Either way the node and its descendants are
// made in the pool they are given, the pool of the tree they are made for.
#pragma once

#include "json/ProfileJson.h"

#include <string>
#include <string_view>

// The kind mask of a parsed value: one bit per RapidJSON type predicate that holds.
ProfileJsonType ProfileJsonTypeOf(const rapidjson::Value& value);

// An array, object or scalar node for the value, built with all its descendants. `name`
// must live as long as the node.
ProfileJsonNodePtr<> CreateProfileJsonNode(ProfileJsonPool& pool, const rapidjson::Value& value,
                                           std::string_view name);

// Node classes made by the program start without a source; their text is empty for
// exactly kTypeString and "0" for every other mask.
template <class Node>
ProfileJsonNodePtr<> CreateEmptyProfileJsonNode(ProfileJsonPool& pool, std::string name,
                                                int32_t type) {
    return IProfileJson::New<Node>(pool, static_cast<ProfileJsonType>(type), std::move(name));
}
