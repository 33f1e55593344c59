// A JSON array: its elements in order, made in the array's pool. Elements write no key.
#pragma once

#include "json/ProfileJson.h"

#include <vector>

class IProfileJsonArray : public IProfileJson {
public:
    IProfileJsonArray(ProfileJsonPool& pool, const rapidjson::Value* source, ProfileJsonType type,
                      std::string_view name);
    IProfileJsonArray(ProfileJsonPool& pool, ProfileJsonType type, std::string name);
    ~IProfileJsonArray() override;

    void Write(ProfileJsonWriter& writer) override;
    // Null for a position outside the array.
    IProfileJson* GetElement(int32_t index) override;
    IProfileJson* AddArray(CStringUTF8 name) override;
    IProfileJson* AddObject(CStringUTF8 name) override;
    IProfileJson* AddValue(CStringUTF8 name, int32_t type) override;
    void Build() override;

    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    IProfileJson* GetChild(int32_t position) const { return children[position].get(); }
    // Destroys every element.
    void Clear() { children.clear(); }

private:
    IProfileJson* Append(ProfileJsonNodePtr<> child);

    std::vector<ProfileJsonNodePtr<>> children;
};
