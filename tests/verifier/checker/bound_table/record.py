#!/usr/bin/env python3
"""Generates the networks of the recorded bound table and records an engine's
answers to their sup and inf queries.

    record.py ENGINE > networks.txt

ENGINE is a korven-server binary; each query is asked in a session of its
own, under the network's extrapolation. The networks are drawn from a fixed
seed, so the same script records the same networks on any engine, and two
engines' tables can be compared line by line (`record.py --compare A B`).

The table's format, read by bound_table_test.cpp:
    network K
    extrapolation E
    <nta>...</nta>            (the model, one line)
    query sup{M.A}: t, n
    T                         (the letter)
    t <= 14                   (one line per expression)
    n <= 3
    .
"""
import random
import resource
import subprocess
import sys

SEED = 20261218
NETWORKS = 300


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


class Template:
    def __init__(self, name, declaration=''):
        self.name = name
        self.declaration = declaration
        self.locations = []  # (id, name, invariant)
        self.edges = []      # (source, target, guard, sync, assign)
        self.init = None

    def location(self, name, invariant=''):
        ident = '%s_%s' % (self.name, name)
        self.locations.append((ident, name, invariant))
        if self.init is None:
            self.init = ident
        return ident

    def edge(self, source, target, guard='', assign='', sync=''):
        self.edges.append((source, target, guard, sync, assign))

    def xml(self):
        out = ['<template><name>%s</name>' % self.name]
        if self.declaration:
            out.append('<declaration>%s</declaration>' % esc(self.declaration))
        for ident, name, invariant in self.locations:
            out.append('<location id="%s"><name>%s</name>' % (ident, name))
            if invariant:
                out.append('<label kind="invariant">%s</label>' % esc(invariant))
            out.append('</location>')
        out.append('<init ref="%s"/>' % self.init)
        for source, target, guard, sync, assign in self.edges:
            out.append('<transition><source ref="%s"/><target ref="%s"/>' % (source, target))
            if guard:
                out.append('<label kind="guard">%s</label>' % esc(guard))
            if sync:
                out.append('<label kind="synchronisation">%s</label>' % esc(sync))
            if assign:
                out.append('<label kind="assignment">%s</label>' % esc(assign))
            out.append('</transition>')
        out.append('</template>')
        return ''.join(out)


def network(rng, k):
    """One network around a process M that counts rounds, with the processes
    beside it and the queries asked of it."""
    clocks = ['t', 'u', 'y']
    ints = []
    templates = []
    queries = []
    beside = rng.choice([0, 0, 1, 1, 1, 2, 2, 3])
    # Networks small enough that the whole table runs in seconds: many rounds
    # or a large constant only with few processes beside.
    rounds = rng.choice([1, 2, 3, 5, 8, 20] + ([50, 120, 300] if beside <= 1 else []))
    width = rng.choice([2, 2, 3, 5])
    step = rng.choice([1, 1, 1, 2]) if width >= 3 else 1
    loop = rng.random() < 0.35
    large = not loop and beside <= 1 and rng.random() < 0.3
    diagonal = rng.random() < 0.15
    copy = rng.random() < 0.2
    offset = copy and rng.random() < 0.5
    ints.append('int[0,%d] n;' % rounds)
    ints.append('int[0,3] m;')

    m = Template('M')
    a = m.location('A', 'y <= %d' % width)
    b = m.location('B', 'y <= 3')
    c = m.location('C', 'u <= %d' % rng.choice([4, 9]) if rng.random() < 0.3 else '')
    m.edge(a, a, 'y >= %d && n < %d' % (step, rounds), 'y = 0, n = n + 1')
    to_b = 'n == %d' % rounds
    if large:
        # A clock compared with a large constant, which the widening keeps.
        to_b += ' && t <= %d' % rng.choice([200, 1000, 5000, 70000])
    m.edge(a, b, to_b, 'y = 0')
    to_c = 'y >= 1'
    if rng.random() < 0.4:
        to_c += ' && m != 2'
    m.edge(b, c, to_c, 'u = 0')
    if loop:
        m.edge(c, a, 'u >= 1', 'n = 0, y = 0')
    if diagonal:
        clocks.append('d')
        # A guard on a difference of clocks: the model compares clocks.
        m.edge(b, b, 'u - y <= %d' % rng.choice([1, 2]), 'd = 0')
    if copy:
        clocks.append('v')
        m.edge(c, c, 'u >= 1', 'v = y + 1' if offset else 'v = y')
    templates.append(m)

    system = ['M']
    for i in range(beside):
        z = 'z%d' % i
        w = 'w%d' % i
        kind = rng.choice(['rounds', 'rounds', 'pair', 'pair', 'lock', 'fault', 'leave', 'writer'])
        bound = rng.choice([2, 3, 5])
        q = Template('R%d' % i)
        clocks.append(z)
        if kind == 'rounds':
            s = q.location('Q', '%s <= %d' % (z, bound))
            q.edge(s, s, '%s >= 1' % z, '%s = 0' % z)
        elif kind == 'pair':
            clocks.append(w)
            s = q.location('Q', '%s <= %d' % (z, bound))
            q.edge(s, s, '%s >= 1' % z, '%s = 0, %s = 0' % (z, w))
        elif kind == 'lock':
            q.location('S', '%s <= %d' % (z, rng.choice([7, 40, 400])))
        elif kind == 'fault':
            q.declaration = 'int[0,0] k;'
            s = q.location('Q', '%s <= 2' % z)
            f = q.location('F')
            q.edge(s, s, '%s >= 1' % z, '%s = 0' % z)
            q.edge(s, f, '%s > 5' % z, 'k = 1')
        elif kind == 'leave':
            clocks.append(w)
            p = q.location('P', '%s <= %d' % (z, bound))
            s = q.location('Q')
            q.edge(p, s, '%s >= 1' % z, '%s = 0' % w)
        else:
            s = q.location('Q', '%s <= %d' % (z, bound))
            q.edge(s, s, '%s >= 1 && m < 3' % z, '%s = 0, m = m + 1' % z)
        templates.append(q)
        system.append('R%d' % i)

    declaration = 'clock %s; %s' % (', '.join(clocks), ' '.join(ints))
    model = '<nta><declaration>%s</declaration>%s<system>system %s;</system></nta>' % (
        esc(declaration), ''.join(t.xml() for t in templates), ', '.join(system))

    candidates = [
        'sup{M.A}: t',
        'inf{M.B}: t',
        'sup{M.B}: t, n',
        'sup{M.C}: u',
        'inf{M.C}: t, u',
        'sup{M.A}: y',
        'sup: n',
        'sup{M.A}: t, y, n',
        'inf{M.A && n == %d}: t' % rounds,
    ]
    if beside:
        candidates.append('sup{M.A}: z0')
        candidates.append('sup{M.B}: t, z0')
    if diagonal:
        candidates.append('sup{M.B}: d')
        candidates.append('sup{M.C}: t, u')
    if copy:
        candidates.append('sup{M.C}: v')
        candidates.append('inf{M.C}: v')
    queries = rng.sample(candidates, 4)
    extrapolation = k % 5
    return model, extrapolation, queries


def generate():
    rng = random.Random(SEED)
    return [network(rng, k) for k in range(NETWORKS)]


def session(model, extrapolation, query):
    return ('setOptions\nextrapolation %d\n.\nnewXMLSystem3\n%s\n.\nmodelCheck\n%s\n.\nquit\n'
            % (extrapolation, model, query))


def answer(engine, text):
    """The letter and the bound lines of the one modelCheck in the session."""
    try:
        run = subprocess.run([engine], input=text.encode(), stdout=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        return 'timeout', []
    lines = run.stdout.decode().split('\n')
    for i in range(len(lines) - 1):
        if lines[i] == 'ok' and lines[i + 1] in ('T', 'F', 'M', 'N', 'E'):
            letter = lines[i + 1]
            body = []
            j = i + 2
            if j < len(lines) and lines[j].startswith('M ') and lines[j].endswith(':'):
                j += 1
                while j < len(lines) and lines[j] != '\\':
                    body.append(lines[j])
                    j += 1
            elif letter == 'E':
                while j < len(lines) and lines[j] != '.':
                    body.append(lines[j])
                    j += 1
            return letter, body
    for i in range(len(lines)):
        if lines[i] == 'error':
            return 'error', [lines[i + 1]]
    return '?', []


def record(engine, out):
    out.write('# Recorded by tests/verifier/checker/bound_table/record.py\n')
    for k, (model, extrapolation, queries) in enumerate(generate()):
        out.write('network %d\nextrapolation %d\n%s\n' % (k, extrapolation, model))
        for q in queries:
            start = resource.getrusage(resource.RUSAGE_CHILDREN)
            letter, body = answer(engine, session(model, extrapolation, q))
            end = resource.getrusage(resource.RUSAGE_CHILDREN)
            took = end.ru_utime + end.ru_stime - start.ru_utime - start.ru_stime
            sys.stderr.write('%d\t%.3f\t%s\t%s\t%s\n' % (k, took, q, letter, ' | '.join(body)))
            out.write('query %s\n%s\n' % (q, letter))
            for line in body:
                out.write(line + '\n')
            out.write('.\n')


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--sessions':
        for k, (model, extrapolation, queries) in enumerate(generate()):
            if k == int(sys.argv[2]):
                for q in queries:
                    sys.stdout.write(session(model, extrapolation, q))
        sys.exit(0)
    record(sys.argv[1], sys.stdout)
