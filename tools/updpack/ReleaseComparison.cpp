/*
 * Pairs each current item with a previous-release item by stored name, trying the exact name first
 * and then the folded install-name key. A pair whose sizes differ is marked resized, and a pair of
 * equal size is queued for a byte comparison. CompareInParallel spreads those pairs over threads,
 * each with its own buffers, and SameContent reads both files block by block. Results go into a
 * vector sized up front, so each worker writes only its own items' entries. Previous items left
 * unmatched are listed at the end.
 */
#include "ReleaseComparison.h"

#include "Paths.h"
#include "ToolError.h"
#include "patch/InstallName.h"
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// Writers are denied while the file is open, so its bytes cannot change during the comparison. Any
// open failure ends the tool with kExitIoError.
void OpenForComparison(CFile& file, const fs::path& path) {
    CFileException error;
    if (!file.Open(PathToUtf8(path), CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError,
             "cannot read " + PathToUtf8(path) + ": " + error.GetErrorMessage().GetText());
    }
}

// Runs `compare(index)` for each index in `work` on up to `threads` threads, each taking
// the next index when it is done with one; the first failure is rethrown here once all
// have stopped.
template <typename Compare>
void CompareInParallel(const std::vector<size_t>& work, unsigned threads, Compare compare) {
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        // Each thread owns one buffer that holds both files' blocks; SameContent splits it at
        // kCompareBlockBytes.
        const auto buffers =
            std::make_unique_for_overwrite<unsigned char[]>(2 * kCompareBlockBytes);
        try {
            // The shared counter hands each index to at most one thread. Once any thread fails,
            // the others take no new index but finish the one they hold.
            for (size_t i = next++; i < work.size() && !failed; i = next++) {
                compare(work[i], buffers.get());
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
            failed = true;
        }
    };
    // Each extra thread is worth its start only with a fair number of files for it.
    constexpr size_t kFilesPerThread = 64;
    // Example: 200 files and 8 threads give 200 / 64 = 3, so two helpers join the calling thread.
    // Fewer than 128 files run on the calling thread alone. The max keeps the upper bound at least
    // 1, as clamp requires.
    threads = static_cast<unsigned>(
        std::clamp<size_t>(work.size() / kFilesPerThread, 1, std::max(threads, 1u)));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        helpers.emplace_back(run);
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // The failure is rethrown only after every helper has joined, so no thread still uses the
    // captured locals.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

bool SameContent(const fs::path& a, const fs::path& b, uint64_t size, unsigned char* buffers) {
    CFile first, second;
    OpenForComparison(first, a);
    OpenForComparison(second, b);
    try {
        for (uint64_t done = 0; done < size;) {
            const auto want =
                static_cast<uint32_t>(std::min<uint64_t>(kCompareBlockBytes, size - done));
            // A short read means the file shrank after its size was taken. Fail throws CToolError,
            // which the catch below does not intercept.
            if (first.Read(buffers, want) != want) {
                Fail(kExitIoError, PathToUtf8(a) + " changed while it was being compared");
            }
            if (second.Read(buffers + kCompareBlockBytes, want) != want) {
                Fail(kExitIoError, PathToUtf8(b) + " changed while it was being compared");
            }
            if (std::memcmp(buffers, buffers + kCompareBlockBytes, want) != 0) {
                return false;
            }
            done += want;
        }
    } catch (CFileException& error) {
        Fail(kExitIoError, std::string(error.GetErrorMessage().GetText()));
    }
    return true;
}

CReleaseComparison CompareWithPrevious(const std::vector<CPackageItem>& items,
                                       const std::vector<CPackageItem>& previous,
                                       unsigned threads) {
    std::unordered_map<std::string, size_t> byName;
    std::map<std::wstring, size_t> byFoldedName;
    for (size_t i = 0; i < previous.size(); ++i) {
        // When a name or folded key occurs twice, emplace keeps the first previous item.
        const std::string name = StoredNameOf(previous[i]);
        byName.emplace(name, i);
        byFoldedName.emplace(InstallNameKey(name), i);
    }

    CReleaseComparison comparison;
    comparison.items.resize(items.size());
    std::vector<bool> matched(previous.size(), false);
    std::vector<size_t> counterpart(items.size(), 0);
    std::vector<size_t> sameSize;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string name = StoredNameOf(items[i]);
        auto found = byName.find(name);
        size_t match = 0;
        // An exact name wins over a case-folded match. A file renamed only in letter case still
        // pairs with its old entry when no exact match exists.
        if (found != byName.end()) {
            match = found->second;
        } else if (auto folded = byFoldedName.find(InstallNameKey(name));
                   folded != byFoldedName.end()) {
            match = folded->second;
        } else {
            // An unmatched item keeps the default added change and a previous size of zero.
            continue; // added
        }
        matched[match] = true;
        counterpart[i] = match;
        CComparedItem& compared = comparison.items[i];
        compared.previousSize = previous[match].size;
        if (previous[match].size != items[i].size) {
            compared.change = ReleaseChange::resized;
        } else {
            sameSize.push_back(i);
        }
    }

    // Every index in sameSize is distinct, so concurrent writes land on different elements of
    // comparison.items.
    CompareInParallel(sameSize, threads, [&](size_t i, unsigned char* buffers) {
        const bool same =
            SameContent(items[i].source, previous[counterpart[i]].source, items[i].size, buffers);
        comparison.items[i].change = same ? ReleaseChange::unchanged : ReleaseChange::modified;
    });

    for (size_t i = 0; i < previous.size(); ++i) {
        if (!matched[i]) {
            comparison.onlyInPrevious.push_back(StoredNameOf(previous[i]));
        }
    }
    return comparison;
}
