#include "patch/CopyProgress.h"

#include <climits>

int PercentOf(uint32_t part, uint32_t whole) {
    // Each step is stored in a float so that no wider intermediate (x87) changes where a
    // value truncates.
    const float partValue = static_cast<float>(part);
    const float wholeValue = static_cast<float>(whole);
    const float ratio = partValue / wholeValue;
    const float percent = ratio * 100.0f;
    if (!(percent < static_cast<float>(INT_MAX))) {
        return percent != percent ? 0 : INT_MAX;
    }
    return static_cast<int>(percent);
}
