/*
 * Turns a parsed RapidJSON value into a node of the matching class. The kind mask is computed
 * first and decides between an array, an object and a scalar node; Build then fills in the node's
 * descendants.
 */
#include "json/ProfileJsonFactory.h"

#include "json/ProfileJsonArray.h"
#include "json/ProfileJsonObject.h"

ProfileJsonType ProfileJsonTypeOf(const rapidjson::Value& value) {
    ProfileJsonType type = 0;
    if (value.IsArray()) {
        type |= kTypeArray;
    }
    if (value.IsBool()) {
        type |= kTypeBool;
    }
    if (value.IsDouble()) {
        type |= kTypeDouble;
    }
    if (value.IsFloat()) {
        type |= kTypeFloat;
    }
    if (value.IsInt64()) {
        type |= kTypeInt64;
    }
    if (value.IsInt()) {
        type |= kTypeInt;
    }
    if (value.IsObject()) {
        type |= kTypeObject;
    }
    if (value.IsString()) {
        type |= kTypeString;
    }
    return type;
}

ProfileJsonNodePtr<> CreateProfileJsonNode(ProfileJsonPool& pool, const rapidjson::Value& value,
                                           std::string_view name) {
    const ProfileJsonType type = ProfileJsonTypeOf(value);
    ProfileJsonNodePtr<> node;
    // Array is tested before object, and anything else becomes a scalar node, including the
    // literal null, whose mask is 0.
    if (type & kTypeArray) {
        node = IProfileJson::New<IProfileJsonArray>(pool, &value, type, name);
    } else if (type & kTypeObject) {
        node = IProfileJson::New<IProfileJsonObject>(pool, &value, type, name);
    } else {
        node = IProfileJson::New<IProfileJsonValue>(pool, &value, type, name);
    }
    // Build is called once the node is fully constructed, so the node's own class's Build runs; an
    // object's Build calls back into this function for each member.
    node->Build();
    return node;
}
