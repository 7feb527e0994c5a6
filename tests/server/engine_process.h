// The real engine as a process of its own, driven through pipes the way a
// client drives it.
#ifndef KORVEN_TESTS_SERVER_ENGINE_PROCESS_H
#define KORVEN_TESTS_SERVER_ENGINE_PROCESS_H

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace korven_test {

class Engine
{
public:
    // What the engine's standard input or output is instead of a pipe to
    // the test: a descriptor of the test's, or nothing open at all.
    static constexpr int piped = -1;
    static constexpr int closed = -2;

    // `setting` ("NAME=VALUE"), when given, is added to the engine's
    // environment.
    explicit Engine(const char* setting = nullptr, int input = piped, int output = piped)
    {
        std::signal(SIGPIPE, SIG_IGN);
        // Made before the fork: the child only execs.
        std::vector<char*> environment;
        for (char** e = environ; *e; ++e)
            environment.push_back(*e);
        if (setting) environment.push_back(const_cast<char*>(setting));
        environment.push_back(nullptr);
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid = fork();
        if (pid == 0) {
            const auto attach = [](int given, int pipeEnd, int to) {
                if (given == closed) close(to);
                else dup2(given == piped ? pipeEnd : given, to);
            };
            attach(input, toChild[0], 0);
            attach(output, fromChild[1], 1);
            close(toChild[0]); close(toChild[1]);
            close(fromChild[0]); close(fromChild[1]);
            const char* path = KORVEN_BINARY_DIR "/korven-server";
            execle(path, path, static_cast<char*>(nullptr), environment.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        if (input != piped) closeInput();
        if (output != piped) {
            close(out);
            out = -1;
        }
    }
    ~Engine()
    {
        closeInput();
        if (out >= 0) close(out);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }

    void send(const std::string& s) { ASSERT_EQ(write(in, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void closeInput()
    {
        if (in >= 0) close(in);
        in = -1;
    }

    // Reads until `expected` has arrived, or gives up after a minute of
    // silence: a budgeted search on a loaded machine may well be silent
    // for ten seconds, and only a hang takes a minute.
    std::string receive(std::size_t expected)
    {
        std::string got;
        while (got.size() < expected) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) break;
            char buf[256];
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Everything up to and including `end`, or what arrived before a
    // minute of silence.
    std::string receiveUntil(const std::string& end)
    {
        std::string got;
        while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
            const std::string part = receive(1);
            if (part.empty()) break;
            got += part;
        }
        return got;
    }

    // Everything the engine writes until it closes standard output.
    std::string receiveAll()
    {
        std::string got;
        for (std::string part; !(part = receive(1)).empty();)
            got += part;
        return got;
    }

    // The exit status once the engine has ended, or -1 when it is still
    // running after `seconds`; it is then killed.
    int statusWithin(int seconds)
    {
        for (int waited = 0; waited < seconds * 100; ++waited) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            usleep(10000);
        }
        kill(pid, SIGKILL);
        return -1;
    }

    // False once the engine has ended, which is then reaped without its
    // status: only a test that expects it to go on running asks.
    bool running()
    {
        if (pid <= 0) return false;
        if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
        pid = -1;
        return false;
    }

    int status()
    {
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

    pid_t pid = -1;
    int in = -1, out = -1;
};

// What a fresh engine process writes, greeting included, for the whole
// input, which it reads to its end.
inline std::string runEngine(const std::string& input)
{
    Engine engine;
    if (engine.pid <= 0) return "";
    // The engine answers as it reads: a long reply must not wait for a
    // client that is still writing.
    std::string got;
    std::size_t sent = 0;
    while (sent < input.size()) {
        pollfd p[2] = {{engine.in, POLLOUT, 0}, {engine.out, POLLIN, 0}};
        if (poll(p, 2, 10000) <= 0) return got;
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            const ssize_t n = read(engine.out, buf, sizeof buf);
            if (n <= 0) return got;
            got.append(buf, std::size_t(n));
        }
        if (p[0].revents & POLLOUT) {
            const ssize_t n = write(engine.in, input.data() + sent, input.size() - sent);
            if (n <= 0) return got;
            sent += std::size_t(n);
        }
    }
    engine.closeInput();
    return got + engine.receiveAll();
}

}  // namespace korven_test

#endif
