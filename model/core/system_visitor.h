// The one walk over a whole TimedAutomataSystem and the visitor it drives.
//
// Order: visitSystemBefore; the global declarations; each template (its own
// declarations, then its edges, messages, updates and conditions) unless
// visitTemplateBefore refuses it; the templates, instances and processes in
// the order of the global scope; the global IO declarations, progress
// measures and gantt charts; visitSystemAfter.
#pragma once

#include "model/core/system.h"

namespace ZEPH {

class SystemVisitor
{
public:
    virtual ~SystemVisitor() = default;
    virtual void visitSystemBefore(TimedAutomataSystem*) {}
    virtual void visitSystemAfter(TimedAutomataSystem*) {}
    virtual void visitVariable(varrec_t&) {}
    /// False skips the template's declarations and elements.
    virtual bool visitTemplateBefore(automaton_t&) { return true; }
    virtual void visitTemplateAfter(automaton_t&) {}
    virtual void visitLocation(locrec_t&) {}
    virtual void visitEdge(edgerec_t&) {}
    virtual void visitInstance(instantiation_t&) {}
    virtual void visitProcess(instantiation_t&) {}
    virtual void visitFunction(funrec_t&) {}
    virtual void visitTypeDef(sym_t) {}
    virtual void visitIODecl(iorec_t&) {}
    virtual void visitProgressMeasure(progressrec_t&) {}
    virtual void visitGanttChart(ganttrec_t&) {}
    virtual void visitInstanceLine(lifeline_t&) {}
    virtual void visitMessage(lscmsg_t&) {}
    virtual void visitCondition(lsccond_t&) {}
    virtual void visitUpdate(lscupdate_t&) {}
};

/// The declaration walk over one scope: type names, variables, locations,
/// functions and instance lines, in scope order.
void visitDeclarations(SystemVisitor& visitor, scope_t scope);

}  // namespace ZEPH
