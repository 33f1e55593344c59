#include "json/ProfileJson.h"

#include "json/NumberText.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

std::string ProfileJsonBytes(CStringUTF8& text) {
    return std::string(text.GetData());
}

// A tree has a node per value: the layout keeps a node at five pointers (the virtual
// table's included) and eight bytes.
static_assert(sizeof(IProfileJson) <= 5 * sizeof(void*) + 8);

IProfileJson::IProfileJson(ProfileJsonPool& pool, const rapidjson::Value* source,
                           ProfileJsonType type, std::string_view name)
    : source(source), m_pName(name.empty() ? "" : name.data()), m_pool(&pool),
      m_nNameLength(static_cast<uint32_t>(name.size())), type(type), m_nTextState(textFromSource) {}

IProfileJson::IProfileJson(ProfileJsonPool& pool, ProfileJsonType type, std::string name)
    : source(nullptr), m_pName(""), m_pool(&pool), m_nNameLength(0), type(type),
      m_nTextState(type == kTypeString ? textEmpty : textZero) {
    if (!name.empty()) {
        m_owned = MakeOwned(name);
        m_pName = m_owned->NameBytes();
        m_nNameLength = static_cast<uint32_t>(name.size());
    }
}

IProfileJson::~IProfileJson() = default;

void IProfileJson::Write(ProfileJsonWriter& writer) {
    WriteKey(writer);
    WriteScalar(writer);
}

IProfileJson* IProfileJson::GetMember(CStringUTF8) {
    return nullptr;
}

IProfileJson* IProfileJson::GetElement(int32_t) {
    return nullptr;
}

int IProfileJson::Reserved() {
    return 0;
}

const rapidjson::Value* IProfileJson::GetSourceValue() {
    return source;
}

IProfileJson* IProfileJson::AddArray(CStringUTF8) {
    return nullptr;
}

IProfileJson* IProfileJson::AddObject(CStringUTF8) {
    return nullptr;
}

IProfileJson* IProfileJson::AddValue(CStringUTF8, int32_t) {
    return nullptr;
}

// While the text is the parsed value's, the getters whose reading of that text is known
// exactly take the value itself: the digits of an integer read back to the integer, and
// the shortest text of a double reads back to the double.

bool IProfileJson::GetBool() {
    if (m_nTextState == textFromSource && (type & kTypeBool)) {
        return source->GetBool();
    }
    return json_text::ToBool(TextCopy());
}

double IProfileJson::GetDouble() {
    if (m_nTextState == textFromSource && (type & (kTypeBool | kTypeDouble)) == kTypeDouble) {
        return source->GetDouble();
    }
    return json_text::ToDouble(TextCopy());
}

float IProfileJson::GetFloat() {
    return json_text::ToFloat(TextCopy());
}

int64_t IProfileJson::GetInt64() {
    if (m_nTextState == textFromSource &&
        (type & (kTypeBool | kTypeDouble | kTypeFloat | kTypeInt64)) == kTypeInt64) {
        return source->GetInt64();
    }
    return json_text::ToInt64(TextCopy());
}

int32_t IProfileJson::GetInt() {
    return json_text::ToInt32(TextCopy());
}

CStringUTF8 IProfileJson::GetStringValue() {
    return CStringUTF8(TextCopy());
}

void IProfileJson::SetBool(bool value) {
    SetText(std::string(1, value ? '1' : '0'));
}

void IProfileJson::SetDouble(double value) {
    SetText(json_text::FromDouble(value));
}

// Widened without loss: the text is the float's exact value, so GetFloat gives the same
// float back and GetDouble its exact widening.
void IProfileJson::SetFloat(float value) {
    SetText(json_text::FromDouble(static_cast<double>(value)));
}

void IProfileJson::SetInt64(int64_t value) {
    SetText(json_text::FromInt64(value));
}

void IProfileJson::SetUInt(uint32_t value) {
    SetText(json_text::FromUInt64(value));
}

void IProfileJson::SetInt(int32_t value) {
    SetText(json_text::FromInt64(value));
}

void IProfileJson::SetStringValue(CStringUTF8 value) {
    SetText(ProfileJsonBytes(value));
}

bool IProfileJson::HasMember(CStringUTF8) {
    return false;
}

void IProfileJson::Build() {
    if (source == nullptr) {
        return;
    }
    m_nTextState = textFromSource;
    if (m_owned) {
        m_owned->text.clear();
    }
}

std::string_view IProfileJson::Text(std::string& scratch) const {
    switch (m_nTextState) {
    case textEmpty:
        return {};
    case textZero:
        return "0";
    case textOwned:
        return m_owned->text;
    default:
        break;
    }
    const rapidjson::Value& value = *source;
    if (type & kTypeBool) {
        return value.GetBool() ? "1" : "0";
    }
    if (type & kTypeDouble) {
        scratch = json_text::FromDouble(value.GetDouble());
    } else if (type & kTypeInt64) {
        scratch = json_text::FromInt64(value.GetInt64());
    } else if (type & kTypeString) {
        return value.GetString();
    } else if (value.IsUint64()) {
        // 2^63 and up: no kind bit, but the digits must survive a load and save.
        scratch = json_text::FromUInt64(value.GetUint64());
    } else {
        return {};
    }
    return scratch;
}

std::string IProfileJson::TextCopy() const {
    std::string scratch;
    return std::string(Text(scratch));
}

void IProfileJson::SetText(std::string text) {
    OwnedPart().text = std::move(text);
    m_nTextState = textOwned;
}

IProfileJson::Owned& IProfileJson::OwnedPart() {
    if (!m_owned) {
        m_owned = MakeOwned({});
    }
    return *m_owned;
}

// The name is kept with a terminating NUL, like every other name a node points to.
IProfileJson::OwnedPointer IProfileJson::MakeOwned(std::string_view name) {
    void* block = m_pool->allocate(sizeof(Owned) + name.size() + 1, alignof(Owned));
    OwnedPointer owned(new (block) Owned());
    char* nameBytes = owned->NameBytes();
    name.copy(nameBytes, name.size());
    nameBytes[name.size()] = '\0';
    return owned;
}

void IProfileJson::OwnedDeleter::operator()(Owned* owned) const noexcept {
    std::destroy_at(owned);
}

void IProfileJson::WriteKey(ProfileJsonWriter& writer) {
    if (m_bMember) {
        writer.Key(m_pName, m_nNameLength);
    }
}

namespace {

// JSON has no infinities or NaN; null keeps the file valid.
void WriteFiniteDouble(ProfileJsonWriter& writer, double value) {
    if (std::isfinite(value)) {
        writer.Double(value);
    } else {
        writer.Null();
    }
}

} // namespace

void IProfileJson::WriteScalar(ProfileJsonWriter& writer) {
    if (type & kTypeBool) {
        writer.Bool(GetBool());
    } else if (type & kTypeDouble) {
        WriteFiniteDouble(writer, GetDouble());
    } else if (type & kTypeFloat) {
        WriteFiniteDouble(writer, static_cast<double>(GetFloat()));
    } else if (type & kTypeInt64) {
        writer.Int64(GetInt64());
    } else if (type & kTypeInt) {
        writer.Int(GetInt());
    } else {
        std::string scratch;
        const std::string_view text = Text(scratch);
        uint64_t unsignedValue = 0;
        if (type & kTypeString) {
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
        // A node without a scalar kind stands for one of the two parsed values that have
        // none: an integer of 2^63 or more, told by its digits, or else null.
        else if (json_text::ReadUInt64Digits(std::string(text), unsignedValue) &&
                 unsignedValue > static_cast<uint64_t>(INT64_MAX)) {
            writer.Uint64(unsignedValue);
        } else {
            writer.Null();
        }
    }
}
