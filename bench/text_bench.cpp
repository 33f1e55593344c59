// Throughput of the character-aware string operations on 1 MiB of mixed Japanese and
// ASCII text: counting characters and columns, and walking the text with CharAt, each from
// empty caches as after a change.
#include <benchmark/benchmark.h>
#include <string>

#include "text/StringUTF8.h"

namespace {

const std::string& MixedText() {
    static const std::string text = [] {
        const std::string line = "[2024-05-01 12:00] セーブデータを C:\\Games\\ゲーム\\save01.dat "
                                 "に保存しました（容量 12,345 バイト）。Version 1.2.3 ～ OK\n";
        std::string out;
        while (out.size() + line.size() <= (1u << 20)) {
            out += line;
        }
        return out;
    }();
    return text;
}

void LengthAndWidth(benchmark::State& state) {
    CStringUTF8 s(MixedText());
    for (auto _ : state) {
        s.ResetCache();
        benchmark::DoNotOptimize(s.GetLength());
        benchmark::DoNotOptimize(s.GetWidth());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.GetByteLength());
}
BENCHMARK(LengthAndWidth)->Unit(benchmark::kMillisecond);

void CharAtWalk(benchmark::State& state) {
    CStringUTF8 s(MixedText());
    for (auto _ : state) {
        s.ResetCache();
        int64_t bytes = 0;
        const int32_t length = s.GetLength();
        for (int32_t i = 0; i < length; ++i) {
            bytes += s.CharAt(i).GetByteLength();
        }
        if (bytes != s.GetByteLength()) {
            state.SkipWithError("the walk did not visit every byte once");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.GetByteLength());
}
BENCHMARK(CharAtWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
