// The risk floor on 100 KB commands, ordinary and built to make a backtracking search rescan the
// text, and the rule lists of a 200-rule policy against a 10 KB command.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>  // the JSON layer's templates need the complete type
#include <string>

#include "Model/PermissionRequest.h"
#include "Policy/Policy.h"
#include "Policy/PolicyRule.h"
#include "Policy/RiskAssessor.h"

namespace corvane {
namespace {

// 100 KiB for the risk floor's commands and 10 KiB for the rule-list commands.
constexpr std::size_t kRiskCommandBytes = 100 * 1024;
constexpr std::size_t kRuleCommandBytes = 10 * 1024;

// Whole pieces are appended until the length reaches at least `bytes`, so the result may
// overshoot. "prod " lands exactly on 102,400 bytes after 20,480 copies, while "deploy " needs
// 14,629 copies and ends at 102,403 bytes.
std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
}

PermissionRequest bashRequest(const std::string& command) {
    return PermissionRequest("bench", "Bash", "Run a command", std::nullopt, std::nullopt, command, std::nullopt,
                             command, std::nullopt, Date::fromSeconds(1'700'000'000));
}

// The request is built once outside the loop, so only assess is timed. Throughput is reported
// against the command's length so the commands can be compared.
void assess(benchmark::State& state, const std::string& command) {
    const PermissionRequest request = bashRequest(command);
    for (auto _ : state) benchmark::DoNotOptimize(RiskAssessor::assess(request));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(command.size()));
}

void BM_AssessOrdinary(benchmark::State& state) {
    assess(state, "python3 -c '" +
                      repeated("for item in items: print(item.name, item.size, item.owner)\n", kRiskCommandBytes) +
                      "'");
}
BENCHMARK(BM_AssessOrdinary);

void BM_AssessManyPushesWithoutForce(benchmark::State& state) {
    // 4,877 copies of the 21-byte piece, each naming a push and none a force option.
    assess(state, repeated("git push origin main ", kRiskCommandBytes));
}
BENCHMARK(BM_AssessManyPushesWithoutForce);

void BM_AssessManyCurlsWithoutPipe(benchmark::State& state) {
    assess(state, repeated("curl -s https://example.com/data.json ", kRiskCommandBytes));
}
BENCHMARK(BM_AssessManyCurlsWithoutPipe);

void BM_AssessManyProdWords(benchmark::State& state) { assess(state, repeated("prod ", kRiskCommandBytes)); }
BENCHMARK(BM_AssessManyProdWords);

void BM_AssessManyDeployWords(benchmark::State& state) { assess(state, repeated("deploy ", kRiskCommandBytes)); }
BENCHMARK(BM_AssessManyDeployWords);

void BM_AssessProdAndDeployApart(benchmark::State& state) {
    // 7,315 copies of the 14-byte piece, so the two words alternate, split by semicolons.
    assess(state, repeated("prod; deploy; ", kRiskCommandBytes));
}
BENCHMARK(BM_AssessProdAndDeployApart);

Policy twoHundredRules() {
    const char* const words[] = {"status", "diff", "log", "show", "fetch", "branch", "test", "build", "lint", "format"};
    Policy policy;
    for (int i = 0; i < 50; ++i) {
        const std::string word = words[i % 10];
        const std::string n = std::to_string(i);
        policy.allow.push_back(PolicyRule::parse("Bash(git " + word + n + " *)"));
        policy.allow.push_back(PolicyRule::parse("Bash(npm run " + word + n + "*)"));
        policy.deny.push_back(PolicyRule::parse("Bash(*" + word + "-forbidden-" + n + "*)"));
        policy.deny.push_back(PolicyRule::parse("Edit(/Users/ana/project" + n + "/*)"));
    }
    return policy;
}

void BM_RulesAgainstLongCommand(benchmark::State& state) {
    const Policy policy = twoHundredRules();
    const PermissionRequest request =
        bashRequest("npm run build -- " + repeated("--define=FEATURE_FLAG_VALUE ", kRuleCommandBytes));
    for (auto _ : state) {
        // Both lists are queried on every iteration, deny first.
        benchmark::DoNotOptimize(policy.firstDenyMatch(request));
        benchmark::DoNotOptimize(policy.firstAllowMatch(request));
    }
}
BENCHMARK(BM_RulesAgainstLongCommand);

void BM_RulesAgainstLongCompoundCommand(benchmark::State& state) {
    const Policy policy = twoHundredRules();
    // 732 copies of "git status && " (14 bytes each, the first count reaching 10,240) and a final
    // "git status", so the compound command has 733 parts.
    const PermissionRequest request = bashRequest(repeated("git status && ", kRuleCommandBytes) + "git status");
    for (auto _ : state) {
        benchmark::DoNotOptimize(policy.firstDenyMatch(request));
        benchmark::DoNotOptimize(policy.firstAllowMatch(request));
    }
}
BENCHMARK(BM_RulesAgainstLongCompoundCommand);

}  // namespace
}  // namespace corvane
