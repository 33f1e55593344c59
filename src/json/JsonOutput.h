// The output stream under the JSON writer: the text is handed on in blocks as it is
// written, so a list of any length is saved through one small block instead of being held
// whole in memory first.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class CJsonOutput {
public:
    using Ch = char;
    static constexpr size_t kBlockBytes = 64 * 1024;
    using Delivery = std::function<void(const char* data, size_t size)>;

    // `deliver` receives the text in order, a block at a time; what it throws passes
    // through the writer to the caller.
    explicit CJsonOutput(Delivery deliver);

    void Put(char c) {
        if (m_used == kBlockBytes) {
            Deliver();
        }
        m_block[m_used++] = c;
    }
    // The writer calls this when the document is complete: hands on what is still held.
    void Flush() { Deliver(); }

private:
    void Deliver();

    Delivery m_deliver;
    std::unique_ptr<char[]> m_block;
    size_t m_used = 0;
};
