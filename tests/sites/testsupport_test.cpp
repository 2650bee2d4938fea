/*
 * Checks the shared test helpers. Both server kinds must answer a request on loopback. A child run
 * of this same binary must leave nothing in its temporary folder. The zip maker must accept
 * entries with parent-relative, folder and symlink names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestServer.h"

// The helpers the other tests stand on: a plain and a TLS server on loopback.
TEST(TestSupport, ServersAnswerOnLoopback) {
  for (auto kind : {TestServer::kHttp, TestServer::kHttps}) {
    TestServer srv(kind);
    srv.Serve("/hello", "hi");
    srv.Start();
    httplib::Client cli(srv.url(""));
    // Only the TLS kind needs the client to trust the helpers' own CA file; with verification on,
    // a wrong certificate fails the request.
    if (kind == TestServer::kHttps) {
      cli.set_ca_cert_path(TestServer::CaFile().c_str());
      cli.enable_server_certificate_verification(true);
    }
    auto res = cli.Get("/hello");
    ASSERT_TRUE(res) << "kind " << kind;
    EXPECT_EQ(res->body, "hi");
  }
}

// A test process that made certificates leaves no folder of them behind.
TEST(TestSupport, CertificatesGoWithTheProcess) {
  TempDir tmp;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Runs this binary again as a child, filtered to the loopback test so certificates get made,
  // with TMPDIR pointed at an empty folder; anything found there afterwards was left by that
  // child.
  const std::string command = "TMPDIR='" + tmp.path() + "' '" + self +
                              "' --gtest_filter=TestSupport.ServersAnswerOnLoopback >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(TestSupport, ZipHoldsHostileNamesAsWritten) {
  TempDir dir;
  MakeZip(dir / "x.zip", {{"../evil.txt", "boo"}, {"A/", "", ZipEntry::kDir},
                          {"A/link", "/etc/passwd", ZipEntry::kSymlink}});
  EXPECT_TRUE(FileExists(dir / "x.zip"));
}
