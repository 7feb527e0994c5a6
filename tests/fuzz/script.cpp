#include "script.h"
#include "session.h"

#include <algorithm>
#include <cstdio>

namespace fuzz {

namespace {

// Commands of one session, beyond the model and the options.
constexpr int commandLimit = 14;
// States kept for sending back, the newest ones.
constexpr std::size_t poolLimit = 24;


std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string real(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

template <typename T>
void keep(std::vector<T>& pool, T item)
{
    pool.push_back(std::move(item));
    if (pool.size() > poolLimit) pool.erase(pool.begin());
}

}  // namespace

std::string Script::model()
{
    static constexpr const char* comparisons[] = {"<", "<=", ">", ">=", "=="};
    clocks_ = 1 + int(bytes_.below(3));
    // Every clock bounded in every location keeps the zone graph finite
    // without extrapolation, which may then be switched off.
    bounded_ = bytes_.oneIn(2) || unextrapolated_;
    processes_ = 2 + int(bytes_.below(3));
    locations_.assign(std::size_t(processes_), 0);
    auto clock = [this]() { return "c" + std::to_string(bytes_.below(unsigned(clocks_))); };
    auto constant = [this](unsigned n) { return std::to_string(bytes_.below(n)); };

    std::vector<std::string> clockNames;
    for (int k = 0; k < clocks_; ++k) clockNames.push_back("c" + std::to_string(k));
    std::string text = "<nta>\n<declaration>clock " + joined(clockNames, ", ") +
                       "; int[0,3] v, w; chan a; broadcast chan b; urgent chan u;</declaration>\n";
    std::vector<std::string> names;
    for (int p = 0; p < processes_; ++p) {
        const std::string name = "P" + std::to_string(p);
        names.push_back(name);
        const int count = 2 + int(bytes_.below(3));
        locations_[std::size_t(p)] = count;
        text += "<template>\n<name>" + name + "</name>\n";
        for (int l = 0; l < count; ++l) {
            std::vector<std::string> invariant;
            if (bounded_) {
                for (const std::string& c : clockNames) invariant.push_back(c + " <= " + std::to_string(1 + bytes_.below(6)));
            } else if (bytes_.oneIn(3)) {
                invariant.push_back(clock() + " <= " + std::to_string(1 + bytes_.below(6)));
            }
            const unsigned kind = bytes_.below(8);
            text += "<location id=\"p" + std::to_string(p) + "l" + std::to_string(l) + "\"><name>L" +
                    std::to_string(l) + "</name>" + label("invariant", joined(invariant, " && ")) +
                    (kind == 0 ? "<urgent/>" : kind == 1 ? "<committed/>" : "") + "</location>\n";
        }
        text += "<init ref=\"p" + std::to_string(p) + "l0\"/>\n";
        const int edges = 1 + int(bytes_.below(4));
        for (int e = 0; e < edges; ++e) {
            const std::string source = std::to_string(bytes_.below(unsigned(count)));
            const std::string target = std::to_string(bytes_.below(unsigned(count)));
            static constexpr const char* syncs[] = {"a!", "a?", "b!", "b?", "u!", "u?"};
            const unsigned s = bytes_.below(9);
            const std::string sync = s < 6 ? syncs[s] : "";
            const bool urgent = s == 4 || s == 5;
            std::vector<std::string> guard;
            for (unsigned g = bytes_.below(3); g > 0; --g) {
                switch (bytes_.below(6)) {
                case 0: case 1: case 2:
                    if (!urgent) guard.push_back(clock() + " " + comparisons[bytes_.below(5)] + " " + constant(6));
                    break;
                case 3:
                    if (!urgent && clocks_ > 1)
                        guard.push_back("c0 - c1 " + std::string(comparisons[bytes_.below(5)]) + " " + constant(4));
                    break;
                case 4: guard.push_back("v == " + constant(4)); break;
                default: guard.push_back("w < " + constant(4)); break;
                }
            }
            std::string select;
            std::vector<std::string> update;
            if (bytes_.oneIn(8)) {
                select = "i : int[0,1]";
                update.push_back("w = i");
            }
            for (unsigned u = bytes_.below(3); u > 0; --u) {
                switch (bytes_.below(8)) {
                case 0: case 1: update.push_back(clock() + " = 0"); break;
                case 2: update.push_back("v = (v + 1) % 4"); break;
                case 3: update.push_back("w = " + constant(4)); break;
                case 4: update.push_back(clock() + " = " + std::to_string(1 + bytes_.below(3))); break;
                case 5: update.push_back(bytes_.oneIn(4) ? "v = v + 1" : "w = v"); break;
                default: break;
                }
            }
            text += "<transition><source ref=\"p" + std::to_string(p) + "l" + source +
                    "\"/><target ref=\"p" + std::to_string(p) + "l" + target + "\"/>" +
                    label("select", select) + label("guard", joined(guard, " && ")) +
                    label("synchronisation", sync) + label("assignment", joined(update, ", ")) +
                    "</transition>\n";
        }
        text += "</template>\n";
    }
    text += "<system>system " + joined(names, ", ") + ";</system>\n</nta>";
    models_.push_back(text);
    return text;
}

std::string Script::options()
{
    // The options that choose the search first, where wrong letters hide,
    // each valid; then lines of any kind, faulty ones among them (a faulty
    // line drops the lines after it).
    std::string lines;
    if (!bytes_.oneIn(3)) lines += "order " + std::to_string(bytes_.below(3)) + "\n";
    if (!bytes_.oneIn(3)) lines += "representation " + std::to_string(bytes_.below(4)) + "\n";
    if (bytes_.oneIn(2)) {
        unsigned e = bytes_.below(5);
        if (e == 1 && !bounded_) e = 0;
        unextrapolated_ = unextrapolated_ || e == 1;
        lines += "extrapolation " + std::to_string(e) + "\n";
    }
    if (bytes_.oneIn(2)) lines += "trace " + std::to_string(bytes_.below(4)) + "\n";
    if (bytes_.oneIn(3)) lines += "reduction " + std::to_string(bytes_.below(4)) + "\n";
    if (bytes_.oneIn(3)) lines += "reuse " + std::to_string(bytes_.below(2)) + "\n";
    for (unsigned n = bytes_.below(4); n > 0; --n) {
        switch (bytes_.below(15)) {
        case 0: lines += "order " + std::to_string("0127"[bytes_.below(4)] - '0') + "\n"; break;
        case 1: lines += "trace " + std::to_string(bytes_.below(5)) + "\n"; break;
        case 2: lines += "representation " + std::to_string("01230135"[bytes_.below(8)] - '0') + "\n"; break;
        case 3: lines += "reduction " + std::to_string(bytes_.below(5)) + "\n"; break;
        case 4: {
            unsigned e = bytes_.below(6);
            // Without extrapolation only a bounded model has a finite graph.
            if (e == 1 && !bounded_) e = 0;
            unextrapolated_ = unextrapolated_ || e == 1;
            lines += "extrapolation " + std::to_string(e) + "\n";
            break;
        }
        case 5: {
            static constexpr const char* values[] = {"0", "1", "T", "F", "x"};
            lines += std::string("reuse ") + values[bytes_.below(5)] + "\n";
            break;
        }
        case 6: {
            static constexpr int sizes[] = {5, 10, 16, 20, 27, 40};
            lines += "hashsize " + std::to_string(sizes[bytes_.below(6)]) + "\n";
            break;
        }
        case 7: lines += "zoneFormat " + std::to_string(bytes_.below(3)) + "\n"; break;
        case 8: {
            // Cheap ones, so that a query takes milliseconds, and faulty ones.
            static constexpr const char* sets[] = {
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01",
                "0.1 0.1 0.1 0.1 0.15 0.8 1.2 0.5 4 256 0.05",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 20000",
                "0.05 0.05 0.2 0.2 1.5 0.9 1.1 0 0 4000 0.01",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 100 0.01",
                "0.05 0.05 0.2 0.2 0.2 0.9 1.1 -1",
                "x",
            };
            lines += std::string("statistical ") + sets[bytes_.below(7)] + "\n";
            break;
        }
        case 9: lines += "smcparametric " + std::to_string(bytes_.below(2)) + "\n"; break;
        case 10: lines += "modest " + std::to_string(bytes_.below(2)) + "\n"; break;
        case 11: lines += "unknown 1\n"; break;
        case 12: lines += "order\n"; break;
        case 13: lines += "reuse 1\n"; break;
        default: lines += "order 1\n"; break;
        }
    }
    optionLines_ += lines;
    return "setOptions\n" + lines + ".\n";
}

std::string Script::atom()
{
    auto location = [this]() {
        const unsigned p = bytes_.below(unsigned(processes_));
        return "P" + std::to_string(p) + ".L" + std::to_string(bytes_.below(unsigned(locations_[p])));
    };
    switch (bytes_.below(8)) {
    case 0: case 1: return location();
    case 2: return "v == " + std::to_string(bytes_.below(4));
    case 3: return "w >= " + std::to_string(bytes_.below(4));
    case 4: return "c" + std::to_string(bytes_.below(unsigned(clocks_))) + " <= " + std::to_string(bytes_.below(6));
    case 5: return "c" + std::to_string(bytes_.below(unsigned(clocks_))) + " > " + std::to_string(bytes_.below(6));
    case 6: return location() + " && " + location();
    default: return bytes_.oneIn(2) ? "deadlock" : "true";
    }
}

std::string Script::formula()
{
    switch (bytes_.below(5)) {
    case 0: return atom() + " && " + atom();
    case 1: return atom() + " || " + atom();
    case 2: return "not (" + atom() + ")";
    default: return atom();
    }
}

std::string Script::pathFormula()
{
    switch (bytes_.below(5)) {
    case 0: return "E<> " + formula();
    case 1: return "A[] " + formula();
    case 2: return "E[] " + formula();
    case 3: return "A<> " + formula();
    default: return formula() + " --> " + formula();
    }
}

std::string Script::otherQuery()
{
    switch (bytes_.below(11)) {
    case 0: return "sup: c0";
    case 1: return "sup{" + formula() + "}: v, c" + std::to_string(bytes_.below(unsigned(clocks_)));
    case 2: return "inf{" + formula() + "}: c0, w";
    case 3: return "E<>* " + formula();
    case 4: return "A[]* " + formula();
    case 5: return "Pr[<=10](<> " + formula() + ")";
    case 6: return "Pr[<=10]([] " + formula() + ") >= 0.5";
    case 7: return "simulate 2 [<=10] {v, c0}";
    case 8: return "E[<=10; 3](max: v)";
    case 9: return "A[] not deadlock";
    default: return "E<> P9.L0";
    }
}

std::string Script::damaged(std::string text)
{
    if (text.empty() || !bytes_.oneIn(6)) return text;
    const std::size_t at = bytes_.byte() * text.size() / 256;
    switch (bytes_.below(5)) {
    case 0: text[at] = "-9x1. "[bytes_.below(6)]; break;
    case 1: {
        const std::size_t end = text.find('\n', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        break;
    }
    case 2: text.resize(at); break;
    case 3: text.insert(at, std::to_string(int(bytes_.byte()) * 999983)); break;
    default: text.insert(at, "\n.\n"); break;
    }
    return text;
}

std::string Script::transitionsInput()
{
    if (symbolic_.empty()) return "getInitialState\n";
    const SymbolicText& state = symbolic_[bytes_.below(unsigned(symbolic_.size()))];
    return "getTransitions\n" + damaged(state);
}

std::string Script::successorInput()
{
    if (concrete_.empty()) return "concreteGetInitial\n";
    const ConcreteText& state = concrete_[bytes_.below(unsigned(concrete_.size()))];
    // Mostly a transition the engine listed, after a delay in the window in
    // which its successor exists; otherwise none, which asks for the list.
    const ConcreteTransition* transition = nullptr;
    if (!state.transitions.empty() && !bytes_.oneIn(4))
        transition = &state.transitions[bytes_.below(unsigned(state.transitions.size()))];
    double delay = 0.0;
    if (transition) {
        if (!transition->lowerStrict || transition->upper < transition->lower) delay = transition->lower;
        else if (transition->upper < 1e299) delay = (transition->lower + transition->upper) / 2;
        else delay = transition->lower + 0.5;
        if (delay < 0) delay = 0;
    }
    std::string text = real(delay) + "\n" + std::to_string(state.locations.size());
    for (long l : state.locations) text += " " + std::to_string(l);
    text += "\n" + std::to_string(state.values.size() + state.clocks.size());
    for (long v : state.values) text += " " + std::to_string(v);
    for (std::size_t k = 0; k < state.clocks.size(); ++k)
        text += " " + real(k == 0 ? 0.0 : state.clocks[k] + (state.running[k] ? delay : 0.0));
    text += "\n";
    if (transition) {
        text += std::to_string(transition->edges.size());
        for (const auto& [p, e] : transition->edges) text += " " + std::to_string(p) + " " + std::to_string(e);
    } else {
        text += "0";
    }
    return "concreteGetSuccessor\n" + damaged(text + "\n.\n");
}

bool Script::next(std::string& text, int chunk)
{
    if (ended_) return false;
    if (chunk == 0) {
        // The model is made first: whether it is bounded decides the
        // extrapolations the options may choose.
        const bool third = bytes_.oneIn(4);
        const std::string document = model();
        text = (bytes_.oneIn(8) ? "" : options()) + (third ? "newXMLSystem3\n" : "newXMLSystem2\n") +
               document + "\n.\n";
        return true;
    }
    if (commands_++ >= commandLimit || bytes_.empty()) {
        ended_ = true;
        text = "version\n";
        return true;
    }
    switch (bytes_.below(16)) {
    case 0: case 1: case 2: {
        PathQuery query{models_.size() - 1, pathFormula(), optionLines_, chunk};
        text = "modelCheck\n" + query.query + "\n.\n";
        pathQueries_.push_back(std::move(query));
        break;
    }
    case 3: text = "modelCheck\n" + otherQuery() + "\n.\n"; break;
    case 4: text = "getInitialState\n"; break;
    case 5: case 6: case 7: text = transitionsInput(); break;
    case 8: text = "concreteGetInitial\n"; break;
    case 9: case 10: case 11: text = successorInput(); break;
    case 12: text = options(); break;
    case 13: text = "getSystemInfo\n"; break;
    case 14: {
        static constexpr const char* others[] = {"version\n", "getOptionsInfo\n", "concreteModelCheck\n",
                                                 "getTransitions\n0 \n.\n.\n.\n", "Version\n"};
        text = others[bytes_.below(5)];
        break;
    }
    default:
        // Another model: the states of the last one no longer fit.
        text = (bytes_.oneIn(2) ? "newXMLSystem3\n" : "newXMLSystem2\n") + model() + "\n.\n";
        break;
    }
    return true;
}

void Script::learn(const ReplyContents& contents)
{
    for (const SymbolicText& state : contents.symbolic)
        if (std::find(symbolic_.begin(), symbolic_.end(), state) == symbolic_.end()) keep(symbolic_, state);
    for (const ConcreteText& state : contents.concrete) keep(concrete_, state);
}

}  // namespace fuzz
