// Model records written back as modelling-language text, and the small
// utilities over the simulation regions of live sequence charts.
#include "model/core/statement.h"
#include "model/core/system.h"

namespace ZEPH {

namespace {

std::string text(const expr_t& e)
{
    return e.toString(false);
}

// Drops the ", " that follows the last item of a list.
void dropSeparator(std::string& s)
{
    // The size test keeps the start index from wrapping below zero. Text without a trailing
    // separator, such as "f(" of an empty list, stays as it is.
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ", ") == 0) {
        s.erase(s.size() - 2);
    }
}

// Points element at the record of the given number; leaves it as it was when
// there is none.
template <class Record>
void selectNumbered(std::deque<Record>& records, int32_t number, Record*& element)
{
    // The first match wins if a number occurs twice. The pointer leads into the caller's deque, so
    // it holds only while that record exists; appending to a std::deque does not move its
    // elements.
    for (Record& r : records) {
        if (r.nr == number) {
            element = &r;
            return;
        }
    }
}

// A region element counts as absent when its pointer is null or when it points at a record
// numbered -1.
template <class Record>
bool present(const Record* r)
{
    return r != nullptr && r->nr != -1;
}

}  // namespace

std::string locrec_t::toString() const
{
    return "LOCATION (" + uid.getName() + ", " + text(invariant) + ")";
}

std::string edgerec_t::toString() const
{
    // A branchpoint end is written by its name alone.
    auto end = [](const locrec_t* l, const branchrec_t* b) {
        // A location takes precedence over a branchpoint; with neither set, the end is written as
        // an empty string.
        if (l != nullptr) {
            return l->toString();
        }
        return b != nullptr ? b->uid.getName() : std::string();
    };
    return "EDGE (" + end(src, srcb) + " " + end(dst, dstb) + ")\n" + "\t" + text(guard) + ", " +
           text(sync) + ", " + text(assign);
}

std::string varrec_t::toString() const
{
    type_t type = uid.getType();
    std::string t = type.toShortString();
    std::string result;
    const auto bracket = t.find('[');
    // The name goes in front of the first bracket of an array type: type text "int[3]" and name
    // "a" give "int a[3]". A bracket in the text of a non-array type stays with the type.
    if (type.is(ARRAY) && bracket != std::string::npos) {
        result = t.substr(0, bracket) + " " + uid.getName() + t.substr(bracket);
    } else {
        result = t + " " + uid.getName();
    }
    if (!expr.empty()) {
        result += " = " + text(expr);
    }
    return result;
}

std::string funrec_t::toString() const
{
    type_t type = uid.getType();
    std::string result = type.getChild(0).toShortString() + " " + uid.getName() + "(";
    // Child 0 is the return type, so parameters start at index 1. Children without a label are
    // left out of the parameter list.
    for (uint32_t i = 1; i < type.getSize(); ++i) {
        const std::string& label = type.getLabel(i);
        if (!label.empty()) {
            result += type.getChild(i).toShortString() + " " + label + ", ";
        }
    }
    dropSeparator(result);
    result += ")\n{\n";
    for (const varrec_t& v : variables) {
        result += "    " + v.toString() + ";\n";
    }
    // Without a body, only the local variables appear between the braces. The body writes its own
    // indentation and line ends.
    if (body != nullptr) {
        result += body->toString("    ");
    }
    result += "}";
    return result;
}

// Constants and variables share one list. This method prints the entries of kind CONSTANT, and
// variablesToString prints the others.
std::string declarations_t::constantsToString() const
{
    if (variables.empty()) {
        return "";
    }
    std::string result = "// constants\n";
    for (const varrec_t& v : variables) {
        if (v.uid.getType().getKind() == CONSTANT) {
            result += v.toString() + ";\n";
        }
    }
    return result;
}

std::string declarations_t::typedefsToString() const
{
    std::string result;
    // An empty frame is turned away before its size is asked for.
    if (frame.empty()) {
        return result;
    }
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        type_t type = frame.getSymbol(i).getType();
        if (type.getKind() == TYPEDEF) {
            // The heading is added with the first typedef found, so a frame without any gives an
            // empty string.
            if (result.empty()) {
                result = "// type definitions\n";
            }
            result += type.toShortString() + ";\n";
        }
    }
    return result;
}

std::string declarations_t::variablesToString(bool skipFirst) const
{
    auto it = variables.begin();
    // Drops the first entry whatever its kind. If it was the only one, the result is empty and
    // carries no heading.
    if (skipFirst && it != variables.end()) {
        ++it;
    }
    if (it == variables.end()) {
        return "";
    }
    std::string result = "// variables\n";
    for (; it != variables.end(); ++it) {
        if (it->uid.getType().getKind() != CONSTANT) {
            result += it->toString() + ";\n";
        }
    }
    return result;
}

std::string declarations_t::functionsToString() const
{
    if (functions.empty()) {
        return "";
    }
    std::string result = "// functions\n";
    for (const funrec_t& f : functions) {
        result += f.toString() + "\n\n";
    }
    return result;
}

// The sections follow a fixed order, and the newlines between them are written even when sections
// are empty: with nothing declared the result is three newlines.
std::string declarations_t::toString(bool skipFirst) const
{
    return constantsToString() + "\n" + typedefsToString() + "\n" + variablesToString(skipFirst) +
           "\n" + functionsToString();
}

// Lines come in the order of the mapping, not in parameter order, and each one ends with a
// newline, the last included.
std::string instantiation_t::mappingToString() const
{
    std::string result;
    for (const auto& [parameter, argument] : mapping) {
        result += parameter.getName() + " = " + text(argument) + "\n";
    }
    return result;
}

std::string instantiation_t::parametersToString() const
{
    std::string result;
    if (parameters.empty()) {
        return result;
    }
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        sym_t p = parameters.getSymbol(i);
        result += p.getType().toShortString() + " " + p.getName() + ", ";
    }
    dropSeparator(result);
    return result;
}

std::string instantiation_t::argumentsToString() const
{
    std::string result;
    if (parameters.empty()) {
        return result;
    }
    // Walks the parameters rather than the mapping, so the arguments come out in declaration
    // order. A parameter with no argument is passed over, which can make this list shorter than
    // that of parametersToString.
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        auto it = mapping.find(parameters.getSymbol(i));
        if (it != mapping.end()) {
            result += text(it->second) + ", ";
        }
    }
    dropSeparator(result);
    return result;
}

// A condition may be anchored to several lifelines, and one matching anchor is enough. Lifelines
// are compared by number, not by address, and null anchors are skipped. When nothing matches, out
// keeps its former value.
bool automaton_t::findCondition(const lifeline_t& line, int32_t location, lsccond_t*& out)
{
    for (lsccond_t& c : conditions) {
        if (c.location != location) {
            continue;
        }
        for (const lifeline_t* anchor : c.anchors) {
            if (anchor != nullptr && anchor->nr == line.nr) {
                out = &c;
                return true;
            }
        }
    }
    return false;
}

// Works like findCondition, except that an update has a single anchor.
bool automaton_t::findUpdate(const lifeline_t& line, int32_t location, lscupdate_t*& out)
{
    for (lscupdate_t& u : updates) {
        if (u.location == location && u.anchor != nullptr && u.anchor->nr == line.nr) {
            out = &u;
            return true;
        }
    }
    return false;
}

// The order of the lines decides: the first one with an update at the location supplies the
// result. The pointers in the list must not be null, since each is dereferenced.
bool automaton_t::findUpdateOfAny(const std::vector<lifeline_t*>& lines, int32_t location,
                                  lscupdate_t*& out)
{
    for (const lifeline_t* line : lines) {
        if (findUpdate(*line, location, out)) {
            return true;
        }
    }
    return false;
}

// Reads the location from the first element present, in the order message, condition, update. An
// empty region answers -1.
int32_t simregion_t::getLoc() const
{
    if (present(message)) {
        return message->location;
    }
    if (present(condition)) {
        return condition->location;
    }
    if (present(update)) {
        return update->location;
    }
    return -1;
}

// Uses the same precedence as getLoc, so both answers come from the same element. An empty region
// counts as outside the prechart.
bool simregion_t::isInPrechart() const
{
    if (present(message)) {
        return message->isInPrechart;
    }
    if (present(condition)) {
        return condition->isInPrechart;
    }
    if (present(update)) {
        return update->isInPrechart;
    }
    return false;
}

// An unknown number does not clear an earlier choice. The same holds for setCondition and
// setUpdate.
void simregion_t::setMessage(std::deque<lscmsg_t>& messages, int32_t number)
{
    selectNumbered(messages, number, message);
}

void simregion_t::setCondition(std::deque<lsccond_t>& conditions, int32_t number)
{
    selectNumbered(conditions, number, condition);
}

void simregion_t::setUpdate(std::deque<lscupdate_t>& updates, int32_t number)
{
    selectNumbered(updates, number, update);
}

std::string simregion_t::toString() const
{
    // Each element adds a trailing blank, and the last one is removed at the end: a message
    // labelled "a" gives "s(m:a)", a hot condition labelled "x" gives "s(c: HOT x)", and an empty
    // region gives "s()".
    std::string result = "s(";
    if (present(message)) {
        result += "m:" + text(message->label) + " ";
    }
    if (present(condition)) {
        result += "c:";
        if (condition->isHot) {
            result += " HOT ";
        }
        result += text(condition->label) + " ";
    }
    if (present(update)) {
        result += "u:" + text(update->label) + " ";
    }
    // An empty region keeps its "(": only the blank after an element goes.
    if (result.back() == ' ') {
        result.pop_back();
    }
    return result + ")";
}

}  // namespace ZEPH
