/*
 * Keeps one arena pointer per thread; scopes nest like a stack, each saving the pointer it
 * replaces and putting it back when it is destroyed.
 */
#include "json/ProfileJsonArena.h"

namespace {

thread_local std::pmr::memory_resource* t_arena = nullptr;

} // namespace

CProfileJsonArenaScope::CProfileJsonArenaScope(std::pmr::memory_resource& arena)
    : m_previous(t_arena) {
    t_arena = &arena;
}

CProfileJsonArenaScope::~CProfileJsonArenaScope() {
    t_arena = m_previous;
}

std::pmr::memory_resource* CurrentProfileJsonArena() {
    return t_arena;
}
