// Model documents written from a few lines of a test: templates of places
// and steps, the global declarations and the system line. Label texts are
// escaped, so they are written as the model has them.
#pragma once

#include "../xml_text.h"

#include <string>
#include <vector>

namespace korven_test {

struct Place
{
    const char* name;
    const char* invariant = "";
    bool committed = false;
    // A branchpoint: left at once by one of its steps, drawn by weight.
    bool branch = false;
    bool urgent = false;
};

struct Step
{
    const char* source;
    const char* target;
    const char* guard = "";
    const char* update = "";
    const char* sync = "";
    const char* probability = "";
    const char* select = "";
};

inline std::string label(const char* kind, const std::string& text)
{
    return text.empty() ? ""
                        : "<label kind=\"" + std::string(kind) + "\">" + xmlEscaped(text) + "</label>";
}

// A template; its first place is its initial location.
inline std::string automaton(const std::string& name, const std::string& parameters,
                             const std::string& declarations, const std::vector<Place>& places,
                             const std::vector<Step>& steps)
{
    std::string text = "<template><name>" + name + "</name>";
    if (!parameters.empty())
        text += "<parameter>" + xmlEscaped(parameters) + "</parameter>";
    text += "<declaration>" + xmlEscaped(declarations) + "</declaration>\n";
    for (const Place& p : places)
        if (!p.branch)
            text += "<location id=\"" + std::string(p.name) + "\"><name>" + p.name + "</name>" +
                    label("invariant", p.invariant) + (p.urgent ? "<urgent/>" : "") +
                    (p.committed ? "<committed/>" : "") +
                    "</location>\n";
    for (const Place& p : places)
        if (p.branch)
            text += "<branchpoint id=\"" + std::string(p.name) + "\"/>\n";
    text += "<init ref=\"" + std::string(places.front().name) + "\"/>\n";
    for (const Step& s : steps)
        text += "<transition><source ref=\"" + std::string(s.source) + "\"/><target ref=\"" +
                s.target + "\"/>" + label("select", s.select) + label("guard", s.guard) +
                label("synchronisation", s.sync) + label("assignment", s.update) +
                label("probability", s.probability) +
                "</transition>\n";
    return text + "</template>\n";
}

inline std::string document(const std::string& declarations, const std::string& templates,
                            const std::string& system)
{
    return "<nta><declaration>" + xmlEscaped(declarations) + "</declaration>\n" + templates +
           "<system>" + xmlEscaped(system) + "</system></nta>\n";
}

}  // namespace korven_test
