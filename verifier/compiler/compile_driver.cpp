// The order in which a model is compiled, and the questions the model
// checker asks of the compilation afterwards.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

// The instances a process declaration stands for: one per combination of
// the values of its free parameters, whose ranges are on its levels of the
// layout table. Counted in 64 bits, so that wide parameters cannot wrap to
// a small count.
uint64_t instanceCount(const proc_t& declaration, Symbol* node)
{
    uint64_t count = 1;
    Symbol* level = node;
    for (int32_t k = 0; k < declaration.unbound && level != nullptr; ++k) {
        const int64_t values = int64_t(level->upper) - int64_t(level->lower) + 1;
        if (values <= 0)
            return 0;
        count *= uint64_t(values);
        // Stop before the product itself could wrap: it is refused anyway.
        if (count > LocationTable::maxLocations)
            return count;
        level = level->firstChild.get();
    }
    return count;
}

Symbol* declarationNode(Symbol* scope, const proc_t& declaration)
{
    Symbol* node = scope->find(declaration.uid);
    if (node == nullptr)
        throw Bug("Process declaration without layout");
    return node;
}

} // namespace

SystemRef Compiler::compile()
{
    try {
        createSystem();

        bool globalState = false;
        for (Symbol* child = root_->firstChild.get(); child != nullptr; child = child->next.get()) {
            computeSize(child);
            reserveCells(child, true);
            computeInitialValues(child);
            if (layoutVariables(nullptr, "", child))
                globalState = true;
        }

        uint64_t locations = 0;
        for (const proc_t& declaration : model_->getProcesses()) {
            Symbol* node = declarationNode(scope_, declaration);
            const uint64_t templateLocations =
                declaration.templ != nullptr ? declaration.templ->locations.size() : 0;
            locations += instanceCount(declaration, node) * templateLocations;
            if (locations > LocationTable::maxLocations)
                throw CompileError("Cannot handle systems with more than 16777216 locations",
                                   noText.first, noText.second);
        }
        system_->setNumberOfLocations(uint32_t(locations));

        for (const proc_t& declaration : model_->getProcesses()) {
            // A process set over a scalar set lays its processes out for
            // the set's values.
            for (int32_t j = 0; j < declaration.unbound; ++j) {
                const type_t parameter = declaration.parameters.getSymbol(uint32_t(j)).getType();
                if (parameter.is(SCALAR))
                    cellBudget_.reserve(scalarsetRecordBytes(parameter, true), 0);
            }
        }
        for (const proc_t& declaration : model_->getProcesses()) {
            Symbol* node = declarationNode(scope_, declaration);
            std::vector<int32_t> arguments;
            compileProcess(node->name, node, arguments);
        }

        declarations_t& globals = model_->getGlobals();
        compileIODeclarations(globals.iodecl);
        system_->setSyncKind(model_->getSyncKind());
        compileProgressMeasures(globals.progress);
        compileGanttCharts(globals.ganttChart);

        if (!model_->getBeforeUpdate().empty())
            system_->addBeforeUpdate(buildUpdateExpression(model_->getBeforeUpdate()));
        if (!model_->getAfterUpdate().empty())
            system_->addAfterUpdate(buildUpdateExpression(model_->getAfterUpdate()));

        if (model_->hasPriorityDeclaration())
            compilePriorities();

        system_->setHasGlobalStateDeclarations(globalState);
        system_->setHasStopWatches(model_->hasStopWatches());
        system_->setHasGuardedBroadcastReceivers(model_->clockGuardedBroadcastReceivers);
        system_->setHasStrictInvariants(model_->hasStrictInvariants());
        system_->setHasGuardedControllableEdges(model_->hasGuardedControllableEdges());
        system_->setHasGuardedUrgentEdges(model_->clockGuardedUrgentEdges);

        if (switches_.debugPrint) {
            compile_dump::writeDebugPrint(std::cerr, *this);
        } else if (listing_) {
            compile_dump::writeListing(std::cout, *this, *listing_);
            throw compile_dump::ListingWritten();
        }
    } catch (const CannotEvaluateExpression& e) {
        const TextRange at = e.getPosition();
        throw CompileError(e.what(), at.first, at.second);
    }
    return system_;
}
