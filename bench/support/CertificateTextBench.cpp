#include <benchmark/benchmark.h>

#include <string>

#include "support/http/CertificateText.h"
#include "support/http/TrustTable.h"

// The certificate text helpers and the trust-table lookup on long input: the time per call must
// grow linearly with the length (compare the figures at 100 KB and 1 MB, and the complexity
// line). The reference is a plain scan of the same text for a character it does not hold.

namespace {

std::string long_block(size_t length) {
    return "title\n-----BEGIN CERTIFICATE-----\n" + std::string(length, 'Q') + "\n-----END CERTIFICATE-----\n";
}

void BM_ReferenceScan(benchmark::State& state) {
    const std::string text = long_block(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.find('#'));
    }
    state.SetComplexityN(state.range(0));
}

void BM_PemBody(benchmark::State& state) {
    const std::string text = long_block(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::get_pem_body(text));
    }
    state.SetComplexityN(state.range(0));
}

void BM_FirstPem(benchmark::State& state) {
    const std::string text = long_block(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::get_first_pem(text));
    }
    state.SetComplexityN(state.range(0));
}

void BM_TrustedCertificatesForLongHost(benchmark::State& state) {
    const std::string url = "https://" + std::string(static_cast<size_t>(state.range(0)), 'a') + ".dravlen.example/";
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::get_trusted_certificates_for_url(url));
    }
    state.SetComplexityN(state.range(0));
}

constexpr int64_t kilobytes_100 = 100 * 1024;
constexpr int64_t megabyte = 1024 * 1024;

}  // namespace

BENCHMARK(BM_ReferenceScan)->RangeMultiplier(2)->Range(kilobytes_100, megabyte)->Complexity(benchmark::oN);
BENCHMARK(BM_PemBody)->RangeMultiplier(2)->Range(kilobytes_100, megabyte)->Complexity(benchmark::oN);
BENCHMARK(BM_FirstPem)->RangeMultiplier(2)->Range(kilobytes_100, megabyte)->Complexity(benchmark::oN);
BENCHMARK(BM_TrustedCertificatesForLongHost)->RangeMultiplier(2)->Range(kilobytes_100, megabyte)->Complexity(benchmark::oN);
