#pragma once
// PNRserver's HTTP front: libmicrohttpd with one thread per connection, which
// hands every request to PNRRequest, and the program's main loop.

namespace pelnora::pnrserver
{

// "PNRserver CONFIG": reads the configuration, listens, prints one line
// when it does, serves until SIGINT or SIGTERM and stops cleanly. Exit
// status 0 after a clean stop, 2 for bad arguments or configuration, 1 when
// it cannot listen.
int serverMain(int argc, char **argv);

} // namespace pelnora::pnrserver
