// bench HELMWISE.EXE [EARLIER_HASTY_TWIN]
//
// Measures the program against its targets. A ratio is of medians, taken turn by turn with the rival in the same run.
// The hasty twin of an earlier build, if given, takes its turns at the start beside this build's.
#include "app/commands.h"
#include "base/encoding.h"
#include "base/text.h"
#include "codex_update/releases.h"
#include "kit/calls.h"
#include "kit/idle_window.h"
#include "kit/server.h"
#include "platform/random.h"
#include "process/runner.h"

#include <benchmark/benchmark.h>

namespace helmwise::test {
namespace {

constexpr std::size_t mebibyte = 1 << 20;
constexpr std::size_t gibibyte = 1 << 30;
constexpr double memory_target_mib = 64;

bool all_targets_met = true;
/// HELMWISE.EXE and what follows it, without the flags that the benchmark library has taken.
std::vector<std::string> arguments;

struct Machine : Profile {
    void TestBody() override {}
};

void report(benchmark::State& state, const char* figure, double value, double at_most) {
    state.counters[figure] = value;
    if (value > at_most) {
        state.SetLabel(fmt::format("MISSED: {} should be at most {}", figure, at_most));
        all_targets_met = false;
    }
}

double seconds_for(auto work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> samples, std::size_t percent) {
    std::ranges::sort(samples);
    return samples.at(samples.size() * percent / 100);
}

std::string run(const ProcessCommand& command) {
    const auto output = must(run_process_with_timeout(command, 10min));
    if (output.exit_code != 0)
        throw std::runtime_error(process_failure_text(output));
    return output.standard_output;
}

/// Gives its peak memory in MiB.
double run_worker(std::vector<std::string> arguments) {
    return std::stod(run({test_programs_folder() / "bench_worker", std::move(arguments)})) / 1024;
}

using Entrant = std::pair<std::string, std::function<void()>>;

/// `prepare` comes before every turn and is not timed. The others, if any, take their turns too, and are told by their
/// ratios to the rival.
void race(benchmark::State& state, auto prepare, auto ours, auto rival, double target_ratio,
          const std::vector<Entrant>& others = {}) {
    std::vector<Entrant> entrants{{"ours", ours}, {"rival", rival}};
    entrants.insert(entrants.end(), others.begin(), others.end());
    std::vector<std::vector<double>> times(entrants.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < entrants.size(); ++i) {
            prepare();
            times[i].push_back(seconds_for(entrants[i].second));
        }
        state.SetIterationTime(times[0].back());
    }
    const auto rival_median = percentile(times[1], 50);
    state.counters["ours_s"] = percentile(times[0], 50);
    state.counters["rival_s"] = rival_median;
    for (std::size_t i = 2; i < entrants.size(); ++i)
        state.counters[entrants[i].first + "_ratio"] = percentile(times[i], 50) / rival_median;
    report(state, "ratio", percentile(times[0], 50) / rival_median, target_ratio);
}

/// A Codex package that unpacks to 1 GiB in 5,000 entries, of text that deflates to three quarters.
const std::string& large_package() {
    static const auto bytes = [] {
        std::vector<ZipFile> files{package_manifest(), {"app/Codex.exe", StandIn::program_bytes()}};
        while (files.size() < 5000)
            files.push_back({fmt::format("app/{}/{}", files.size() / 100, files.size()),
                             to_base64(must(platform::random_bytes(gibibyte / 4998 * 3 / 4)))});
        return make_zip(files);
    }();
    return bytes;
}

void download_and_hash(benchmark::State& state) {
    const Machine machine;
    Server server;
    const auto url = fmt::format("https://{}/package", server.address());
    const auto file = to_text(machine.temp / "package");
    const Reply package{.body = must(platform::random_bytes(mebibyte)), .repeat = gibibyte / mebibyte};

    double peak = 0;
    const auto prepare = [&] {
        must(platform::remove_tree(file));
        server.expect("GET /package", package);
    };
    const auto rival = [&] {
        run({"/usr/bin/curl", {"--silent", "--cacert", to_text(machine.root / "root.pem"), "-o", file, url}});
        run({"/usr/bin/openssl", {"dgst", "-sha256", file}});
    };
    race(state, prepare, [&] { peak = std::max(peak, run_worker({"download", url, file})); }, rival, 1);
    report(state, "peak_MiB", peak, memory_target_mib);
}

void unpack(benchmark::State& state) {
    const Machine machine;
    const auto package = to_text(machine.temp / "package.zip");
    const auto folder = to_text(machine.temp / "unpacked");
    put_file(package, large_package());

    double peak = 0;
    race(
        state, [&] { must(platform::remove_tree(folder)); },
        [&] { peak = std::max(peak, run_worker({"unpack", package, folder})); },
        [&] { run({"/usr/bin/unzip", {"-q", package, "-d", folder}}); }, 1);
    report(state, "peak_MiB", peak, memory_target_mib);
}

void install_codex(benchmark::State& state) {
    const Machine machine;
    Server server;
    server.expect(manifest_request, {.body = distribution_manifest(sha256_hex(large_package()))});
    server.expect("GET " + replace_all(official_url, "https://", ""), {.body = large_package()});
    StandIn::named("Codex.exe").always({step::exits(1)});
    for (auto _ : state)
        state.SetIterationTime(
            seconds_for([&] { report(state, "peak_MiB", run_worker({"install"}), memory_target_mib); }));
}

/// Half of the long commands wait for a child process and half for the network.
void running_check_beside_long_commands(benchmark::State& state) {
    const Machine machine;
    Server server;
    IdleWindow window;
    const Commands commands([&](CommandTable& table) { register_commands(table, window); });
    const auto latency = [&] {
        std::vector<double> times(2000);
        for (auto& time : times)
            time = seconds_for([&] { must(commands.call("is_client_running", R"({"clientId":"codex"})"_json)); });
        return percentile(times, 99);
    };

    // The check reads the list of processes, which on a desktop is never as short as in the sandbox.
    const auto other_program = StandIn(machine.root / "other.exe").always({step::hangs()});
    for (int i = 0; i < 100; ++i)
        other_program.launch();
    const auto idle = latency();

    const auto released = machine.root / "released";
    const auto powershell = StandIn(machine.tools / "powershell.exe").when("Get-StartApps", {step::awaits(released)});
    for (int i = 0; i < 8; ++i) {
        server.expect("GET /api/redemption/p", {.fault = Reply::Fault::silence});
        commands.start("resolve_project", R"({"portalOrigin":"https://portal.zarv.example","projectSlug":"p"})"_json);
        commands.start("detect_clients");
    }
    wait_until([&] { return server.requests().size() == 8; }, 10s, 10ms);

    for (auto _ : state) {
        const auto busy = latency();
        state.SetIterationTime(busy);
        state.counters["idle_p99_s"] = idle;
        report(state, "ratio", busy / idle, 3);
    }
    put_file(released, "");
}

void start_to_first_answer(benchmark::State& state) {
    const Machine machine;
    // Not through a runner, which would wait for the web view's helper processes to let go of the pipes.
    const auto starter = [](const Path& program) {
        return [=] {
            if (must(must(platform::Child::start({program})).wait_for(1min)) != 0)
                throw std::runtime_error(fmt::format("{} failed", to_text(program)));
        };
    };
    std::vector<Entrant> others;
    if (arguments.size() > 1)
        others.emplace_back("earlier", starter(to_path(arguments[1])));
    race(
        state, [] { std::this_thread::sleep_for(500ms); }, starter(test_programs_folder() / "hasty_twin"),
        starter(test_programs_folder() / "bare_window"), 1.25, others);
}

void executable_size(benchmark::State& state) {
    const auto size = must(platform::file_info(to_path(arguments.at(0)))).size;
    for (auto _ : state)
        report(state, "size_MiB", static_cast<double>(size) / mebibyte, 12);
}

BENCHMARK(download_and_hash)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(unpack)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(install_codex)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(running_check_beside_long_commands)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(start_to_first_answer)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(executable_size)->Iterations(1);

} // namespace
} // namespace helmwise::test

int main(int argc, char** argv) {
    helmwise::test::prepare_process();
    benchmark::Initialize(&argc, argv);
    helmwise::test::arguments.assign(argv + 1, argv + argc);
    benchmark::RunSpecifiedBenchmarks();
    return helmwise::test::all_targets_met ? 0 : 1;
}
