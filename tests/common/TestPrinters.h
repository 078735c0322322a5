#pragma once
// How GoogleTest prints Qt texts and the program's records in a failed
// comparison: as readable text instead of a dump of their bytes. Every test
// source gets this header first (tests/CMakeLists.txt).

#include "base/Prompter.h"
#include "model/CodingArea.h"
#include "model/GelSetting.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest-printers.h>
#include <ostream>

// Qt's own types live in the global namespace: their printers too.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << (s.isNull() ? std::string("(null) ") : std::string())
        << ::testing::PrintToString(s.toStdString());
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << ::testing::PrintToString(b.toStdString());
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(l[i], os);
    }
    *os << '}';
}

namespace pelnora {

inline void PrintTo(const Prompter::Rgba &c, std::ostream *os)
{
    *os << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ')';
}
inline void PrintTo(const CodingArea &a, std::ostream *os)
{
    *os << (a.isComplement() ? "complement(" : "(") << a.getStartPos() << ".." << a.getStopPos()
        << ')';
}
inline void PrintTo(const GelSetting &g, std::ostream *os)
{
    *os << "{MW " << g.getMW1() << " to " << g.getMW2() << ", pH " << g.getpH1() << " to "
        << g.getpH2() << ", correction " << g.getCorrection() << ", gel colour " << g.getGelColor()
        << ", spot colour " << g.getSpotColor() << ", spot size " << g.getSpotSize() << ", size ";
    if (g.hasSize())
        *os << g.getSize().width() << " x " << g.getSize().height();
    else
        *os << "none";
    *os << ", colours " << ::testing::PrintToString(g.getColorString().toStdString()) << " x "
        << g.getMaxColors() << " over " << g.getMin() << " to " << g.getMax() << ", membrane "
        << g.getColorMembraneStatus() << ", signal " << g.getColorSignalStatus() << ", AA "
        << g.getAAStatus() << '}';
}

} // namespace pelnora
