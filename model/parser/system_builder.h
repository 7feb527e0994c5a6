#pragma once

// The statement builder that fills one TimedAutomataSystem with a whole
// model: declarations, templates with their locations and edges,
// instantiations, the system line and the declarations that follow it.

#include "model/parser/statement_builder.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ZEPH
{
    class SystemBuilder : public StatementBuilder
    {
    public:
        explicit SystemBuilder(TimedAutomataSystem* system);
        ~SystemBuilder() override;

        // A text part starts at its first line and offset 0; no function,
        // template begun in text, instantiation or gantt chart reaches into
        // the next part.
        void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                         std::string path) override;

        varrec_t* addVariable(type_t type, const std::string& name, expr_t init) override;
        bool addFunction(type_t type, const std::string& name) override;

        void procBegin(const char* name, bool isTA, std::string type, std::string mode) override;
        void procEnd() override;
        void procState(const char* name, bool hasInvariant, bool hasExpRate) override;
        void procStateCommit(const char* name) override;
        void procStateUrgent(const char* name) override;
        void procStateInit(const char* name) override;
        void procBranchpoint(const char* name) override;
        void procEdgeBegin(const char* from, const char* to, bool control,
                           const char* actname) override;
        void procEdgeEnd(const char* from, const char* to) override;
        void procSelect(const char* id) override;
        void procGuard() override;
        void procSync(int32_t kind) override;
        void procUpdate() override;
        void procProb() override;

        void instantiationBegin(const char* name, uint32_t params, const char* templ) override;
        void instantiationEnd(const char* name, uint32_t params, const char* templ,
                              uint32_t arguments) override;
        void process(const char* name) override;
        void incProcPriority() override;
        void procPriority(const char* name) override;
        void beginChanPriority() override;
        void addChanPriority(char separator) override;
        void defaultChanPriority() override;
        void beforeUpdate() override;
        void afterUpdate() override;
        void declProgress(bool hasGuard) override;
        void ganttDeclStart(const char* name) override;
        void ganttDeclSelect(const char* name) override;
        void ganttDeclEnd() override;
        void ganttStart() override;
        void ganttEntrySelect(const char* name) override;
        void ganttEntryEnd() override;
        void exprSync(int32_t kind) override;
        void declIO(const char* name, uint32_t params, uint32_t syncs) override;
        void endOfModel() override;

        // Live sequence charts (system_builder_lsc.cpp).
        void procInstanceLine() override;
        void instanceName(const char* name, bool templ) override;
        void instanceNameBegin(const char* name) override;
        void instancNameEnd(const char* name, uint32_t arguments) override;
        void procMessage(const char* from, const char* to, int32_t loc, int32_t pch) override;
        void procMessage(int32_t kind) override;
        void procCondition(const std::vector<std::string>& anchors, int32_t loc, int32_t pch,
                           int32_t hot) override;
        void procCondition() override;
        void procLscUpdate(const char* anchor, int32_t loc, int32_t pch) override;
        void procLscUpdate() override;
        void hasPrechart(bool pch) override;

    protected:
        int32_t priorityLevel;
        edgerec_t* currentEdge;
        std::unique_ptr<ganttrec_t> currentGantt;
        iorec_t* currentIODecl;
        // The chart records that the next label text belongs to.
        lifeline_t* currentInstanceLine = nullptr;
        lscmsg_t* currentMessage = nullptr;
        lsccond_t* currentCondition = nullptr;
        lscupdate_t* currentLscUpdate = nullptr;
        // Templates of a document whose declarations declare a process: each
        // resumes when that process ends.
        struct EnclosingTemplate
        {
            automaton_t* templ;
            size_t frameDepth;
        };
        std::vector<EnclosingTemplate> enclosingTemplates;
        // Whether the open template was begun by the text parser, rather
        // than by the document reader between two text parts.
        bool templateBegunInText = false;

        // Depth of the frame stack when the open template began: its end
        // restores it, also when error recovery skipped an inner end.
        size_t templateFrameDepth;
        // Depth of the frame stack below the nested frame of an open edge,
        // instantiation, instance-line name, gantt chart or gantt entry;
        // empty while none is open.
        using FrameMark = std::optional<size_t>;
        FrameMark edgeFrames;
        FrameMark instantiationFrames;
        FrameMark instanceNameFrames;
        FrameMark ganttFrames;
        FrameMark ganttEntryFrames;
        // Names already placed on the system line.
        std::set<std::string> processNames;

        declarations_t& currentDeclarations();
        // Ends a function that error recovery left open.
        void abandonFunction();
        // Closes the open template and resumes the one it was declared in.
        void endTemplate();
        // Closes an instantiation, instance-line name or gantt chart that
        // error recovery left open, so that the names of its frames reach
        // nothing after it.
        void closeAbandonedDeclarations();
        // Opens a nested frame for a construct, first closing the one that
        // error recovery left open under the same mark.
        void openFrame(FrameMark& mark);
        // Opens a nested frame holding the parameters just declared.
        void openParameterFrame(FrameMark& mark);
        // Pops the frames of the construct if it is open.
        void closeFrame(FrameMark& mark);
        // Closes an open construct and gives the frame it opened.
        scope_t takeFrame(FrameMark& mark);
        // Takes the arguments given to the template `templ`, or drops them
        // and reports a wrong count.
        bool takeArguments(const sym_t& templ, uint32_t arguments, std::vector<expr_t>& values);
        // Adds what the arguments of type-shaping parameters depend on.
        void collectArgumentDependencies(const instantiation_t& record,
                                         const std::vector<expr_t>& values,
                                         std::set<sym_t>& dependencies);
        // Labels read next belong to no message, condition or update.
        void forgetChartElement();
        // Finds an instance line of the open chart.
        bool resolveInstanceLine(const std::string& name, sym_t& line);
        // Binds a select name of an edge or a gantt chart in the frame.
        void bindSelect(scope_t frame, const char* name);
        // Raises the duplicate definition of a location or branchpoint name
        // of the open template.
        void refuseDuplicatePlace(const char* name);
        // Marks a location committed or urgent.
        void markLocation(const char* name, node_kind_t mark, node_kind_t other);
    };
}
