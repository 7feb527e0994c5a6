// The order in which a passed/waiting list hands out its waiting states, and
// with it the order of the whole search: oldest first, newest first, or by a
// priority computed from the state. An order holds small handles of the
// waiting states, copied by value, never the states themselves.
//
// The storage of every order is reused: once it has grown to the number of
// states that wait at once, pushing and popping allocate nothing, except
// that a priority value seen for the first time while none of its states
// waits takes one map entry.
#ifndef KORVEN_VERIFIER_LISTS_STATE_ORDER_H
#define KORVEN_VERIFIER_LISTS_STATE_ORDER_H

#include "base/pipeline.h"
#include "base/random.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/system/exceptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class SymbolicState;

// The kinds of waiting order a list is made with.
enum class WaitingOrder : int32_t {
    queue = 0,
    stack = 1,
    priority = 2,
};

template <typename T>
class StateOrder : public virtual pipeline::Connectable
{
public:
    // What ranks the states, and the generator that takes equal ranks in
    // random order (null: newest first); only a priority order reads them.
    // The generator outlives the order.
    virtual void setPriority(CostFunction priority) { (void)priority; }
    virtual void setRandomise(base::RandomGenerator* random) { (void)random; }
    // Queues the element that stands for the state; only a priority order
    // reads the state.
    virtual void push(SymbolicState* state, T element) = 0;
    // Whether push reads the state: a list need not make the state of one
    // zone for an order that does not.
    virtual bool readsStates() const { return false; }
    // The next element; false, leaving *out alone, when none waits.
    virtual bool pop(T* out) = 0;
    virtual int32_t size() const = 0;
    // Drops every element at once; never allocates.
    virtual void clear() noexcept = 0;
    // A new empty order of the same kind with default settings.
    virtual std::unique_ptr<StateOrder> clone() const = 0;
};

// First in, first out: breadth-first search.
template <typename T>
class QueueOrder : public StateOrder<T>
{
public:
    void push(SymbolicState*, T element) override
    {
        if (count_ == int32_t(ring_.size()))
            grow();
        ring_[(head_ + std::size_t(count_)) & (ring_.size() - 1)] = element;
        ++count_;
    }

    bool pop(T* out) override
    {
        if (count_ == 0)
            return false;
        *out = ring_[head_];
        head_ = (head_ + 1) & (ring_.size() - 1);
        --count_;
        return true;
    }

    int32_t size() const override { return count_; }
    void clear() noexcept override
    {
        head_ = 0;
        count_ = 0;
    }
    std::unique_ptr<StateOrder<T>> clone() const override { return std::make_unique<QueueOrder>(); }

private:
    // Doubles the ring, unrolling it so the oldest element is first again.
    void grow()
    {
        std::vector<T> bigger(ring_.empty() ? 16 : ring_.size() * 2);
        for (int32_t k = 0; k < count_; ++k)
            bigger[std::size_t(k)] = ring_[(head_ + std::size_t(k)) & (ring_.size() - 1)];
        ring_.swap(bigger);
        head_ = 0;
    }

    // A power of two long.
    std::vector<T> ring_;
    std::size_t head_ = 0;
    int32_t count_ = 0;
};

// Last in, first out: depth-first search.
template <typename T>
class StackOrder : public StateOrder<T>
{
public:
    void push(SymbolicState*, T element) override { elements_.push_back(element); }

    bool pop(T* out) override
    {
        if (elements_.empty())
            return false;
        *out = elements_.back();
        elements_.pop_back();
        return true;
    }

    int32_t size() const override { return int32_t(elements_.size()); }
    void clear() noexcept override { elements_.clear(); }
    std::unique_ptr<StateOrder<T>> clone() const override { return std::make_unique<StackOrder>(); }

private:
    std::vector<T> elements_;
};

// Smallest priority value first; among equal values the newest first, or,
// randomised, each new element joins the front or the back of its group at
// random.
template <typename T>
class PriorityOrder : public StateOrder<T>
{
public:
    void setPriority(CostFunction priority) override { priority_ = priority; }
    void setRandomise(base::RandomGenerator* random) override { random_ = random; }
    bool readsStates() const override { return true; }

    void push(SymbolicState* state, T element) override
    {
        // Calling a missing function would end the process; the search set-up
        // sends one with every priority order.
        if (!priority_)
            throw Bug("A priority order has no priority function");
        const int32_t p = priority_(state);
        const int32_t node = newNode(element);
        auto it = queues_.lower_bound(p);
        if (it == queues_.end() || it->first != p) {
            queues_.emplace_hint(it, p, Group{node, node});
        } else if (random_ && random_->uniformInt(1) != 0) {
            nodes_[std::size_t(it->second.tail)].next = node;
            it->second.tail = node;
        } else {
            nodes_[std::size_t(node)].next = it->second.head;
            it->second.head = node;
        }
        ++count_;
    }

    bool pop(T* out) override
    {
        if (count_ == 0)
            return false;
        --count_;
        auto it = queues_.begin();
        const int32_t node = it->second.head;
        Node& n = nodes_[std::size_t(node)];
        *out = n.element;
        it->second.head = n.next;
        if (n.next == -1)
            queues_.erase(it);
        n.next = free_;
        free_ = node;
        return true;
    }

    int32_t size() const override { return count_; }
    void clear() noexcept override
    {
        queues_.clear();
        nodes_.clear();
        free_ = -1;
        count_ = 0;
    }
    std::unique_ptr<StateOrder<T>> clone() const override { return std::make_unique<PriorityOrder>(); }

    // Priority values that have waiting elements.
    int32_t priorityCount() const { return int32_t(queues_.size()); }

private:
    // Nodes live in one pool and link by index; a freed node is reused first.
    struct Node
    {
        T element;
        int32_t next;
    };
    struct Group
    {
        int32_t head;
        int32_t tail;
    };

    int32_t newNode(T element)
    {
        int32_t node = free_;
        if (node == -1) {
            node = int32_t(nodes_.size());
            nodes_.push_back(Node{element, -1});
        } else {
            free_ = nodes_[std::size_t(node)].next;
            nodes_[std::size_t(node)] = Node{element, -1};
        }
        return node;
    }

    int32_t count_ = 0;
    std::map<int32_t, Group> queues_;
    std::vector<Node> nodes_;
    int32_t free_ = -1;
    base::RandomGenerator* random_ = nullptr;
    CostFunction priority_ = nullptr;
};

// A new empty order of the kind asked for.
template <typename T>
std::unique_ptr<StateOrder<T>> makeStateOrder(WaitingOrder order)
{
    switch (order) {
    case WaitingOrder::queue:
        return std::make_unique<QueueOrder<T>>();
    case WaitingOrder::stack:
        return std::make_unique<StackOrder<T>>();
    case WaitingOrder::priority:
        return std::make_unique<PriorityOrder<T>>();
    }
    throw Bug("Unknown waiting order");
}

#endif
