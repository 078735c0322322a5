#pragma once
// A developer aid of the web-service server: asks a running service for its
// organism list and then for the proteins of the first organism, with the
// real client, and prints what arrived. Nothing in the program runs it.

#include <QUrl>
#include <cstdio>

namespace pelnora::pnrserver
{

class TestMain
{
  public:
    // Needs a running event loop owner (a QCoreApplication). Prints
    // "organisms: N" and "proteins of NAME: M" lines; 0 when both answers
    // arrived, 1 otherwise.
    static int main(const QUrl &service, std::FILE *out = stdout, int timeoutMs = 20000);
};

} // namespace pelnora::pnrserver
