/*
 * Finds the uninstall list's path in SystemInfo and hands back its record array only when it
 * really is an array. It also appends typed file records to that array.
 */
#include "patch/UninstallList.h"

#include "json/ProfileJsonType.h"

#include <utility>

namespace {
constexpr int32_t kInstalledFileRecord = 1;
} // namespace

std::optional<CStringUTF8> UninstallListPath(CProfileJsonDocument& systemInfo) {
    IProfileJson* system = systemInfo.GetRootMember("System");
    IProfileJson* path = system ? system->GetMember("UnInstList") : nullptr;
    if (!path) {
        return std::nullopt;
    }
    return path->GetStringValue();
}

IProfileJson* UninstallRecords(CProfileJsonDocument& list) {
    IProfileJson* records = list.GetRootMember("list");
    if (!records || records->GetType() != kTypeArray) {
        return nullptr;
    }
    return records;
}

void AddUninstallRecord(IProfileJson& records, CStringUTF8 path) {
    IProfileJson* record = records.AddObject(CStringUTF8());
    // Every record this code adds carries the same type constant.
    record->AddValue("type", kTypeInt)->SetInt(kInstalledFileRecord);
    record->AddValue("name", kTypeString)->SetStringValue(std::move(path));
}
