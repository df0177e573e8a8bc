// A small HTTP server on a free port of 127.0.0.1 for the download tests: each
// request's target goes to a handler that returns the raw bytes to send (head
// and body), after which the connection is closed. Requests are served one at
// a time on one thread, which ends with the server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

class LocalHttpServer {
public:
    using Handler = std::function<std::string(const std::string& target)>;

    explicit LocalHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_socket, 8) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_socket >= 0) ::close(m_socket);
    }

    bool Ok() const { return m_port != 0; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }

    // A whole answer with a status, a type and a body.
    static std::string Answer(int status, const std::string& type, const std::string& body,
                              bool withLength = true)
    {
        std::string head = "HTTP/1.1 " + std::to_string(status) +
                           (status == 200 ? " OK" : " Error") + "\r\nConnection: close\r\n";
        if (!type.empty()) head += "Content-Type: " + type + "\r\n";
        if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return head + "\r\n" + body;
    }

private:
    void Serve()
    {
        // Bounded: the loop ends with the server, and every wait has a timeout.
        while (!m_stop) {
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::size_t sp1 = request.find(' ');
            const std::size_t sp2 = request.find(' ', sp1 + 1);
            const std::string target = sp1 == std::string::npos || sp2 == std::string::npos
                                           ? std::string()
                                           : request.substr(sp1 + 1, sp2 - sp1 - 1);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_targets.push_back(target);
            }
            const std::string answer = m_handler(target);
            std::size_t sent = 0;
            while (sent < answer.size() && !m_stop) {
                const ssize_t n =
                    ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    Handler m_handler;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

}  // namespace testhttp
