/*
 * Loads, parses and saves a CProfileJsonDocument. File bytes go through ParseIntoDom into `dom`,
 * BuildRoot mirrors `dom` as a new root object in the node pool, and WriteTextTo streams the tree
 * through WriteProfileJsonText into a file. BuildRoot runs only after ParseIntoDom returns true,
 * so a text that fails to parse leaves the previous root in place.
 */
#include "json/ProfileJsonDocument.h"

#include "platform/File.h"
#include "json/JsonParse.h"
#include "json/ParseErrorText.h"
#include "json/ProfileJsonFactory.h"
#include "json/WholeFile.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

void WriteTextTo(IProfileJson& root, CFile& out) {
    uint64_t written = 0;
    WriteProfileJsonText(root, [&](const char* data, size_t size) {
        // No JSON file of 4 GiB or more is ours: Load would refuse it.
        written += size;
        // The running total is checked before each write, so a block that would bring the total to
        // the limit throws and is never written.
        if (written >= std::numeric_limits<uint32_t>::max()) {
            throw CFileException(CFileException::diskFull, 0, out.GetFilePath());
        }
        out.Write(data, static_cast<uint32_t>(size));
    });
}

} // namespace

CProfileJsonDocument::CProfileJsonDocument() = default;

CProfileJsonDocument::CProfileJsonDocument(std::pmr::memory_resource* upstream)
    : m_nodePool(upstream) {}

CProfileJsonDocument::~CProfileJsonDocument() = default;

bool CProfileJsonDocument::Load(CStringUTF8 path) {
    std::vector<char> bytes;
    CFile file;
    if (!ReadWholeFile(file, path, bytes)) {
        return false;
    }
    const char* text = bytes.data();
    // The mark is skipped before parsing, so the offset in errorText counts from the byte after
    // it.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
    }
    const bool parsed = ParseIntoDom(text);
    // The parsed document holds copies of every string: the file's bytes can go before
    // the tree doubles the memory in use.
    std::vector<char>().swap(bytes);
    if (parsed) {
        BuildRoot();
    }
    return true;
}

bool CProfileJsonDocument::Save(CStringUTF8 path) {
    if (!root) {
        return false;
    }
    CFile file;
    return WriteFileAtomically(file, path, [this](CFile& out) { WriteTextTo(*root, out); });
}

void CProfileJsonDocument::WriteText(CFile& file) {
    WriteTextTo(*root, file);
}

void CProfileJsonDocument::Parse(CStringUTF8 text) {
    if (ParseIntoDom(text.GetData())) {
        BuildRoot();
    }
}

IProfileJson* CProfileJsonDocument::GetRootMember(CStringUTF8 name) {
    return root ? root->GetMember(name) : nullptr;
}

bool CProfileJsonDocument::ParseIntoDom(const char* text) {
    const rapidjson::ParseResult result = ParseJsonText(dom, text);
    error = result.IsError();
    if (error) {
        // The root that an earlier parse built stays as it was.
        errorText = ParseErrorText(result.Code(), result.Offset());
        return false;
    }
    // A root that is not an object is flagged but still returns true, so BuildRoot then makes a
    // root object that has no members.
    if (!dom.IsObject()) {
        error = true;
        errorText = "ParseError no Object in the Document";
    }
    return true;
}

void CProfileJsonDocument::BuildRoot() {
    auto newRoot = IProfileJson::New<IProfileJsonObject>(m_nodePool, &dom, ProfileJsonTypeOf(dom),
                                                         std::string_view());
    newRoot->Build();
    // Assigned only after Build has finished, so an exception while building leaves the old root
    // in place; the old tree's destructor runs here.
    root = std::move(newRoot);
}

void WriteProfileJsonText(IProfileJson& root, const CJsonOutput::Delivery& deliver) {
    CJsonOutput output(deliver);
    ProfileJsonWriter writer(output);
    // Save and WriteText share this path, so both produce the same four-space text.
    writer.SetIndent(' ', 4);
    root.Write(writer);
    output.Flush();
}
