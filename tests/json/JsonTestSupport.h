// Helpers for the JSON tests: documents from text and the text a tree writes; files and
// folders come from the shared test support.
#pragma once

#include "support/ScratchFolder.h"
#include "json/ProfileJsonDocument.h"

#include <memory>
#include <string>

inline std::unique_ptr<CProfileJsonDocument> ParsedDocument(const std::string& text) {
    auto document = std::make_unique<CProfileJsonDocument>();
    document->Parse(CStringUTF8(text));
    return document;
}

inline std::string WrittenText(IProfileJson& root) {
    std::string text;
    WriteProfileJsonText(root, [&text](const char* data, size_t size) { text.append(data, size); });
    return text;
}

// What Save writes for an object whose only member is "v" holding `value`.
inline std::string WrittenMember(const std::string& value) {
    return "{\n    \"v\": " + value + "\n}";
}
