// Whole sessions of the engine process (korven-server beside this program),
// as a client drives it:
// - TinyQueries/Q: Q queries "E<> P.D" on a model of one process with four
//   locations, one after the other. Counters: the engine's processor time
//   (user and system) and minor page faults per query, the whole session
//   (start, model, queries, end) divided by Q.
// - NextCommand/S/N: "E<> true" on CSMA/CD with N stations, in a fresh
//   engine (S 0), after "A[] true" on it (S 1), or after "E<> true" (S 2:
//   what any query after the first pays, the model compiled again).
//   Counters: the time from sending the command to its reply, and the
//   engine's processor time in it; the time to the reply of a "version"
//   sent right after it (the engine gives back what the command freed once
//   the reply is out); the engine's resident memory once it is idle.
// Another build's engine is measured by copying this program beside it.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string engineBinary()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "korven-server";
    std::string self(path, std::size_t(n));
    return self.substr(0, self.rfind('/') + 1) + "korven-server";
}

// The engine in a child process, its input and output through pipes.
class Engine
{
public:
    Engine()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        const std::string binary = engineBinary();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[0]);
            close(toChild[1]);
            close(fromChild[0]);
            close(fromChild[1]);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() { finish(); }

    bool running() const { return pid_ > 0; }

    bool send(const std::string& text)
    {
        std::size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = write(in_, text.data() + at, text.size() - at);
            if (n <= 0)
                return false;
            at += std::size_t(n);
        }
        return true;
    }

    // Everything up to and including `end`; empty when the engine ended or
    // said nothing for a minute.
    std::string receiveUntil(const std::string& end)
    {
        std::string got;
        while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0)
                return {};
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            got.append(buffer, std::size_t(n));
        }
        return got;
    }

    // Processor time of the engine's threads so far, in seconds.
    double processorSeconds() const
    {
        const std::string dir = "/proc/" + std::to_string(pid_) + "/task/";
        double total = 0;
        for (const auto& task : std::filesystem::directory_iterator(dir)) {
            std::ifstream stat(task.path() / "schedstat");
            double nanoseconds = 0;
            if (stat >> nanoseconds)
                total += nanoseconds / 1e9;
        }
        return total;
    }

    // Resident memory now, in KiB.
    uint64_t residentKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::strtoull(line.c_str() + 6, nullptr, 10);
        return 0;
    }

    // Ends the engine; what it used.
    rusage finish()
    {
        rusage usage{};
        if (in_ >= 0)
            close(in_);
        in_ = -1;
        // Reads what is left, so that the engine never blocks on a full pipe.
        if (out_ >= 0) {
            char buffer[4096];
            while (read(out_, buffer, sizeof buffer) > 0) {
            }
            close(out_);
            out_ = -1;
        }
        if (pid_ > 0)
            wait4(pid_, nullptr, 0, &usage);
        pid_ = -1;
        return usage;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

const char* const fourLocations =
    "newXMLSystem2\n"
    "<nta><declaration>clock x;</declaration><template><name>P</name>"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"b\"><name>B</name></location><location id=\"c\"><name>C</name></location>"
    "<location id=\"d\"><name>D</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"b\"/><target ref=\"c\"/></transition>"
    "<transition><source ref=\"c\"/><target ref=\"d\"/></transition>"
    "</template><system>system P;</system></nta>\n.\n";

void TinyQueries(benchmark::State& bench)
{
    const int64_t queries = bench.range(0);
    std::string session = fourLocations;
    for (int64_t q = 0; q < queries; ++q)
        session += "modelCheck\nE<> P.D\n.\n";
    double processor = 0;
    double faults = 0;
    for (auto _ : bench) {
        Engine engine;
        if (!engine.running() || !engine.send(session + "version\n") || engine.receiveUntil("server...\n").empty()) {
            bench.SkipWithError("the engine did not answer");
            return;
        }
        const rusage used = engine.finish();
        processor += seconds(used.ru_utime) + seconds(used.ru_stime);
        faults += double(used.ru_minflt);
    }
    const double per = double(queries) * double(bench.iterations());
    bench.counters["cpu_us/query"] = processor / per * 1e6;
    bench.counters["minflt/query"] = faults / per;
}
BENCHMARK(TinyQueries)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// CSMA/CD with n stations, each with its own collision channel, which the
// bus signals station by station after a collision.
std::string csma(int32_t n)
{
    std::string text = "newXMLSystem2\n<nta><declaration>const int N = " + std::to_string(n) +
                       ";\ntypedef int[1,N] pid_t;\nchan begin, busy, end;\nchan cd[N+1];</declaration>"
                       "<template><name>Bus</name><declaration>clock y; int[1,N+1] j = 1;</declaration>"
                       "<location id=\"i\"><name>Idle</name></location>"
                       "<location id=\"a\"><name>Active</name></location>"
                       "<location id=\"c\"><name>Collision</name><label kind=\"invariant\">y &lt; 26</label></location>"
                       "<location id=\"l\"><name>Loop</name><committed/></location><init ref=\"i\"/>";
    const auto edge = [&](const char* from, const char* to, const char* labels) {
        text += std::string("<transition><source ref=\"") + from + "\"/><target ref=\"" + to + "\"/>" + labels +
                "</transition>";
    };
    edge("i", "a", "<label kind=\"synchronisation\">begin?</label><label kind=\"assignment\">y = 0</label>");
    edge("a", "c",
         "<label kind=\"guard\">y &lt; 26</label><label kind=\"synchronisation\">begin?</label>"
         "<label kind=\"assignment\">y = 0</label>");
    edge("a", "a", "<label kind=\"guard\">y &gt;= 26</label><label kind=\"synchronisation\">busy!</label>");
    edge("a", "i", "<label kind=\"synchronisation\">end?</label><label kind=\"assignment\">y = 0</label>");
    edge("c", "l", "<label kind=\"guard\">y &lt; 26</label><label kind=\"assignment\">j = 1</label>");
    edge("l", "l",
         "<label kind=\"guard\">j &lt;= N</label><label kind=\"synchronisation\">cd[j]!</label>"
         "<label kind=\"assignment\">j = j + 1</label>");
    edge("l", "i",
         "<label kind=\"guard\">j == N+1 &amp;&amp; y &lt; 26</label><label kind=\"assignment\">y = 0, j = 1</label>");
    text += "</template><template><name>Station</name><parameter>const pid_t pid</parameter>"
            "<declaration>clock x;</declaration>"
            "<location id=\"w\"><name>Wait</name></location>"
            "<location id=\"s\"><name>Start</name><label kind=\"invariant\">x &lt;= 808</label></location>"
            "<location id=\"r\"><name>Retry</name><label kind=\"invariant\">x &lt; 52</label></location>"
            "<init ref=\"w\"/>";
    edge("w", "s", "<label kind=\"synchronisation\">begin!</label><label kind=\"assignment\">x = 0</label>");
    edge("w", "r", "<label kind=\"synchronisation\">busy?</label><label kind=\"assignment\">x = 0</label>");
    edge("w", "w", "<label kind=\"synchronisation\">cd[pid]?</label><label kind=\"assignment\">x = 0</label>");
    edge("w", "r", "<label kind=\"synchronisation\">cd[pid]?</label><label kind=\"assignment\">x = 0</label>");
    edge("s", "w",
         "<label kind=\"guard\">x == 808</label><label kind=\"synchronisation\">end!</label>"
         "<label kind=\"assignment\">x = 0</label>");
    edge("s", "r",
         "<label kind=\"guard\">x &lt; 26</label><label kind=\"synchronisation\">cd[pid]?</label>"
         "<label kind=\"assignment\">x = 0</label>");
    edge("r", "s",
         "<label kind=\"guard\">x &lt; 52</label><label kind=\"synchronisation\">begin!</label>"
         "<label kind=\"assignment\">x = 0</label>");
    edge("r", "r",
         "<label kind=\"guard\">x &lt; 52</label><label kind=\"synchronisation\">busy?</label>"
         "<label kind=\"assignment\">x = 0</label>");
    edge("r", "r",
         "<label kind=\"guard\">x &lt; 52</label><label kind=\"synchronisation\">cd[pid]?</label>"
         "<label kind=\"assignment\">x = 0</label>");
    text += "</template><system>system Bus, Station;</system></nta>\n.\n";
    return text;
}

void NextCommand(benchmark::State& bench)
{
    const int64_t previous = bench.range(0);
    const std::string model = csma(int32_t(bench.range(1)));
    // The reply to a query that holds at the initial state.
    const std::string holds = "ok\nT\n.\n-1 0 \n";
    double reply = 0;
    double processor = 0;
    double readyAgain = 0;
    double resident = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        Engine engine;
        std::string before = model;
        if (previous == 1)
            before += "modelCheck\nA[] true\n.\n";
        if (previous == 2)
            before += "modelCheck\nE<> true\n.\n";
        if (!engine.running() || !engine.send(before + "version\n") || engine.receiveUntil("server...\n").empty()) {
            bench.SkipWithError("the engine did not answer");
            return;
        }
        const double processorBefore = engine.processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!engine.send("modelCheck\nE<> true\n.\n") || engine.receiveUntil(holds).empty()) {
            bench.SkipWithError("the engine did not answer");
            return;
        }
        const auto replied = std::chrono::steady_clock::now();
        processor += engine.processorSeconds() - processorBefore;
        if (!engine.send("version\n") || engine.receiveUntil("server...\n").empty()) {
            bench.SkipWithError("the engine did not answer");
            return;
        }
        const auto ready = std::chrono::steady_clock::now();
        reply += std::chrono::duration<double>(replied - start).count();
        readyAgain += std::chrono::duration<double>(ready - start).count();
        // The pages of the search go back beside the command: what the
        // engine holds once it is idle.
        usleep(200000);
        resident += double(engine.residentKiB()) / 1024;
        engine.finish();
        bench.ResumeTiming();
    }
    bench.counters["reply_ms"] = reply / double(bench.iterations()) * 1e3;
    bench.counters["reply_cpu_ms"] = processor / double(bench.iterations()) * 1e3;
    bench.counters["ready_ms"] = readyAgain / double(bench.iterations()) * 1e3;
    bench.counters["rss_MiB"] = resident / double(bench.iterations());
}
BENCHMARK(NextCommand)
    ->ArgNames({"searched", "N"})
    ->Args({0, 13})
    ->Args({1, 13})
    ->Args({2, 13})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
