#include "bench/BenchArguments.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace bench {

namespace {

std::optional<Engine> engineNamed(std::string_view name)
{
    if (name == "embedded" || name == "sqlite")
        return Engine::Embedded;
    if (name == "postgresql" || name == "postgres")
        return Engine::Postgres;
    return std::nullopt;
}

} // namespace

std::optional<BenchArguments> parseBenchArguments(int argc, char** argv, std::string& error)
{
    BenchArguments arguments;
    if (const char* fromEnvironment = std::getenv("FOH_BENCH_ENGINE"); fromEnvironment && *fromEnvironment) {
        const auto engine = engineNamed(fromEnvironment);
        if (!engine) {
            error = std::string("FOH_BENCH_ENGINE: no engine ") + fromEnvironment;
            return std::nullopt;
        }
        arguments.engine = *engine;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--engine" || argument == "--delay-ms") && i + 1 == argc) {
            error = std::string(argument) + " needs a value";
            return std::nullopt;
        }
        if (argument == "--engine") {
            const auto engine = engineNamed(argv[++i]);
            if (!engine) {
                error = std::string("--engine: no engine ") + argv[i] + " (embedded or postgresql)";
                return std::nullopt;
            }
            arguments.engine = *engine;
        } else if (argument == "--delay-ms") {
            const std::string_view value = argv[++i];
            int milliseconds = -1;
            const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
            if (code != std::errc() || end != value.data() + value.size() || milliseconds < 0) {
                error = "--delay-ms: not a number of milliseconds: " + std::string(value);
                return std::nullopt;
            }
            arguments.delayMilliseconds = milliseconds;
        } else if (argument.starts_with("--") || !arguments.folder.empty()) {
            error = "unknown argument " + std::string(argument);
            return std::nullopt;
        } else
            arguments.folder = argument;
    }
    if (arguments.delayMilliseconds && arguments.engine != Engine::Postgres) {
        error = "--delay-ms is for --engine postgresql";
        return std::nullopt;
    }
    return arguments;
}

} // namespace bench
