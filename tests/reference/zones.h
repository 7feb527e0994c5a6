#pragma once

// Zones for the reference explorer, written from the textbook and nothing
// else: a difference bound matrix is a full square of bounds closed by
// Floyd-Warshall after every change, and a union of zones is a plain list.
// Nothing is shared with the engine's zone library, so a fault there cannot
// hide itself here.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace korven_reference
{
    // A bound x_i - x_j < c or <= c as 2c, or 2c + 1 for the weak one, so
    // that a smaller number is a tighter bound.
    using Bound = int32_t;
    constexpr Bound infinity = std::numeric_limits<int32_t>::max() / 4;
    constexpr Bound weak(int c) { return 2 * c + 1; }
    constexpr Bound strict(int c) { return 2 * c; }
    constexpr Bound zeroWeak = weak(0);
    inline int valueOf(Bound b) { return b >> 1; }
    inline bool isWeak(Bound b) { return (b & 1) != 0; }

    inline Bound add(Bound a, Bound b)
    {
        if (a >= infinity || b >= infinity)
            return infinity;
        return ((a & ~1) + (b & ~1)) | (a & b & 1);
    }

    // The bound of x_j - x_i that holds exactly where x_i - x_j `b` fails.
    inline Bound complement(Bound b) { return 1 - b; }

    // One constraint x_i - x_j `bound` (index 0 is the constant 0).
    struct Constraint
    {
        int i, j;
        Bound bound;
    };

    class Zone
    {
    public:
        // Every clock at 0.
        explicit Zone(int clocks) : n_(clocks + 1), d_(std::size_t(n_ * n_), zeroWeak) {}

        // Every valuation (clocks are never negative).
        static Zone everything(int clocks)
        {
            Zone z(clocks);
            for (int i = 1; i < z.n_; ++i)
                for (int j = 0; j < z.n_; ++j)
                    if (i != j)
                        z.at(i, j) = infinity;
            return z;
        }

        int dimension() const { return n_; }
        Bound get(int i, int j) const { return d_[std::size_t(i * n_ + j)]; }
        bool empty() const { return get(0, 0) < zeroWeak; }

        bool operator==(const Zone& other) const { return d_ == other.d_; }
        bool operator<(const Zone& other) const { return d_ < other.d_; }
        const std::vector<Bound>& entries() const { return d_; }

        // Closes the matrix; an empty zone keeps a negative diagonal.
        void close()
        {
            for (int k = 0; k < n_; ++k)
                for (int i = 0; i < n_; ++i)
                    for (int j = 0; j < n_; ++j) {
                        const Bound through = add(get(i, k), get(k, j));
                        if (through < get(i, j))
                            at(i, j) = through;
                    }
            for (int i = 0; i < n_; ++i)
                if (get(i, i) < zeroWeak) {
                    at(0, 0) = strict(-1);
                    return;
                }
        }

        void constrain(const Constraint& c)
        {
            if (c.bound < get(c.i, c.j)) {
                at(c.i, c.j) = c.bound;
                close();
            }
        }

        // Tightens one bound and leaves the closing to the caller.
        void tighten(const Constraint& c)
        {
            if (c.bound < get(c.i, c.j))
                at(c.i, c.j) = c.bound;
        }

        void intersect(const Zone& other)
        {
            for (std::size_t k = 0; k < d_.size(); ++k)
                d_[k] = std::min(d_[k], other.d_[k]);
            close();
        }

        // Time passes without limit.
        void up()
        {
            for (int i = 1; i < n_; ++i)
                at(i, 0) = infinity;
            close();
        }

        // The valuations from which time leads into the zone.
        void down()
        {
            if (empty())
                return;
            for (int j = 1; j < n_; ++j)
                at(0, j) = zeroWeak;
            close();
        }

        // x takes y's value plus d (y = 0: x is reset to d); x and y
        // differ.
        void assign(int x, int y, int d = 0)
        {
            if (x == y)
                return;
            for (int j = 0; j < n_; ++j)
                if (j != x) {
                    at(x, j) = add(get(y, j), weak(d));
                    at(j, x) = add(get(j, y), weak(-d));
                }
            at(x, x) = zeroWeak;
            at(x, y) = weak(d);
            at(y, x) = weak(-d);
        }

        // x takes any value.
        void release(int x)
        {
            for (int j = 0; j < n_; ++j)
                if (j != x) {
                    at(x, j) = infinity;
                    at(j, x) = get(j, 0);
                }
            close();
        }

        bool includedIn(const Zone& other) const
        {
            for (std::size_t k = 0; k < d_.size(); ++k)
                if (d_[k] > other.d_[k])
                    return false;
            return true;
        }

    private:
        Bound& at(int i, int j) { return d_[std::size_t(i * n_ + j)]; }

        int n_;
        std::vector<Bound> d_;
    };

    // A union of zones; the members may overlap.
    class Federation
    {
    public:
        Federation() = default;
        explicit Federation(Zone z)
        {
            if (!z.empty())
                zones_.push_back(std::move(z));
        }

        const std::vector<Zone>& zones() const { return zones_; }
        bool empty() const { return zones_.empty(); }

        void add(const Zone& z)
        {
            if (!z.empty())
                zones_.push_back(z);
        }
        void add(const Federation& f)
        {
            for (const Zone& z : f.zones_)
                add(z);
        }

        Federation intersected(const Federation& other) const
        {
            Federation out;
            for (const Zone& a : zones_)
                for (const Zone& b : other.zones_) {
                    Zone z = a;
                    z.intersect(b);
                    out.add(z);
                }
            return out;
        }

        // Each member minus z: the textbook split along z's constraints.
        Federation minus(const Zone& z) const
        {
            Federation out;
            for (const Zone& a : zones_) {
                Zone rest = a;
                for (int i = 0; i < z.dimension() && !rest.empty(); ++i)
                    for (int j = 0; j < z.dimension() && !rest.empty(); ++j) {
                        if (i == j || z.get(i, j) >= infinity)
                            continue;
                        Zone outside = rest;
                        outside.constrain({j, i, complement(z.get(i, j))});
                        out.add(outside);
                        rest.constrain({i, j, z.get(i, j)});
                    }
            }
            return out;
        }

        Federation minus(const Federation& f) const
        {
            Federation out = *this;
            for (const Zone& z : f.zones_)
                out = out.minus(z);
            return out;
        }

        void up()
        {
            for (Zone& z : zones_)
                z.up();
        }
        void down()
        {
            for (Zone& z : zones_)
                z.down();
        }

    private:
        std::vector<Zone> zones_;
    };
}
