// Timings of the preview data layers on the fixtures named by BENCH_CSV and BENCH_ENV
// (written by data_layers.sh, which also times the peer and prints the ratios).
#include "preview/csv.h"
#include "preview/env_mask.h"
#include "preview/text_sample.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace pellara;

namespace {

QString fixture(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path) {
        std::fprintf(stderr, "%s is not set\n", variable);
        std::exit(2);
    }
    return QString::fromLocal8Bit(path);
}

void readSampleAndParseCsv(benchmark::State& state)
{
    const QString path = fixture("BENCH_CSV");
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto sample = readSampleNow(path);
        const QList<QStringList> table = parseCsv(sample->content);
        rows = table.size();
        benchmark::DoNotOptimize(table);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void readSampleAndMaskEnv(benchmark::State& state)
{
    const QString path = fixture("BENCH_ENV");
    for (auto _ : state) {
        const auto sample = readSampleNow(path);
        const QString masked = maskEnv(sample->content);
        benchmark::DoNotOptimize(masked);
    }
}

// The two steps of the CSV preview apart, to see where the time goes.
void readSampleOnly(benchmark::State& state)
{
    const QString path = fixture("BENCH_CSV");
    for (auto _ : state)
        benchmark::DoNotOptimize(readSampleNow(path));
}

void parseCsvOnly(benchmark::State& state)
{
    const QString text = readSampleNow(fixture("BENCH_CSV"))->content;
    for (auto _ : state)
        benchmark::DoNotOptimize(parseCsv(text));
}

} // namespace

BENCHMARK(readSampleAndParseCsv)->Unit(benchmark::kMicrosecond);
BENCHMARK(readSampleAndMaskEnv)->Unit(benchmark::kMicrosecond);
BENCHMARK(readSampleOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseCsvOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
