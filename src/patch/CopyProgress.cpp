#include "patch/CopyProgress.h"

#include <climits>

int PercentOf(uint32_t part, uint32_t whole) {
    // Each step goes through memory as a float: the 32-bit build computes on the x87,
    // whose wider registers would otherwise move where a value truncates.
    const volatile float partValue = static_cast<float>(part);
    const volatile float wholeValue = static_cast<float>(whole);
    const volatile float ratio = partValue / wholeValue;
    const volatile float percent = ratio * 100.0f;
    if (!(percent < static_cast<float>(INT_MAX))) {
        return percent != percent ? 0 : INT_MAX;
    }
    return static_cast<int>(percent);
}
