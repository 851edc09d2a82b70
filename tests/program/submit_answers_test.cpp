// `zq --submit` against a score server that gives each answer the real one can give: a verdict,
// a run the server could not judge, a run another player sent first, a full queue for this
// address or for all, a refusal, and a store busy while the verdict is awaited. The server here
// is scripted over a real socket on 127.0.0.1, so each answer reaches the built program exactly
// as written, headers included; what the player reads and the exit status are checked.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_run.h"

namespace {

using testsupport::GameFolder;
using testsupport::GameRun;

struct ScriptedAnswer {
    int status;
    std::string body;
    std::string retryAfter;  // the Retry-After header, when not empty
};

// Answers POST /api/runs with `posted`, then each GET of the run with the next of `polls` (the
// last one again once they run out). Counts the GETs, so a test can tell that polling stopped.
class ScriptedScoreServer {
   public:
    ScriptedScoreServer(ScriptedAnswer posted, std::vector<ScriptedAnswer> polls)
        : posted_(std::move(posted)), polls_(std::move(polls)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        port_ = ntohs(address.sin_port);
        serving_ = std::thread([this] { Serve(); });
    }

    ~ScriptedScoreServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (serving_.joinable()) serving_.join();
        close(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Polls() const { return polls_asked_; }

   private:
    void Serve() {
        while (!stopping_) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const std::string request = ReadRequest(client);
            const bool isPost = request.rfind("POST /api/runs?", 0) == 0;
            const bool isPoll = request.rfind("GET /api/runs/", 0) == 0;
            ScriptedAnswer answer{404, R"({"error":"no such page"})", ""};
            if (isPost) answer = posted_;
            if (isPoll && !polls_.empty()) {
                const size_t at = std::min(static_cast<size_t>(polls_asked_), polls_.size() - 1);
                answer = polls_[at];
                ++polls_asked_;
            }
            WriteAnswer(client, answer);
            close(client);
        }
    }

    // The head and as much of the body as Content-Length says (a replay is a few KB).
    static std::string ReadRequest(int client) {
        std::string request;
        char buffer[4096];
        size_t wanted = std::string::npos;
        while (request.size() < wanted && request.size() < (1u << 20)) {
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
            const size_t headEnd = request.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            const size_t length = request.find("Content-Length: ");
            wanted =
                headEnd + 4 +
                (length < headEnd ? std::strtoul(request.c_str() + length + 16, nullptr, 10) : 0);
        }
        return request;
    }

    static void WriteAnswer(int client, const ScriptedAnswer& answer) {
        std::string text = "HTTP/1.1 " + std::to_string(answer.status) +
                           " Scripted\r\nContent-Type: application/json\r\nConnection: close\r\n"
                           "Content-Length: " +
                           std::to_string(answer.body.size()) + "\r\n";
        if (!answer.retryAfter.empty()) text += "Retry-After: " + answer.retryAfter + "\r\n";
        text += "\r\n" + answer.body;
        for (size_t done = 0; done < text.size();) {
            const ssize_t wrote = write(client, text.data() + done, text.size() - done);
            if (wrote <= 0) return;
            done += static_cast<size_t>(wrote);
        }
    }

    ScriptedAnswer posted_;
    std::vector<ScriptedAnswer> polls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> polls_asked_{0};
    std::thread serving_;
};

// The game under test: the built one, or another build named in ZQ_TEST_BINARY (to show how an
// earlier build met the same answers).
std::string Binary() {
    const char* other = std::getenv("ZQ_TEST_BINARY");
    return other != nullptr && *other != '\0' ? other : "";
}

std::string ReplayText(const std::string& name) {
    std::ifstream in(std::string(ZQ_REPLAYS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const Queued = R"({"id":7,"status":"queued","rank":null})";
const char* const Verified =
    R"({"id":7,"status":"verified","score":57400,"stage":15,"rank":3,"reason":""})";

struct AnswerCase {
    const char* what;
    ScriptedAnswer posted;
    std::vector<ScriptedAnswer> polls;
    int exitCode;
    std::string out;  // the whole of standard output
    int pollsAtMost;  // how many times the run may be asked for
};

TEST(SubmitAnswers, EachAnswerIsToldInThePlayersWords) {
    const std::vector<AnswerCase> cases = {
        {"verified after waiting",
         {202, R"({"id":7,"status":"queued"})", ""},
         {{200, Queued, ""}, {200, Verified, ""}},
         0,
         "verified: score 57400, stage 15, rank 3\n",
         2},
        {"the same player sends the same run again: that run's verdict",
         {200, R"({"id":7,"status":"verified"})", ""},
         {{200, Verified, ""}},
         0,
         "verified: score 57400, stage 15, rank 3\n",
         1},
        {"not judged yet: no rejection, and no more waiting",
         {202, R"({"id":7,"status":"queued"})", ""},
         {{200, R"({"id":7,"status":"unjudged","reason":""})", ""}},
         1,
         "not judged yet: the server could not judge run 7; it will be tried again (this is not a "
         "rejection)\n",
         1},
        {"rejected, with the reason shown as text",
         {202, R"({"id":7,"status":"queued"})", ""},
         {{200, R"({"id":7,"status":"rejected","reason":"bad\u001b[2Jrun"})", ""}},
         1,
         "rejected: bad\\x1B[2Jrun\n",
         1},
        {"sent first by another player: the server's own reason",
         {409, R"({"error":"this run was sent before, under another name, as run 12","id":12})",
          ""},
         {},
         1,
         "sent by another player first: this run was sent before, under another name, as run "
         "12\n",
         0},
        {"this address's queue is full",
         {429,
          R"({"error":"this address has 4 runs waiting to be played; send more once they are"})",
          "60"},
         {},
         1,
         "busy: the server is busy; try again in 60 s (this address has 4 runs waiting to be "
         "played; send more once they are)\n",
         0},
        {"the whole queue is full",
         {503, R"({"error":"the queue of runs to play is full; try again later"})", "120"},
         {},
         1,
         "busy: the server is busy; try again in 120 s (the queue of runs to play is full; try "
         "again later)\n",
         0},
        {"busy without a wait in seconds",
         {503, R"({"error":"the store is not answering; try again later"})",
          "Wed, 21 Oct 2026 07:28:00 GMT"},
         {},
         1,
         "busy: the server is busy; try again later (the store is not answering; try again "
         "later)\n",
         0},
        {"a refusal of the request stays a rejection",
         {400, R"({"error":"a name is 1 to 24 printable characters"})", ""},
         {},
         1,
         "rejected: a name is 1 to 24 printable characters\n",
         0},
        {"a store busy while the verdict is awaited is asked again when it says",
         {202, R"({"id":7,"status":"queued"})", ""},
         {{503, R"({"error":"the store is not answering; try again later"})", "1"},
          {200, Verified, ""}},
         0,
         "verified: score 57400, stage 15, rank 3\n",
         2},
    };
    GameFolder folder;
    folder.WriteFile("run.zqr", ReplayText("stage-01.txt"));
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedScoreServer server(c.posted, c.polls);
        const GameRun run =
            folder.Run("--submit run.zqr --name tester --server " + server.Url(), "", Binary());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(run.out, c.out) << run.err;
        EXPECT_LE(server.Polls(), c.pollsAtMost);
    }
}

// A status this game does not know is no verdict: said on standard error, not taken for one.
TEST(SubmitAnswers, AnUnknownStatusIsNoVerdict) {
    GameFolder folder;
    folder.WriteFile("run.zqr", ReplayText("stage-01.txt"));
    ScriptedScoreServer server({202, R"({"id":7,"status":"queued"})", ""},
                               {{200, R"({"id":7,"status":"pondering\u0007"})", ""}});
    const GameRun run =
        folder.Run("--submit run.zqr --name tester --server " + server.Url(), "", Binary());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("a status this game does not know: pondering\\x07"), std::string::npos)
        << run.err;
}

}  // namespace
