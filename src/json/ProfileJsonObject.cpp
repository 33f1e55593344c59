/*
 * Implements the object node. Its members live in a vector, in the order they were added, and the
 * vector owns them. Find resolves a name either by scanning the indexed members or, once the
 * object passes kLinearSearchLimit members, through a hash map. Every added member goes through
 * Adopt, whether it was parsed in Build or made by AddArray, AddObject or AddValue. Adopt decides
 * whether the new member is the one its name finds.
 */
#include "json/ProfileJsonObject.h"

#include "json/ProfileJsonArray.h"
#include "json/ProfileJsonFactory.h"

#include <algorithm>
#include <utility>

namespace {

// Up to this many members a scan of the member list beats any map, and costs no memory.
constexpr size_t kLinearSearchLimit = 16;

} // namespace

IProfileJsonObject::IProfileJsonObject(ProfileJsonPool& pool, const rapidjson::Value* source,
                                       ProfileJsonType type, std::string_view name)
    : IProfileJson(pool, source, type, name) {
    ClearText();
}

IProfileJsonObject::IProfileJsonObject(ProfileJsonPool& pool, ProfileJsonType type,
                                       std::string name)
    : IProfileJson(pool, type, std::move(name)) {}

// Every member goes, the ones that lookups cannot reach included.
IProfileJsonObject::~IProfileJsonObject() = default;

void IProfileJsonObject::Write(ProfileJsonWriter& writer) {
    // Every child is written in vector order, including repeats that no lookup reaches.
    WriteKey(writer);
    writer.StartObject();
    for (const auto& child : children) {
        child->Write(writer);
    }
    writer.EndObject();
}

IProfileJson* IProfileJsonObject::GetMember(CStringUTF8 name) {
    return Find(name.GetData());
}

bool IProfileJsonObject::HasMember(CStringUTF8 name) {
    return Find(name.GetData()) != nullptr;
}

IProfileJson* IProfileJsonObject::AddArray(CStringUTF8 name) {
    return Adopt(
        CreateEmptyProfileJsonNode<IProfileJsonArray>(Pool(), ProfileJsonBytes(name), kTypeArray));
}

IProfileJson* IProfileJsonObject::AddObject(CStringUTF8 name) {
    return Adopt(CreateEmptyProfileJsonNode<IProfileJsonObject>(Pool(), ProfileJsonBytes(name),
                                                                kTypeObject));
}

IProfileJson* IProfileJsonObject::AddValue(CStringUTF8 name, int32_t type) {
    return Adopt(
        CreateEmptyProfileJsonNode<IProfileJsonValue>(Pool(), ProfileJsonBytes(name), type));
}

void IProfileJsonObject::Build() {
    const rapidjson::Value* parsed = Source();
    if (parsed == nullptr || !parsed->IsObject()) {
        return;
    }
    children.reserve(parsed->MemberCount());
    for (auto member = parsed->MemberBegin(); member != parsed->MemberEnd(); ++member) {
        const std::string_view memberName(member->name.GetString());
        const IProfileJson* first = Find(memberName);
        // For a repeated name, the earlier member's source value is reused. For example,
        // {"a":1,"a":2} yields two members that both hold 1.
        const rapidjson::Value& value = first != nullptr ? *first->source : member->value;
        Adopt(CreateProfileJsonNode(Pool(), value, memberName));
    }
}

void IProfileJsonObject::RemoveMember(CStringUTF8 name) {
    IProfileJson* member = Find(name.GetData());
    if (member == nullptr) {
        return;
    }
    // The map entry goes first: its key views the member's name, which is freed along with the
    // member.
    if (index) {
        index->erase(member->GetNameBytes());
    }
    auto position = std::find_if(children.begin(), children.end(),
                                 [member](const auto& child) { return child.get() == member; });
    children.erase(position);
}

IProfileJson* IProfileJsonObject::Find(std::string_view name) const {
    if (index) {
        auto found = index->find(name);
        return found != index->end() ? found->second : nullptr;
    }
    for (const auto& child : children) {
        // Only indexed members count, so the scan gives the same answer the map would: the first
        // member adopted under the name.
        if (child->m_bIndexed && child->GetNameBytes() == name) {
            return child.get();
        }
    }
    return nullptr;
}

IProfileJson* IProfileJsonObject::Adopt(ProfileJsonNodePtr<> child) {
    IProfileJson* added = child.get();
    added->m_bMember = true;
    // Find runs before push_back, so the new member never finds itself. The first member under a
    // name is indexed; later ones are not.
    if (Find(added->GetNameBytes()) == nullptr) {
        added->m_bIndexed = true;
        if (index) {
            index->emplace(added->GetNameBytes(), added);
        }
    }
    children.push_back(std::move(child));
    // The map is built once, when the 17th member arrives, and is filled from indexed members
    // only; after that each Adopt adds to it directly. RemoveMember never drops it, even when the
    // count falls back under the limit.
    if (!index && children.size() > kLinearSearchLimit) {
        index = std::make_unique<std::unordered_map<std::string_view, IProfileJson*>>();
        index->reserve(children.size() * 2);
        for (const auto& member : children) {
            if (member->m_bIndexed) {
                index->emplace(member->GetNameBytes(), member.get());
            }
        }
    }
    return added;
}
