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
//
// The password itself is never in the configuration.

#include <stdexcept>
#include <string>

namespace pelnora::pnrserver
{

// A configuration that cannot be used; the text names the key or line.
class ConfigError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

struct DatabaseSettings {
    std::string host;
    int port = 5432;
    std::string name = "talvenor_ag2";
    std::string user;
    std::string password; // from db_password_file; empty = none
};

struct ServerConfig {
    DatabaseSettings database;
    std::string listenAddress = "127.0.0.1";
    int listenPort = 8080;
};

// Reads and checks the file, and the password file it names.
ServerConfig readConfig(const std::string &file);

} // namespace pelnora::pnrserver
