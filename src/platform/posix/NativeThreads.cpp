// Threads on POSIX systems: a pthread whose end is observable without waiting.
#include "platform/NativePlatform.h"

#include <atomic>
#include <pthread.h>

struct VarnelThread {
    unsigned (*proc)(void*);
    void* arg;
    pthread_t thread;
    std::atomic<bool> ended{false};
};

namespace {

void* ThreadMain(void* context) {
    auto* thread = static_cast<VarnelThread*>(context);
    thread->proc(thread->arg);
    thread->ended.store(true, std::memory_order_release);
    thread->ended.notify_all();
    return nullptr;
}

} // namespace

ThreadHandle CNativePlatform::BeginThread(unsigned (*proc)(void*), void* arg, unsigned* threadId) {
    auto* thread = new VarnelThread{proc, arg, {}, {}};
    if (::pthread_create(&thread->thread, nullptr, ThreadMain, thread) != 0) {
        delete thread;
        return nullptr;
    }
    static std::atomic<unsigned> nextId{1};
    if (threadId) {
        *threadId = nextId.fetch_add(1);
    }
    return thread;
}

bool CNativePlatform::IsThreadEnded(ThreadHandle thread) {
    return thread && thread->ended.load(std::memory_order_acquire);
}

// POSIX threads here have no message queues, so only the thread's end can wake the wait.
void CNativePlatform::WaitForMessageOrThreadEnd(ThreadHandle thread) {
    if (thread) {
        thread->ended.wait(false, std::memory_order_acquire);
    }
}

void CNativePlatform::CloseThread(ThreadHandle thread) {
    if (thread) {
        ::pthread_join(thread->thread, nullptr);
        delete thread;
    }
}
