#include "support/DispatchingPlatform.h"

#include <sstream>
#include <stdexcept>

struct CDispatchingPlatform::ThreadState {
    bool ended = false;
};

namespace {

struct ThreadStart {
    unsigned (*proc)(void*);
    void* arg;
    std::mutex* lock;
    std::condition_variable* changed;
    std::shared_ptr<CDispatchingPlatform::ThreadState> state;
};

unsigned RunThreadStart(void* context) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(context));
    const unsigned result = start->proc(start->arg);
    std::lock_guard<std::mutex> guard(*start->lock);
    start->state->ended = true;
    start->changed->notify_all();
    return result;
}

std::string Hex(uintptr_t value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

constexpr uintptr_t kPaintHandle = 0x5000;
constexpr uintptr_t kDeviceContext = 0x6000;

} // namespace

// --- the test's side --------------------------------------------------------------------------

void CDispatchingPlatform::PostToDialogThread(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_posted.push_back(std::move(task));
    m_queueChanged.notify_all();
}

bool CDispatchingPlatform::Paint() {
    if (!m_events) {
        throw std::logic_error("no dialog is running");
    }
    return m_events->OnDialogPaint();
}

IconHandle CDispatchingPlatform::QueryDragIcon() {
    if (!m_events) {
        throw std::logic_error("no dialog is running");
    }
    return m_events->OnDialogQueryDragIcon();
}

std::vector<std::string> CDispatchingPlatform::Log() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_log;
}

int CDispatchingPlatform::DialogWaits() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_dialogWaits;
}

void CDispatchingPlatform::Append(std::string entry) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_log.push_back(std::move(entry));
}

// --- sending to the dialog's thread -------------------------------------------------------------

bool CDispatchingPlatform::OnDialogThread() {
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_dialogThread == std::thread::id() || m_dialogThread == std::this_thread::get_id();
}

void CDispatchingPlatform::Dispatch(const std::function<void()>& call) {
    if (OnDialogThread()) {
        call();
        return;
    }
    std::unique_lock<std::mutex> lock(m_queueLock);
    if (holdWorkerUntilDialogWaits &&
        !m_queueChanged.wait_for(lock, sendTimeout, [this] { return m_workerReleased; })) {
        throw std::runtime_error(kDialogNeverWaited);
    }
    auto done = std::make_shared<bool>(false);
    m_sent.push_back([call, done, this] {
        call();
        std::lock_guard<std::mutex> guard(m_queueLock);
        *done = true;
        m_queueChanged.notify_all();
    });
    m_queueChanged.notify_all();
    if (!m_queueChanged.wait_for(lock, sendTimeout, [&] { return *done; })) {
        throw std::runtime_error(kDialogNeverDispatched);
    }
}

void CDispatchingPlatform::ProcessSentMessages() {
    for (;;) {
        std::function<void()> message;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            if (m_sent.empty()) {
                return;
            }
            message = std::move(m_sent.front());
            m_sent.pop_front();
        }
        message();
    }
}

bool CDispatchingPlatform::HasPendingMessage() {
    if (!OnDialogThread()) {
        return false;
    }
    ProcessSentMessages();
    std::lock_guard<std::mutex> guard(m_queueLock);
    return !m_posted.empty();
}

bool CDispatchingPlatform::PumpOneMessage() {
    if (!OnDialogThread()) {
        return true;
    }
    ProcessSentMessages();
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_posted.empty()) {
            return true;
        }
        task = std::move(m_posted.front());
        m_posted.pop_front();
    }
    task();
    return true;
}

// --- threads ------------------------------------------------------------------------------------

ThreadHandle CDispatchingPlatform::BeginThread(unsigned (*proc)(void*), void* arg,
                                               unsigned* threadId) {
    if (failBeginThread) {
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    auto* start = new ThreadStart{proc, arg, &m_queueLock, &m_queueChanged, state};
    ThreadHandle thread = CScriptedPlatform::BeginThread(RunThreadStart, start, threadId);
    if (!thread) {
        delete start;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_threads[thread] = state;
    return thread;
}

bool CDispatchingPlatform::IsThreadEnded(ThreadHandle thread) {
    std::lock_guard<std::mutex> guard(m_queueLock);
    const auto found = m_threads.find(thread);
    return found != m_threads.end() && found->second->ended;
}

void CDispatchingPlatform::WaitForMessageOrThreadEnd(ThreadHandle thread) {
    std::unique_lock<std::mutex> lock(m_queueLock);
    const auto found = m_threads.find(thread);
    if (found == m_threads.end()) {
        throw std::logic_error("waiting for a thread that was not started here");
    }
    const std::shared_ptr<ThreadState> state = found->second;
    ++m_dialogWaits;
    m_dialogWaiting = true;
    m_workerReleased = true;
    m_queueChanged.notify_all();
    const bool woken = m_queueChanged.wait_for(lock, sendTimeout * 2, [&] {
        return !m_sent.empty() || !m_posted.empty() || state->ended;
    });
    m_dialogWaiting = false;
    if (!woken) {
        throw std::logic_error("nothing woke the dialog thread");
    }
}

void CDispatchingPlatform::CloseThread(ThreadHandle thread) {
    CScriptedPlatform::CloseThread(thread);
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_threads.erase(thread);
}

// --- windows ------------------------------------------------------------------------------------

intptr_t CDispatchingPlatform::RunModalDialog(IDialogEvents& events, unsigned templateId,
                                              WindowHandle owner) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_dialogThread = std::this_thread::get_id();
        m_events = &events;
    }
    struct Reset {
        CDispatchingPlatform& platform;
        ~Reset() {
            std::lock_guard<std::mutex> guard(platform.m_queueLock);
            platform.m_dialogThread = std::thread::id();
            platform.m_events = nullptr;
        }
    } reset{*this};
    return CScriptedPlatform::RunModalDialog(events, templateId, owner);
}

void CDispatchingPlatform::EnableWindow(WindowHandle window, bool enable) {
    Dispatch([=, this] {
        CScriptedPlatform::EnableWindow(window, enable);
        Append("enable:" + std::to_string(window ? window->id : -1) + ":" + (enable ? "1" : "0"));
    });
}

void CDispatchingPlatform::SetWindowTextOf(WindowHandle window, const std::wstring& text) {
    Dispatch([=, this] {
        CScriptedPlatform::SetWindowTextOf(window, text);
        Append("text:" + std::to_string(window ? window->id : -1) + ":" + Narrow(text));
        if (onText && window) {
            onText(window->id, text);
        }
    });
}

intptr_t CDispatchingPlatform::SendWindowMessage(WindowHandle window, unsigned message,
                                                 uintptr_t wParam, intptr_t lParam) {
    auto result = std::make_shared<intptr_t>(0);
    Dispatch([=, this] {
        *result = CScriptedPlatform::SendWindowMessage(window, message, wParam, lParam);
        if (message == PBM_SETPOS) {
            Append("pos:" + std::to_string(wParam));
        } else if (message == PBM_SETRANGE) {
            Append("range:" + Hex(static_cast<uintptr_t>(lParam)));
        } else if (message == WM_ICONERASEBKGND) {
            Append("erase:" + Hex(wParam));
        }
    });
    return *result;
}

int CDispatchingPlatform::ShowMessageBox(WindowHandle owner, const std::wstring& text,
                                         const std::wstring& caption, unsigned type) {
    Append("message:" + Narrow(text));
    return CScriptedPlatform::ShowMessageBox(owner, text, caption, type);
}

// --- painting -----------------------------------------------------------------------------------

bool CDispatchingPlatform::IsWindowIconic(WindowHandle) {
    return iconic;
}

WindowRect CDispatchingPlatform::GetClientRectOf(WindowHandle) {
    return clientRect;
}

int CDispatchingPlatform::GetSystemMetric(int index) {
    return index == SM_CXICON || index == SM_CYICON ? iconMetric : 0;
}

PaintHandle CDispatchingPlatform::BeginWindowPaint(WindowHandle) {
    Append("begin-paint");
    return reinterpret_cast<PaintHandle>(kPaintHandle);
}

void CDispatchingPlatform::EndWindowPaint(WindowHandle, PaintHandle paint) {
    Append("end-paint:" + Hex(reinterpret_cast<uintptr_t>(paint)));
}

DeviceContextHandle CDispatchingPlatform::GetPaintDeviceContext(PaintHandle paint) {
    return paint ? reinterpret_cast<DeviceContextHandle>(kDeviceContext) : nullptr;
}

void CDispatchingPlatform::DrawIconAt(DeviceContextHandle dc, int x, int y, IconHandle icon) {
    Append("draw-icon:" + Hex(reinterpret_cast<uintptr_t>(dc)) + ":" + std::to_string(x) + "," +
           std::to_string(y) + ":" + Hex(reinterpret_cast<uintptr_t>(icon)));
}
