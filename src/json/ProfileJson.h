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
// A tree lives inside its CProfileJsonDocument, and its nodes in the document's pool: a node
// is made in the pool it is given, and an object or array makes its children in its own.
//
// Building, writing, merging and destroying a tree recurse once per level. A parsed tree is
// at most kJsonDepthLimit levels deep (JsonParse.h), and the program adds only a fixed
// level or two below a node it found, so these walks rely on that bound instead of keeping
// their own stack.
//
// A node built from a parsed value reads its name, and its text until a setter replaces it,
// from that value instead of keeping a copy: the parsed document lives exactly as long as
// the tree, and a list of 100,000 records would otherwise hold every name and text twice.
// The text such a node reports is the one it would have been filled with (see Build), so
// nothing outside can tell the difference.
#pragma once

#include "text/StringUTF8.h"
#include "json/JsonConfig.h"
#include "json/ProfileJsonType.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>

// The memory of one tree: its nodes and the blocks they own. Taken from the upstream
// resource in growing blocks, handed out back to back, and given back all at once when the
// pool goes: a list of 100,000 records fills a few dozen blocks instead of hundreds of
// thousands of heap blocks. A node that is destroyed runs its destructor, but its bytes
// stay in the pool until then.
using ProfileJsonPool = std::pmr::monotonic_buffer_resource;

class IProfileJson;

// Destroys a node without giving its bytes back: they belong to its pool.
struct CProfileJsonNodeDeleter {
    void operator()(IProfileJson* node) const noexcept;
};

template <class Node = IProfileJson>
using ProfileJsonNodePtr = std::unique_ptr<Node, CProfileJsonNodeDeleter>;

class IProfileJson {
public:
    // A node for a parsed value; `name` must live as long as the node (the parsed
    // document's bytes).
    IProfileJson(ProfileJsonPool& pool, const rapidjson::Value* source, ProfileJsonType type,
                 std::string_view name);
    // A node made by the program: its text is empty for exactly kTypeString, "0" otherwise.
    IProfileJson(ProfileJsonPool& pool, ProfileJsonType type, std::string name);
    IProfileJson(const IProfileJson&) = delete;
    IProfileJson& operator=(const IProfileJson&) = delete;

    // Every node is made here, in the pool of the tree it is made for; the pool is also
    // handed to the node's constructor, ahead of `args`.
    template <class Node, class... Args>
    static ProfileJsonNodePtr<Node> New(ProfileJsonPool& pool, Args&&... args) {
        return ProfileJsonNodePtr<Node>(std::pmr::polymorphic_allocator<>(&pool).new_object<Node>(
            pool, std::forward<Args>(args)...));
    }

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
    // The pool of the node's tree, where an object or array makes its children.
    ProfileJsonPool& Pool() const { return *m_pool; }
    // Objects and arrays have no text of their own; it stays empty unless set.
    void ClearText() { m_nTextState = textEmpty; }
    void WriteKey(ProfileJsonWriter& writer);
    // The value of a scalar node, chosen by the first kind in the mask's order.
    void WriteScalar(ProfileJsonWriter& writer);

private:
    friend class IProfileJsonObject;

    enum TextState : uint8_t { textFromSource, textEmpty, textZero, textOwned };
    // What the program gave the node: a text set after creation and, for a node the
    // program made, its name. The name's bytes follow the struct in the same block of the
    // node's pool: an uninstall record has two named members, and a block of its own per
    // name would cost more memory than the node itself.
    struct Owned {
        // On the heap: a text may be replaced any number of times, and the pool would keep
        // every one of them.
        std::string text;
        char* NameBytes() { return reinterpret_cast<char*>(this + 1); }
    };
    // Like CProfileJsonNodeDeleter: the block's bytes belong to the pool.
    struct OwnedDeleter {
        void operator()(Owned* owned) const noexcept;
    };
    using OwnedPointer = std::unique_ptr<Owned, OwnedDeleter>;
    OwnedPointer MakeOwned(std::string_view name);

    // The text as it stands; `scratch` holds it when it is nowhere else.
    std::string_view Text(std::string& scratch) const;
    std::string TextCopy() const;
    void SetText(std::string text);
    Owned& OwnedPart();

    // Laid out to fit 48 bytes: a tree has a node per value.
    const rapidjson::Value* source;
    const char* m_pName;
    OwnedPointer m_owned;
    // Kept by every node, not only by objects and arrays: a scalar that is given a text
    // later (a parsed value, or one made without a name) takes its block from here then.
    ProfileJsonPool* m_pool;
    uint32_t m_nNameLength;
    ProfileJsonType type;
    uint8_t m_nTextState : 2; // a TextState
    // Set by the parent object: whether this node is a member (and so writes a key, even
    // an empty one) and whether it is the one its name finds.
    bool m_bMember : 1 = false;
    bool m_bIndexed : 1 = false;
};

inline void CProfileJsonNodeDeleter::operator()(IProfileJson* node) const noexcept {
    std::destroy_at(node);
}

// Every node that is neither object nor array: booleans, numbers, strings and null.
class IProfileJsonValue : public IProfileJson {
public:
    using IProfileJson::IProfileJson;
};

// The bytes of a CStringUTF8 up to its first NUL.
std::string ProfileJsonBytes(CStringUTF8& text);
