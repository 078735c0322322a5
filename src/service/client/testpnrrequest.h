#pragma once
// A developer test of the web service: writes an organism-list request with
// the transport mapping, posts it gzip-compressed and prints what came back.

#include <QUrl>
#include <cstdio>

namespace pelnora::kavodra
{

class testpnrrequest
{
  public:
    // Call on a thread that may run an event loop. Prints the HTTP status,
    // the answer's size and its organism count; 0 when an organism list came.
    static int main(const QUrl &service, std::FILE *out = stdout, int timeoutMs = 20000);
};

} // namespace pelnora::kavodra
