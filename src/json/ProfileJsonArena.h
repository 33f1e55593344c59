// Where the nodes of a tree take their memory. Normally each node and each name or text
// block it owns is a heap block of its own. While a CProfileJsonArenaScope is alive on a
// thread, the nodes made on that thread (parsed or added) and their owned blocks come
// from the scope's arena instead: a list of 100,000 records then fills a few bulk blocks
// rather than hundreds of thousands of heap blocks, and goes without a single free.
//
// The arena must outlive every node made inside the scope; a node made there must not be
// moved into a tree that lives longer. Only the making of nodes looks at the scope: a text
// set later, inside a scope or not, goes to the heap, so a longer-lived tree may be
// changed inside a scope.
#pragma once

#include <memory_resource>

class CProfileJsonArenaScope {
public:
    explicit CProfileJsonArenaScope(std::pmr::memory_resource& arena);
    ~CProfileJsonArenaScope();
    CProfileJsonArenaScope(const CProfileJsonArenaScope&) = delete;
    CProfileJsonArenaScope& operator=(const CProfileJsonArenaScope&) = delete;

private:
    std::pmr::memory_resource* m_previous;
};

// The arena of the innermost scope alive on this thread; null outside every scope.
std::pmr::memory_resource* CurrentProfileJsonArena();
