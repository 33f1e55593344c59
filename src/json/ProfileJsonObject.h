// A JSON object: its members in file order, new ones appended, plus a lookup by name. The
// members are made in the object's pool.
//
// A name finds at most one member: the first one added under it. A later member of the
// same name (a file may repeat a name) is kept and written, but lookups do not see it
// until the indexed one is removed and another is added under that name.
#pragma once

#include "json/ProfileJson.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class IProfileJsonObject : public IProfileJson {
public:
    IProfileJsonObject(ProfileJsonPool& pool, const rapidjson::Value* source, ProfileJsonType type,
                       std::string_view name);
    IProfileJsonObject(ProfileJsonPool& pool, ProfileJsonType type, std::string name);
    ~IProfileJsonObject() override;

    void Write(ProfileJsonWriter& writer) override;
    IProfileJson* GetMember(CStringUTF8 name) override;
    IProfileJson* AddArray(CStringUTF8 name) override;
    IProfileJson* AddObject(CStringUTF8 name) override;
    IProfileJson* AddValue(CStringUTF8 name, int32_t type) override;
    bool HasMember(CStringUTF8 name) override;
    // Builds one member per parsed member; a repeated name takes the value of the first
    // member of that name, as a lookup in the parsed object would give it.
    void Build() override;

    // Destroys the member that the name finds; does nothing when none does.
    void RemoveMember(CStringUTF8 name);

    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    IProfileJson* GetChild(int32_t position) const { return children[position].get(); }

private:
    IProfileJson* Find(std::string_view name) const;
    IProfileJson* Adopt(ProfileJsonNodePtr<> child);

    std::vector<ProfileJsonNodePtr<>> children;
    // Small objects (nearly all of them) are searched in place, which costs nothing per
    // member; past kLinearSearchLimit members the map takes over. Its keys view the
    // members' own names, which never change while the member lives.
    std::unique_ptr<std::unordered_map<std::string_view, IProfileJson*>> index;
};
