/*
 * Buffers the writer's characters and hands on each full block.
 */
#include "json/JsonOutput.h"

#include <utility>

CJsonOutput::CJsonOutput(Delivery deliver)
    : m_deliver(std::move(deliver)), m_block(std::make_unique_for_overwrite<char[]>(kBlockBytes)) {}

void CJsonOutput::Deliver() {
    if (m_used == 0) {
        return;
    }
    const size_t used = m_used;
    // The count is cleared first, so if the delivery throws, the block is not sent again.
    m_used = 0;
    m_deliver(m_block.get(), used);
}
