// Turns the text of a query into property records. The parser reports every
// construct of the query to the builder, which builds the expressions like
// any statement builder and, for each finished property, type-checks it,
// enforces what the verifier cannot handle for the model at hand and
// classifies it by kind. Every fault of a query ends up in the error list of
// the model the builder works on, where the caller looks for it.
#ifndef KORVEN_VERIFIER_CHECKER_PROPERTY_BUILDER_H
#define KORVEN_VERIFIER_CHECKER_PROPERTY_BUILDER_H

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

#include "base/object.h"
#include "model/core/expression.h"
#include "model/core/system.h"
#include "model/parser/statement_builder.h"
#include "model/typecheck/typechecker.h"
#include "verifier/checker/property_record.h"
#include "verifier/system/system.h"

class PropertyBuilder : public ZEPH::StatementBuilder, public base::Object
{
public:
    // Query positions go into the model's position table and query errors
    // into its error list; the model must outlive the builder. The refusals
    // read the channels of the system compiled from the model; without one
    // no channel is known.
    PropertyBuilder(ZEPH::TimedAutomataSystem* model, SystemRef compiled);
    ~PropertyBuilder() override;

    // Replaces the records by those of the query text. 0 when the parser
    // accepted the text, -1 when not; type errors and refusals do not count
    // here, they are in the model's error list only.
    int parse(const char* text) override;
    // The same for an open file.
    int parse(FILE* file);

    // The records of the last parse, in the order the properties ended.
    std::list<PropertyRecord>& getProperties() { return properties_; }
    // Null when there is none.
    const PropertyRecord* getFirstProperty() const;
    void clearProperties() { properties_.clear(); }
    // Type-checks one expression, recording findings in the model.
    void typeCheck(const ZEPH::expr_t& expression) { checker_.checkProperty(expression); }

    // Finishes one property from the top of the fragment stack.
    void property() override;
    // Refuses, with std::runtime_error, a name that denotes no chart.
    void scenario(const char* name) override;
    bool buildsProperties() override { return true; }
    // A query declares nothing.
    ZEPH::varrec_t* addVariable(ZEPH::type_t type, const std::string& name,
                                ZEPH::expr_t init) override;
    bool addFunction(ZEPH::type_t type, const std::string& name) override;

private:
    ZEPH::TypeChecker checker_;
    SystemRef compiled_;
    std::list<PropertyRecord> properties_;
};

using PropertyBuilderRef = base::ObjectRef<PropertyBuilder>;

// Whether the deadlock predicate occurs anywhere in the expression.
bool containsDeadlock(const ZEPH::expr_t& expression);

#endif
