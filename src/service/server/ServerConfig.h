#pragma once
// The configuration file of PNRserver: one "key = value" per line, blank lines
// and lines starting with "#" ignored.
//
//   db_host           host name of the database server, or the folder of its
//                     local socket (required)
//   db_port           database port (default 5432)
//   db_name           database name (default "talvenor_ag2")
//   db_user           database user (required)
//   db_password_file  file whose first line is the password (optional)
//   listen_address    IP address to listen on (default 127.0.0.1)
//   listen_port       TCP port to listen on (default 8080; 0 = any free port)
//   workers           requests that run their database work at once, each on
//                     a database connection of its own (default 16); further
//                     requests wait in turn
//   request_timeout   seconds a client has to send its request's headers and
//                     body, and the longest pause while it reads the answer
//                     (default 10)
//   query_timeout     seconds a database connection or query may take before
//                     the request answers 500 (default 15)
//
// The password itself is never in the configuration.

#include "base/Error.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace pelnora::pnrserver
{

// A configuration that cannot be used; the text names the key or line.
class ConfigError : public Error
{
  public:
    using Error::Error;
};

struct DatabaseSettings {
    std::string host;
    int port = 5432;
    std::string name = "talvenor_ag2";
    std::string user;
    std::string password;  // from db_password_file; empty = none
    int queryTimeout = 15; // seconds, for connecting and for every statement
};

struct ServerConfig {
    DatabaseSettings database;
    std::string listenAddress = "127.0.0.1";
    int listenPort = 8080;
    int workers = 16;
    int requestTimeout = 10; // seconds
    // Findings that do not stop the server (a password file others can read).
    std::vector<std::string> warnings;
};

// Reads and checks the file, and the password file it names (which must
// not be empty).
ServerConfig readConfig(const std::string &file);

} // namespace pelnora::pnrserver
