#pragma once
// Byte-level helpers for DNA cut from sequence sections: the bases of a
// sequence line, upper case and the reverse complement of ASCII bases.

#include <QByteArray>
#include <QString>
#include <string>
#include <cstddef>
#include <string_view>

namespace pelnora::dnatext {

// Appends the characters of line that are neither white space nor digits.
void appendBases(std::string &out, std::string_view line);
// How many characters appendBases would append.
std::size_t countBases(std::string_view line);
// Upper case (ASCII letters only).
QString upper(const QByteArray &bases);
// Upper case, read from the end: A<->T, G<->C, other characters kept.
QString reverseComplement(const QByteArray &bases);
QString reverseComplement(const QString &bases);

} // namespace pelnora::dnatext
