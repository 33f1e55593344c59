// The node tree through which the program reads and edits JSON files. Straight after a
// parse the whole RapidJSON value tree is mirrored by these nodes; from then on reading,
// editing, merging and writing go through the nodes only.
//
// Every node has a value as text plus a kind mask (ProfileJsonType) that says how the text
// is written back. Objects keep their members in file order and find them by name; arrays
// keep their elements in order. A parent owns its children; callers get plain pointers
// that stay valid while the node stays in its parent.
//
// Names and texts are UTF-8 bytes, taken up to their first NUL byte.
//
// A tree lives inside its CProfileJsonDocument. A node built from a parsed value reads its
// name, and its text until a setter replaces it, from that value instead of keeping a copy:
// the parsed document lives exactly as long as the tree, and a list of 100,000 records
// would otherwise hold every name and text twice. The text such a node reports is the one
// it would have been filled with (see Build), so nothing outside can tell the difference.
#pragma once

#include "text/StringUTF8.h"
#include "json/JsonConfig.h"
#include "json/ProfileJsonArena.h"
#include "json/ProfileJsonType.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

class IProfileJson {
public:
    // A node for a parsed value; `name` must live as long as the node (the parsed
    // document's bytes).
    IProfileJson(const rapidjson::Value* source, ProfileJsonType type, std::string_view name);
    // A node made by the program: its text is empty for exactly kTypeString, "0" otherwise.
    IProfileJson(ProfileJsonType type, std::string name);
    IProfileJson(const IProfileJson&) = delete;
    IProfileJson& operator=(const IProfileJson&) = delete;

    // Every node is made here: on the heap, or in the arena of a CProfileJsonArenaScope
    // alive on this thread (see ProfileJsonArena.h).
    template <class Node, class... Args> static std::unique_ptr<IProfileJson> New(Args&&... args) {
        std::pmr::memory_resource* arena = CurrentProfileJsonArena();
        if (arena == nullptr)
            return std::make_unique<Node>(std::forward<Args>(args)...);
        // A constructor that throws leaves its memory to the arena, like every other.
        Node* node =
            ::new (arena->allocate(sizeof(Node), alignof(Node))) Node(std::forward<Args>(args)...);
        node->m_bInArena = true;
        return std::unique_ptr<IProfileJson>(node);
    }
    // Destroys the node and gives its memory back to the heap, unless an arena holds it.
    void operator delete(IProfileJson* node, std::destroying_delete_t);
    // The heap's own, for a heap node whose constructor throws (the destroying form above
    // is never used for that).
    static void* operator new(size_t bytes) { return ::operator new(bytes); }
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }

    // --- virtual operations, in the order the node classes have always declared them ---
    virtual ~IProfileJson();
    // Writes the member's key (when the node is an object member) and then its value.
    virtual void Write(ProfileJsonWriter& writer);
    virtual IProfileJson* GetMember(CStringUTF8 name);
    virtual IProfileJson* GetElement(int32_t index);
    virtual int Reserved();
    // The parsed value the node was built from; null for nodes the program created.
    virtual const rapidjson::Value* GetSourceValue();
    virtual IProfileJson* AddArray(CStringUTF8 name);
    virtual IProfileJson* AddObject(CStringUTF8 name);
    virtual IProfileJson* AddValue(CStringUTF8 name, int32_t type);
    // Getters read the text with the C conversions (see NumberText.h).
    virtual bool GetBool();
    virtual double GetDouble();
    virtual float GetFloat();
    virtual int64_t GetInt64();
    virtual int32_t GetInt();
    virtual CStringUTF8 GetStringValue();
    // Setters replace the text only; the kind mask of a node never changes.
    virtual void SetBool(bool value);
    virtual void SetDouble(double value);
    virtual void SetFloat(float value);
    virtual void SetInt64(int64_t value);
    virtual void SetUInt(uint32_t value);
    virtual void SetInt(int32_t value);
    virtual void SetStringValue(CStringUTF8 value);
    virtual bool HasMember(CStringUTF8 name);
    // A scalar takes its text from the parsed value again: by the first kind of its mask,
    // "1"/"0" for a boolean, the shortest round-trip text of a double, the decimal digits
    // of an integer, a string's bytes; a parsed null has an empty text, an integer of 2^63
    // or more its digits. Objects and arrays build their children.
    virtual void Build();

    ProfileJsonType GetType() const { return type; }
    CStringUTF8 GetName() const { return CStringUTF8(std::string(GetNameBytes())); }
    std::string_view GetNameBytes() const { return std::string_view(m_pName, m_nNameLength); }

protected:
    const rapidjson::Value* Source() const { return source; }
    // Objects and arrays have no text of their own; it stays empty unless set.
    void ClearText() { m_nTextState = textEmpty; }
    void WriteKey(ProfileJsonWriter& writer);
    // The value of a scalar node, chosen by the first kind in the mask's order.
    void WriteScalar(ProfileJsonWriter& writer);

private:
    friend class IProfileJsonObject;

    enum TextState : uint8_t { textFromSource, textEmpty, textZero, textOwned };
    // What the program gave the node: a text set after creation and, for a node the
    // program made, its name. The name's bytes follow the struct in the same block: an
    // uninstall record has two named members, and a block of its own per name would
    // cost more memory than the node itself. The byte in between says whether an arena
    // holds the block.
    struct Owned {
        std::string text;
        bool& InArena() { return *reinterpret_cast<bool*>(this + 1); }
        char* NameBytes() { return reinterpret_cast<char*>(this + 1) + 1; }
    };
    struct OwnedDeleter {
        void operator()(Owned* owned) const noexcept;
    };
    using OwnedPointer = std::unique_ptr<Owned, OwnedDeleter>;
    // In `arena`, or on the heap when it is null.
    static OwnedPointer MakeOwned(std::string_view name, std::pmr::memory_resource* arena);

    // The text as it stands; `scratch` holds it when it is nowhere else.
    std::string_view Text(std::string& scratch) const;
    std::string TextCopy() const;
    void SetText(std::string text);
    Owned& OwnedPart();

    // Laid out to fit 40 bytes: a tree has a node per value.
    const rapidjson::Value* source;
    const char* m_pName;
    OwnedPointer m_owned;
    uint32_t m_nNameLength;
    ProfileJsonType type;
    uint8_t m_nTextState : 2; // a TextState
    // Set by the parent object: whether this node is a member (and so writes a key, even
    // an empty one) and whether it is the one its name finds.
    bool m_bMember : 1 = false;
    bool m_bIndexed : 1 = false;
    // Made by New in an arena, which keeps the memory.
    bool m_bInArena : 1 = false;
};

// Every node that is neither object nor array: booleans, numbers, strings and null.
class IProfileJsonValue : public IProfileJson {
public:
    using IProfileJson::IProfileJson;
};

// The bytes of a CStringUTF8 up to its first NUL.
std::string ProfileJsonBytes(CStringUTF8& text);
