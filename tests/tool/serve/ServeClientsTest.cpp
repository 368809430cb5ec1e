// systeminfo serve against clients that send slowly or hold many
// connections, and the form its requests must take. Loopback only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ServeServer.h"

namespace {

using namespace servetest;

// Returns a connected blocking socket that the caller must close, or -1. A socket whose connect
// fails is closed here, so a failure leaves no descriptor behind.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Whether the server closed fd (or answered and closed) within ms.
bool ClosedWithin(int fd, int ms, std::string* got) {
    // A steady clock keeps the limit right if the system time is changed while waiting.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop look at its limit again, so a silent connection
        // overruns ms by one slice at most. A poll that fails is retried the same way.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero is the server's orderly end and a negative result a broken connection, such as a
        // reset; both count as closed.
        if (n <= 0) return true;
        // What arrives before the close is kept for the caller, who can tell a bare close from an
        // answer. It stays in got even when the time runs out.
        got->append(buf, static_cast<size_t>(n));
    }
    return false;
}

TEST_F(ServeTest, DrippingClientsDoNotStallThePage) {
    // Ten connections each sending its request a header line at a time,
    // every 300 ms, for as long as the server keeps them.
    constexpr int kDrips = 10;
    std::vector<int> drips;
    // All ten are open and have sent their first lines before the first quick request goes out.
    for (int i = 0; i < kDrips; ++i) {
        const int fd = Connect(port_);
        ASSERT_GE(fd, 0);
        const std::string start = "GET /api/pending?token=" + token_ +
                                  " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
        // The blank line that ends a header block is never sent, so the request stays unfinished
        // though its token is right. MSG_NOSIGNAL turns a write to a closed connection into an
        // error; without it SIGPIPE would end the test process.
        ASSERT_GT(send(fd, start.data(), start.size(), MSG_NOSIGNAL), 0);
        drips.push_back(fd);
    }
    // Shared by both threads, hence atomic. The closed vector needs no lock because only the
    // dripper touches it; the main thread learns of a close by reading the socket.
    std::atomic<bool> done{false};
    std::vector<bool> closed(kDrips, false);
    std::thread dripper([&] {
        for (int tick = 0; tick < 100 && !done; ++tick) {  // 30 s at most
            for (int i = 0; i < kDrips; ++i) {
                const std::string line = "X-Drip: " + std::to_string(tick) + "\r\n";
                // A failed send marks the drip as cut and it is skipped from then on, while the
                // others go on dripping.
                if (!closed[i] && send(drips[i], line.data(), line.size(), MSG_NOSIGNAL) < 0)
                    closed[i] = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // Meanwhile the page's requests are answered, none waiting on a drip.
    httplib::Client quick("127.0.0.1", port_);
    // A server held up by the drips would show here as a failed request after 3 s, not as a test
    // that hangs.
    quick.set_connection_timeout(3);
    quick.set_read_timeout(3);
    for (int i = 0; i < 5; ++i) {
        auto r = quick.Get("/api/pending", Auth());
        ASSERT_TRUE(r) << "request " << i << " got no answer: " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
    // An edit must get through as well, with its run in the answer, while the drips are still
    // being fed.
    json answer =
        Post("/api/set", {{"file", kPanel}, {"key", "panel:m_ePanelLinkType"}, {"value", "7"}});
    EXPECT_EQ(PanelMember(answer["run"], "m_ePanelLinkType"), 7);
    // Each drip is cut at the request's deadline, never answered.
    for (int i = 0; i < kDrips; ++i) {
        std::string got;
        // The dripper is still sending during this wait, so a drip that closes was cut in spite of
        // fresh header lines. The 20 s apply to each drip in turn.
        EXPECT_TRUE(ClosedWithin(drips[i], 20000, &got)) << "drip " << i << " still open";
        EXPECT_EQ(got.find("200 OK"), std::string::npos) << got;
    }
    done = true;
    // Joined before the sockets are closed, since the thread may still be sending on them and a
    // freed descriptor number could be reused.
    dripper.join();
    for (int fd : drips) close(fd);
}

TEST_F(ServeTest, OneAddressHoldsOnlyAFewConnections) {
    std::vector<int> idle;
    // The whole set is opened before any is examined, so the server has all 24 at once.
    for (int i = 0; i < 24; ++i) idle.push_back(Connect(port_));
    int refused = 0;
    for (int fd : idle) {
        ASSERT_GE(fd, 0);
        std::string got;
        pollfd p{fd, POLLIN, 0};
        // A connection that was kept has nothing to read and lets the 500 ms pass. One over the
        // limit becomes readable, and counts only if it carries a 503 and is then closed.
        if (poll(&p, 1, 500) > 0 && ClosedWithin(fd, 100, &got) &&
            got.find("503") != std::string::npos)
            ++refused;
    }
    // With 16 held for one address, the other 8 of the 24 are turned away.
    EXPECT_EQ(refused, 24 - 16);
    for (int fd : idle) close(fd);
    // Once the idle connections are gone, the same address is served again.
    EXPECT_TRUE(Get("/api/pending").empty());
}

TEST_F(ServeTest, APostIsJsonWithItsTokenInAHeaderOrTheCookie) {
    // The page's first load leaves the token as a cookie only scripts of
    // this origin's requests carry.
    auto page = Client().Get(("/?token=" + token_).c_str());
    ASSERT_TRUE(page);
    const std::string cookie = page->get_header_value("Set-Cookie");
    // The semicolon directly after the token shows that the token is the cookie's whole value and
    // that attributes follow it.
    EXPECT_NE(cookie.find("=" + token_ + ";"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    // Only the name=value pair goes back in a Cookie header: "n=abc; HttpOnly" would give "n=abc".
    const std::string jar = cookie.substr(0, cookie.find(';'));
    const std::string self = "http://127.0.0.1:" + std::to_string(port_);
    const std::string body = json::object().dump();
    // The 415 rows carry good credentials, so only the content type can be at fault. The cookie
    // rows share one cookie and differ in Origin, and the foreign one differs from the page's own
    // in nothing but the port.
    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        const char* type;
        int status;
    } cases[] = {
        {"text/plain", "/api/take", Auth(), "text/plain", 415},
        {"a form", "/api/take", Auth(), "application/x-www-form-urlencoded", 415},
        {"the token in the URL", "/api/take?token=" + token_, {}, "application/json", 403},
        {"the cookie without an Origin", "/api/take", {{"Cookie", jar}}, "application/json", 403},
        {"the cookie from elsewhere",
         "/api/take",
         {{"Cookie", jar}, {"Origin", "http://127.0.0.1:1"}},
         "application/json",
         403},
        {"the cookie from the page",
         "/api/take",
         {{"Cookie", jar}, {"Origin", self}},
         "application/json; charset=utf-8",
         200},
        {"the header", "/api/take", Auth(), "application/json", 200},
    };
    for (const Case& c : cases) {
        auto r = Client().Post(c.path.c_str(), c.headers, body, c.type);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body.substr(0, 300);
        // Asked of refusals too, not just of the 200 answers.
        EXPECT_EQ(r->get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << c.what;
    }
    // A GET changes nothing here and is accepted on the cookie alone, without the Origin a POST
    // needs.
    auto cookieGet = Client().Get("/api/pending", {{"Cookie", jar}});
    ASSERT_TRUE(cookieGet);
    EXPECT_EQ(cookieGet->status, 200);
    // An unknown path gets the same 403 as the page, so a caller without a token can't learn which
    // paths exist.
    for (const char* path : {"/", "/nothing"}) {
        auto r = Client().Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
        EXPECT_EQ(r->get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << path;
    }
    // Paths name board files, never the working copy, library lines included.
    const json run = Get("/api/run");
    EXPECT_EQ(run.dump().find(tmp_), std::string::npos);
    // The space before the slash matters: the board path must start right there, with no directory
    // in front of it.
    EXPECT_NE(run["library"].get<std::string>().find(" /Customer/DLC/DLC.ini"), std::string::npos)
        << run["library"];
    EXPECT_EQ(Get("/api/lint").dump().find(tmp_), std::string::npos);
}

}  // namespace
