/*
 * Turns a system, its states and its coverage counters into text on a caller's stream. A state
 * goes out as one line, locations first and printed variables after them, while the description of
 * the system walks the processes and lets each write its own locations and edges. Coverage lives
 * in the Location and Edge objects rather than in a state: resetCoverage() zeroes the same
 * counters that printCoverage() reads, so a report covers what was counted since the last reset.
 */
#include "verifier/system/system.h"

#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/state.h"

// A null mask shows each process; otherwise a process is shown when its mask entry is non-zero, so
// the mask needs one entry per process. With P in a, Q in b and the mask {0, 1}, the text is "(
// Q.b )".
void System::printLocations(const PublicState& state, std::ostream& os, const char* mask) const
{
    os << "( ";
    for (int32_t p = 0; p < getProcessCount(); ++p) {
        if (mask == nullptr || mask[p] != 0)
            os << getProcess(p)->getName() << "." << state.getLocation(p)->getName() << " ";
    }
    os << ")";
}

void System::printVariables(PublicState& state, std::ostream& os) const
{
    for (int32_t index : printedVariables_) {
        const VariableHandle v = variable(index);
        os << v.getName() << "=" << v.getValue(&state) << " ";
    }
}

// The mask narrows the locations only; the variables in printedVariables_ come out in full
// whichever processes are masked.
void System::printState(PublicState& state, std::ostream& os, const char* mask) const
{
    printLocations(state, os, mask);
    os << " ";
    printVariables(state, os);
    os << "\n";
}

void System::printVariableDescriptions(std::ostream& os) const
{
    for (int32_t i = 0; i < getVariableCount(); ++i) {
        variable(i).describe(os);
        os << std::endl;
    }
}

void System::resetCoverage()
{
    for (int32_t i = 0; i < locationCount(locations_); ++i) {
        Location& location = locationAt(locations_, i);
        location.setEntryCount(0);
        location.setTimeSpent(0.0);
    }
    for (const ProcessRef& process : processes_) {
        for (const EdgeRef& edge : process->getEdges())
            edge->setVisitCount(0);
    }
}

void System::printCoverage(std::ostream& os) const
{
    const auto name = [this](const Location& location) {
        return getProcess(location.getProcessIndex())->getName() + "." + location.getName();
    };
    os << "\nEntered locations:\n";
    for (int32_t i = 0; i < locationCount(locations_); ++i) {
        const Location& location = locationAt(locations_, i);
        os << name(location) << " => " << location.getEntryCount() << "\n";
    }
    os << "\nTime spent in locations:\n";
    for (int32_t i = 0; i < locationCount(locations_); ++i) {
        const Location& location = locationAt(locations_, i);
        os << name(location) << " => " << location.getTimeSpent() << "\n";
    }
    os << "\nVisited edges: \n";
    for (const ProcessRef& process : processes_) {
        for (const EdgeRef& edge : process->getEdges()) {
            edge->writeText(os, 0);
            os << " => " << edge->getVisitCount() << "\n";
        }
    }
}

void System::writeText(std::ostream& os) const
{
    os << "The system has " << getProcessCount() << " processes.\n\n";
    for (const ProcessRef& process : processes_)
        process->writeText(os);
}

void Process::writeText(std::ostream& os) const
{
    os << "Process: " << name_ << "\n";
    os << "  Process with " << locations_.size() << " states.\n";
    os << "States:\n";
    // A slot of locations_ can be null and has to be passed over before the pointer is used.
    for (const Location* location : locations_) {
        if (location == nullptr)
            continue;
        if (location->isLoopEntry())
            os << "  +" << location->getName() << "+ ";
        else
            os << "  " << location->getName() << " ";
        location->writeInvariant(os);
        os << std::endl;
    }
    os << "Edges: \n";
    for (const EdgeRef& edge : edges_) {
        os << "  ";
        edge->writeText(os, 0);
        os << std::endl;
    }
    os << std::endl;
}
