/*
 * Serves each connection on a worker thread of the library's pool, bounding how long and how much
 * one client can occupy it. A connection is first counted against its peer address; one over the
 * limit gets a bare 503, an admitted one goes through a keep-alive loop. Each round waits for the
 * first bytes, restarts the stream's request deadline and byte count, then lets the library parse
 * and answer through that stream. The per-address counts are shared by all workers and touched
 * only under the mutex.
 */
#include "serve/GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tool {
namespace serve {
namespace {

using Clock = std::chrono::steady_clock;

void Address(socket_t sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                        : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ip.clear();
    port = 0;
    // On failure ip stays empty and port 0, so such peers are counted together under the empty
    // address.
    if (rc != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// Milliseconds left until deadline, at least 0.
int Left(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// True also when the peer hung up or the socket failed; the recv or send that follows reports
// which. A signal restarts the wait with only the time still left.
bool Ready(socket_t sock, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{sock, events, 0};
        const int rc = poll(&p, 1, Left(deadline));
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

// A socket whose reads share one deadline per request and whose writes
// share one per answer: a client sending a byte now and then gains nothing.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, const ClientLimits& limits) : sock_(sock), limits_(limits) {}

    // Must run before each request: it also clears writing_, so that the next answer gets a
    // deadline of its own.
    void StartRequest() {
        readDeadline_ = Clock::now() + std::chrono::seconds(limits_.requestSeconds);
        writing_ = false;
        read_ = 0;
    }

    bool is_readable() const override { return Ready(sock_, POLLIN, readDeadline_); }
    bool is_writable() const override {
        // Before the first write no answer deadline runs yet, so the wait gets a full
        // answerSeconds without starting one.
        return Ready(
            sock_, POLLOUT,
            writing_ ? writeDeadline_ : Clock::now() + std::chrono::seconds(limits_.answerSeconds));
    }

    ssize_t read(char* ptr, size_t size) override {
        if (limits_.requestBytes > 0) {
            if (read_ >= limits_.requestBytes) return -1;
            // With a bound of 100 and 90 bytes read, a read of 50 is cut to 10 and the next one
            // fails.
            size = std::min(size, limits_.requestBytes - read_);
        }
        for (;;) {
            if (!Ready(sock_, POLLIN, readDeadline_)) return -1;
            const ssize_t n = recv(sock_, ptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) read_ += static_cast<size_t>(n);
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        // Only the first write sets the deadline; later writes of the same answer share what is
        // left of it.
        if (!writing_) {
            writing_ = true;
            writeDeadline_ = Clock::now() + std::chrono::seconds(limits_.answerSeconds);
        }
        for (;;) {
            if (!Ready(sock_, POLLOUT, writeDeadline_)) return -1;
            const ssize_t n = send(sock_, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        Address(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    socket_t sock_;
    // A reference: the server's own limits, which outlive the stream.
    const ClientLimits& limits_;
    Clock::time_point readDeadline_{}, writeDeadline_{};
    bool writing_ = false;
    size_t read_ = 0;
};

}  // namespace

GuardedServer::GuardedServer(const ClientLimits& limits) : limits_(limits) {
    const int workers = limits_.workers;
    new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
}

void GuardedServer::WidenAcceptQueue() {
    // Listening again on a socket that already listens only changes its queue length; after a
    // failed bind there is nothing to do.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::AwaitRequest(socket_t sock) const {
    const auto idleEnd = Clock::now() + std::chrono::seconds(limits_.idleSeconds);
    // Stopping the server invalidates svr_sock_, which ends this loop within about one slice.
    while (svr_sock_ != INVALID_SOCKET) {
        // In slices, so that a stopping server is not kept waiting.
        const auto slice = std::min(idleEnd, Clock::now() + std::chrono::milliseconds(100));
        if (Ready(sock, POLLIN, slice)) return true;
        if (Clock::now() >= idleEnd) return false;
    }
    return false;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    std::string ip;
    int port = 0;
    Address(sock, true, ip, port);
    bool admitted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With perClient 16, the 17th connection raises the count to 17, is refused, and puts it
        // back to 16.
        admitted = ++connections_[ip] <= limits_.perClient;
        if (!admitted && --connections_[ip] == 0) connections_.erase(ip);
    }
    bool ret = false;
    if (!admitted) {
        // Sent without reading the request and without blocking, so a refused client cannot hold
        // the worker.
        static const char kBusy[] =
            "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        (void)!send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
        DeadlineStream stream(sock, limits_);
        for (size_t count = keep_alive_max_count_; count > 0 && AwaitRequest(sock); --count) {
            stream.StartRequest();
            bool closed = false;
            // The last permitted round passes true, telling the library to close the connection
            // after this answer.
            ret = process_request(stream, count == 1, closed, nullptr);
            if (!ret || closed) break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Erasing at zero keeps the map to addresses with open connections.
        if (--connections_[ip] == 0) connections_.erase(ip);
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ret;
}

}  // namespace serve
}  // namespace tool
