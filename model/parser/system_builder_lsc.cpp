// The parts of the system builder that fill live sequence charts: instance
// lines, messages, conditions and updates of the open chart template.

#include "model/parser/system_builder.h"

namespace ZEPH
{
    namespace
    {
        // A timed-automaton template, or an instance made from one.
        bool isTemplate(const sym_t& symbol)
        {
            // INSTANCE is the kind tested for both; an instance line has the separate type
            // INSTANCE_LINE and does not pass.
            return symbol.getType().getKind() == INSTANCE;
        }
    }

    // Clears the targets that the label overloads write to. Each call that opens a chart element
    // runs this before its own checks, so when an element is refused, the label that follows finds
    // null and is dropped instead of overwriting the label of the element before it.
    void SystemBuilder::forgetChartElement()
    {
        currentMessage = nullptr;
        currentCondition = nullptr;
        currentLscUpdate = nullptr;
    }

    // The type is read only once the name has resolved. On false, callers must not use the symbol
    // in line, which need not be an instance line.
    bool SystemBuilder::resolveInstanceLine(const std::string& name, sym_t& line)
    {
        return resolve(name, line) && line.getType().is(INSTANCE_LINE);
    }

    void SystemBuilder::procInstanceLine()
    {
        forgetChartElement();
        // The line starts without a name; instanceName sets its uid later. Outside a template it
        // is null, and the name is then still checked but nothing is recorded.
        currentInstanceLine =
            currentTemplate == nullptr ? nullptr : system->addInstanceLine(currentTemplate);
    }

    void SystemBuilder::instanceNameBegin(const char*)
    {
        openParameterFrame(instanceNameFrames);
    }

    void SystemBuilder::instancNameEnd(const char* name, uint32_t arguments)
    {
        // Taken before the checks, so the frame opened by instanceNameBegin is also taken on the
        // error returns.
        scope_t parameters = takeFrame(instanceNameFrames);

        sym_t symbol;
        if (!resolve(name, symbol) || !isTemplate(symbol))
        {
            handleError("$Not_a_template");
            // The arguments have not been taken yet; left behind, they would be picked up by a
            // later label.
            fragments.pop(arguments);
            return;
        }
        auto* record = static_cast<instantiation_t*>(symbol.getData());
        std::vector<expr_t> values;
        // On failure the line stays unnamed, since neither instanceName nor addInstanceLineName is
        // reached.
        if (!takeArguments(symbol, arguments, values))
            return;

        // The arguments become part of the name: template P with arguments printed as 1 and x
        // gives "P(1,x)", and without arguments "P()".
        std::string display = std::string(name) + "(";
        for (uint32_t i = 0; i < arguments; ++i)
        {
            if (i > 0)
                display += ",";
            display += values[i].toString(false);
        }
        display += ")";
        instanceName(display.c_str(), true);

        if (currentInstanceLine == nullptr)
            return;
        system->addInstanceLineName(currentInstanceLine, *record, parameters, values);
        collectArgumentDependencies(*record, values, currentInstanceLine->typeDependencies);
    }

    // With templ set, the text carries an argument list and only the part before '(' is looked up,
    // so "P(1,x)" checks P. Without it, a name that is no template is accepted, and only a
    // template that still expects parameters is an error. Neither error stops the symbol from
    // being added.
    void SystemBuilder::instanceName(const char* name, bool templ)
    {
        std::string text = name;
        sym_t symbol;
        if (templ)
        {
            std::string head = text.substr(0, text.find('('));
            if (!resolve(head, symbol) || !isTemplate(symbol))
                handleError("$Not_a_template");
        }
        else if (resolve(text, symbol) && isTemplate(symbol))
        {
            auto* record = static_cast<instantiation_t*>(symbol.getData());
            if (record != nullptr && record->parameters.getSize() > 0)
                handleError("$Wrong_number_of_arguments_in_instance_line_name");
        }

        if (currentTemplate == nullptr || currentInstanceLine == nullptr)
            return;
        // The symbol is entered under the full text with type INSTANCE_LINE, which is what
        // resolveInstanceLine needs to find the line for messages, conditions and updates.
        currentInstanceLine->uid = currentTemplate->frame.addSymbol(
            text, type_t::createPrimitive(INSTANCE_LINE, position_t()), currentInstanceLine);
    }

    void SystemBuilder::hasPrechart(bool pch)
    {
        // Labels that follow belong to this chart's own messages,
        // conditions and updates, never to those of an earlier chart.
        forgetChartElement();
        if (currentTemplate != nullptr)
            currentTemplate->hasPrechart = pch;
    }

    // The source is checked first, so if both ends are unknown only the source is reported.
    void SystemBuilder::procMessage(const char* from, const char* to, int32_t loc, int32_t pch)
    {
        forgetChartElement();
        sym_t source;
        if (!resolveInstanceLine(from, source))
        {
            handleError("$No_such_instance_line_(source)");
            return;
        }
        sym_t target;
        if (!resolveInstanceLine(to, target))
        {
            handleError("$No_such_instance_line_(destination)");
            return;
        }
        if (currentTemplate != nullptr)
            currentMessage = system->addMessage(currentTemplate, source, target, loc, pch != 0);
    }

    void SystemBuilder::procMessage(int32_t kind)
    {
        // The fragment is taken even when there is no open message, so that a refused message
        // leaves nothing on the stack.
        expr_t channel = takeFragment();
        if (currentMessage != nullptr)
            currentMessage->label = expr_t::createSync(channel, kind, start, end);
    }

    void SystemBuilder::procCondition(const std::vector<std::string>& anchors, int32_t loc,
                                      int32_t pch, int32_t hot)
    {
        forgetChartElement();
        std::vector<sym_t> lines;
        bool bad = false;
        // A bad anchor does not end the loop: each unknown one is reported, and the condition is
        // then dropped as a whole.
        for (const std::string& anchor : anchors)
        {
            sym_t line;
            if (!resolveInstanceLine(anchor, line))
            {
                handleError("$No_such_instance_line_(anchor)");
                bad = true;
            }
            else
                lines.push_back(line);
        }
        // A hot condition in the prechart is kept but stored as cold, after a warning.
        if (pch && hot)
        {
            handleWarning("$In_the_prechart_all_conditions_are_cold");
            hot = 0;
        }
        if (bad || currentTemplate == nullptr)
            return;
        currentCondition = system->addCondition(currentTemplate, lines, loc, pch != 0, hot != 0);
        // The constant stands until procCondition() replaces it, so a condition whose label never
        // arrives still has an expression.
        currentCondition->label = makeConstant(1);
    }

    void SystemBuilder::procCondition()
    {
        expr_t label = takeFragment();
        if (currentCondition != nullptr)
            currentCondition->label = label;
    }

    void SystemBuilder::procLscUpdate(const char* anchor, int32_t loc, int32_t pch)
    {
        forgetChartElement();
        sym_t line;
        if (!resolveInstanceLine(anchor, line))
        {
            handleError("$No_such_instance_line_(anchor)");
            return;
        }
        if (currentTemplate == nullptr)
            return;
        // An update hangs on a single instance line, so one failed lookup is enough to refuse it.
        currentLscUpdate = system->addLscUpdate(currentTemplate, line, loc, pch != 0);
        currentLscUpdate->label = makeConstant(1);
    }

    void SystemBuilder::procLscUpdate()
    {
        expr_t label = takeFragment();
        if (currentLscUpdate != nullptr)
            currentLscUpdate->label = label;
    }
}
