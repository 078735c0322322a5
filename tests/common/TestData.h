#pragma once
// Paths of the files the tests read.
//
// testDataFile() names a file of tests/data by its path there ("embl/pro.dat").
// Large files are kept gzip-compressed as <name>.gz; the first request unpacks
// one into a folder that lives as long as the test program, under the same
// relative path, so the file keeps its name.
//
// PELNORA_DATA_DIR is the optional folder of large data sets (the CMake cache
// variable PELNORA_SHARED_DATA) for long checks; such a check skips with
// GTEST_SKIP() and a message naming the folder when it is absent.

#include <QString>
#include <vector>

namespace pelnora::testsupport {

// The readable path of tests/data/<relative>; an unknown name gives a path
// that does not exist (and the failure message says so).
QString testDataFile(const QString &relative);

// The first max sequences of a FASTA file of tests/data, each with its lines
// joined (blanks at the line ends dropped); fewer when the file has fewer.
std::vector<QString> fastaSequences(const QString &relative, int max);

} // namespace pelnora::testsupport
