#!/usr/bin/env python3
"""Writes the helix training set (one protein per line) from a Swiss-Prot
flat file.

Usage: extract_swiss.py /usr/share/EMBOSS/test/swiss/seq.dat > swiss_tm.tsv

Columns (tab-separated): entry name, first accession, organism, end of the
annotated signal peptide (1-based, 0 = none), annotated transmembrane helices
as 1-based inclusive ranges "from-to" joined by "," (empty = none), sequence.
"""
import re
import sys


def records(lines):
    rec = []
    for line in lines:
        if line.startswith("//"):
            yield rec
            rec = []
        else:
            rec.append(line.rstrip("\n"))


def main(path):
    with open(path, encoding="latin-1") as f:
        for rec in records(f):
            name = acc = ""
            org = []
            signal = 0
            helices = []
            seq = []
            in_seq = False
            for line in rec:
                tag = line[:2]
                if in_seq:
                    seq.append(re.sub(r"[^A-Za-z]", "", line))
                elif tag == "ID":
                    name = line.split()[1]
                elif tag == "AC" and not acc:
                    acc = line[5:].split(";")[0].strip()
                elif tag == "OS":
                    org.append(line[5:].strip())
                elif tag == "FT":
                    parts = line[5:].split()
                    if len(parts) >= 3 and parts[0] in ("TRANSMEM", "SIGNAL"):
                        try:
                            a, b = int(parts[1]), int(parts[2])
                        except ValueError:
                            continue  # uncertain ends
                        if parts[0] == "SIGNAL":
                            signal = b
                        else:
                            helices.append("%d-%d" % (a, b))
                elif tag == "SQ":
                    in_seq = True
            organism = " ".join(org).rstrip(".")
            print("\t".join([name, acc, organism, str(signal), ",".join(helices),
                             "".join(seq).upper()]))


if __name__ == "__main__":
    main(sys.argv[1])
