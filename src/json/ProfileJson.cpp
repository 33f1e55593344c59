#include "json/ProfileJson.h"

#include "json/NumberText.h"

#include <cmath>
#include <utility>

std::string ProfileJsonBytes(CStringUTF8& text) {
    return std::string(text.GetData());
}

IProfileJson::IProfileJson(const rapidjson::Value* source, ProfileJsonType type, std::string name,
                           std::string text)
    : source(source), type(type), name(std::move(name)), text(std::move(text)) {}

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

bool IProfileJson::GetBool() {
    return json_text::ToBool(text);
}

double IProfileJson::GetDouble() {
    return json_text::ToDouble(text);
}

float IProfileJson::GetFloat() {
    return json_text::ToFloat(text);
}

int64_t IProfileJson::GetInt64() {
    return json_text::ToInt64(text);
}

int32_t IProfileJson::GetInt() {
    return json_text::ToInt32(text);
}

CStringUTF8 IProfileJson::GetStringValue() {
    return CStringUTF8(text);
}

void IProfileJson::SetBool(bool value) {
    text = value ? "1" : "0";
}

void IProfileJson::SetDouble(double value) {
    text = json_text::FromDouble(value);
}

// Widened without loss: the text is the float's exact value, so GetFloat gives the same
// float back and GetDouble its exact widening.
void IProfileJson::SetFloat(float value) {
    text = json_text::FromDouble(static_cast<double>(value));
}

void IProfileJson::SetInt64(int64_t value) {
    text = json_text::FromInt64(value);
}

void IProfileJson::SetUInt(uint32_t value) {
    text = json_text::FromUInt64(value);
}

void IProfileJson::SetInt(int32_t value) {
    text = json_text::FromInt64(value);
}

void IProfileJson::SetStringValue(CStringUTF8 value) {
    text = ProfileJsonBytes(value);
}

bool IProfileJson::HasMember(CStringUTF8) {
    return false;
}

void IProfileJson::Build() {
    if (source == nullptr)
        return;
    const rapidjson::Value& value = *source;
    if (type & kTypeBool)
        text = value.GetBool() ? "1" : "0";
    else if (type & kTypeDouble)
        text = json_text::FromDouble(value.GetDouble());
    else if (type & kTypeInt64)
        text = json_text::FromInt64(value.GetInt64());
    else if (type & kTypeString)
        text.assign(value.GetString(), std::char_traits<char>::length(value.GetString()));
    else if (value.IsUint64())
        // 2^63 and up: no kind bit, but the digits must survive a load and save.
        text = json_text::FromUInt64(value.GetUint64());
}

void IProfileJson::WriteKey(ProfileJsonWriter& writer) {
    if (m_bMember)
        writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

namespace {

// JSON has no infinities or NaN; null keeps the file valid.
void WriteFiniteDouble(ProfileJsonWriter& writer, double value) {
    if (std::isfinite(value))
        writer.Double(value);
    else
        writer.Null();
}

} // namespace

void IProfileJson::WriteScalar(ProfileJsonWriter& writer) {
    uint64_t unsignedValue = 0;
    if (type & kTypeBool)
        writer.Bool(GetBool());
    else if (type & kTypeDouble)
        WriteFiniteDouble(writer, GetDouble());
    else if (type & kTypeFloat)
        WriteFiniteDouble(writer, static_cast<double>(GetFloat()));
    else if (type & kTypeInt64)
        writer.Int64(GetInt64());
    else if (type & kTypeInt)
        writer.Int(GetInt());
    else if (type & kTypeString)
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    // A node without a scalar kind stands for one of the two parsed values that have
    // none: an integer of 2^63 or more, told by its digits, or else null.
    else if (json_text::ReadUInt64Digits(text, unsignedValue) &&
             unsignedValue > static_cast<uint64_t>(INT64_MAX))
        writer.Uint64(unsignedValue);
    else
        writer.Null();
}
