// The --json reports of list and verify: one JSON object on one line, written with
// RapidJSON, which escapes what JSON requires (quotes, backslashes, control characters) so
// that names reach a pipeline exactly.
#pragma once

#include "json/JsonConfig.h"

#include <rapidjson/writer.h>

#include <optional>
#include <ostream>
#include <string>

class CJsonReport {
public:
    CJsonReport() : m_writer(m_buffer) {}

    rapidjson::Writer<rapidjson::StringBuffer>& Writer() { return m_writer; }
    void Key(const char* key) { m_writer.Key(key); }
    void String(const std::string& text) {
        m_writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    void StringOrNull(const std::optional<std::string>& text) {
        if (text) {
            String(*text);
        } else {
            m_writer.Null();
        }
    }
    // The finished document and a line feed.
    void WriteTo(std::ostream& out) const { out << m_buffer.GetString() << '\n'; }

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};
