#pragma once
// A cpp-httplib server on 127.0.0.1 for one test, plain HTTP or HTTPS. The HTTPS forms use
// certificates made at test time: kHttps is signed by the test CA (trust it with CaFile()),
// kHttpsUnknownCa by a second CA that nothing trusts.
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

class TestServer {
 public:
  enum Kind { kHttp, kHttps, kHttpsUnknownCa };

  explicit TestServer(Kind kind = kHttp);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Register handlers before Start().
  httplib::Server& server() { return *server_; }
  // Answers GET path with body (status 200).
  void Serve(const std::string& path, const std::string& body,
             const std::string& contentType = "text/html");
  // Answers GET path with a redirect (302) to location.
  void Redirect(const std::string& path, const std::string& location);
  // Answers GET path with the status and a small body.
  void Status(const std::string& path, int status, const std::string& body = "error page");

  void Start();   // binds a free port and serves on a thread of its own
  void Stop();

  int port() const { return port_; }
  std::string host() const;                     // "127.0.0.1:port"
  std::string url(const std::string& path) const;  // scheme + host + path

  // PEM file of the CA that signs kHttps certificates (made once per test process, in a
  // folder below the temporary folder that goes when the process ends).
  static std::string CaFile();

 private:
  Kind kind_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};
