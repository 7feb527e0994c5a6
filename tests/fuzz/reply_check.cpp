/*
 * Checks the text of one engine reply against the layout its command prescribes and collects the
 * states and the result letter found on the way. readReply picks a reader by command name and
 * passes it a Cursor, which the nested readers move forward through the same text. The first
 * departure from the layout throws a Fault, which readReply turns into one entry of the caller's
 * list. What was collected before that point is still returned, so callers must look at the faults
 * before trusting the contents to be complete.
 */
#include "reply_check.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace fuzz {

namespace {

// Carries the message from a reader to the catch in readReply. It is not derived from
// std::exception, and other exceptions, such as a failed allocation, pass through that catch.
struct Fault
{
    std::string what;
};

// Declared noreturn because callers go on as if the checked condition held: line(), for instance,
// computes with the found position right after the test for npos.
[[noreturn]] void fail(std::string what)
{
    throw Fault{std::move(what)};
}

// Reads a reply from left to right.
class Cursor
{
public:
    // Keeps a view, so the reply must outlive the cursor and the views it hands out.
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    std::string_view rest() const { return text_.substr(at_); }
    std::size_t position() const { return at_; }
    // The text consumed since an earlier position(), which must not lie beyond the current one.
    std::string_view since(std::size_t from) const { return text_.substr(from, at_ - from); }

    // substr shortens at the end of the text, so a prefix longer than what remains compares
    // unequal instead of reading past it.
    bool startsWith(std::string_view prefix) const { return rest().substr(0, prefix.size()) == prefix; }

    // Moves past the literal if it comes next; otherwise faults with the position and up to 40
    // characters of what stands there.
    void expect(std::string_view literal)
    {
        if (!startsWith(literal))
            fail("expected \"" + printable(literal) + "\" at " + std::to_string(at_) + ", found \"" +
                 printable(rest().substr(0, 40)) + "\"");
        at_ += literal.size();
    }

    // The next line without its newline; a line that has none is a fault.
    std::string_view line()
    {
        const std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) fail("unterminated line at " + std::to_string(at_));
        const std::string_view line = text_.substr(at_, end - at_);
        at_ = end + 1;
        return line;
    }

    // Looks ahead without moving. Unlike line(), it accepts a last line without a newline, and at
    // the end of the text it gives an empty view, so the caller still has to consume and check
    // what it saw.
    std::string_view peekLine() const
    {
        const std::size_t end = text_.find('\n', at_);
        return end == std::string_view::npos ? rest() : text_.substr(at_, end - at_);
    }

    // One body up to its end mark: every dot is doubled, and the first dot
    // that is not ends the body when a newline follows it directly.
    std::string_view body()
    {
        // The returned text leaves out the end mark but keeps its dots doubled. For "M 0..95\"
        // followed by a newline and a dot line, the scan skips the pair in 0..95 and stops at the
        // single dot before the last newline.
        const std::size_t from = at_;
        for (;;) {
            if (atEnd()) fail("body from " + std::to_string(from) + " has no end mark");
            if (text_[at_] != '.') {
                ++at_;
                continue;
            }
            // Pairs must be tested before the end mark. In "command.." plus newline, the second
            // dot stands before a newline, but it belongs to the pair and must not end the body.
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '.') {
                at_ += 2;
                continue;
            }
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
                const std::string_view body = text_.substr(from, at_ - from);
                at_ += 2;
                return body;
            }
            fail("a dot that is not doubled at " + std::to_string(at_));
        }
    }

    void end() const
    {
        if (!atEnd()) fail("text after the reply: \"" + printable(rest().substr(0, 40)) + "\"");
    }

    // Makes reply text fit on one line of a fault message: newlines are shown as an escape, other
    // unprintable bytes as question marks. The cast matters because isprint is undefined for
    // negative char values.
    static std::string printable(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += "\\n";
            else if (std::isprint(static_cast<unsigned char>(c))) out += c;
            else out += '?';
        }
        return out;
    }

private:
    std::string_view text_;
    // Stays within 0 to text_.size(), because each step forward covers characters already found
    // there. rest() depends on that, as substr throws for a start beyond the end.
    std::size_t at_ = 0;
};

// Splits a line into blank-separated words; every word is followed by one
// blank when `trailing` (the engine's number lists), else separated by one.
std::vector<std::string_view> words(std::string_view line, bool trailing)
{
    // With `trailing`, "0 1 " gives the words 0 and 1, while "0 1" faults. An empty line gives no
    // words in either mode. The words are views into the line.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t blank = line.find(' ', at);
        if (blank == std::string_view::npos) {
            if (trailing) fail("number list without its last blank: \"" + Cursor::printable(line) + "\"");
            out.push_back(line.substr(at));
            break;
        }
        // Also catches a blank at the very start of the line.
        if (blank == at) fail("two blanks in \"" + Cursor::printable(line) + "\"");
        out.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    return out;
}

// Takes an optional minus and decimal digits, so an empty word, a lone minus or a leading plus
// faults. strtol needs a terminated string, which a view does not promise, hence the copy. Values
// beyond the range of long come back clamped to its limits.
long integer(std::string_view word)
{
    std::size_t i = word.substr(0, 1) == "-" ? 1 : 0;
    if (i >= word.size()) fail("empty integer");
    for (; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            fail("not an integer: \"" + Cursor::printable(word) + "\"");
    return std::strtol(std::string(word).c_str(), nullptr, 10);
}

// A real in fixed notation with six digits, or the words of an unbounded
// end.
double real(std::string_view word)
{
    if (word == "inf") return 1e300;
    if (word == "-inf") return -1e300;
    const std::size_t dot = word.find('.');
    // For "3.500000" the size is 8 and the dot is at 1, so 8 - 1 - 1 leaves the 6 digits required.
    // "3.5" faults.
    if (dot == std::string_view::npos || word.size() - dot - 1 != 6)
        fail("not a real of six digits: \"" + Cursor::printable(word) + "\"");
    // Called for their checks: a side that is empty or holds other characters faults before strtod
    // sees the word.
    integer(word.substr(0, dot));
    integer(word.substr(dot + 1));
    return std::strtod(std::string(word).c_str(), nullptr);
}

bool flag(std::string_view word)
{
    if (word != "0" && word != "1") fail("not a flag: \"" + Cursor::printable(word) + "\"");
    return word == "1";
}

// Locations, constraint lines, values; each part ended by a dot line.
SymbolicText symbolicState(Cursor& in)
{
    // The start is remembered so that the state can be returned exactly as written, ready to be
    // sent back. The numbers are checked and then dropped.
    const std::size_t from = in.position();
    for (std::string_view w : words(in.line(), true)) integer(w);
    in.expect(".\n");
    // Each constraint line is followed by its own dot line, so a dot where a constraint should
    // start ends the list. After "0 1 0" and its dot, "1 0 10" is read as another constraint; the
    // dot line after that one's own dot stops the loop.
    for (;;) {
        const std::string_view line = in.line();
        if (line == ".") break;
        const std::vector<std::string_view> parts = words(line, false);
        if (parts.size() != 3) fail("constraint line \"" + Cursor::printable(line) + "\"");
        for (std::string_view w : parts) integer(w);
        in.expect(".\n");
    }
    for (std::string_view w : words(in.line(), true)) integer(w);
    in.expect(".\n");
    return SymbolicText(in.since(from));
}

// The edge count with the first edge, further edges, an empty line and a
// dot line.
void transitionText(Cursor& in)
{
    // The head holds three numbers, the count and the first edge, so "1 0 3" followed by the empty
    // line is a whole transition of one edge. Further edges have a line of two numbers each.
    const std::vector<std::string_view> first = words(in.line(), false);
    if (first.size() != 3) fail("transition head");
    const long count = integer(first[0]);
    if (count < 1) fail("transition of no edge");
    integer(first[1]);
    integer(first[2]);
    for (;;) {
        const std::string_view line = in.line();
        if (line.empty()) break;
        const std::vector<std::string_view> edge = words(line, false);
        if (edge.size() != 2) fail("edge line \"" + Cursor::printable(line) + "\"");
        integer(edge[0]);
        integer(edge[1]);
    }
    in.expect(".\n");
}

// Bodies up to the end of the reply.
void bodies(Cursor& in, std::size_t least)
{
    // Reads to the end of the text, so nothing can follow in the same reply. Callers pass 1 as the
    // least, which makes a bare "error" line without a message a fault.
    std::size_t count = 0;
    while (!in.atEnd()) {
        in.body();
        ++count;
    }
    if (count < least) fail("fewer bodies than expected");
}

// Locations, values with their zeros, the reference clock, the clocks with
// their rate flags and the longest delay, on one line whose words each end
// with a blank.
ConcreteText concreteState(std::vector<std::string_view>::const_iterator& w,
                           std::vector<std::string_view>::const_iterator end)
{
    // Advances the caller's iterator, so after the call the caller can tell whether words are left
    // over. Running out of words is a fault, not a read past the end.
    auto next = [&]() {
        if (w == end) fail("concrete state cut short");
        return *w++;
    };
    ConcreteText state;
    const long processes = integer(next());
    if (processes < 0) fail("negative process count");
    for (long p = 0; p < processes; ++p) state.locations.push_back(integer(next()));
    // The count covers values, reference clock and clocks together, so it is at least 1.
    const long count = integer(next());
    if (count < 1) fail("no reference clock");
    bool clocks = false;
    for (long k = 0; k < count; ++k) {
        const std::string_view value = next();
        const std::string_view second = next();
        // The integer values come first; the reference clock is written "0 0"
        // and the clocks after it in fixed notation.
        if (!clocks && value.find('.') != std::string_view::npos) fail("value in fixed notation");
        // Nothing marks where the values stop, so the first word of the following pair decides: a
        // dot there means a clock, and the present pair is the reference clock. In "1 0 3 0 0 0 0
        // 0.000000 1 5.000000 0" the first 0 0 is a value, the second the reference clock. The
        // test k + 1 < count keeps the delay, also written with a dot, from being taken for a
        // clock.
        if (!clocks && k + 1 < count && w != end && w->find('.') != std::string_view::npos) {
            // This "0 0" is the reference clock.
            if (value != "0" || second != "0") fail("reference clock is not \"0 0\"");
            state.clocks.push_back(0.0);
            state.running.push_back(false);
            clocks = true;
            continue;
        }
        if (clocks) {
            state.clocks.push_back(real(value));
            state.running.push_back(flag(second));
        } else {
            state.values.push_back(integer(value));
            if (second != "0") fail("value not followed by 0");
        }
    }
    // Without a dotted clock the reference pair was stored as a value. With the two pairs 7 0 and
    // 0 0, values holds 7 and 0 here, and the last is moved over to the clocks. Clocks and running
    // flags keep equal length on both paths.
    if (!clocks) {
        // No clock but the reference clock: the last pair was it.
        if (state.values.empty() || state.values.back() != 0) fail("reference clock missing");
        state.values.pop_back();
        state.clocks.push_back(0.0);
        state.running.push_back(false);
    }
    // The longest delay and its flag are checked for form but not kept.
    real(next());
    flag(next());
    return state;
}

ConcreteTransition concreteTransition(std::vector<std::string_view>::const_iterator& w,
                                      std::vector<std::string_view>::const_iterator end)
{
    auto next = [&]() {
        if (w == end) fail("concrete transition cut short");
        return *w++;
    };
    ConcreteTransition t;
    // The five words before the lower bound are checked for form and not stored.
    flag(next());
    real(next());
    flag(next());
    real(next());
    flag(next());
    t.lower = real(next());
    t.lowerStrict = flag(next());
    t.upper = real(next());
    t.upperStrict = flag(next());
    if (next() != "0") fail("concrete transition without its 0");
    // The number of edge pairs that follow; zero is accepted and leaves the edge list empty.
    const long count = integer(next());
    if (count < 0) fail("negative edge count");
    for (long k = 0; k < count; ++k) {
        const long p = integer(next());
        const long e = integer(next());
        t.edges.emplace_back(p, e);
    }
    return t;
}

void modelCheckReply(Cursor& in, ReplyContents& contents)
{
    // Progress records, not dot-doubled: the load and nine figures.
    while (in.startsWith("progress\n")) {
        // Progress records are read by line, because their single closing dot and undoubled text
        // do not follow the rules of body().
        in.line();
        const std::string_view record = in.line();
        if (record.size() < 2 || record.substr(record.size() - 2) != " .")
            fail("progress record without its end");
        const std::vector<std::string_view> figures = words(record.substr(0, record.size() - 2), false);
        // The load comes first, so ten words are the load and nine figures, and the third figure
        // has index 3.
        if (figures.size() != 10) fail("progress record of " + std::to_string(figures.size()) + " figures");
        for (std::string_view f : figures) integer(f);
        if (figures[3] != "0") fail("progress record whose third figure is not 0");
    }
    if (in.startsWith("error\n")) {
        in.expect("error\n");
        contents.error = true;
        bodies(in, 1);
        return;
    }
    in.expect("ok\n");
    const std::string_view letter = in.line();
    if (letter.size() != 1 || std::string_view("TFMNE").find(letter[0]) == std::string_view::npos)
        fail("result letter \"" + Cursor::printable(letter) + "\"");
    contents.letter = letter[0];
    in.body();
    // The mark for no trace must be all that is left. It ends with a blank, unlike the sizes of a
    // real trace, which are split without one.
    if (in.rest() == "-1 0 \n") {
        in.expect("-1 0 \n");
        return;
    }
    const std::vector<std::string_view> sizes = words(in.line(), false);
    if (sizes.size() != 2) fail("trace sizes");
    // The sizes count steps (transitions): a trace of n steps shows n + 1
    // states, the loop at most n of its steps.
    const long steps = integer(sizes[0]);
    const long loop = integer(sizes[1]);
    if (steps < 0 || loop < 0 || loop > steps) fail("trace sizes out of range");
    // States and transitions alternate, and an empty line after a state ends the trace. With sizes
    // "1 0" the loop reads state, transition, state, so seen is 2, which equals steps + 1. The
    // empty line is peeked at, not consumed, because the expect after the loop takes it together
    // with the dot line.
    long seen = 0;
    for (;;) {
        contents.symbolic.push_back(symbolicState(in));
        ++seen;
        if (in.peekLine().empty()) break;
        transitionText(in);
    }
    in.expect("\n.\n");
    if (seen != steps + 1)
        fail("trace of " + std::to_string(seen) + " states announced as " + std::to_string(steps) + " steps");
}

// Reads tagged records until an end form. The state kept from tag 0 is the target, the second of
// its two, and tag 1 gives its single state; the state and transition of tag 2 are checked and
// dropped.
void transitionsReply(Cursor& in, ReplyContents& contents)
{
    for (;;) {
        const std::string_view tag = in.line();
        if (tag == "0") {
            symbolicState(in);
            transitionText(in);
            contents.symbolic.push_back(symbolicState(in));
        } else if (tag == "1") {
            contents.symbolic.push_back(symbolicState(in));
        } else if (tag == "2") {
            symbolicState(in);
            transitionText(in);
        } else if (tag == "3") {
            // After tag 3 the empty line is still unread. When the tag itself is the empty line,
            // its newline is already consumed, so just the dot line remains.
            in.expect("\n.\n");
            return;
        } else if (tag.empty()) {
            in.expect(".\n");
            return;
        } else {
            fail("record tag \"" + Cursor::printable(tag) + "\"");
        }
    }
}

void systemReply(Cursor& in, bool third)
{
    // Diagnostics, the dot of their end, then 0 alone or 1 and the
    // description.
    for (;;) {
        // A dot line where a diagnostic would start ends the list, so a reply without diagnostics
        // begins with that dot.
        if (in.startsWith(".\n")) break;
        in.body();
    }
    in.expect(".\n");
    if (in.rest() == "0\n") {
        in.expect("0\n");
        return;
    }
    in.expect("1\n");
    // Names are written as they are (they may hold dots); only the texts
    // of the arguments are dot-doubled.
    in.line();
    in.expect(".\n");
    in.line();
    in.expect(".\n");
    // The closing dot has to be the very last thing in the reply, so the whole remainder is
    // compared. If the reply breaks off early, line() faults on the missing newline and the loop
    // cannot run on.
    while (in.rest() != ".\n") {
        in.line();
        in.line();
        while (!in.startsWith(".\n")) {
            in.line();
            in.body();
        }
        in.expect(".\n");
        // newXMLSystem3 closes each entry with one dot line more than newXMLSystem2.
        if (third) in.expect(".\n");
    }
    in.expect(".\n");
}

void concreteReply(Cursor& in, ReplyContents& contents, bool successor)
{
    // The state and, for a successor, "ok" on its line and the transitions
    // on the next.
    const std::string_view line = in.line();
    std::string_view state = line;
    std::string_view listed;
    if (successor) {
        // The blank before "ok" stays with the state, whose words must each end with one. The last
        // "ok" is searched for and must close the line.
        const std::size_t ok = line.rfind("ok");
        if (ok == std::string_view::npos || ok + 2 != line.size()) fail("no second ok");
        state = line.substr(0, ok);
        listed = in.line();
    }
    const std::vector<std::string_view> stateWords = words(state, true);
    auto w = stateWords.cbegin();
    contents.concrete.push_back(concreteState(w, stateWords.cend()));
    if (w != stateWords.cend()) fail("words after the concrete state");
    if (successor) {
        const std::vector<std::string_view> transitionWords = words(listed, true);
        // The loop has no increment of its own: concreteTransition moves t past the words it
        // reads, or faults. An empty line gives no transitions.
        for (auto t = transitionWords.cbegin(); t != transitionWords.cend();)
            contents.concrete.back().transitions.push_back(concreteTransition(t, transitionWords.cend()));
    } else if (!line.empty() && line.back() != ' ') {
        fail("concrete state without its last blank");
    }
    in.expect(".\n");
}

}  // namespace

// Adds at most one entry to faults and leaves earlier entries in place, so one list can serve
// several replies.
ReplyContents readReply(std::string_view command, std::string_view reply,
                        std::vector<std::string>& faults)
{
    ReplyContents contents;
    Cursor in(reply);
    try {
        // modelCheck is handled before the common test for "error", because progress records may
        // precede either outcome.
        if (command == "modelCheck") {
            modelCheckReply(in, contents);
        } else if (in.startsWith("error\n")) {
            in.expect("error\n");
            contents.error = true;
            bodies(in, 1);
        } else {
            in.expect("ok\n");
            if (command == "getInitialState") {
                contents.symbolic.push_back(symbolicState(in));
            } else if (command == "getTransitions") {
                transitionsReply(in, contents);
            } else if (command == "newXMLSystem2" || command == "newXMLSystem3") {
                systemReply(in, command == "newXMLSystem3");
            } else if (command == "concreteGetInitial") {
                concreteReply(in, contents, false);
            } else if (command == "concreteGetSuccessor") {
                concreteReply(in, contents, true);
            } else if (command == "setOptions" || command == "concreteModelCheck") {
                in.expect(".\n");
            } else {
                // Commands without a reader of their own, such as version, must still answer with
                // at least one well-formed body.
                bodies(in, 1);
            }
        }
        // Inside the try, so that leftover text is recorded like any other fault.
        in.end();
    } catch (const Fault& fault) {
        faults.push_back(std::string(command) + ": " + fault.what + " in \"" +
                         Cursor::printable(reply.substr(0, 300)) + "\"");
    }
    return contents;
}

}  // namespace fuzz
