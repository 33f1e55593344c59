// The node tree through which the program reads and edits JSON files. Straight after a
// parse the whole RapidJSON value tree is copied into these nodes; from then on reading,
// editing, merging and writing use the nodes only.
//
// Every node keeps its value as text plus a kind mask (ProfileJsonType) that says how the
// text is written back. Objects keep their members in file order and find them by name;
// arrays keep their elements in order. A parent owns its children; callers get plain
// pointers that stay valid while the node stays in its parent.
//
// Names and texts are UTF-8 bytes, taken up to their first NUL byte. They are held as
// std::string rather than CStringUTF8: a tree has a node per value, and the string type's
// caches would triple the size of every node.
#pragma once

#include "text/StringUTF8.h"
#include "json/JsonConfig.h"
#include "json/ProfileJsonType.h"

#include <cstdint>
#include <string>
#include <string_view>

class IProfileJsonObject;

class IProfileJson {
public:
    IProfileJson(const rapidjson::Value* source, ProfileJsonType type, std::string name,
                 std::string text);
    IProfileJson(const IProfileJson&) = delete;
    IProfileJson& operator=(const IProfileJson&) = delete;

    // --- virtual operations, in the order the node classes have always declared them ---
    virtual ~IProfileJson();
    // Writes the member's key (when the node is an object member) and then its value.
    virtual void Write(ProfileJsonWriter& writer);
    virtual IProfileJson* GetMember(CStringUTF8 name);
    virtual IProfileJson* GetElement(int32_t index);
    virtual int Reserved();
    // The parsed value the node was built from; null for nodes the program created. Only
    // Build reads it: the tree never depends on the parsed document afterwards.
    virtual const rapidjson::Value* GetSourceValue();
    virtual IProfileJson* AddArray(CStringUTF8 name);
    virtual IProfileJson* AddObject(CStringUTF8 name);
    virtual IProfileJson* AddValue(CStringUTF8 name, int32_t type);
    virtual bool GetBool();
    virtual double GetDouble();
    virtual float GetFloat();
    virtual int64_t GetInt64();
    virtual int32_t GetInt();
    virtual CStringUTF8 GetStringValue();
    // Setters change the text only; the kind mask of a node never changes.
    virtual void SetBool(bool value);
    virtual void SetDouble(double value);
    virtual void SetFloat(float value);
    virtual void SetInt64(int64_t value);
    virtual void SetUInt(uint32_t value);
    virtual void SetInt(int32_t value);
    virtual void SetStringValue(CStringUTF8 value);
    virtual bool HasMember(CStringUTF8 name);
    virtual void Build();

    ProfileJsonType GetType() const { return type; }
    CStringUTF8 GetName() const { return CStringUTF8(name); }
    std::string_view GetNameBytes() const { return name; }

protected:
    void WriteKey(ProfileJsonWriter& writer);
    // The value of a scalar node, chosen by the first kind in the mask's order.
    void WriteScalar(ProfileJsonWriter& writer);

    const rapidjson::Value* source;
    ProfileJsonType type;

private:
    friend class IProfileJsonObject;

    // Set by the parent object: whether this node is a member (and so writes a key, even
    // an empty one) and whether it is the one its name finds.
    bool m_bMember = false;
    bool m_bIndexed = false;

protected:
    std::string name;
    std::string text;
};

// Every node that is neither object nor array: booleans, numbers, strings and null.
class IProfileJsonValue : public IProfileJson {
public:
    using IProfileJson::IProfileJson;
};

// The bytes of a CStringUTF8 up to its first NUL.
std::string ProfileJsonBytes(CStringUTF8& text);
