// The HTTP server of serve, hardened against clients that send slowly or
// open many connections: each request (its headers and body) must arrive
// within a deadline, each answer leave within another, and one client
// address holds at most a few of the workers.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

namespace tool {
namespace serve {

struct ClientLimits {
    int requestSeconds = 5;   // the whole request, headers and body
    int answerSeconds = 10;   // the whole answer, once its first byte is sent
    int idleSeconds = 2;      // a kept-alive connection waiting for its next request
    size_t requestBytes = 0;  // headers and body together; 0: no bound
    int perClient = 16;       // connections at once from one address
    int workers = 32;         // threads serving connections
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const ClientLimits& limits);
    // After a bind: room in the accept queue for a burst of connections (the
    // library asks for 5), so that none waits on the kernel rather than on us.
    void WidenAcceptQueue();

private:
    bool process_and_close_socket(socket_t sock) override;
    // Until a request starts on sock; false on idle timeout, close or stop.
    bool AwaitRequest(socket_t sock) const;

    ClientLimits limits_;
    std::mutex mutex_;
    std::map<std::string, int> connections_;  // per client address
};

}  // namespace serve
}  // namespace tool
