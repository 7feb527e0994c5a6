/*
 * Drives a SystemVisitor through a TimedAutomataSystem by turning untyped scope symbols into typed
 * callbacks. A symbol's data is a void pointer, and the symbol's type alone decides which record
 * it is cast to, so the kind tests and the casts must stay in step. One declaration walk serves
 * both the global scope and the scope of each accepted template. It passes over symbols such as
 * processes, which a second pass over the global scope reports once the templates are done.
 */
#include "model/core/system_visitor.h"

namespace ZEPH {

void visitDeclarations(SystemVisitor& visitor, scope_t scope)
{
    // The size is read on every round: a visit may declare further symbols.
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        sym_t s = scope.getSymbol(i);
        type_t declared = s.getType();
        // Tested on the type as declared, before arrays are stripped. The symbol itself is handed
        // over, so a type name needs no data record.
        if (declared.getKind() == TYPEDEF) {
            visitor.visitTypeDef(s);
            continue;
        }
        void* d = s.getData();
        // Arrays are reduced to their element type, so an array of clocks is reported once, as one
        // variable.
        type_t t = declared.stripArray();
        if (t.is(INT) || t.is(BOOL) || t.is(CLOCK) || t.is(CHANNEL) || t.is(SCALAR) ||
            t.getKind() == RECORD) {
            if (d != nullptr) {
                visitor.visitVariable(*static_cast<varrec_t*>(d));
                continue;
            }
        }
        if (d == nullptr) {
            continue;  // parameters and selects carry no record
        }
        if (t.is(LOCATION)) {
            visitor.visitLocation(*static_cast<locrec_t*>(d));
        } else if (t.is(FUNCTION)) {
            visitor.visitFunction(*static_cast<funrec_t*>(d));
        } else if (t.is(INSTANCE_LINE)) {
            visitor.visitInstanceLine(*static_cast<lifeline_t*>(d));
        }
    }
}

void TimedAutomataSystem::accept(SystemVisitor& visitor)
{
    visitor.visitSystemBefore(this);
    visitDeclarations(visitor, globals.frame);

    for (automaton_t& t : templates) {
        // A refusal skips visitTemplateAfter as well, so a visitor must not rely on the two calls
        // being paired.
        if (!visitor.visitTemplateBefore(t)) {
            continue;
        }
        visitDeclarations(visitor, t.frame);
        for (edgerec_t& e : t.edges) {
            visitor.visitEdge(e);
        }
        for (lscmsg_t& m : t.messages) {
            visitor.visitMessage(m);
        }
        for (lscupdate_t& u : t.updates) {
            visitor.visitUpdate(u);
        }
        for (lsccond_t& c : t.conditions) {
            visitor.visitCondition(c);
        }
        visitor.visitTemplateAfter(t);
    }

    // Templates, instances and processes in the order of the global scope.
    for (uint32_t i = 0; i < globals.frame.getSize(); ++i) {
        sym_t s = globals.frame.getSymbol(i);
        void* d = s.getData();
        type_t t = s.getType().stripArray();
        if (d == nullptr) {
            continue;
        }
        if (t.is(PROCESS) || t.is(PROCESS_SET)) {
            visitor.visitProcess(*static_cast<instantiation_t*>(d));
        } else if (t.is(INSTANCE) || t.is(LSC_INSTANCE)) {
            visitor.visitInstance(*static_cast<instantiation_t*>(d));
        }
    }

    for (iorec_t& io : globals.iodecl) {
        visitor.visitIODecl(io);
    }
    for (progressrec_t& p : globals.progress) {
        visitor.visitProgressMeasure(p);
    }
    for (ganttrec_t& g : globals.ganttChart) {
        visitor.visitGanttChart(g);
    }
    visitor.visitSystemAfter(this);
}

}  // namespace ZEPH
