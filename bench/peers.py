#!/usr/bin/env python3
"""Pelnora's command-line programs against the tools a user would pick instead.

Times whole processes on the same machine in one run (median of several runs)
and prints each time with its ratio to the peer:

- pI and MW of a 16 600-protein proteome (FASTA built from the shared protein
  sets): PNRgenerator without prediction, and with -sp (signal peptides and
  helices), against EMBOSS iep (pI only) and Biopython's ProtParam (pI and MW);
- the renderer with -t on the largest EMBL genome of the shared data against
  Biopython's SeqIO.parse reading the same file.

The peers are for this measurement only (Debian: emboss, python3-biopython);
Pelnora does not use them. Run with the system Python that has Biopython:

    /usr/bin/python3 bench/peers.py [build folder] [runs]

The shared data folder is $PELNORA_SHARED_DATA, else shared/data beside the
source folder.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROTEINS = 16600

PROTPARAM = r'''
import sys
from Bio import SeqIO
from Bio.SeqUtils.ProtParam import ProteinAnalysis
keep = set("ACDEFGHIKLMNPQRSTVWY")
for r in SeqIO.parse(sys.argv[1], "fasta"):
    s = "".join(c for c in str(r.seq).upper() if c in keep)
    a = ProteinAnalysis(s)
    a.isoelectric_point()
    a.molecular_weight()
'''

SEQIO = r'''
import sys
from Bio import SeqIO
n = 0
for r in SeqIO.parse(sys.argv[1], "embl"):
    n += sum(1 for f in r.features if f.type == "CDS")
'''


def fasta_records(path):
    header, lines = None, []
    with open(path, encoding='latin-1') as f:
        for line in f:
            line = line.rstrip('\r\n')
            if line.startswith('>'):
                if header is not None:
                    yield header, lines
                header, lines = line, []
            elif header is not None and line:
                lines.append(line)
    if header is not None:
        yield header, lines


def make_proteome(data, target):
    """PROTEINS records, cycling through the protein FASTA files of the data."""
    sources = []
    for name in sorted(os.listdir(os.path.join(data, 'fasta'))):
        if name.endswith('.crlf.fa'):
            continue
        sources.extend(fasta_records(os.path.join(data, 'fasta', name)))
    with open(target, 'w', encoding='latin-1') as out:
        for i in range(PROTEINS):
            header, lines = sources[i % len(sources)]
            out.write('%s copy%d\n' % (header, i // len(sources)))
            out.write('\n'.join(lines) + '\n')


def time_runs(label, command, runs, before=None, cwd=None):
    times = []
    for _ in range(runs):
        if before:
            before()
        start = time.perf_counter()
        done = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
        if done.returncode not in (0,):
            print('%s: exit status %d' % (label, done.returncode))
    median = statistics.median(times)
    print('%-52s %8.3f s' % (label, median))
    return median


def main(argv):
    build = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(ROOT, 'build')
    runs = int(argv[2]) if len(argv) > 2 else 5
    data = os.environ.get('PELNORA_SHARED_DATA') or os.path.join(os.path.dirname(ROOT),
                                                                 'shared', 'data')
    for tool in ('iep',):
        if not shutil.which(tool):
            sys.exit('%s not found: apt-get install emboss' % tool)
    tmp = tempfile.mkdtemp(prefix='pelnora-peers-')
    try:
        proteome = os.path.join(tmp, 'proteome.fa')
        make_proteome(data, proteome)
        matrices = os.path.join(ROOT, 'resources')
        embl_dir = os.path.join(data, 'embl')
        genome = max((os.path.join(embl_dir, n) for n in os.listdir(embl_dir)),
                     key=os.path.getsize)
        out_file = os.path.join(tmp, 'out.pnr')
        gel_dir = os.path.join(tmp, 'gel')
        bare = os.path.join(tmp, 'bare')  # a working folder without tmh.obj
        os.makedirs(bare)

        def fresh_output():
            open(out_file, 'w').close()

        def fresh_gel():
            shutil.rmtree(gel_dir, ignore_errors=True)
            os.makedirs(gel_dir)

        print('cores: %d; proteome: %d proteins, %.1f MB; genome: %s, %.1f MB; %d runs each'
              % (os.cpu_count(), PROTEINS, os.path.getsize(proteome) / 1e6,
                 os.path.basename(genome), os.path.getsize(genome) / 1e6, runs))
        iep = time_runs('EMBOSS iep (pI)',
                        ['iep', '-sequence', proteome, '-outfile', os.path.join(tmp, 'x.iep'),
                         '-step', '1.0', '-auto'], runs)
        protparam = time_runs('Biopython ProtParam (pI, MW)',
                              [sys.executable, '-c', PROTPARAM, proteome], runs)
        plain = time_runs('PNRgenerator, no prediction (pI, MW)',
                          [os.path.join(build, 'PNRgenerator'), proteome, out_file], runs,
                          before=fresh_output, cwd=bare)
        full = time_runs('PNRgenerator -sp (signal peptides, helices)',
                         [os.path.join(build, 'PNRgenerator'), '-sp', matrices, proteome,
                          out_file], runs, before=fresh_output)
        seqio = time_runs('Biopython SeqIO.parse of the genome',
                          [sys.executable, '-c', SEQIO, genome], runs)
        render = time_runs('EMBL2Kavodra -t on the genome',
                           [os.path.join(build, 'EMBL2Kavodra'), '-t', genome,
                            os.path.join(gel_dir, 'gel.png')], runs, before=fresh_gel)
        print()
        print('generator without prediction: %.1fx faster than iep, %.1fx faster than ProtParam'
              % (iep / plain, protparam / plain))
        print('generator with -sp: %.2f of the time of iep' % (full / iep))
        print('renderer -t: %.2f of the time of SeqIO.parse' % (render / seqio))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main(sys.argv)
