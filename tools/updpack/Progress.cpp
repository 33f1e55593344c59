/*
 * Tracks bytes done against a total and keeps one carriage-return line on the given stream up to
 * date. The constructor draws the first frame, Advance adds bytes and redraws, and Finish (also
 * run by the destructor) blanks the line once and turns drawing off for good.
 */
#include "Progress.h"

#include <cstdio>

namespace {
constexpr int kBarWidth = 30;
}

CProgress::CProgress(std::ostream& err, bool enabled, std::string label, uint64_t total)
    : m_err(err), m_enabled(enabled), m_label(std::move(label)), m_total(total) {
    Draw();
}

CProgress::~CProgress() {
    Finish();
}

void CProgress::Advance(uint64_t bytes) {
    m_done += bytes;
    Draw();
}

void CProgress::Draw() {
    if (!m_enabled) {
        return;
    }
    // A zero total shows as 100%. Otherwise 3 MiB done of 12 MiB gives 25%, and 25 * 30 / 100
    // fills 7 of the 30 cells.
    const int percent = m_total == 0 ? 100 : static_cast<int>(m_done * 100 / m_total);
    if (percent == m_shownPercent) {
        return;
    }
    m_shownPercent = percent;
    const int filled = percent * kBarWidth / 100;
    char figures[64];
    std::snprintf(figures, sizeof figures, "] %3d%%  %.1f / %.1f MiB", percent, m_done / 1048576.0,
                  m_total / 1048576.0);
    m_err << '\r' << m_label << " [" << std::string(filled, '#')
          << std::string(kBarWidth - filled, '-') << figures << std::flush;
}

void CProgress::Finish() {
    // A negative shown percentage means nothing was drawn, so there is no line to blank.
    if (!m_enabled || m_shownPercent < 0) {
        return;
    }
    // Spaces rather than an escape sequence: not every Windows console knows them.
    m_err << '\r' << std::string(m_label.size() + kBarWidth + 40, ' ') << '\r' << std::flush;
    m_shownPercent = -1;
    m_enabled = false;
}
