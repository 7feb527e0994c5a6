// Runs one transcript against the engine and compares its output byte for byte.
//
// A transcript is a text file of sections, each opened by a line "--- NAME":
//   --- env           KEY=VALUE lines added to the engine's environment
//   --- input         the bytes fed to standard input
//   --- input-file    instead of input: a path, relative to the transcript's
//                     folder, of a file whose bytes are fed (a session kept
//                     elsewhere in the repository, played as it stands)
//   --- output        the bytes expected on standard output
//   --- output-pattern  instead of output: a regular expression (ECMAScript)
//                     that the whole of standard output must match, for
//                     replies that hold figures of the moment
//   --- stderr-pattern  a regular expression that the whole of standard
//                     error must match; without it standard error is passed
//                     through
//   --- status        the expected exit status (0 when absent)
//   --- setup-file NAME  a file written into the working directory first
//   --- setup-link NAME  a symbolic link made there first, to the path on
//                     the section's line; it must still be a link after
//                     the run
//   --- file NAME     the expected contents of a file of the working
//                     directory after the run
//   --- absent        names, one a line, of files the run must not leave
// "--- input noeol" and "--- output noeol" drop the section's last newline.
// Lines before the first section are comments. The engine runs in a fresh
// temporary directory, removed afterwards.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Transcript {
    std::map<std::string, std::string> sections;
};

bool readTranscript(const char* path, Transcript& t)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line, current;
    bool noeol = false;
    auto close = [&] {
        if (!current.empty() && noeol && !t.sections[current].empty()
            && t.sections[current].back() == '\n')
            t.sections[current].pop_back();
    };
    while (std::getline(in, line)) {
        bool hadNewline = !in.eof();
        if (line.rfind("--- ", 0) == 0) {
            close();
            std::string head = line.substr(4);
            noeol = false;
            auto sp = head.find(' ');
            if (sp != std::string::npos && head.substr(sp + 1) == "noeol") {
                noeol = true;
                head = head.substr(0, sp);
            }
            current = head;
            t.sections[current];
            continue;
        }
        if (current.empty()) continue;
        t.sections[current] += line;
        if (hadNewline) t.sections[current] += '\n';
    }
    close();
    return true;
}

std::vector<std::string> splitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream is(s);
    std::string l;
    while (std::getline(is, l)) lines.push_back(l);
    return lines;
}

std::string visible(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '\r') r += "\\r";
        else if (c == '\t') r += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            r += buf;
        } else r += c;
    }
    return r;
}

void printDiff(const std::string& expected, const std::string& actual)
{
    auto e = splitLines(expected), a = splitLines(actual);
    size_t first = 0;
    while (first < e.size() && first < a.size() && e[first] == a[first]) ++first;
    std::cerr << "first difference at line " << first + 1 << "\n";
    size_t from = first >= 3 ? first - 3 : 0;
    for (size_t i = from; i < first; ++i) std::cerr << "  " << visible(e[i]) << "\n";
    for (size_t i = first; i < e.size() && i < first + 15; ++i) std::cerr << "- " << visible(e[i]) << "\n";
    for (size_t i = first; i < a.size() && i < first + 15; ++i) std::cerr << "+ " << visible(a[i]) << "\n";
    if (e.size() == a.size() && first == e.size())
        std::cerr << "(lines agree; the difference is a final newline)\n";
}

// The sections "<kind> NAME" of one kind, by name.
std::map<std::string, std::string> named(const Transcript& t, const std::string& kind)
{
    std::map<std::string, std::string> found;
    const std::string prefix = kind + ' ';
    for (const auto& [head, body] : t.sections)
        if (head.rfind(prefix, 0) == 0) found[head.substr(prefix.size())] = body;
    return found;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory of the run's own, removed with what the engine left in it.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korven-transcript-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: transcript_runner ENGINE TRANSCRIPT\n";
        return 2;
    }
    Transcript t;
    if (!readTranscript(argv[2], t)) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 2;
    }
    int expectedStatus = 0;
    if (t.sections.count("status")) expectedStatus = std::atoi(t.sections["status"].c_str());

    Scratch scratch;
    if (scratch.dir.empty()) {
        std::cerr << "cannot make a working directory\n";
        return 2;
    }
    for (const auto& [name, body] : named(t, "setup-file"))
        std::ofstream(scratch.dir / name, std::ios::binary) << body;
    for (const auto& [name, body] : named(t, "setup-link")) {
        std::error_code failed;
        std::filesystem::create_symlink(splitLines(body).at(0), scratch.dir / name, failed);
        if (failed) {
            std::cerr << "cannot link " << name << ": " << failed.message() << "\n";
            return 2;
        }
    }

    std::string input = t.sections["input"];
    if (t.sections.count("input-file")) {
        const std::filesystem::path from = std::filesystem::path(argv[2]).parent_path() /
                                           splitLines(t.sections["input-file"]).at(0);
        std::ifstream file(from, std::ios::binary);
        if (!file) {
            std::cerr << "cannot read " << from << "\n";
            return 2;
        }
        input.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    int toChild[2], fromChild[2], errChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errChild) != 0) return 2;
    std::signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(errChild[1], 2);
        close(toChild[0]); close(toChild[1]);
        close(fromChild[0]); close(fromChild[1]);
        close(errChild[0]); close(errChild[1]);
        if (chdir(scratch.dir.c_str()) != 0) _exit(126);
        for (const auto& l : splitLines(t.sections["env"]))
            if (!l.empty()) putenv(strdup(l.c_str()));
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        std::perror("exec");
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    close(errChild[1]);

    // Feed input from a thread so that a large reply cannot deadlock the pipes.
    std::thread feeder([&] {
        size_t off = 0;
        while (off < input.size()) {
            ssize_t n = write(toChild[1], input.data() + off, input.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        close(toChild[1]);
    });
    // Standard error is read by a thread of its own, so that neither pipe
    // can fill up while the other is read.
    std::string errors;
    std::thread errorReader([&] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(errChild[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            errors.append(buf, static_cast<size_t>(n));
        }
        close(errChild[0]);
    });
    std::string actual;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fromChild[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        actual.append(buf, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    feeder.join();
    errorReader.join();
    int raw = 0;
    waitpid(pid, &raw, 0);
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);

    bool ok = true;
    if (t.sections.count("output-pattern")) {
        const std::string& pattern = t.sections["output-pattern"];
        if (!std::regex_match(actual, std::regex(pattern))) {
            std::cerr << "output does not match the transcript's pattern\n"
                      << visible(pattern) << "\n" << visible(actual) << "\n";
            ok = false;
        }
    } else {
        const std::string& expected = t.sections["output"];
        if (actual != expected) {
            std::cerr << "output differs from the transcript\n";
            printDiff(expected, actual);
            ok = false;
        }
    }
    if (t.sections.count("stderr-pattern")) {
        const std::string& pattern = t.sections["stderr-pattern"];
        if (!std::regex_match(errors, std::regex(pattern))) {
            std::cerr << "standard error does not match the transcript's pattern\n"
                      << visible(pattern) << "\n" << visible(errors) << "\n";
            ok = false;
        }
    } else {
        std::cerr << errors;
    }
    for (const auto& [name, expected] : named(t, "file")) {
        const std::filesystem::path path = scratch.dir / name;
        if (!std::filesystem::exists(path)) {
            std::cerr << "the run left no file " << name << "\n";
            ok = false;
            continue;
        }
        const std::string contents = readFile(path);
        if (contents != expected) {
            std::cerr << "file " << name << " differs from the transcript\n";
            printDiff(expected, contents);
            ok = false;
        }
    }
    for (const auto& name : splitLines(t.sections.count("absent") ? t.sections.at("absent") : ""))
        if (!name.empty() && std::filesystem::exists(std::filesystem::symlink_status(scratch.dir / name))) {
            std::cerr << "the run left a file " << name << "\n";
            ok = false;
        }
    for (const auto& [name, body] : named(t, "setup-link"))
        if (!std::filesystem::is_symlink(scratch.dir / name)) {
            std::cerr << "the run replaced the link " << name << "\n";
            ok = false;
        }
    if (status != expectedStatus) {
        std::cerr << "exit status " << status << ", expected " << expectedStatus << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
