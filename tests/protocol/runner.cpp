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
//
// Run as "transcript_runner ENGINE GUIDE.md NAME" it plays instead the
// session NAME of a markdown guide: a fenced block whose opening line is
// "```session NAME", optionally followed by " file=PATH". In the block a
// line ">" or "> TEXT" is a line the client sends (TEXT, or an empty
// line), every other line one the engine writes after its greeting. A
// line that is a lone "…" stands for any number of lines the engine
// writes, and a "…" within a line for any text on that line: figures of
// random runs. With file=PATH (relative to the guide's folder) the lines
// the client sends must be that file's bytes, so a session kept in the
// repository is the one the guide shows.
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

// What the engine wrote and how it ended.
struct Execution {
    std::string output;
    std::string errors;
    int status = 0;
};

// Runs the engine in the scratch directory on the input, with the
// environment lines added, and collects both of its output streams.
bool execute(const char* engine, const std::string& input, const std::string& environment,
             const Scratch& scratch, Execution& run)
{
    int toChild[2], fromChild[2], errChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errChild) != 0) return false;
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
        for (const auto& l : splitLines(environment))
            if (!l.empty()) putenv(strdup(l.c_str()));
        execl(engine, engine, static_cast<char*>(nullptr));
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
    std::thread errorReader([&] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(errChild[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            run.errors.append(buf, static_cast<size_t>(n));
        }
        close(errChild[0]);
    });
    char buf[65536];
    for (;;) {
        ssize_t n = read(fromChild[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buf, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    feeder.join();
    errorReader.join();
    int raw = 0;
    waitpid(pid, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

const std::string ellipsis = "\xE2\x80\xA6";

// Whether a line matches a line of a guide, in which each "…" stands for
// any text.
bool lineMatches(const std::string& pattern, const std::string& line)
{
    size_t p = 0, l = 0, starP = std::string::npos, starL = 0;
    while (l < line.size()) {
        if (pattern.compare(p, ellipsis.size(), ellipsis) == 0) {
            p += ellipsis.size();
            starP = p;
            starL = l;
        } else if (p < pattern.size() && pattern[p] == line[l]) {
            ++p;
            ++l;
        } else if (starP != std::string::npos) {
            p = starP;
            l = ++starL;
        } else {
            return false;
        }
    }
    while (pattern.compare(p, ellipsis.size(), ellipsis) == 0) p += ellipsis.size();
    return p == pattern.size();
}

// Whether the engine's lines match the lines of a guide, in which a lone
// "…" stands for any number of lines.
bool linesMatch(const std::vector<std::string>& pattern, const std::vector<std::string>& lines)
{
    const size_t width = lines.size() + 1;
    // reach[i * width + j]: pattern lines from i on can match lines from j on.
    std::vector<char> reach((pattern.size() + 1) * width, 0);
    reach[pattern.size() * width + lines.size()] = 1;
    for (size_t i = pattern.size(); i-- > 0;)
        for (size_t j = lines.size() + 1; j-- > 0;) {
            bool ok;
            if (pattern[i] == ellipsis)
                ok = reach[(i + 1) * width + j] || (j < lines.size() && reach[i * width + j + 1]);
            else
                ok = j < lines.size() && lineMatches(pattern[i], lines[j]) && reach[(i + 1) * width + j + 1];
            reach[i * width + j] = ok;
        }
    return reach[0];
}

// One session of a guide: what the client sends, what the engine answers
// after its greeting, and the file the client's part must equal, if any.
struct Session {
    std::string input;
    std::string expected;
    std::string file;
    bool found = false;
};

bool readSession(const std::filesystem::path& guide, const std::string& name, Session& session)
{
    std::ifstream in(guide, std::ios::binary);
    if (!in) return false;
    const std::string fence = "```";
    const std::string opening = fence + "session " + name;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            if (line == opening || line.rfind(opening + " ", 0) == 0) {
                if (session.found) {
                    std::cerr << "two sessions named " << name << "\n";
                    return false;
                }
                session.found = inside = true;
                const std::string rest = line.substr(opening.size());
                const auto at = rest.find(" file=");
                if (at != std::string::npos) session.file = rest.substr(at + 6);
            }
            continue;
        }
        if (line == fence) {
            inside = false;
        } else if (line == ">") {
            session.input += "\n";
        } else if (line.rfind("> ", 0) == 0) {
            session.input += line.substr(2) + "\n";
        } else {
            session.expected += line + "\n";
        }
    }
    if (inside) {
        std::cerr << "the session " << name << " is not closed\n";
        return false;
    }
    return true;
}

int playGuideSession(const char* engine, const char* guidePath, const std::string& name)
{
    const std::filesystem::path guide(guidePath);
    Session session;
    if (!readSession(guide, name, session)) return 2;
    if (!session.found) {
        std::cerr << "no session " << name << " in " << guidePath << "\n";
        return 2;
    }
    bool ok = true;
    if (!session.file.empty()) {
        const std::filesystem::path file = guide.parent_path() / session.file;
        if (!std::filesystem::exists(file)) {
            std::cerr << "no file " << file << "\n";
            return 2;
        }
        const std::string contents = readFile(file);
        if (contents != session.input) {
            std::cerr << "the client's lines differ from " << session.file << "\n";
            printDiff(contents, session.input);
            ok = false;
        }
    }
    Scratch scratch;
    Execution run;
    if (scratch.dir.empty() || !execute(engine, session.input, "", scratch, run)) {
        std::cerr << "cannot run the engine\n";
        return 2;
    }
    const std::string expected = "ok\n.\n" + session.expected;
    const bool ended = run.output.empty() || run.output.back() == '\n';
    if (!ended || !linesMatch(splitLines(expected), splitLines(run.output))) {
        std::cerr << "the engine's replies differ from the session (a lone \xE2\x80\xA6 stands for any lines)\n";
        printDiff(expected, run.output);
        ok = false;
    }
    std::cerr << run.errors;
    if (run.status != 0) {
        std::cerr << "exit status " << run.status << ", expected 0\n";
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4) return playGuideSession(argv[1], argv[2], argv[3]);
    if (argc != 3) {
        std::cerr << "usage: transcript_runner ENGINE TRANSCRIPT\n"
                     "       transcript_runner ENGINE GUIDE.md SESSION\n";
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

    Execution run;
    if (!execute(argv[1], input, t.sections["env"], scratch, run)) return 2;
    const std::string& actual = run.output;
    const std::string& errors = run.errors;
    const int status = run.status;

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
