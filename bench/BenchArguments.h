#pragma once

// The command line of the database benchmarks:
//
//   [--engine embedded|postgresql] [--delay-ms N] [FOLDER]
//
// The engine is also taken from $FOH_BENCH_ENGINE; embedded (the SQLite server of this
// computer) by default. --delay-ms, with postgresql only, puts the server behind a link
// that delays each frame N ms each way (DelayedLink; needs root).
//
// Threads: pure; any thread.

#include <optional>
#include <string>

namespace bench {

enum class Engine { Embedded, Postgres };

struct BenchArguments {
    Engine engine = Engine::Embedded;
    std::optional<int> delayMilliseconds;
    std::string folder; // empty: the benchmark's default
};

// nullopt with the reason for a command line it does not know.
std::optional<BenchArguments> parseBenchArguments(int argc, char** argv, std::string& error);

} // namespace bench
