#!/usr/bin/env python3
"""Reference pI and MW of real proteins, for the pinned values of the tests.

Computes the isoelectric point and the molecular weight of FASTA records the
way the program does, written out independently of its code: 32-bit float
arithmetic (every sum, product and quotient rounded to the nearest float),
powers of ten in double precision rounded to float, and the program's default
amino-acid table typed in from the table of the calculator's description.

Run it by hand when the pinned rows need to be made again; the tests do not
run it:

    tools/pimw/pimw_reference.py tests/data/fasta/crap.fasta 'sp|ALBU_BOVIN|' ...

Each name is the start of a header (the text after ">"); the first record
whose header starts with it is used. Prints one C++ table row per record:
{file, header start, residues, pI, MW}.
"""

import gzip
import struct
import sys

WATER = 18.0153

# letter: (mass, pK, type); type 0 none, 1 acid, 2 alkaline. Letters that are
# not listed have mass 0, pK 0 and type 0.
TABLE = {
    'a': (89.0834, 0, 0),
    'c': (121.14089, 8.5, 1),
    'd': (133.08266, 3.65, 1),
    'e': (147.10939, 4.25, 1),
    'f': (165.17992, 0, 0),
    'g': (75.05667, 0, 0),
    'h': (155.14511, 6.0, 2),
    'i': (131.16359, 0, 0),
    'k': (146.1783, 10.53, 2),
    'l': (131.16359, 0, 0),
    'm': (149.19435, 0, 0),
    'n': (132.10312, 0, 0),
    'p': (115.120895, 0, 0),
    'q': (146.12985, 0, 0),
    'r': (174.19174, 12.48, 2),
    's': (105.077644, 13.6, 1),
    't': (119.10438, 13.6, 1),
    'v': (117.136856, 0, 0),
    'w': (204.21616, 0, 0),
    'y': (181.17418, 10.07, 1),
}


def f32(x):
    """The 32-bit float nearest x."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


ROWS = {k: (f32(m), f32(pk), f32(t)) for k, (m, pk, t) in TABLE.items()}
LETTERS = 'abcdefghijklmnopqrstuvwxyz'


def counts_of(seq):
    lower = seq.lower()
    return {c: lower.count(c) for c in LETTERS}


def charge(counts, ph):
    """Net charge at ph (a float) in float arithmetic."""
    n = f32(10.0 ** (8.0 - ph))
    c = f32(10.0 ** (ph - 3.1))
    q = f32(f32(n / f32(n + 1.0)) - f32(c / f32(c + 1.0)))
    for letter in LETTERS:
        mass, pk, kind = ROWS.get(letter, (0.0, 0.0, 0.0))
        if pk == 0.0 or kind == 0.0:
            continue
        count = float(counts[letter])
        if kind == 1.0:
            x = f32(10.0 ** f32(ph - pk))
            q = f32(q - f32(f32(count * x) / f32(x + 1.0)))
        elif kind == 2.0:
            x = f32(10.0 ** f32(pk - ph))
            q = f32(q + f32(f32(count * x) / f32(x + 1.0)))
    return q


def isoelectric_point(seq):
    counts = counts_of(seq)
    ph, step, q = f32(7.0), f32(13.0), 10.0
    i = 0
    while abs(q) > 0.0001:
        q = charge(counts, ph)
        if q < 0:
            step = f32(step / 2.0)
            ph = f32(ph - step)
        elif q > 0:
            step = f32(step / 2.0)
            ph = f32(ph + step)
        if i > 1000:
            sys.stderr.write('1000 iterations exceeded for a sequence of %d residues\n' % len(seq))
            break
        i += 1
    return ph


def molecular_weight(seq):
    total = f32(0.0)
    for ch in seq.lower():
        mass = ROWS.get(ch, (0.0, 0.0, 0.0))[0]
        if mass != 0.0:
            total = f32(total + (mass - WATER))
    return f32(total + WATER)


def records(path):
    opener = gzip.open if path.endswith('.gz') else open
    header, parts = None, []
    with opener(path, 'rt', encoding='latin-1', newline='') as f:
        for line in f:
            line = line.rstrip('\n').rstrip('\r')
            if line.startswith('>'):
                if header is not None:
                    yield header, ''.join(parts)
                header, parts = line[1:], []
            elif header is not None and line:
                parts.append(line)
    if header is not None:
        yield header, ''.join(parts)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 1
    path, wanted = argv[1], argv[2:]
    found = {}
    for header, seq in records(path):
        for w in wanted:
            if w not in found and header.startswith(w):
                found[w] = seq
    name = path.split('/tests/data/')[-1]
    if name.endswith('.gz'):
        name = name[:-3]
    for w in wanted:
        if w not in found:
            sys.stderr.write('no record starts with %s\n' % w)
            return 1
        seq = ''.join(c for c in found[w] if c.isascii() and c.isalpha())
        print('{"%s", "%s", %d, %.9gf, %.9gf},' %
              (name, w, len(seq), isoelectric_point(seq), molecular_weight(seq)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
