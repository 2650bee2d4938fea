#include "TestServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace {

struct CertSet {
  std::string caFile, certFile, keyFile;
};

// Output is thrown away and only the exit status counts, so a missing openssl or a rejected option
// surfaces as an exception naming the command.
void Run(const std::string& cmd) {
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("test certificate command failed: " + cmd);
}

// One CA and one server certificate for 127.0.0.1 signed by it, in folder dir.
CertSet MakeCerts(const std::string& dir, const std::string& caName) {
  std::filesystem::create_directories(dir);
  CertSet s{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
  // Creates P-256 keys; -nodes writes them unencrypted, so no passphrase prompt can block the
  // command.
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The CA gets critical basicConstraints CA:TRUE and keyCertSign, which certificate verifiers
  // require of an issuer.
  Run("openssl req -x509 " + ec + " -keyout " + dir + "/ca.key -out " + s.caFile +
      " -days 3 -subj '/CN=" + caName + "' -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
  Run("openssl req " + ec + " -keyout " + s.keyFile + " -out " + dir + "/server.csr" +
      " -subj '/CN=127.0.0.1'");
  {
    std::ofstream ext(dir + "/ext.cnf");
    ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
           "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  }
  // -CAcreateserial writes a serial file beside ca.pem the first time the CA signs.
  Run("openssl x509 -req -in " + dir + "/server.csr -CA " + s.caFile + " -CAkey " + dir +
      "/ca.key -CAcreateserial -out " + s.certFile + " -days 3 -extfile " + dir + "/ext.cnf");
  return s;
}

// The folder of this process's certificates, removed with them when the process ends.
class CertFolder {
 public:
  CertFolder() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "pellmarch-certs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~CertFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  CertFolder(const CertFolder&) = delete;
  CertFolder& operator=(const CertFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string CertRoot() {
  // Made on the first call and removed by its destructor at normal process exit; a crash or abort
  // leaves the folder behind.
  static CertFolder root;
  return root.path();
}

const CertSet& TrustedCerts() {
  // Callers hold g_certMutex, so the openssl commands for one set run at most once.
  static CertSet s = MakeCerts(CertRoot() + "/trusted", "Pellmarch Test CA");
  return s;
}

const CertSet& UnknownCerts() {
  static CertSet s = MakeCerts(CertRoot() + "/unknown", "Unknown Test CA");
  return s;
}

std::mutex g_certMutex;

}  // namespace

TestServer::TestServer(Kind kind) : kind_(kind) {
  if (kind == kHttp) {
    server_ = std::make_unique<httplib::Server>();
  } else {
    // The lock covers both making the certificates and loading them into the SSL server.
    std::lock_guard lock(g_certMutex);
    const CertSet& c = kind == kHttps ? TrustedCerts() : UnknownCerts();
    server_ = std::make_unique<httplib::SSLServer>(c.certFile.c_str(), c.keyFile.c_str());
    // is_valid is false when the certificate or key file could not be loaded.
    if (!server_->is_valid()) throw std::runtime_error("SSL test server could not start");
  }
  // Clients keep their connections open; a short keep-alive lets Stop() return quickly.
  // Many requests per connection and no Nagle delay, so loopback tests and benchmarks
  // measure the client rather than the server.
  server_->set_keep_alive_timeout(1);
  server_->set_keep_alive_max_count(100000);
  server_->set_tcp_nodelay(true);
}

TestServer::~TestServer() { Stop(); }

void TestServer::Serve(const std::string& path, const std::string& body,
                       const std::string& contentType) {
  server_->Get(path, [body, contentType](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, contentType.c_str());
  });
}

void TestServer::Redirect(const std::string& path, const std::string& location) {
  server_->Get(path, [location](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(location, 302);
  });
}

void TestServer::Status(const std::string& path, int status, const std::string& body) {
  server_->Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "text/html");
  });
}

void TestServer::Start() {
  // Binding to any port lets the system pick a free one. The chosen port is returned, and a value
  // of 0 or less is treated as failure.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind");
  // The thread uses this and server_, so it must be joined before they go; the destructor ensures
  // that by calling Stop.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestServer::Stop() {
  // The thread is joinable only after Start, so Stop before Start, or a second Stop, does nothing.
  // stop() makes listen_after_bind return, which lets join finish.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string TestServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TestServer::url(const std::string& path) const {
  // kHttpsUnknownCa servers get https too; only kHttp uses http.
  return std::string(kind_ == kHttp ? "http://" : "https://") + host() + path;
}

std::string TestServer::CaFile() {
  // Takes the same lock as the constructor, so a first call here cannot race a server making the
  // trusted set.
  std::lock_guard lock(g_certMutex);
  return TrustedCerts().caFile;
}
