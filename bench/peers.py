#!/usr/bin/env python3
"""Pelnora's command-line programs against the tools a user would pick instead.

Times whole processes on the same machine in one run and prints, for each,
the median wall time and the median processor time (user + system of the
process and its threads), each with its ratio to the peer. A program and its
peer run in turns (program, peer, program, peer, ...), so that a change in the
machine's load hits both alike; the load average is printed before and after.

- pI and MW of a 16 600-protein proteome (FASTA built from the shared protein
  sets, about four times a bacterial proteome): PNRgenerator without
  prediction against EMBOSS iep (pI only) and Biopython's ProtParam (pI, MW);
- signal peptides and helices: PNRgenerator -sp against EMBOSS sigcleave
  (signal peptides only) on the same proteome;
- the renderer with -t on a 20 MB genome (the largest EMBL file of the shared
  data, its entry repeated) against Biopython's SeqIO.parse reading the same
  file, and the renderer without -t.

What a program prints on its error output is shown (once per program), as is
an exit status other than 0: a run that fails early is not a fast run.

The peers are for this measurement only (Debian: emboss, python3-biopython);
Pelnora does not use them. Run with the system Python that has Biopython:

    /usr/bin/python3 bench/peers.py [build folder] [runs] [--stress] [--before=FOLDER]
                                    [--proteome=FASTA]

--stress runs one busy process per core beside the measurement (a machine
under load). --before=FOLDER also times the PNRgenerator and EMBL2Kavodra of
another build (an earlier version) in the same turns. --proteome=FASTA
takes four copies of that proteome instead of the shared protein sets (for
instance tools/data/ecoli/ecoli_k12_ecocyc.faa: four times E. coli K-12). The shared data folder is $PELNORA_SHARED_DATA, else shared/data
beside the source folder.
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
GENOME_BYTES = 20e6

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

BUSY = 'while True:\n    pass\n'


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


def make_proteome(data, target, source=None):
    """PROTEINS records, cycling through the protein FASTA files of the data,
    or through the records of source (a proteome FASTA file) when given."""
    sources = []
    if source:
        # sigcleave refuses a sequence with B, Z, U, X or * (E. coli's few
        # selenoproteins carry U): such records are left out for every job.
        sources = [(h, l) for h, l in fasta_records(source)
                   if not any(c in ''.join(l).upper() for c in 'BZUX*')]
    else:
        for name in sorted(os.listdir(os.path.join(data, 'fasta'))):
            if name.endswith('.crlf.fa'):
                continue
            sources.extend(fasta_records(os.path.join(data, 'fasta', name)))
    count = 4 * len(sources) if source else PROTEINS
    with open(target, 'w', encoding='latin-1') as out:
        for i in range(count):
            header, lines = sources[i % len(sources)]
            out.write('%s copy%d\n' % (header, i // len(sources)))
            out.write('\n'.join(lines) + '\n')
    return count


class Job:
    """One command, timed over several runs."""

    def __init__(self, label, command, before=None, cwd=None):
        self.label, self.command, self.before, self.cwd = label, command, before, cwd
        self.wall, self.cpu = [], []
        self.reported = False

    def run_once(self):
        if self.before:
            self.before()
        start = time.perf_counter()
        proc = subprocess.Popen(self.command, cwd=self.cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        err = proc.stderr.read()
        proc.stderr.close()
        _, status, usage = os.wait4(proc.pid, 0)
        self.wall.append(time.perf_counter() - start)
        self.cpu.append(usage.ru_utime + usage.ru_stime)
        code = os.waitstatus_to_exitcode(status)
        if (err or code != 0) and not self.reported:
            self.reported = True
            text = err.decode('utf-8', 'replace').rstrip()
            lines = text.splitlines()
            if len(lines) > 8:
                lines = lines[:8] + ['... (%d more lines)' % (len(lines) - 8)]
            print('  [%s: exit status %d%s]' % (self.label, code,
                                                ', error output:' if lines else ''))
            for line in lines:
                print('    ' + line)

    def medians(self):
        return statistics.median(self.wall), statistics.median(self.cpu)


def interleave(jobs, runs):
    """Runs the jobs in turns, runs times each."""
    for _ in range(runs):
        for job in jobs:
            job.run_once()


def show(job, peer=None):
    wall, cpu = job.medians()
    line = '%-48s wall %8.3f s   cpu %8.3f s' % (job.label, wall, cpu)
    if peer is not None:
        pwall, pcpu = peer.medians()
        line += '   vs %s: wall %.2fx, cpu %.2fx' % (peer.label.split(' (')[0],
                                                    wall / pwall, cpu / pcpu)
    print(line)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith('--')]
    stress = '--stress' in argv
    before = [a.split('=', 1)[1] for a in argv[1:] if a.startswith('--before=')]
    before = os.path.abspath(before[0]) if before else None
    source = [a.split('=', 1)[1] for a in argv[1:] if a.startswith('--proteome=')]
    source = os.path.abspath(source[0]) if source else None
    build = os.path.abspath(args[0]) if args else os.path.join(ROOT, 'build')
    runs = int(args[1]) if len(args) > 1 else 5
    data = os.environ.get('PELNORA_SHARED_DATA') or os.path.join(os.path.dirname(ROOT),
                                                                 'shared', 'data')
    for tool in ('iep', 'sigcleave'):
        if not shutil.which(tool):
            sys.exit('%s not found: apt-get install emboss' % tool)
    tmp = tempfile.mkdtemp(prefix='pelnora-peers-')
    busy = []
    try:
        proteome = os.path.join(tmp, 'proteome.fa')
        proteins = make_proteome(data, proteome, source)
        matrices = os.path.join(ROOT, 'resources')
        embl_dir = os.path.join(data, 'embl')
        largest = max((os.path.join(embl_dir, n) for n in os.listdir(embl_dir)),
                      key=os.path.getsize)
        # A genome of about 20 MB: the largest EMBL file, its entry repeated.
        genome = os.path.join(tmp, 'genome.embl')
        with open(largest, 'rb') as f:
            entry = f.read()
        with open(genome, 'wb') as out:
            for _ in range(max(1, round(GENOME_BYTES / len(entry)))):
                out.write(entry)
        out_file = os.path.join(tmp, 'out.pnr')
        gel_dir = os.path.join(tmp, 'gel')
        bare = os.path.join(tmp, 'bare')  # a working folder without tmh.obj: no helix pass
        os.makedirs(bare)

        def fresh_output():
            open(out_file, 'w').close()

        def fresh_gel():
            shutil.rmtree(gel_dir, ignore_errors=True)
            os.makedirs(gel_dir)

        if stress:
            busy = [subprocess.Popen([sys.executable, '-c', BUSY])
                    for _ in range(os.cpu_count() or 1)]
            time.sleep(1.0)
        print('cores: %d; proteome: %d proteins, %.1f MB; genome: %s repeated, %.1f MB; '
              '%d runs each%s'
              % (os.cpu_count(), proteins, os.path.getsize(proteome) / 1e6,
                 os.path.basename(largest), os.path.getsize(genome) / 1e6, runs,
                 '; beside %d busy processes' % len(busy) if busy else ''))
        print('load average before: %.1f %.1f %.1f' % os.getloadavg())
        iep = Job('EMBOSS iep (pI)',
                  ['iep', '-sequence', proteome, '-outfile', os.path.join(tmp, 'x.iep'),
                   '-step', '1.0', '-auto'])
        protparam = Job('Biopython ProtParam (pI, MW)',
                        [sys.executable, '-c', PROTPARAM, proteome])
        def programs(folder, suffix):
            generator = os.path.join(folder, 'PNRgenerator')
            renderer = os.path.join(folder, 'EMBL2Kavodra')
            return {
                'plain': Job('PNRgenerator, no prediction' + suffix,
                             [generator, proteome, out_file], before=fresh_output, cwd=bare),
                'full': Job('PNRgenerator -sp' + suffix,
                            [generator, '-sp', matrices, proteome, out_file],
                            before=fresh_output),
                'render_t': Job('EMBL2Kavodra -t' + suffix,
                                [renderer, '-t', genome, os.path.join(gel_dir, 'gel.png')],
                                before=fresh_gel),
                'render': Job('EMBL2Kavodra, no -t' + suffix,
                              [renderer, genome, os.path.join(gel_dir, 'gel.png')],
                              before=fresh_gel),
            }

        now = programs(build, '')
        then = programs(before, ' (before)') if before else {}
        sigcleave = Job('EMBOSS sigcleave (signal peptides)',
                        ['sigcleave', '-sequence', proteome, '-outfile',
                         os.path.join(tmp, 'x.sig'), '-auto'])
        seqio = Job('Biopython SeqIO.parse of the genome', [sys.executable, '-c', SEQIO, genome])
        pick = lambda key: [j for j in (now.get(key), then.get(key)) if j]
        interleave(pick('plain') + [iep, protparam], runs)
        interleave(pick('full') + [sigcleave], runs)
        interleave(pick('render_t') + [seqio] + pick('render'), runs)
        print('load average after: %.1f %.1f %.1f' % os.getloadavg())
        print()
        show(iep)
        show(protparam)
        for job in pick('plain'):
            show(job, iep)
            show(job, protparam)
        show(sigcleave)
        for job in pick('full'):
            show(job, sigcleave)
        show(seqio)
        for job in pick('render_t'):
            show(job, seqio)
        for job in pick('render'):
            show(job)
        if then:
            print()
            for key in ('plain', 'full', 'render_t', 'render'):
                show(now[key], then[key])
    finally:
        for p in busy:
            p.kill()
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main(sys.argv)
