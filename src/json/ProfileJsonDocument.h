// A JSON file as one object: read whole, parsed by RapidJSON, turned into the node tree,
// and written back pretty-printed (four spaces, UTF-8, no byte-order mark).
//
// Three documents exist: the installed SystemInfo.json (the application's, for the whole
// run), the freshly installed systemInfo.json (the merge's source) and the uninstall list
// (the patch worker's).
//
// The tree reads the names and unchanged values of parsed nodes from `dom`, so `root` stays
// with its document; `dom` is declared before it so that the tree goes first.
#pragma once

#include "platform/File.h"
#include "text/StringUTF8.h"
#include "json/JsonConfig.h"
#include "json/ProfileJsonObject.h"

#include <cstddef>
#include <memory_resource>

class CProfileJsonDocument {
    // Every node of the tree, whether parsed or added later (a merge into the tree
    // included), and the blocks the nodes own. A tree that a later Load or Parse replaces
    // leaves its bytes here until the document goes, as the old parsed values stay in
    // `dom`'s allocator. Declared first: it must outlive the tree.
    ProfileJsonPool m_nodePool;

public:
    // The pool takes its blocks from the default memory resource, or from `upstream`.
    CProfileJsonDocument();
    explicit CProfileJsonDocument(std::pmr::memory_resource* upstream);
    CProfileJsonDocument(const CProfileJsonDocument&) = delete;
    CProfileJsonDocument& operator=(const CProfileJsonDocument&) = delete;
    ~CProfileJsonDocument();

    // Reads and parses the file (a leading UTF-8 byte-order mark is skipped, the text
    // ends at the first zero byte). False when the file cannot be opened or read; the
    // document is then unchanged. True otherwise, also when the text does not parse or
    // nests deeper than kJsonDepthLimit (JsonParse.h): `error` says that.
    bool Load(CStringUTF8 path);
    // Writes the tree to the file through a temporary file in the same folder, so the
    // file is either replaced whole or left byte for byte as it was. False when that
    // failed, or when there is no root to write.
    bool Save(CStringUTF8 path);
    // Writes the text Save writes into an open file at its position, for a caller that
    // puts the file in place itself; throws CFileException. The document must have a root.
    void WriteText(CFile& file);
    // Parses the text and, when it parses, builds a new root from it. A root that is not
    // an object sets `error` too, but a (memberless) root object is still made.
    void Parse(CStringUTF8 text);
    // The root's member of that name; null when absent or when there is no root.
    IProfileJson* GetRootMember(CStringUTF8 name);

    bool error = false;
    CStringUTF8 errorText;
    rapidjson::Document dom;
    ProfileJsonNodePtr<IProfileJsonObject> root;

private:
    // False when the text does not parse; `error` and `errorText` then say why.
    bool ParseIntoDom(const char* text);
    // A root over a value that is not an object has no members.
    void BuildRoot();
};

// The text that Save writes for a tree: RapidJSON's pretty form with four spaces, handed
// to `deliver` in order, a block at a time.
void WriteProfileJsonText(IProfileJson& root, const CJsonOutput::Delivery& deliver);
