/*
 * Holds an array node's elements as owned node pointers in order. Build mirrors a parsed array's
 * elements, the Add methods append new nodes made in the array's pool, and Write emits every child
 * between StartArray and EndArray.
 */
#include "json/ProfileJsonArray.h"

#include "json/ProfileJsonFactory.h"
#include "json/ProfileJsonObject.h"

#include <utility>

IProfileJsonArray::IProfileJsonArray(ProfileJsonPool& pool, const rapidjson::Value* source,
                                     ProfileJsonType type, std::string_view name)
    : IProfileJson(pool, source, type, name) {
    // The base constructor leaves a parsed node reading its text from the source; an array has no
    // text of its own, so that state becomes empty.
    ClearText();
}

IProfileJsonArray::IProfileJsonArray(ProfileJsonPool& pool, ProfileJsonType type, std::string name)
    : IProfileJson(pool, type, std::move(name)) {}

IProfileJsonArray::~IProfileJsonArray() = default;

void IProfileJsonArray::Write(ProfileJsonWriter& writer) {
    WriteKey(writer);
    writer.StartArray();
    for (const auto& child : children) {
        child->Write(writer);
    }
    writer.EndArray();
}

IProfileJson* IProfileJsonArray::GetElement(int32_t index) {
    // The sign is tested before the cast, so -1 returns null instead of turning into a huge
    // size_t.
    if (index < 0 || static_cast<size_t>(index) >= children.size()) {
        return nullptr;
    }
    return children[static_cast<size_t>(index)].get();
}

IProfileJson* IProfileJsonArray::AddArray(CStringUTF8 name) {
    return Append(
        CreateEmptyProfileJsonNode<IProfileJsonArray>(Pool(), ProfileJsonBytes(name), kTypeArray));
}

IProfileJson* IProfileJsonArray::AddObject(CStringUTF8 name) {
    return Append(CreateEmptyProfileJsonNode<IProfileJsonObject>(Pool(), ProfileJsonBytes(name),
                                                                 kTypeObject));
}

IProfileJson* IProfileJsonArray::AddValue(CStringUTF8 name, int32_t type) {
    return Append(
        CreateEmptyProfileJsonNode<IProfileJsonValue>(Pool(), ProfileJsonBytes(name), type));
}

void IProfileJsonArray::Build() {
    const rapidjson::Value* parsed = Source();
    // A node the program made has no source and keeps its elements; a source that is not an array
    // gives none.
    if (parsed == nullptr || !parsed->IsArray()) {
        return;
    }
    children.reserve(parsed->Size());
    for (const auto& element : parsed->GetArray()) {
        // Elements get an empty name; the order of `children` follows the parsed array's order.
        children.push_back(CreateProfileJsonNode(Pool(), element, std::string_view()));
    }
}

IProfileJson* IProfileJsonArray::Append(ProfileJsonNodePtr<> child) {
    children.push_back(std::move(child));
    return children.back().get();
}
