#include "outside/http_client.h"

namespace outside {

// The builds without an HTTP library (the page and Windows) reach no server from the program.
base::Result<HttpAnswer> HttpRequest(HttpMethod, const std::string&, const std::string&, long,
                                     size_t) {
    return base::Fail("this build of the game cannot reach a server");
}

}  // namespace outside
