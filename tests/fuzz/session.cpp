#include "session.h"

#include "reply_check.h"
#include "script.h"

#include "base/random.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/options.h"
#include "tests/xml_text.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>

namespace fuzz {

namespace {

// Few runs per statistical query (alpha and epsilon 0.2), so that a case
// takes milliseconds; the parameters are those a client may send.
constexpr const char* cheapStatistics =
    "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n";

// Only queries that fit in a few lines: the rest of the text is the model.
constexpr std::size_t queryLimit = 8;

// The next line of the text from `at` on, moving `at` past it.
std::string_view nextLine(std::string_view text, std::size_t& at)
{
    if (at >= text.size()) {
        at = text.size();
        return {};
    }
    std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = std::min(end + 1, text.size());
    return line;
}


// The document of the second form; `at` is left at the first query.
std::string fieldDocument(std::string_view text, std::size_t& at)
{
    std::string_view fields[9];
    for (std::string_view& field : fields) field = nextLine(text, at);
    std::string document = "<nta>\n<declaration>" + escaped(fields[0]) + "</declaration>\n"
                           "<template>\n<name>P</name>\n<parameter>" + escaped(fields[1]) +
                           "</parameter>\n<declaration>" + escaped(fields[2]) + "</declaration>\n"
                           "<location id=\"a\"><name>A</name>" + label("invariant", fields[3]) +
                           "</location>\n<location id=\"b\"><name>B</name></location>\n"
                           "<init ref=\"a\"/>\n<transition><source ref=\"a\"/><target ref=\"b\"/>" +
                           label("select", fields[4]) + label("guard", fields[5]) +
                           label("synchronisation", fields[6]) + label("assignment", fields[7]) +
                           "</transition>\n<transition><source ref=\"b\"/><target ref=\"a\"/>"
                           "</transition>\n</template>\n<system>" +
                           escaped(fields[8].empty() ? "system P;" : fields[8]) + "</system>\n</nta>";
    return document;
}

}  // namespace

std::string escaped(std::string_view text) { return korven_test::xmlEscaped(text); }

std::string label(const char* kind, std::string_view text)
{
    if (text.empty()) return "";
    return std::string("<label kind=\"") + kind + "\">" + escaped(text) + "</label>";
}

std::string sessionInput(std::string_view text)
{
    std::string input = cheapStatistics;
    std::string queries;
    std::string document;
    std::size_t at = 0;
    const bool fields = text.substr(0, 2) == "@\n";
    if (fields) {
        at = 2;
        document = fieldDocument(text, at);
    }
    for (std::size_t count = 0; at < text.size() && (fields || text[at] != '<') && count < queryLimit;
         ++count) {
        queries += "modelCheck\n";
        queries.append(nextLine(text, at));
        queries += "\n.\n";
    }
    if (!fields && at < text.size()) document = text.substr(at);
    if (!document.empty()) {
        input += "newXMLSystem2\n";
        input += document;
        input += "\n.\n";
    }
    input += queries;
    input += "getInitialState\nconcreteGetInitial\nversion\n";
    return input;
}

namespace {

// Input handed to the command loop one chunk at a time: the next chunk is
// asked for only once the loop has read the last one, that is (for chunks
// that hold whole commands) once the engine has answered them.
class ChunkedInput : public std::streambuf
{
public:
    using Producer = std::function<bool(std::string&, int)>;

    explicit ChunkedInput(Producer produce) : produce_(std::move(produce)) {}

    // The chunk being read, and how much of it was read.
    int chunk() const { return chunk_; }
    std::size_t offset() const { return std::size_t(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            buffer_.clear();
            if (!produce_(buffer_, chunk_ + 1)) return traits_type::eof();
            ++chunk_;
            if (buffer_.empty()) continue;
            setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    Producer produce_;
    std::string buffer_;
    int chunk_ = -1;
};

// Where each command line the loop looked up starts its reply.
struct Mark
{
    std::string command;
    std::size_t output = 0;
    int chunk = -1;
    bool chunkStart = false;   // the line was the first of its chunk
};

// The session under way, for the lookup function, which has no context of
// its own.
struct Recording
{
    std::ostringstream out;
    ChunkedInput* input = nullptr;
    std::vector<Mark> marks;
};

Recording* recording = nullptr;

const server::Command* markingLookup(const char* line, std::size_t length)
{
    Mark mark{std::string(line, length), std::size_t(recording->out.tellp()), -1, false};
    if (recording->input) {
        mark.chunk = recording->input->chunk();
        mark.chunkStart = recording->input->offset() == length + 1;
    }
    recording->marks.push_back(std::move(mark));
    return server::lookupCommand(line, length);
}

std::string_view replyOf(const Recording& r, const std::string& output, std::size_t mark)
{
    const std::size_t from = r.marks[mark].output;
    const std::size_t to = mark + 1 < r.marks.size() ? r.marks[mark + 1].output : output.size();
    return std::string_view(output).substr(from, to - from);
}

// Runs the command loop over `input` with the output recorded; every
// reply is checked, its faults added to the outcome's findings.
Outcome play(Recording& r, std::streambuf& input)
{
    std::streambuf* oldIn = std::cin.rdbuf(&input);
    std::streambuf* oldOut = std::cout.rdbuf(r.out.rdbuf());
    std::cin.clear();
    recording = &r;
    Outcome outcome;
    try {
        // Every case draws from a sequence of seeds started alike.
        server::Session session(server::Environment{}, 1);
        outcome.status = server::runCommandLoop(session, markingLookup);
    } catch (const std::exception& e) {
        outcome.status = -1;
        outcome.fault = e.what();
    } catch (...) {
        outcome.status = -1;
        outcome.fault = "an exception of no standard class";
    }
    recording = nullptr;
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cin.clear();
    std::cout.clear();
    outcome.output = r.out.str();
    // The reply to "quit" is none, and an internal fault ends the loop
    // after its error reply.
    for (std::size_t m = 0; m < r.marks.size(); ++m)
        if (r.marks[m].command != "quit")
            readReply(r.marks[m].command, replyOf(r, outcome.output, m), outcome.findings);
    return outcome;
}

// The letters of the path formulas on one model, asked one after the other
// in a fresh session under the reference options.
std::vector<std::optional<char>> referenceLetters(const std::string& model,
                                                  const std::vector<std::string>& queries,
                                                  std::vector<std::string>& findings)
{
    std::string input = std::string(cheapStatistics) + "setOptions\nrepresentation 0\norder 0\n.\n" +
                        "newXMLSystem2\n" + model + "\n.\n";
    for (const std::string& query : queries) input += "modelCheck\n" + query + "\n.\n";
    Recording r;
    std::stringbuf buffer(input);
    Outcome outcome = play(r, buffer);
    for (std::string& finding : outcome.findings) findings.push_back("reference session: " + finding);
    if (outcome.status != 0) findings.push_back("reference session ended with status " + std::to_string(outcome.status));
    std::vector<std::optional<char>> letters;
    std::vector<std::string> ignored;
    for (std::size_t m = 0; m < r.marks.size(); ++m)
        if (r.marks[m].command == "modelCheck")
            letters.push_back(readReply("modelCheck", replyOf(r, outcome.output, m), ignored).letter);
    letters.resize(queries.size());
    return letters;
}

bool definite(std::optional<char> letter)
{
    return letter == 'T' || letter == 'F';
}

Outcome playScript(std::string_view bytes, bool broad)
{
    Script script(bytes, broad);
    // What the script sends, for reading a finding.
    static const bool echo = std::getenv("KORVEN_FUZZ_ECHO") != nullptr;
    Recording r;
    std::size_t learned = 0;
    std::vector<std::string> ignored;
    ChunkedInput input([&](std::string& chunk, int index) {
        // Replies before the last mark are whole; the last one may still
        // grow when its command reads on into this chunk, so it is read
        // again next time.
        const std::string output = r.out.str();
        for (std::size_t m = learned; m < r.marks.size(); ++m) {
            ignored.clear();
            script.learn(readReply(r.marks[m].command, replyOf(r, output, m), ignored));
        }
        if (!r.marks.empty()) learned = r.marks.size() - 1;
        if (!script.next(chunk, index)) return false;
        if (index == 0) chunk = cheapStatistics + chunk;
        if (echo) std::cerr << chunk;
        return true;
    });
    r.input = &input;
    Outcome outcome = play(r, input);

    // The letter each path formula got, from the reply to the command line
    // that opened its chunk.
    std::map<std::size_t, std::vector<std::pair<const PathQuery*, char>>> byModel;
    for (const PathQuery& query : script.pathQueries()) {
        for (std::size_t m = 0; m < r.marks.size(); ++m) {
            const Mark& mark = r.marks[m];
            if (mark.chunk != query.chunk || !mark.chunkStart || mark.command != "modelCheck") continue;
            const std::string_view reply = replyOf(r, outcome.output, m);
            const std::optional<char> letter = readReply("modelCheck", reply, ignored).letter;
            if (definite(letter)) byModel[query.model].emplace_back(&query, *letter);
            // A verdict whose own trace cannot be rebuilt came from a state
            // the model does not have.
            if (reply.find("\n$Cannot_generate_trace") != std::string_view::npos)
                outcome.findings.push_back("the trace of the verdict on \"" + query.query +
                                           "\" cannot be rebuilt after the option lines\n" + query.options +
                                           "on the model\n" + script.models()[query.model]);
            break;
        }
    }
    for (const auto& [model, answered] : byModel) {
        std::vector<std::string> queries;
        for (const auto& entry : answered) queries.push_back(entry.first->query);
        const std::vector<std::optional<char>> reference =
            referenceLetters(script.models()[model], queries, outcome.findings);
        for (std::size_t q = 0; q < answered.size(); ++q) {
            if (!definite(reference[q]) || *reference[q] == answered[q].second) continue;
            outcome.findings.push_back(std::string("letter ") + answered[q].second + " for \"" + queries[q] +
                                       "\" contradicts the reference letter " + *reference[q] +
                                       " after the option lines\n" + answered[q].first->options +
                                       "on the model\n" + script.models()[model]);
        }
    }
    return outcome;
}

}  // namespace

Outcome playCase(std::string_view text)
{
    if (text.substr(0, 2) == "!\n") return playScript(text.substr(2), false);
    if (text.substr(0, 3) == "!+\n") return playScript(text.substr(3), true);
    Recording r;
    std::stringbuf buffer(sessionInput(text));
    return play(r, buffer);
}

}  // namespace fuzz
