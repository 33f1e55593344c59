// A one-line progress bar on standard error, drawn only when a person watches (a
// terminal) and redrawn only when the shown percentage changes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class CProgress {
public:
    CProgress(std::ostream& err, bool enabled, std::string label, uint64_t total);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Advance(uint64_t bytes);
    // Clears the bar's line.
    void Finish();

private:
    void Draw();

    std::ostream& m_err;
    bool m_enabled;
    std::string m_label;
    uint64_t m_total;
    uint64_t m_done = 0;
    int m_shownPercent = -1;
};
