/*
 * Compares version texts as floats, keeping only the first point, so "1.2.3" reads as 1.23 and
 * "1.10" ranks below "1.9". Identical texts count as installed without parsing.
 */
#include "ui/VersionCheck.h"

float VersionToFloat(CStringUTF8 version) {
    CStringUTF8 number;
    bool pointSeen = false;
    const int32_t length = version.GetLength();
    for (int32_t i = 0; i < length; ++i) {
        CStringUTF8 character = version.CharAt(i);
        if (character.Equals(".")) {
            if (pointSeen) {
                continue;
            }
            pointSeen = true;
        }
        number.Append(character.GetText());
    }
    return number.ToFloat();
}

bool IsVersionInstalled(CStringUTF8 installed, CStringUTF8 package) {
    if (installed.Equals(package.ToStdString())) {
        return true;
    }
    return VersionToFloat(installed) >= VersionToFloat(package);
}
