#include "service/server/HttpServer.h"

int main(int argc, char **argv)
{
    return pelnora::pnrserver::serverMain(argc, argv);
}
