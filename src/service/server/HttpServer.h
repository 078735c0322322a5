#pragma once
// PNRserver's HTTP front and the program's main loop. libmicrohttpd watches
// the connections with epoll on a few threads, so that slow or idle clients
// hold no thread; a request that has arrived whole waits in a queue for one
// of the workers, which runs its database work and hands the compressed
// answer back in pieces as it is made. A request must arrive within the
// request time-out, and every database operation has the query time-out.

namespace pelnora::pnrserver
{

// "PNRserver CONFIG": reads the configuration, listens, prints one line
// when it does, serves until SIGINT or SIGTERM and stops cleanly. Exit
// status 0 after a clean stop, 2 for bad arguments or configuration, 1 when
// it cannot listen or the database cannot be used (checked once at start).
int serverMain(int argc, char **argv);

} // namespace pelnora::pnrserver
