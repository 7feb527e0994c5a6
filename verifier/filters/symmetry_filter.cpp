#include "verifier/filters/symmetry_filter.h"

#include <algorithm>
#include <utility>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

namespace {

int32_t templateNumber(const SymbolicState* state, int32_t process)
{
    return state->getLocation(process)->getTemplateNumber();
}

int32_t order(int32_t a, int32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// A variable of the scalarset's type that holds x's index sorts x first,
// one that holds y's index sorts y first.
int32_t byHeldIndex(int32_t value, int32_t x, int32_t y)
{
    return value == x ? -1 : value == y ? 1 : 0;
}

// Renames the values x and y held by variables of the scalarset's type.
// Both indices lie in the variables' range.
void renameValues(int32_t* cells, const std::vector<ScalarsetCell>& variables, int32_t x,
                  int32_t y)
{
    for (const ScalarsetCell& v : variables) {
        const int32_t value = v.read(cells);
        if (value == x)
            v.write(cells, y);
        else if (value == y)
            v.write(cells, x);
    }
}

// The k-th variables of two elements are one declaration laid out for two
// values, of one range: each takes the other's value.
void exchangeValues(int32_t* cells, const std::vector<ScalarsetCell>& xs,
                    const std::vector<ScalarsetCell>& ys)
{
    for (std::size_t k = 0, n = std::min(xs.size(), ys.size()); k < n; ++k) {
        const int32_t a = xs[k].read(cells);
        const int32_t b = ys[k].read(cells);
        xs[k].write(cells, b);
        ys[k].write(cells, a);
    }
}

} // namespace

void SymmetryFilter::setScalarsets(const ScalarsetInfo& info)
{
    const auto& list = info.getScalarsets();
    scalarsets.assign(list.begin(), list.end());
}

void SymmetryFilter::start()
{
    arrangements.clear();
    arrangements.resize(scalarsets.size());
    for (std::size_t s = 0; s < scalarsets.size(); ++s) {
        std::vector<int32_t>& arrangement = arrangements[s];
        arrangement.resize(std::size_t(scalarsets[s].size));
        for (int32_t i = 0; i < scalarsets[s].size; ++i)
            arrangement[std::size_t(i)] = i;
    }
}

bool SymmetryFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    dbm::fed_t& zone = state->getZone();
    bool answer = false;
    if (zone.size() > 1) {
        for (auto member = ++zone.begin(); member != zone.end(); ++member) {
            Successor other{PooledState(state->cloneDiscrete()), successor->transition, {}};
            other.state->getZone().assignZone(*member);
            canonicalise(other.state.get());
            answer = next->put(&other) || answer;
        }
        zone.assignZone(zone.front());
    }
    canonicalise(state);
    return next->put(successor) || answer;
}

void SymmetryFilter::canonicalise(SymbolicState* state)
{
    if (!system || arrangements.size() != scalarsets.size())
        throw Bug("symmetry reduction used before it was configured and started");
    for (std::size_t s = 0; s < scalarsets.size(); ++s) {
        const Scalarset& scalarset = scalarsets[s];
        std::vector<int32_t>& arrangement = arrangements[s];
        const int32_t n = scalarset.size;
        if (int32_t(arrangement.size()) != n)
            throw Bug("symmetry reduction used before it was configured and started");
        // Read afresh for every scalarset: the previous one may have
        // exchanged clocks and so made the member private.
        const dbm::fed_t& zone = state->getZone();
        const dbm::entry_t* matrix =
            zone.isEmpty() || zone.front().isEmpty() ? nullptr : zone.front().matrix();
        const uint32_t dimension = zone.dimension();
        const int32_t* cells = state->getVariables();
        const auto before = [&](int32_t a, int32_t b) {
            return compare(state, cells, scalarset, scalarset.elements[std::size_t(a)],
                           scalarset.elements[std::size_t(b)], matrix, dimension)
                < 0;
        };
        // A bidirectional bubble sort: only an element strictly before its
        // neighbour moves, so elements the order cannot tell apart keep
        // their index order.
        int32_t* a = arrangement.data();
        for (int32_t lo = 1, hi = n; lo < hi; ++lo, --hi) {
            bool exchanged = false;
            for (int32_t j = lo; j < hi; ++j) {
                if (before(a[j], a[j - 1])) {
                    std::swap(a[j], a[j - 1]);
                    exchanged = true;
                }
            }
            if (!exchanged)
                break;
            for (int32_t j = hi - 2; j >= lo; --j) {
                if (before(a[j], a[j - 1]))
                    std::swap(a[j], a[j - 1]);
            }
        }
        // Element i takes the data of the i-th in sorted order. Entry i
        // names the element whose data element i is to take; an exchange
        // moves element i's own data to that element, so the entry that
        // asked for element i's data follows them there. The arrangement is
        // the identity again at the end.
        for (int32_t i = 0; i < n; ++i) {
            const int32_t from = a[i];
            if (from == i)
                continue;
            int32_t j = i + 1;
            while (a[j] != i)
                ++j;
            exchange(state, scalarset, scalarset.elements[std::size_t(from)],
                     scalarset.elements[std::size_t(i)]);
            a[j] = from;
            a[i] = i;
        }
    }
}

int32_t SymmetryFilter::compare(SymbolicState* state, const int32_t* cells,
                                const Scalarset& scalarset,
                                const ScalarsetElement& x, const ScalarsetElement& y,
                                const dbm::entry_t* matrix, uint32_t n)
{
    for (std::size_t k = 0, count = std::min(x.locations.size(), y.locations.size()); k < count;
         ++k) {
        if (const int32_t c = order(templateNumber(state, x.locations[k]),
                                    templateNumber(state, y.locations[k])))
            return c;
    }

    // The scalarset's variables and x's own, merged by variable number; y's
    // own go in step with x's.
    const std::vector<ScalarsetCell>& data = scalarset.data;
    const std::vector<ScalarsetCell>& xs = x.variables;
    const std::vector<ScalarsetCell>& ys = y.variables;
    const std::size_t own = std::min(xs.size(), ys.size());
    std::size_t d = 0, k = 0;
    while (d < data.size() && k < own) {
        const int32_t dn = data[d].index;
        const int32_t xn = xs[k].index;
        if (dn < xn) {
            if (const int32_t c = byHeldIndex(data[d].read(cells), x.index, y.index))
                return c;
            ++d;
        } else if (xn < dn) {
            if (const int32_t c = order(xs[k].read(cells), ys[k].read(cells)))
                return c;
            ++k;
        } else {
            // x's own variable of the scalarset's type: y's value is read as
            // it would be with x and y exchanged.
            int32_t w = ys[k].read(cells);
            w = w == x.index ? y.index : w == y.index ? x.index : w;
            if (const int32_t c = order(xs[k].read(cells), w))
                return c;
            ++d;
            ++k;
        }
    }
    for (; d < data.size(); ++d) {
        if (const int32_t c = byHeldIndex(data[d].read(cells), x.index, y.index))
            return c;
    }
    for (; k < own; ++k) {
        if (const int32_t c = order(xs[k].read(cells), ys[k].read(cells)))
            return c;
    }

    if (!matrix)
        return 0;
    for (std::size_t k = 0, count = std::min(x.clocks.size(), y.clocks.size()); k < count; ++k) {
        const uint32_t c = uint32_t(x.clocks[k]);
        const uint32_t e = uint32_t(y.clocks[k]);
        // Encoded bounds: (0, <=) is 1, and anything of 0 or below is at most 1.
        const dbm::entry_t ce = matrix[c * n + e];
        const dbm::entry_t ec = matrix[e * n + c];
        if (ce == dbm::LE_ZERO && ec == dbm::LE_ZERO)
            continue;
        if (ce <= dbm::LE_ZERO)
            return -1;
        if (ec <= dbm::LE_ZERO)
            return 1;
    }
    return 0;
}

void SymmetryFilter::exchange(SymbolicState* state, const Scalarset& scalarset,
                              const ScalarsetElement& x, const ScalarsetElement& y)
{
    int32_t* cells = state->getVariables();
    int32_t* metas = state->getMetaVariables();
    renameValues(cells, scalarset.data, x.index, y.index);
    renameValues(metas, scalarset.metadata, x.index, y.index);
    for (std::size_t k = 0, count = std::min(x.locations.size(), y.locations.size()); k < count;
         ++k) {
        const int32_t p = x.locations[k];
        const int32_t q = y.locations[k];
        const int32_t lp = templateNumber(state, p);
        const int32_t lq = templateNumber(state, q);
        state->setLocation(p, system->getProcess(p)->getLocation(lq));
        state->setLocation(q, system->getProcess(q)->getLocation(lp));
    }
    exchangeValues(cells, x.variables, y.variables);
    exchangeValues(metas, x.metaVariables, y.metaVariables);
    dbm::fed_t& zone = state->getZone();
    for (std::size_t k = 0, count = std::min(x.clocks.size(), y.clocks.size()); k < count; ++k)
        zone.exchangeClocks(uint32_t(x.clocks[k]), uint32_t(y.clocks[k]));
}

pipeline::Connectable* createSymmetryFilter(FilterConfiguration* configuration, const char*,
                                            const StageSetup& setup)
{
    auto* stage = new SymmetryFilter(setup.system);
    if (configuration && configuration->context().scalarsets)
        stage->setScalarsets(*configuration->context().scalarsets);
    return stage;
}
