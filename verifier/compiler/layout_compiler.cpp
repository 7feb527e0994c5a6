// The layout of a checked model into the System: variables, processes with
// their locations and edges.
#include <string>
#include <vector>

#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/variable.h"

using namespace ZEPH;

namespace {

// A constant at no position, typed so that predicates take it as
// arithmetic.
expr_t constant(int32_t value)
{
    expr_t c = expr_t::createConstant(value, noText.first, noText.second);
    c.setType(type_t::createPrimitive(INT));
    return c;
}

// The model gives an edge without guard, update or weight the label 1; an
// edge record made otherwise may leave them empty, which counts the same.
const expr_t& orConstant(const expr_t& label, const expr_t& otherwise)
{
    // What comes back is a reference to one of the arguments, so a temporary passed as the
    // fallback must not be bound to a reference that outlives the statement. The callers keep
    // their constant in a local for that reason.
    return label.empty() ? otherwise : label;
}

} // namespace

// Lays out one symbol and, by recursion, its fields or elements, choosing by type how its cells
// are made. A reference is tested first: whatever its type, it takes one constant cell instead of
// new storage. The flag returned says whether state was added outside a process; with an owner it
// is false whatever was laid out.
bool Compiler::layoutVariables(Process* owner, const std::string& prefix, Symbol* node)
{
    const std::string name = prefix + node->name;
    // Taken before anything is added, so that the node starts at the next free cell and its size
    // at the end is the growth of the variable count since then.
    node->setOffset(system_->getVariableCount());
    const type_t& type = node->type;
    bool result = false;
    if (node->isReference) {
        system_->addConstant(nextInitialValue().value);
    } else if (type.is(CLOCK)) {
        ClockVariable* clock = system_->addClock(name);
        if (owner != nullptr)
            owner->addOwnClock(clock);
        // The count less one is the index of the clock just added, so this must come after
        // addClock.
        scalarsets_.addClock(system_->getClockCount() - 1);
        // The clock named t(0) is the one clock that does not count as state here.
        result = name != "t(0)";
    } else if (type.is(CHANNEL)) {
        // The channel itself lives in the channel table; the variable cell is a constant holding
        // what the table returned for it.
        system_->addConstant(
            system_->getChannels().add(type.is(URGENT), type.is(BROADCAST), name));
    } else if (type.is(INT) || type.is(SCALAR)) {
        result = layoutInteger(name, type, node->isParameter);
    } else if (type.is(BOOL)) {
        result = layoutBoolean(name, type);
    } else if (type.is(RECORD)) {
        // The recursive call stands to the left of the || on purpose: written the other way round,
        // the first field with state would short-circuit the rest, and their cells would never be
        // laid out.
        for (Symbol* field = node->firstChild.get(); field != nullptr; field = field->next.get())
            result = layoutVariables(owner, name + ".", field) || result;
    } else if (type.is(ARRAY) && layoutCellBlock(name, node, result)) {
    } else if (type.is(ARRAY)) {
        // Reached when layoutCellBlock declined, which it does before adding a cell or drawing an
        // initial value, so the array is laid out here from the beginning. What is left includes
        // arrays of clocks, records and references.
        const type_t indexType = type.getArraySize();
        scalarsets_.enterArray(indexType);
        if (type.getSub().is(BOOL) && !type.isConstant()) {
            layoutBitArray(name, node);
            result = true;
        } else {
            // The counter has 64 bits so that it can step past an upper bound equal to the largest
            // 32-bit integer and end the loop. The same child node is laid out again for each
            // index, so afterwards its offset is that of the last element.
            for (int64_t i = node->lower; i <= node->upper; ++i) {
                scalarsets_.pushIndex(int32_t(i));
                result = layoutVariables(owner, name + "[" + std::to_string(i) + "]",
                                         node->firstChild.get()) ||
                         result;
                scalarsets_.popIndex();
            }
        }
        scalarsets_.leaveArray();
    } else if (type.is(LOCATION)) {
        compileLocation(node);
    } else if (type.is(FUNCTION)) {
        compileFunction(node);
    } else if (type.is(COST)) {
        system_->declareCost();
    }
    node->size = system_->getVariableCount() - node->getOffset();
    return owner == nullptr && result;
}

// Gives the inclusive bounds of an integer type, the full 32-bit range if it declares none. Equal
// bounds are a valid range of one value; [5,4] is a compile error at the type's position.
std::pair<int32_t, int32_t> Compiler::integerRange(const type_t& type)
{
    // The minimum is written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (!type.is(RANGE))
        return {-2147483647 - 1, 2147483647};
    const auto [lower, upper] = evaluateRange(type);
    if (upper < lower) {
        const position_t& at = type.getPosition();
        throw CompileError("$Upper_bound_must_be_larger_than_lower_bound", at.start, at.end);
    }
    return {lower, int32_t(upper)};
}

// Draws the initial value, checks it and adds one cell. A constant is checked too, but is not
// registered with the scalarsets and returns false, since it is no state.
bool Compiler::layoutInteger(const std::string& name, const type_t& type, bool parameter)
{
    const auto [lower, upper] = integerRange(type);
    const InitialValue initial = nextInitialValue(defaultIntegerValue(lower, upper));
    // This test must precede the general one below, which has the same range condition: a
    // parameter out of range is reported with its name, value and range instead of as a bad
    // initial value.
    if ((initial.value < lower || initial.value > upper) && parameter)
        throw CompileError("$Argument_out_of_range: " + std::to_string(initial.value) +
                               " for the parameter " + name + " of range [" +
                               std::to_string(lower) + "," + std::to_string(upper) + "]",
                           initial.start, initial.end);
    if (initial.value < lower || initial.value > upper)
        throw CompileError("$Initial_value_out_of_range", initial.start, initial.end);
    if (type.is(CONSTANT)) {
        system_->addConstant(initial.value);
        return false;
    }
    if (type.is(META)) {
        scalarsets_.addMetaVariable(type,
                                    system_->addMetaVariable(name, lower, upper, initial.value));
        return true;
    }
    scalarsets_.addVariable(type, system_->addStateVariable(name, lower, upper, initial.value));
    return true;
}

// Registers the cells of a block that has just been added, with the same nesting of enterArray and
// pushIndex calls that layoutVariables makes for separate elements. It returns early unless the
// cell type or an index type is a scalar, or a collection is already under way outside this array.
void Compiler::recordBlockCells(const std::vector<type_t>& indexTypes,
                                const std::vector<std::pair<int32_t, int32_t>>& dimensions,
                                const type_t& type, int32_t first, bool meta)
{
    bool scalar = type.is(SCALAR) || scalarsets_.isCollecting();
    for (const type_t& index : indexTypes)
        scalar = scalar || index.is(SCALAR);
    // Nothing that a scalarset would permute.
    if (!scalar)
        return;
    // The block stands at its first cell's place until a cell is asked
    // for by itself; an empty block has no place.
    const CellBlockVariable* block = nullptr;
    // Counts cells with the last dimension running fastest. For dimensions of 2 and 3 elements
    // with lower bounds 0 and 1, the cell [1][2] is reached with k = 1 * 3 + (2 - 1) = 4. The
    // lambda receives itself as an argument because it cannot name itself to recurse.
    int32_t k = 0;
    // A level per dimension and the cells in order, as laying the array out
    // element by element does.
    const auto level = [&](const auto& self, std::size_t d) -> void {
        if (d == dimensions.size()) {
            if (block == nullptr)
                block = &static_cast<const CellBlockVariable&>(
                    *system_->getVariables()[std::size_t(first)]);
            const ScalarsetCell cell{first + k, block->cellOf(k)};
            if (meta)
                scalarsets_.addMetaVariable(type, cell);
            else
                scalarsets_.addVariable(type, cell);
            ++k;
            return;
        }
        scalarsets_.enterArray(indexTypes[d]);
        const auto [lower, length] = dimensions[d];
        for (int32_t i = 0; i < length; ++i) {
            // The scalarsets are given the index as the model writes it, not the position: in a
            // dimension starting at 1 the first element pushes 1.
            scalarsets_.pushIndex(lower + i);
            self(self, d + 1);
            scalarsets_.popIndex();
        }
        scalarsets_.leaveArray();
    };
    level(level, 0);
}

// Stands in for recordBlockCells where the cells are constants or channels and are not registered
// one by one. The result of findScalarset is dropped; the call is made for its effect on
// scalarsets_. With lengths 2, 0 and 4 the first two index types are looked at and the third is
// not.
void Compiler::meetIndexScalarsets(const std::vector<type_t>& indexTypes,
                                   const std::vector<std::pair<int32_t, int32_t>>& dimensions)
{
    for (std::size_t d = 0; d < indexTypes.size(); ++d) {
        if (indexTypes[d].is(SCALAR))
            scalarsets_.findScalarset(indexTypes[d]);
        // The levels inside an empty one are never entered.
        if (dimensions[d].second == 0)
            break;
    }
}

// Tries to lay out a whole array, however many dimensions it has, as one block. On true the cells
// exist and result says whether they are state; on false nothing has been added, no initial value
// drawn and result is untouched, so the caller can go on element by element. The order of the
// cells and of the initial values is the same either way.
bool Compiler::layoutCellBlock(const std::string& name, Symbol* node, bool& result)
{
    std::vector<std::pair<int32_t, int32_t>> dimensions;
    std::vector<type_t> indexTypes;
    Symbol* leaf = node;
    bool constantArray = false;
    while (leaf != nullptr && leaf->type.is(ARRAY)) {
        const type_t& array = leaf->type;
        indexTypes.push_back(array.getArraySize());
        // The length is computed in 64 bits, since the difference of two 32-bit bounds may
        // overflow. Bounds 2 and 5 give 4, bounds 0 and -1 give an empty dimension.
        dimensions.emplace_back(leaf->lower, int32_t(int64_t(leaf->upper) - leaf->lower + 1));
        // Overwritten at each level, so what remains is the constness of the innermost array type.
        constantArray = array.isConstant();
        leaf = leaf->firstChild.get();
    }
    if (leaf == nullptr || leaf->isReference)
        return false;
    const type_t& type = leaf->type;
    // The node's size must already be the number of cells in the whole array; compileInstance
    // calls computeSize before the layout for this reason. layoutVariables sets the size again
    // only after this method returns.
    const int32_t count = node->size;
    int32_t first = 0;
    bool state = true;
    if (type.is(CHANNEL)) {
        // The table names each channel as its cell is named.
        const bool urgent = type.is(URGENT);
        const bool broadcast = type.is(BROADCAST);
        ChannelTable& channels = system_->getChannels();
        // Must come before the loop, because the count is read while this block's channels are not
        // yet in the table: with 4 channels present the block is given 5.
        first = system_->addChannelBlock(dimensions, channels.count() + 1);
        for (int32_t k = 0; k < count; ++k)
            channels.add(urgent, broadcast, CellBlockVariable::nameOf(name, dimensions, k));
        state = false;
        meetIndexScalarsets(indexTypes, dimensions);
    } else if (type.is(INT) || type.is(SCALAR)) {
        const auto [lower, upper] = integerRange(type);
        const int32_t fill = defaultIntegerValue(lower, upper);
        std::vector<int32_t> initial;
        // When defaults apply and the block is not constant, no values are drawn and the list
        // stays empty, which leaves the cells to the fill value passed along with it. A constant
        // block has no fill value, so its values are always listed.
        if (!defaultInitialValues_ || type.is(CONSTANT)) {
            initial.reserve(std::size_t(count));
            for (int32_t k = 0; k < count; ++k) {
                const InitialValue value = nextInitialValue(fill);
                if (value.value < lower || value.value > upper)
                    throw CompileError("$Initial_value_out_of_range", value.start, value.end);
                initial.push_back(value.value);
            }
        }
        if (type.is(CONSTANT)) {
            // Has to run before the next statement, which moves the dimensions away.
            meetIndexScalarsets(indexTypes, dimensions);
            first = system_->addConstantBlock(std::move(dimensions), std::move(initial));
            state = false;
        } else {
            const bool meta = type.is(META);
            first = system_->addCellBlock(name, dimensions, lower, upper, std::move(initial),
                                          fill, meta);
            // As element by element: no element, no state.
            state = count > 0;
            recordBlockCells(indexTypes, dimensions, type, first, meta);
        }
    } else if (type.is(BOOL)) {
        // As element by element: the elements of an array that is constant
        // throughout are constants, of any other array packed bits; an
        // array constant otherwise is left to be laid out so.
        if (constantArray != type.is(CONSTANT))
            return false;
        if (type.is(CONSTANT)) {
            std::vector<int32_t> values;
            values.reserve(std::size_t(count));
            // Any non-zero value counts as true and is stored as 1, so that cells compare equal
            // whenever they are both true.
            for (int32_t k = 0; k < count; ++k)
                values.push_back(nextInitialValue().value != 0 ? 1 : 0);
            meetIndexScalarsets(indexTypes, dimensions);
            first = system_->addConstantBlock(std::move(dimensions), std::move(values));
            state = false;
        } else {
            std::vector<bool> bits(std::size_t(count), false);
            for (int32_t k = 0; k < count; ++k)
                bits[std::size_t(k)] = nextInitialValue().value != 0;
            first = system_->addBitBlock(name, dimensions, std::move(bits), type.is(META));
            recordBlockCells(indexTypes, dimensions, type, first, type.is(META));
        }
    } else {
        return false;
    }

    // Element by element, each level's element node would be left at its
    // last element.
    int32_t offset = first;
    // Sets those offsets directly. For a 3 by 4 array whose first cell is 10, the row node has
    // size 4 and gets 10 + 2 * 4 = 18, and the element node gets 18 + 3 * 1 = 21, the last of the
    // 12 cells.
    for (Symbol* level = node; level->type.is(ARRAY); level = level->firstChild.get()) {
        Symbol* element = level->firstChild.get();
        offset += (level->upper - level->lower) * element->size;
        element->setOffset(offset);
    }
    result = state;
    return true;
}

// Works as layoutInteger does, with the range 0 to 1. No range check is needed, because the
// initial value is first reduced to 0 or 1.
bool Compiler::layoutBoolean(const std::string& name, const type_t& type)
{
    const int32_t initial = nextInitialValue().value != 0 ? 1 : 0;
    if (type.is(CONSTANT)) {
        system_->addConstant(initial);
        return false;
    }
    if (type.is(META)) {
        scalarsets_.addMetaVariable(type, system_->addMetaVariable(name, 0, 1, initial));
        return true;
    }
    scalarsets_.addVariable(type, system_->addStateVariable(name, 0, 1, initial));
    return true;
}

// Collects all bits first, since the system adds the array in one call, then registers the
// elements one by one. The caller must have entered the array in the scalarsets; here only the
// indices are pushed.
void Compiler::layoutBitArray(const std::string& name, Symbol* node)
{
    std::vector<bool> bits;
    for (int64_t i = node->lower; i <= node->upper; ++i)
        bits.push_back(nextInitialValue().value != 0);
    const type_t element = node->type.getSub();
    std::vector<Variable*> elements;
    if (element.is(META)) {
        for (Variable* v : system_->addMetaBitArray(name, node->lower, bits))
            elements.push_back(v);
    } else {
        for (Variable* v : system_->addStateBitArray(name, node->lower, bits))
            elements.push_back(v);
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
        Variable* v = elements[k];
        // For an array indexed from 3 to 5, the element at k = 1 is pushed as index 4.
        scalarsets_.pushIndex(node->lower + int32_t(k));
        if (element.is(META))
            scalarsets_.addMetaVariable(element, v);
        else
            scalarsets_.addVariable(element, v);
        scalarsets_.popIndex();
    }
}

// ------------------------------------------------------------- processes

void Compiler::compileProcess(const std::string& name, Symbol* node,
                              std::vector<int32_t> arguments)
{
    node->setOffset(system_->getVariableCount());
    const auto* instance = static_cast<const instantiation_t*>(node->data);
    // Each level of recursion binds the next unbound parameter to every value of its range, and
    // the innermost level compiles the instance. Two parameters of ranges 0..2 and 0..1 give six
    // instances, in the order (0,0), (0,1), (1,0) and so on. The instances share one symbol node,
    // which is laid out anew for each.
    if (arguments.size() < std::size_t(instance->unbound)) {
        const sym_t parameter = instance->parameters.getSymbol(uint32_t(arguments.size()));
        scalarsets_.enterArray(parameter.getType());
        for (int64_t i = node->lower; i <= node->upper; ++i) {
            arguments.push_back(int32_t(i));
            scalarsets_.pushIndex(int32_t(i));
            compileProcess(name, node->firstChild.get(), arguments);
            scalarsets_.popIndex();
            arguments.pop_back();
        }
        scalarsets_.leaveArray();
    } else {
        compileInstance(name, node, arguments);
    }
    node->size = system_->getVariableCount() - node->getOffset();
}

// Builds one process: arguments are bound first, then the declarations are laid out in order,
// locations among them, and the edges are compiled last because they look up the locations by
// number.
void Compiler::compileInstance(const std::string& name, Symbol* node,
                               const std::vector<int32_t>& arguments)
{
    setCurrentScope(node);
    const auto* instance = static_cast<const instantiation_t*>(node->data);
    const automaton_t& templ = *instance->templ;
    std::string instanceName = name;
    if (!arguments.empty()) {
        instanceName += '(';
        for (std::size_t j = 0; j < arguments.size(); ++j) {
            if (j > 0)
                instanceName += ',';
            instanceName += std::to_string(arguments[j]);
        }
        instanceName += ')';
    }

    ProcessRef process = new Process(int32_t(templ.locations.size()), instanceName);
    process->setTemplateName(templ.uid.getName());
    // The process must be in the system before its children are laid out: compileLocation takes
    // the last process added as the owner of the location.
    system_->addProcess(process);
    // Looked up under the name without arguments, so the instances of a process set share one
    // priority.
    process->setPriority(model_->getProcPriority(name));

    // The values are written into the parameter symbols before any size or initial value is
    // computed, as later declarations may depend on them. They overwrite what the previous
    // instance of the set left there.
    for (std::size_t j = 0; j < arguments.size(); ++j) {
        const sym_t parameter = instance->parameters.getSymbol(uint32_t(j));
        for (Symbol* child = node->firstChild.get(); child != nullptr; child = child->next.get())
            if (child->symbol == parameter) {
                child->value = constant(arguments[j]);
                child->hasValue = true;
                break;
            }
    }
    for (Symbol* child = node->firstChild.get(); child != nullptr; child = child->next.get()) {
        // Each declaration is finished before the next one starts, so a later one can refer to the
        // offsets and sizes of those before it. The size comes first because the block layout
        // reads it.
        computeSize(child);
        reserveCells(child, true);
        if (child->isParameter)
            process->addParameter(child->name, child->value.toString(false));
        computeInitialValues(child);
        layoutVariables(process.get(), instanceName + ".", child);
    }

    std::vector<EdgeRef> edges;
    // Each selected value of an edge into a branchpoint is a move of its
    // own, with its own guard and synchronisation: a random run picks among
    // the moves and only then draws a branch. The first value keeps the
    // group of the incoming edge, the others take numbers past the
    // template's edges.
    int32_t nextGroup = int32_t(templ.edges.size()) + 1;
    for (const edgerec_t& record : templ.edges) {
        if (record.srcb != nullptr)
            continue; // compiled with the edges into its branchpoint
        std::vector<edgerec_t> expanded;
        expandSelect(record, expanded);
        if (record.dstb == nullptr) {
            for (const edgerec_t& copy : expanded) {
                EdgeRef edge = compileEdge(*process, copy);
                edge->addModelEdgeNumber(copy.nr);
                edge->setBranchNumber(0);
                edges.push_back(edge);
            }
            continue;
        }
        // Every selected value of the incoming edge is paired with every expanded outgoing edge: 2
        // values and 3 branches make 6 edges in 2 groups.
        std::vector<edgerec_t> outgoing;
        for (const edgerec_t& out : templ.edges)
            if (out.srcb == record.dstb)
                expandSelect(out, outgoing);
        for (std::size_t k = 0; k < expanded.size(); ++k) {
            // With 5 edges in the template, an incoming edge of number 2 and three selected values
            // gets the groups 3, 6 and 7. The 1 is added because 0 marks an edge without a
            // branchpoint.
            const int32_t group = k == 0 ? record.nr + 1 : nextGroup++;
            for (const edgerec_t& out : outgoing)
                edges.push_back(compileBranchEdge(*process, expanded[k], out, group));
        }
    }
    process->setEdges(edges);
    const auto* initial = static_cast<const locrec_t*>(templ.init.getData());
    process->setInitialLocation(process->getLocation(initial->nr));
    if (listing_)
        listing_->processes.push_back(node->find(templ.init)->getOffset());

    setCurrentScope(node->parent);
    scalarsets_.addProcess(process->getIndex());
}

void Compiler::compileLocation(Symbol* node)
{
    const auto* record = static_cast<const locrec_t*>(node->data);
    // The process being compiled is the last one in the system; compileInstance adds it before it
    // lays out any location.
    const int32_t processIndex = system_->getProcessCount() - 1;
    Process* process = system_->getProcess(processIndex);
    Location* location =
        appendLocation(system_->getLocationTable(), processIndex, record->nr,
                       record->uid.getName(), node->type.is(COMMITTED), node->type.is(URGENT));
    // Set while the location's expressions are built and cleared at the end, so that code compiled
    // afterwards is not attributed to this location.
    setCurrentLocation(location);
    const expr_t one = constant(1);
    const expr_t invariant = orConstant(record->invariant, one);
    location->setInvariant(buildPredicate(invariant, ExpressionRef()),
                           record->invariant.toString(true));
    if (!record->exponentialRate.empty())
        location->setExponentialRate(buildProgramExpression(record->exponentialRate, true),
                                     record->exponentialRate.toString(false));
    location->setCostRate(record->costRate.empty()
                              ? makeConstantExpression(0)
                              : buildProgramExpression(record->costRate, false));
    const int32_t variable = system_->addLocationVariable(processIndex, location)->getIndex();
    process->setLocation(record->nr, location);
    if (listing_) {
        // For the listing the invariant is compiled a second time, into a block of its own whose
        // entry address can be printed; the predicate returned is not used.
        const int32_t entry = program_->beginBlock();
        buildPredicate(invariant, ExpressionRef());
        listing_->locations << variable << ':' << processIndex << ':' << entry << '\n';
    }
    setCurrentLocation(nullptr);
}

// Compiles one move from a record whose target is a location, not a branchpoint. The process must
// already have its locations. Guard, update and synchronisation each begin a block, so that their
// entry addresses can be listed.
EdgeRef Compiler::compileEdge(Process& process, const edgerec_t& record)
{
    EdgeRef edge = new Edge;
    edge->setSource(process.getLocation(record.src->nr));
    edge->setTarget(process.getLocation(record.dst->nr));
    edge->setControllable(record.control);

    const expr_t one = constant(1);
    edge->setProbability(buildProgramExpression(orConstant(record.prob, one), false),
                         record.prob.toString(true));

    expr_t clockGuard = extractClockGuard(record.guard);
    if (clockGuard.empty())
        clockGuard = one;
    const int32_t guardAddress = program_->beginBlock();
    // The guard is compiled twice: in full as an integer expression, and its clock part alone as a
    // predicate. A guard without clock conditions gets the constant 1 as its predicate.
    ExpressionRef integerGuard = buildProgramExpression(orConstant(record.guard, one), false);
    edge->setGuard(integerGuard, buildPredicate(clockGuard, ExpressionRef()), record.guard.toString(true));

    const int32_t updateAddress = program_->beginBlock();
    edge->setAssignment(buildUpdateExpression(orConstant(record.assign, one)),
                        record.assign.toString(true));
    setClockEffects(*edge, record.assign);

    const int32_t syncAddress = program_->beginBlock();
    if (record.sync.empty()) {
        edge->setSync(buildProgramExpression(constant(0), false), {}, "tau");
    } else {
        PlaceSet places;
        // Finds which channels the label may name, since an index may be known only at run time.
        // Each place is a node and its first cell: a node of size 3 at cell 20 contributes cells
        // 20, 21 and 22, whose values are the channel numbers.
        analyser_->collectPossibleIndex(record.sync.getChild(0), places);
        VariableSet cells;
        for (const auto& [cellsNode, first] : places)
            for (int32_t k = 0; k < cellsNode->size; ++k)
                cells.insert(first + k);
        std::set<int32_t> numbers;
        collectVariableValues(cells, numbers);
        ChannelValues values;
        // The sign carries the direction: for channels 4 and 5 a receiving edge is given {-5, -4},
        // a sending or CSP edge {4, 5}.
        const int32_t direction = record.sync.getSync();
        if (direction == SYNC_RECEIVE)
            for (int32_t n : numbers)
                values.insert(-n);
        else if (direction == SYNC_SEND || direction == SYNC_CSP)
            values = numbers;
        edge->setSync(buildProgramExpression(record.sync, false), values,
                      record.sync.toString(true));
    }
    if (listing_)
        listing_->edges << process.getIndex() << ':'
                              << scope_->find(record.src->uid)->getOffset() << ':'
                              << scope_->find(record.dst->uid)->getOffset() << ':' << guardAddress
                              << ':' << syncAddress << ':' << updateAddress << '\n';
    return edge;
}

// Judged in the scope of the edge's process instance: the instances of a
// process set give their parameters other values, and their functions are
// laid out apart.
void Compiler::setClockEffects(Edge& edge, const expr_t& update)
{
    ClockWrites writes;
    analyser_->collectClockEffects(update, writes);
    std::vector<ClockEffect> effects;
    for (const ClockWrite& write : writes) {
        // Both flags gather over all edges: once one clock write sets them, no later edge clears
        // them here.
        nonZeroClockReset_ = nonZeroClockReset_ || write.nonZero;
        if (write.isCopy())
            system_->setClockCopies(true);
        effects.push_back({write.targets, write.sources, write.offsets, write.sure});
    }
    edge.setClockEffects(std::move(effects));
}

EdgeRef Compiler::compileBranchEdge(Process& process, const edgerec_t& in, const edgerec_t& out,
                                    int32_t group)
{
    // The source, guard and synchronisation are those of the incoming edge; the target and weight
    // come from the outgoing one. The branchpoint is cleared because the merged record leads
    // straight to a location.
    edgerec_t merged = in;
    merged.dst = out.dst;
    merged.dstb = nullptr;
    merged.prob = out.prob;
    // The incoming update runs before the outgoing one, joined by a comma. If one of them is empty
    // the other is used alone, and if both are, the empty label is left for compileEdge to replace
    // by 1.
    if (in.assign.empty())
        merged.assign = out.assign;
    else if (!out.assign.empty())
        merged.assign = expr_t::createBinary(COMMA, in.assign, out.assign, noText.first, noText.second);
    EdgeRef edge = compileEdge(process, merged);
    // Kept most recent first: the outgoing edge's number, then the incoming.
    edge->addModelEdgeNumber(in.nr);
    edge->addModelEdgeNumber(out.nr);
    edge->setBranchNumber(group);
    return edge;
}

// Keeps the conjuncts of a guard that concern clocks and drops those that are plain integer
// conditions; empty means that none was found. From i == 1 && x < 5 && y > 2, with clocks x and y,
// it makes x < 5 && y > 2.
expr_t Compiler::extractClockGuard(const expr_t& e)
{
    if (e.empty())
        return e;
    if (e.getKind() == AND) {
        const expr_t left = extractClockGuard(e.getChild(0));
        const expr_t right = extractClockGuard(e.getChild(1));
        if (left.empty())
            return right;
        if (right.empty())
            return left;
        // The new conjunction needs a type of its own, and it takes the more general of the two: a
        // constraint if either side is one, else a guard if either side is, else an invariant.
        const type_t l = left.getType();
        const type_t r = right.getType();
        const node_kind_t kind = l.isConstraint() || r.isConstraint() ? CONSTRAINT
                                 : l.isGuard() || r.isGuard()         ? GUARD
                                                                      : INVARIANT;
        return expr_t::createBinary(AND, left, right, noText.first, noText.second,
                                    type_t::createPrimitive(kind));
    }
    // Anything but a conjunction is judged whole, so a disjunction is kept or dropped as one
    // piece. The integral test is needed because an integer condition also passes as a guard.
    const type_t type = e.getType();
    return type.isGuard() && !type.isIntegral() ? e : expr_t();
}
