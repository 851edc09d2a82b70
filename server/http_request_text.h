// The parts of a request the front reads as text itself, rather than trust the HTTP library's
// reading of them: the path (percent-decoded, refused when it holds a control byte), the query,
// a Range header, the client behind a trusted proxy, and the path as the request log shows it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

// The path of a request target (the part before any '?'), percent-decoded; none when an escape
// is malformed or the decoded path holds a control byte (a NUL would end the path early for any
// C call that reads it: "index.html%00.js").
std::optional<std::string> DecodePath(std::string_view rawPath);

// A path decoded for the log alone, control bytes and all (LogField escapes them); a malformed
// escape is kept as written.
std::string DecodeForLog(std::string_view rawPath);

// A query's parameters, each name and value percent-decoded and '+' read as a space, as a form
// writes them. A malformed escape is kept as written.
std::map<std::string, std::string> DecodeQuery(std::string_view rawQuery);

struct ByteRange {
    uint64_t first = 0;
    uint64_t length = 0;
};

// The one range a Range header asks of a body of `size` bytes, when it asks for exactly one
// satisfiable range of bytes. Anything else (several ranges, none that fits, another unit, text
// that is no range) is none: the whole body is sent, never more than the body.
std::optional<ByteRange> SingleRange(std::string_view header, uint64_t size);

// The client's address behind a proxy we trust: the last entry of the last X-Forwarded-For
// header (the one the proxy appended), trimmed; the peer when there is none or it is no address.
std::string ForwardedClient(const std::vector<std::string>& forwardedFor, const std::string& peer);

// Whether a request of this HTTP version and `Connection` header (null when absent) asks for
// the connection to close after its answer: HTTP/1.1 with the token "close", HTTP/1.0 without
// "keep-alive".
bool ClosesAfterAnswer(const char* version, const char* connectionHeader);

// Text from a request as one log field: control bytes, spaces, backslashes and bytes above 0x7e
// written as \xNN, so a request cannot forge or split a log line.
std::string LogField(std::string_view text);

}  // namespace scores
