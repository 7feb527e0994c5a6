#ifndef KORVEN_BASE_PIPELINE_H
#define KORVEN_BASE_PIPELINE_H

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Stages from which every search and simulation is assembled. Elements travel
// by pointer from a producer into a consumer, never copied; a put returns only
// once the whole downstream chain has handled the element, and its answer
// tells the producer whether to go on.
//
// Every pipeline is used in one order: create the stages with what they
// need, connect each producer to its consumer, start, put the first
// elements, finish, then delete the owning collection. Nothing checks that
// order; stages rely on it.
namespace pipeline {

// Virtual base of every stage, so that a stage that is both a consumer and a
// source has one set of set-up operations.
class Connectable
{
public:
    virtual ~Connectable() = default;
    // Once after the pipeline is connected, before the first put.
    virtual void start() {}
    // Once after the last put.
    virtual void finish() {}
};

template <typename T>
class Sink : public virtual Connectable
{
public:
    // False asks the producer to stop.
    virtual bool put(T* element) = 0;
};

template <typename T>
class Source : public virtual Connectable
{
public:
    // Writes the next element into *out; false when none is left.
    virtual bool get(T* out) = 0;
};

template <typename F, typename T>
class FunctionToSinkAdapter;

template <typename T>
class Generator
{
public:
    virtual ~Generator() = default;

    // Sets the stage that receives this producer's output.
    virtual void connect(Sink<T>* sink) = 0;

    // Connects to a function object (called with the element pointer, its
    // result answered). The adapter belongs to this producer; connecting a
    // function again replaces it.
    template <typename F>
        requires(!std::is_convertible_v<F, Sink<T>*> && std::is_invocable_r_v<bool, F&, T*>)
    void connect(F function)
    {
        if (adapter_) {
            disconnect(adapter_.get());
            adapter_.reset();
        }
        adapter_ = std::make_unique<FunctionToSinkAdapter<F, T>>(std::move(function));
        connect(adapter_.get());
    }

protected:
    // Called with the owned adapter just before it is deleted, so that no
    // stage keeps a pointer to it (a fan-out keeps every sink it was given).
    virtual void disconnect(Sink<T>* sink) { (void)sink; }

private:
    std::unique_ptr<Sink<T>> adapter_;
};

template <typename In, typename Out>
class Filter : public Sink<In>, public Generator<Out>
{
};

// A filter that keeps the stage it feeds.
template <typename In, typename Out>
class AbstractFilter : public Filter<In, Out>
{
public:
    using Generator<Out>::connect;
    void connect(Sink<Out>* sink) override { next = sink; }

protected:
    void disconnect(Sink<Out>* sink) override
    {
        if (next == sink)
            next = nullptr;
    }

    Sink<Out>* next = nullptr; // not owned
};

// Owning list of stages. Members are kept newest first, and every walk
// (start, finish, deletion) goes in that order.
class ConnectableCollection
{
public:
    ConnectableCollection() = default;
    ~ConnectableCollection() { clear(); }
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;

    // Takes ownership, also when the collection has no room for it (the
    // member is then deleted); a null member is ignored.
    void add(Connectable* member)
    {
        if (!member)
            return;
        try {
            first_ = new Node{first_, member};
        } catch (...) {
            delete member;
            throw;
        }
    }

    void start()
    {
        for (Node* n = first_; n; n = n->next)
            n->member->start();
    }
    void finish()
    {
        for (Node* n = first_; n; n = n->next)
            n->member->finish();
    }

    // Deletes every member.
    void clear()
    {
        while (Node* n = first_) {
            first_ = n->next;
            Connectable* member = n->member;
            delete n;
            delete member;
        }
    }

    bool empty() const { return first_ == nullptr; }

private:
    struct Node
    {
        Node* next;
        Connectable* member;
    };
    Node* first_ = nullptr;
};

// A filter made of member stages, to which it passes the set-up calls. A
// concrete compound stage makes its members with what they need and feeds
// its inner pipeline from put.
template <typename In, typename Out>
class CompoundFilter : public AbstractFilter<In, Out>
{
public:
    void start() override { members.start(); }
    void finish() override { members.finish(); }

protected:
    ConnectableCollection members;
};

// Fan-out: passes each element to its sinks in connection order, stopping at
// the first that refuses; true when every sink accepted (so also with none).
template <typename T>
class While : public Filter<T, T>
{
public:
    using Generator<T>::connect;
    void connect(Sink<T>* sink) override { sinks_.push_back(sink); }

    bool put(T* element) override
    {
        for (Sink<T>* sink : sinks_)
            if (!sink->put(element))
                return false;
        return true;
    }

    // Forgets every sink (they are not owned).
    void clear() { sinks_.clear(); }

protected:
    void disconnect(Sink<T>* sink) override { std::erase(sinks_, sink); }

private:
    std::vector<Sink<T>*> sinks_;
};

// A filter that lets an observer look at each element before it passes and
// at the answer that comes back. Without an observer it passes elements on.
template <typename T>
class ObservableFilter : public AbstractFilter<T, T>
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        // False drops the element and answers false.
        virtual bool before(T* element) { (void)element; return true; }
        // Receives the next stage's answer; returns the filter's.
        virtual bool after(bool answer) { return answer; }
    };

    explicit ObservableFilter(Observer* observer = nullptr) : observer_(observer) {}

    bool put(T* element) override
    {
        if (!observer_)
            return this->next->put(element);
        if (!observer_->before(element))
            return false;
        return observer_->after(this->next->put(element));
    }

private:
    Observer* observer_; // not owned
};

// A stage that holds the elements put into it and hands them out again.
template <typename In, typename Out>
class Buffer : public Sink<In>, public Source<Out>
{
public:
    virtual uint32_t size() const = 0;
};

// A sink that calls a function object with each element and answers its
// result.
template <typename F, typename T>
class FunctionToSinkAdapter : public Sink<T>
{
public:
    explicit FunctionToSinkAdapter(F function) : function_(std::move(function)) {}
    bool put(T* element) override { return function_(element); }

private:
    F function_;
};

} // namespace pipeline

#endif
