#pragma once
// A developer aid: a page that says which method reached the server. Nothing
// in the server mounts it.

#include <string>

namespace pelnora::pnrserver
{

class TestServlet
{
  public:
    static constexpr const char *contentType = "text/html; charset=UTF-8";
    // The page for a GET request; POST is passed to GET.
    std::string doGet(const std::string &method) const;
    std::string doPost(const std::string &method) const { return doGet(method); }
};

} // namespace pelnora::pnrserver
