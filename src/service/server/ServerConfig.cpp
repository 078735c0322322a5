#include "service/server/ServerConfig.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace pelnora::pnrserver
{

namespace
{

// Removing "\r" lets files with Windows line ends work. Text of blanks alone gives an empty
// string.
std::string trim(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // A non-blank character exists here, so last is never before first: " a b " gives first 1,
    // last 3 and a length of 3.
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

int number(const std::string &file, const std::string &key, const std::string &value, int min,
           int max, const char *what = "a port number")
{
    int n = 0;
    const char *end = value.data() + value.size();
    const auto [p, ec] = std::from_chars(value.data(), end, n);
    if (ec != std::errc() || p != end || n < min || n > max)
        throw ConfigError(file + ": " + key + ": \"" + value + "\" is not " + what + " (" +
                          std::to_string(min) + "-" + std::to_string(max) + ")");
    return n;
}

std::string readPassword(const std::string &file, const std::string &path,
                         std::vector<std::string> *warnings)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ConfigError(file + ": db_password_file: cannot read \"" + path +
                          "\": " + std::strerror(errno));
    std::string line;
    std::getline(in, line);
    if (in.bad())
        throw ConfigError(file + ": db_password_file: cannot read \"" + path + "\"");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.find('\0') != std::string::npos)
        throw ConfigError(file + ": db_password_file: \"" + path + "\" holds a NUL byte");
    if (line.empty())
        throw ConfigError(file + ": db_password_file: \"" + path +
                          "\" is empty (leave the key out for a login without password)");
    struct stat st {
    };
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
        warnings->push_back("the password file \"" + path +
                            "\" is open to other users than its owner (chmod 600 it)");
    return line;
}

} // namespace

ServerConfig readConfig(const std::string &file)
{
    std::ifstream in(file);
    if (!in)
        throw ConfigError(file + ": cannot read: " + std::strerror(errno));

    static const std::set<std::string> keys = {
        "db_host",        "db_port",     "db_name", "db_user",         "db_password_file",
        "listen_address", "listen_port", "workers", "request_timeout", "query_timeout"};
    std::map<std::string, std::string> values;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string text = trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        const auto eq = text.find('=');
        const std::string where = file + ":" + std::to_string(n) + ": ";
        if (eq == std::string::npos)
            throw ConfigError(where + "expected \"key = value\"");
        const std::string key = trim(text.substr(0, eq));
        const std::string value = trim(text.substr(eq + 1));
        if (!keys.count(key))
            throw ConfigError(where + "unknown key \"" + key + "\"");
        if (value.empty())
            throw ConfigError(where + key + ": the value is empty");
        if (!values.emplace(key, value).second)
            throw ConfigError(where + key + ": given twice");
    }
    if (in.bad())
        throw ConfigError(file + ": cannot read: " + std::strerror(errno));

    ServerConfig c;
    for (const char *required : {"db_host", "db_user"})
        if (!values.count(required))
            throw ConfigError(file + ": " + required + " is missing");
    c.database.host = values["db_host"];
    c.database.user = values["db_user"];
    if (values.count("db_name"))
        c.database.name = values["db_name"];
    if (values.count("db_port"))
        c.database.port = number(file, "db_port", values["db_port"], 1, 65535);
    if (values.count("listen_port"))
        c.listenPort = number(file, "listen_port", values["listen_port"], 0, 65535);
    if (values.count("listen_address")) {
        c.listenAddress = values["listen_address"];
        unsigned char buffer[16];
        if (inet_pton(AF_INET, c.listenAddress.c_str(), buffer) != 1 &&
            inet_pton(AF_INET6, c.listenAddress.c_str(), buffer) != 1)
            throw ConfigError(file + ": listen_address: \"" + c.listenAddress +
                              "\" is not an IPv4 or IPv6 address");
    }
    if (values.count("workers"))
        c.workers = number(file, "workers", values["workers"], 1, 256, "a number of workers");
    if (values.count("request_timeout"))
        c.requestTimeout = number(file, "request_timeout", values["request_timeout"], 1, 3600,
                                  "a number of seconds");
    if (values.count("query_timeout"))
        c.database.queryTimeout =
            number(file, "query_timeout", values["query_timeout"], 1, 3600, "a number of seconds");
    if (values.count("db_password_file"))
        c.database.password = readPassword(file, values["db_password_file"], &c.warnings);
    return c;
}

} // namespace pelnora::pnrserver
