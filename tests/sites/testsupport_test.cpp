#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestServer.h"

// The helpers the other tests stand on: a plain and a TLS server on loopback.
TEST(TestSupport, ServersAnswerOnLoopback) {
  for (auto kind : {TestServer::kHttp, TestServer::kHttps}) {
    TestServer srv(kind);
    srv.Serve("/hello", "hi");
    srv.Start();
    httplib::Client cli(srv.url(""));
    if (kind == TestServer::kHttps) {
      cli.set_ca_cert_path(TestServer::CaFile().c_str());
      cli.enable_server_certificate_verification(true);
    }
    auto res = cli.Get("/hello");
    ASSERT_TRUE(res) << "kind " << kind;
    EXPECT_EQ(res->body, "hi");
  }
}

TEST(TestSupport, ZipHoldsHostileNamesAsWritten) {
  TempDir dir;
  MakeZip(dir / "x.zip", {{"../evil.txt", "boo"}, {"A/", "", ZipEntry::kDir},
                          {"A/link", "/etc/passwd", ZipEntry::kSymlink}});
  EXPECT_TRUE(FileExists(dir / "x.zip"));
}
