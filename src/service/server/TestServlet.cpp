/*
 * Builds a small HTML page that names the given method, with the characters that HTML reads as
 * markup replaced by entities.
 */
#include "service/server/TestServlet.h"

namespace pelnora::pnrserver
{

std::string TestServlet::doGet(const std::string &method) const
{
    // Built in a second string, so the "&" of an inserted entity is not escaped again.
    std::string escaped;
    for (char c : method) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return "<html>\n<head><title>TestServlet</title></head>\n"
           "<body bgcolor=\"#00ff00\">\n<p>Die Anfrage wurde mit der Methode " +
           escaped + " gestellt.</p>\n</body>\n</html>\n";
}

} // namespace pelnora::pnrserver
