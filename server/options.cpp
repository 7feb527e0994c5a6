#include "server/options.h"

#include "server/commands.h"
#include "server/session.h"
#include "server/protocol.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace server {

void writeStatisticalDefaults(Options& block)
{
    block.deltaMinus = 0.01;
    block.deltaPlus = 0.01;
    block.dt = 0.01;
    block.alpha = 0.05;
    block.beta = 0.05;
    block.epsilon = 0.05;
    block.u0 = 0.9;
    block.u1 = 1.1;
    block.bucketWidth = base::Decimal();
    block.bucketCount = 0;
    block.resolution = 4000;
    block.samplingTime = 0.0;
}

namespace {

// Perfect hash over the option names: slot = length + weight(first char).
constexpr std::size_t optionSlots = 21;

constexpr unsigned optionWeight(unsigned char c)
{
    switch (c) {
    case 'e': return 5;
    case 'o': return 15;
    case 't': return 10;
    case 'h': case 'm': case 'r': case 's': case 'z': return 0;
    default: return optionSlots;
    }
}

constexpr OptionRow optionTable[optionSlots] = {
    {"", {}}, {"", {}}, {"", {}}, {"", {}}, {"", {}},
    {"reuse", Option::reuse},                    // 5
    {"modest", Option::modest},                  // 6
    {"", {}},
    {"hashsize", Option::hashsize},              // 8
    {"reduction", Option::reduction},            // 9
    {"zoneFormat", Option::zoneFormat},          // 10
    {"statistical", Option::statistical},        // 11
    {"", {}},
    {"smcparametric", Option::smcparametric},    // 13
    {"representation", Option::representation}, // 14
    {"trace", Option::trace},                    // 15
    {"", {}}, {"", {}},
    {"extrapolation", Option::extrapolation},    // 18
    {"", {}},
    {"order", Option::order},                    // 20
};

// Option lines are read up to this many characters.
constexpr std::size_t optionLineLimit = 98;

std::string_view trimmed(std::string_view text)
{
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The whole value (white space around it aside) is one decimal integer
// within the int32 range, or the option is refused by its name: a prefix
// read as a number ("1e3" as 1, "0x10" as 0) would set what the client did
// not ask for.
int32_t readInteger(std::string_view value, const char* option)
{
    const std::string_view text = trimmed(value);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t magnitude = 0;
    bool fits = i < text.size();
    for (; i < text.size() && fits; ++i) {
        fits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        magnitude = magnitude * 10 + (text[i] - '0');
        fits = fits && magnitude <= limit;
    }
    if (!fits) throw ProtocolError("Bad integer value for option %s", option);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The whole value, as for integers: judged by its first character alone,
// "reuse Frog" would switch reuse off and "reuse 10" on without a word.
// The spelled-out words a client may send for T and F are taken too.
bool readBoolean(std::string_view value, const char* option)
{
    const std::string_view text = trimmed(value);
    for (std::string_view yes : {"1", "T", "True", "TRUE"})
        if (text == yes) return true;
    for (std::string_view no : {"0", "F", "False", "FALSE"})
        if (text == no) return false;
    throw ProtocolError("Protocol violation: T, F, 0 or 1 expected for option %s", option);
}

// One decimal number, wholly: a sign, digits with a fraction, an exponent.
// Hexadecimal, "inf" and "nan", which stream extraction also takes, are not
// numbers a client writes.
bool isDecimal(std::string_view text)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// Reads the ten or eleven statistical parameters and stores them only when
// every one passes: a refused line changes nothing, so that a client never
// runs with half of what it sent and half of what it had. Each value must be
// wholly a decimal number within the range that "getOptionsInfo" announces
// for it (and that the checkers can work with).
void setStatistical(Options& options, std::string_view text)
{
    std::vector<std::string> words;
    {
        std::istringstream in{std::string(text)};
        for (std::string word; in >> word;) words.push_back(word);
    }
    constexpr std::size_t least = 10;
    constexpr std::size_t most = 11;
    // The checks below name each parameter; one past the given values is
    // the first that is missing.
    static constexpr const char* names[most] = {
        "deltaMinus", "deltaPlus", "alpha", "beta", "epsilon", "u0", "u1",
        "histogram bucket width", "histogram bucket count", "resolution", "dt"};
    auto word = [&words](std::size_t i) -> const std::string& { return words[i]; };
    auto bad = [](std::size_t i) {
        return ProtocolError("Bad value for statistical parameter %s", names[i]);
    };
    // Each given value in order, so the first faulty one is named even when
    // the line is also short.
    auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    auto whole = [](double v) { return v == std::floor(v); };
    Options next = options;
    double* const probabilities[] = {&next.deltaMinus, &next.deltaPlus, &next.alpha,
                                     &next.beta, &next.epsilon};
    const std::size_t given = std::min(words.size(), most);
    for (std::size_t i = 0; i < given; ++i) {
        if (!isDecimal(word(i))) {
            if (i == 9) throw ProtocolError("Resolution should be a whole number between 256 and 20000");
            throw bad(i);
        }
        const double v = std::strtod(word(i).c_str(), nullptr);
        if (i < 5) {
            if (!within(v, 1e-99, 1.0) || v == 1.0) throw bad(i);
            *probabilities[i] = v;
        } else if (i == 5) {
            if (!within(v, 1e-99, 1e99)) throw bad(i);
            next.u0 = v;
        } else if (i == 6) {
            if (!within(v, 1e-99, 1e99)) throw bad(i);
            // The comparison test needs an indifference region between the ratios.
            if (!(v > next.u0)) throw ProtocolError("Bad value for statistical parameter u1: not above u0");
            next.u1 = v;
        } else if (i == 7) {
            // Kept exact: where a value lies among multiples of the width
            // is decided on what the client wrote. A width above 0 that no
            // double comes near is out of range like one above 1e9.
            const std::optional<base::Decimal> width = base::Decimal::parse(word(i));
            if (!within(v, 0.0, 1e9) || !width || (!width->isZero() && !(width->nearest() > 0)))
                throw bad(i);
            next.bucketWidth = *width;
        } else if (i == 8) {
            if (!within(v, 0.0, 2000.0) || !whole(v)) throw bad(i);
            next.bucketCount = static_cast<int32_t>(v);
        } else if (i == 9) {
            if (!within(v, 256.0, 20000.0) || !whole(v))
                throw ProtocolError("Resolution should be a whole number between 256 and 20000");
            next.resolution = static_cast<int32_t>(v);
        } else {
            if (!within(v, 1e-10, 0.1)) throw bad(i);
            next.dt = v;
        }
    }
    if (words.size() < least)
        throw ProtocolError("Missing value for statistical parameter %s: the option takes %zu or %zu numbers, %zu given",
                            names[words.size()], least, most, words.size());
    if (words.size() > most)
        throw ProtocolError("Too many values for option statistical: it takes %zu or %zu numbers, %zu given",
                            least, most, words.size());
    options = next;
}

void applyOption(Session& session, const OptionRow& row, std::string_view value)
{
    Options& options = session.options;
    const char* const name = row.name;
    switch (row.number) {
    case Option::order: {
        int32_t v = readInteger(value, name);
        if (v < 0 || v > 2) throw ProtocolError("Invalid setting for order option");
        if (SearchOrder(v) != options.order) {
            session.dropModelChecker();
            options.order = SearchOrder(v);
        }
        break;
    }
    case Option::reduction: {
        int32_t v = readInteger(value, name);
        if (v == int32_t(options.reduction)) break;
        if (v < 0 || v > 3) throw ProtocolError("Invalid reduction");
        session.dropModelChecker();
        options.reduction = Reduction(v);
        break;
    }
    case Option::representation: {
        int32_t v = readInteger(value, name);
        // A representation no list is made for could only fail later, at
        // the next model or query.
        if (v < 0 || v > 3) throw ProtocolError("Invalid representation");
        if (Representation(v) != options.representation) {
            session.dropModelChecker();
            options.representation = Representation(v);
        }
        break;
    }
    case Option::reuse: {
        bool v = readBoolean(value, name);
        if (v != options.reuse) {
            session.dropModelChecker();
            options.reuse = v;
        }
        break;
    }
    case Option::trace: {
        struct Trace { TraceKind kind; TraceCriterion criterion; };
        static constexpr Trace traces[] = {
            {TraceKind::none, TraceCriterion::none},
            {TraceKind::some, TraceCriterion::none},
            {TraceKind::optimal, TraceCriterion::shortest},
            {TraceKind::optimal, TraceCriterion::fastest},
        };
        int32_t v = readInteger(value, name);
        if (v < 0 || v > 3) throw ProtocolError("Invalid setting for trace option");
        if (traces[v].kind != options.traceKind || traces[v].criterion != options.traceCriterion) {
            options.traceKind = traces[v].kind;
            options.traceCriterion = traces[v].criterion;
            session.dropModelChecker();
        }
        break;
    }
    case Option::extrapolation: {
        int32_t v = readInteger(value, name);
        if (v < 0 || v > 4) throw ProtocolError("Invalid setting for extrapolation option");
        if (Extrapolation(v) != options.extrapolation) {
            session.dropModelChecker();
            options.extrapolation = Extrapolation(v);
        }
        break;
    }
    case Option::zoneFormat: {
        int32_t v = readInteger(value, name);
        if (v == session.zoneFormat) break;
        if (v < 0 || v > 1) throw ProtocolError("Invalid zone format");
        session.dropModelChecker();
        session.zoneFormat = v;
        break;
    }
    case Option::hashsize: {
        int32_t v = readInteger(value, name);
        if (v < 5 || v > 32) throw ProtocolError("Invalid setting for hashsize option");
        session.dropModelChecker();
        options.hashsize = v;
        break;
    }
    case Option::statistical:
        session.dropModelChecker();
        setStatistical(options, value);
        break;
    case Option::smcparametric:
        options.smcparametric = readBoolean(value, name);
        break;
    case Option::modest:
        options.modest = readBoolean(value, name);
        break;
    }
}

}  // namespace

const OptionRow* lookupOption(const char* name, std::size_t length)
{
    if (length < 5 || length > 14) return nullptr;
    std::size_t slot = length + optionWeight(static_cast<unsigned char>(name[0]));
    if (slot >= optionSlots) return nullptr;
    const OptionRow& row = optionTable[slot];
    if (std::strlen(row.name) != length || std::memcmp(row.name, name, length) != 0) return nullptr;
    return &row;
}

void setOptions(Session& session)
{
    std::string line;
    try {
        for (;;) {
            readLine(line, optionLineLimit);
            if (line == ".") {
                std::cout << "ok\n.\n";
                std::cout.flush();
                return;
            }
            if (line.find('\0') != std::string::npos) throw ProtocolError("Option line holds a NUL byte");
            std::string_view text = line;
            std::size_t blank = text.find(' ');
            std::string_view name = text.substr(0, blank);
            std::string_view value;
            if (blank != std::string_view::npos) {
                value = text.substr(blank);
                value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
            }
            const OptionRow* row = lookupOption(name.data(), name.size());
            if (value.empty()) {
                // A known name is named back; any other text may hold what
                // a reply cannot carry.
                if (row) throw ProtocolError("$syntax_error: no value for option %s", row->name);
                throw ProtocolError("$syntax_error: an option line is a name, a blank and a value");
            }
            if (row) applyOption(session, *row, value);
        }
    } catch (...) {
        // The lines after the failing one are this command's: they are read
        // up to the dot line and not applied, so that none of them is taken
        // for a command.
        while (!inputEnded()) {
            readLine(line, optionLineLimit);
            if (line == ".") break;
        }
        throw;
    }
}

const char* optionsDescription()
{
    return "<?xml version='1.0' encoding='UTF-8'?>"
           "<server>"
           "<option name='order' type='choice' default='0' display='m_option_searchOrder'>"
           "<choice name='0' display='m_option_breadthFirst'/>"
           "<choice name='1' display='m_option_depthFirst'/>"
           "<choice name='2' display='m_option_randomDepthFirst'/>"
           "</option>"
           "<option name='reduction' type='choice' default='1' display='m_option_reduction'>"
           "<choice name='0' display='m_option_none'/>"
           "<choice name='1' display='m_option_conservative'/>"
           "<choice name='2' display='m_option_aggressive'/>"
           "<choice name='3' display='m_option_extreme'/>"
           "</option>"
           "<option name='representation' type='choice' default='0' display='m_option_representation'>"
           "<choice name='0' display='m_option_DBM'/>"
           "<choice name='1' display='m_option_compact'/>"
           "<choice name='2' display='m_option_underApproximation'/>"
           "<choice name='3' display='m_option_overApproximation'/>"
           "</option>"
           "<option name='trace' type='choice' default='0' display='m_option_trace'>"
           "<choice name='0' display='m_option_none'/>"
           "<choice name='1' display='m_option_some'/>"
           "<choice name='2' display='m_option_shortest'/>"
           "<choice name='3' display='m_option_fastest'/>"
           "</option>"
           "<option name='extrapolation' type='choice' default='0' display='m_option_extrapolation'>"
           "<choice name='0' display='m_option_automatic'/>"
           "<choice name='1' display='m_option_none'/>"
           "<choice name='2' display='m_option_difference'/>"
           "<choice name='3' display='m_option_local'/>"
           "<choice name='4' display='m_option_lowerUpper'/>"
           "</option>"
           "<option name='hashsize' type='choice' default='27' display='m_option_hashSize'>"
           "<choice name='25' display='4MB'/>"
           "<choice name='27' display='16MB'/>"
           "<choice name='29' display='64MB'/>"
           "<choice name='31' display='256MB'/>"
           "<choice name='32' display='512MB'/>"
           "</option>"
           "<option name='reuse' type='boolean' default='1' display='m_option_reuse'/>"
           "<option name='smcparametric' type='boolean' default='1' display='m_option_smc_param'/>"
           "<option name='modest' type='boolean' default='0' display='Modest'/>"
           "<option name='statistical' type='parameterset' display='m_option_statistical'>"
           "<parameter name='0' display='m_option_delta_minus' type='decimal' rangemin='1e-99' rangemax='1' default='0.01' fracmin='1' fracmax='9'/>"
           "<parameter name='1' display='m_option_delta_plus' type='decimal' rangemin='1e-99' rangemax='1' default='0.01' fracmin='1' fracmax='9'/>"
           "<parameter name='2' display='m_option_alpha' type='decimal' rangemin='1e-99' rangemax='1' default='0.05' fracmin='1' fracmax='9'/>"
           "<parameter name='3' display='m_option_beta' type='decimal' rangemin='1e-99' rangemax='1' default='0.05' fracmin='1' fracmax='9'/>"
           "<parameter name='4' display='m_option_epsilon' type='decimal' rangemin='1e-99' rangemax='1' default='0.05' fracmin='1' fracmax='9'/>"
           "<parameter name='5' display='m_option_u0' type='decimal' rangemin='1e-99' rangemax='1e99' default='0.9' fracmin='1' fracmax='9'/>"
           "<parameter name='6' display='m_option_u1' type='decimal' rangemin='1e-99' rangemax='1e99' default='1.1' fracmin='1' fracmax='9'/>"
           "<parameter name='7' display='m_option_bucket_width' type='decimal' rangemin='0' rangemax='1e9' default='0' fracmin='1' fracmax='9'/>"
           "<parameter name='8' display='m_option_bucket_count' type='decimal' rangemin='0' rangemax='2000' default='0' fracmin='0' fracmax='0'/>"
           "<parameter name='9' display='m_option_resolution' type='decimal' rangemin='256' rangemax='20000' default='1280' fracmin='0' fracmax='0'/>"
           "<parameter name='10' display='m_option_dt' type='decimal' rangemin='1e-10' rangemax='1e-1' default='0.01' fracmin='1' fracmax='9'/>"
           "</option>"
           "</server>";
}

void getOptionsInfo(Session&)
{
    std::cout << "ok\n";
    writeDotDoubled(optionsDescription());
    std::cout << ".\n";
}

}  // namespace server
