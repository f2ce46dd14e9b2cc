// The HTTP client against a real server on loopback, and an https server whose certificate no
// authority signed.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/net/HttpClient.h"

namespace {

using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpRequestHandle;
using Result = engine::net::HttpResponse::Result;

// Sends real requests from HttpClient to servers running on a thread of the test process, and
// checks how each ends: with an answer, a network error, a timeout, a refusal or a cancellation.
// The client advances only when Poll is called, so the tests send a request, poll until its handle
// is done and then read the response. Each test has its own server port and its own folder, and
// the folder's contents show whether a download left anything behind. The https test at the end
// builds its own certificate and server, since it needs neither the folder nor the plain server.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("blockfall-http-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left; the tests that expect
        // an empty folder would otherwise fail.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        server.Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("ETag", "\"v1\"");
            // Repeats the request's header in the body, so a test can see that the header reached
            // the server.
            response.set_content("hello " + request.get_header_value("X-Player"), "text/plain");
        });
        server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            // The status is taken from the path: /status/404 answers 404, with a short body each
            // time.
            response.status = std::stoi(request.matches[1]);
            response.set_content("status text", "text/plain");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            // Far longer than the 0.3 s that the timeout test allows.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            response.set_content("late", "text/plain");
        });
        server.Get("/empty", [](const httplib::Request&, httplib::Response& response) { response.set_content("", "video/mp4"); });
        server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(BIG_BYTES, 'v'), "video/mp4");
        });
        server.Get("/cut", [](const httplib::Request&, httplib::Response& response) {
            // The full length is announced first. The first call, at offset 0, sends 20000 bytes;
            // the next one finds offset 20000 and returns false, which ends the transfer early.
            response.set_content_provider(BIG_BYTES, "video/mp4", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;  // promises BIG_BYTES, sends a tenth, hangs up
                const std::string part(BIG_BYTES / 10, 'c');
                sink.write(part.data(), part.size());
                return true;
            });
        });
        // The system picks a free port. Binding here, before the thread starts, means that the
        // number is known to the test and nothing else can take it.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override {
        // Stop comes first, because it makes the listening call return; join would otherwise wait
        // for ever.
        server.stop();
        thread.join();
        std::filesystem::remove_all(folder);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Polls as the frame loop would until the request is done (or ten seconds pass).
    void PollUntilDone(HttpClient& client, const HttpRequestHandle& request) {
        // The requests advance only inside Poll. The pause of a millisecond keeps the loop from
        // using up a whole core.
        for (int i = 0; i < 10000 && !request.IsDone(); ++i) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed assertion in a helper leaves only the helper: the test that called it goes on,
        // with the failure recorded.
        ASSERT_TRUE(request.IsDone());
    }

    HttpRequestHandle Download(HttpClient& client, const std::string& path, uint64_t limit = HttpRequest::DEFAULT_MAX_BODY_BYTES) {
        HttpRequest request;
        request.url = Url(path);
        // The target is the same for each download, so any other name found in the folder must be
        // a temporary file.
        request.downloadTo = folder / "video";
        request.maxBodyBytes = limit;
        return client.Send(request);
    }

    // Whatever the download left in its folder.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    // Static, so that the server's handlers can use it without capturing anything.
    static constexpr size_t BIG_BYTES = 200000;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::filesystem::path folder;
};

TEST_F(HttpClientTest, AGetCarriesItsHeadersAndReturnsStatusHeadersAndBody) {
    HttpClient client;
    HttpRequest request;
    request.url = Url("/hello");
    request.headers = {{"X-Player", "ada"}};
    const HttpRequestHandle call = client.Send(request);
    EXPECT_FALSE(call.IsDone());  // nothing happens before the first poll
    PollUntilDone(client, call);
    const auto& response = call.GetResponse();
    EXPECT_EQ(response.result, Result::COMPLETED);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello ada");
    // Header names are matched without regard to case, while the value keeps its quotation marks
    // as sent.
    EXPECT_EQ(response.Header("etag"), "\"v1\"");
    EXPECT_EQ(response.Header("ETag"), "\"v1\"");
    EXPECT_EQ(client.GetPendingCount(), 0u);
}

TEST_F(HttpClientTest, HttpStatusesAreAnswersAndNetworkFailuresAreNot) {
    HttpClient client;
    // Even a 404 or a 503 is COMPLETED: the result says whether an answer came, and the status
    // says what it was.
    for (const int status : {304, 404, 500, 503}) {
        const HttpRequestHandle call = client.Get(Url("/status/" + std::to_string(status)), 5.0f);
        PollUntilDone(client, call);
        EXPECT_EQ(call.GetResponse().result, Result::COMPLETED) << status;
        EXPECT_EQ(call.GetResponse().status, status);
    }
    // A port bound but not listening: refused, no status.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The socket is bound to port 0, so the system picks a free one, and getsockname then tells
    // which. It stays open until the request has ended, so no other program can start listening
    // there.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    const int closedPort = ntohs(address.sin_port);
    const HttpRequestHandle refused = client.Get("http://127.0.0.1:" + std::to_string(closedPort) + "/", 5.0f);
    PollUntilDone(client, refused);
    EXPECT_EQ(refused.GetResponse().result, Result::NETWORK_ERROR);
    // Status 0 stands for no HTTP answer at all; the reason is in the error text.
    EXPECT_EQ(refused.GetResponse().status, 0);
    EXPECT_FALSE(refused.GetResponse().error.empty());
    ::close(socketFd);
}

TEST_F(HttpClientTest, ASlowAnswerTimesOutWhileOtherRequestsGoOn) {
    HttpClient client;
    // The slow request is sent first, so a client that handled its requests one after another
    // would hold up the quick one.
    const HttpRequestHandle slow = client.Get(Url("/slow"), 0.3f);
    const HttpRequestHandle quick = client.Get(Url("/hello"), 5.0f);
    PollUntilDone(client, quick);
    EXPECT_FALSE(slow.IsDone());  // polling never waited for the slow one
    PollUntilDone(client, slow);
    EXPECT_EQ(slow.GetResponse().result, Result::TIMEOUT);
    EXPECT_EQ(slow.GetResponse().status, 0);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    HttpClient client;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url", ""}) {
        const HttpRequestHandle call = client.Get(url, 1.0f);
        // A refused address goes the same way as other requests: Send still gives a handle, and
        // the refusal arrives as its result.
        PollUntilDone(client, call);
        EXPECT_EQ(call.GetResponse().result, Result::INVALID_REQUEST) << url;
    }
}

TEST_F(HttpClientTest, ADownloadIsRenamedIntoPlaceOnlyWhenWholeAndNonEmpty) {
    HttpClient client;
    const HttpRequestHandle whole = Download(client, "/big");
    PollUntilDone(client, whole);
    EXPECT_EQ(whole.GetResponse().status, 200);
    EXPECT_TRUE(whole.GetResponse().fileWritten);
    // The bytes went to the file, so the body in memory stays empty.
    EXPECT_TRUE(whole.GetResponse().body.empty());
    EXPECT_EQ(std::filesystem::file_size(folder / "video"), BIG_BYTES);
    // Removed, because each case below expects to find the folder empty.
    std::filesystem::remove(folder / "video");

    struct Case {
        const char* path;
        uint64_t limit;
        Result result;
        long status;
    };
    // Broken off part way, one byte over the limit, empty, and an error status with a body. The
    // last two are complete answers and keep their status, yet neither may produce a file.
    for (const Case& c : {Case{"/cut", HttpRequest::DEFAULT_MAX_BODY_BYTES, Result::NETWORK_ERROR, 0},
                          Case{"/big", BIG_BYTES - 1, Result::TOO_LARGE, 0},
                          Case{"/empty", HttpRequest::DEFAULT_MAX_BODY_BYTES, Result::COMPLETED, 200},
                          Case{"/status/404", HttpRequest::DEFAULT_MAX_BODY_BYTES, Result::COMPLETED, 404}}) {
        const HttpRequestHandle call = Download(client, c.path, c.limit);
        PollUntilDone(client, call);
        EXPECT_EQ(call.GetResponse().result, c.result) << c.path;
        EXPECT_EQ(call.GetResponse().status, c.status) << c.path;
        EXPECT_FALSE(call.GetResponse().fileWritten) << c.path;
        EXPECT_TRUE(FolderEntries().empty()) << c.path << ": no file and no temporary file is left";
    }
}

TEST_F(HttpClientTest, CancellingOrClosingTheClientLeavesNoTemporaryFile) {
    {
        // The block ends the client's life while the second download is still running; the folder
        // is looked at only after that.
        HttpClient client;
        const HttpRequestHandle call = Download(client, "/slow");
        // One poll gets the download under way, so the cancellation meets a request in progress
        // and not one still waiting to start.
        client.Poll();
        call.Cancel();
        PollUntilDone(client, call);
        EXPECT_EQ(call.GetResponse().result, Result::CANCELLED);
        const HttpRequestHandle dropped = Download(client, "/slow");
        client.Poll();
        EXPECT_FALSE(dropped.IsDone());
    }
    EXPECT_TRUE(FolderEntries().empty());
}

TEST(HttpUrlTest, SchemesLoopbackAndEncoding) {
    using namespace engine::net;
    EXPECT_TRUE(IsHttpsUrl("https://cdn.example.org/videos/"));
    // The scheme is compared without regard to case.
    EXPECT_TRUE(IsHttpsUrl("HTTPS://cdn.example.org/"));
    EXPECT_FALSE(IsHttpsUrl("http://cdn.example.org/"));
    EXPECT_FALSE(IsHttpUrl("javascript:alert(1)"));
    // A scheme with no host after it isn't a usable address.
    EXPECT_FALSE(IsHttpUrl("https://"));
    // The whole 127 range counts, as do localhost and the bracketed IPv6 loopback address.
    for (const char* url : {"http://127.0.0.1:8080/", "http://localhost/x", "http://[::1]:9/", "http://127.1.2.3/"})
        EXPECT_TRUE(IsLoopbackUrl(url)) << url;
    // The host has to match as a whole. Here the loopback name is only the front of a longer host
    // name, or it stands in the query or the path; a private network address isn't loopback
    // either.
    for (const char* url : {"http://127.0.0.1.evil.org/", "http://10.0.0.1/", "http://localhost.evil.org/",
                            "http://example.org/?h=127.0.0.1", "http://user@evil.org/127.0.0.1"})
        EXPECT_FALSE(IsLoopbackUrl(url)) << url;
    // Letters, digits and dots stay as they are and the rest is written byte by byte: a space
    // becomes %20, and é, two bytes in UTF-8, becomes %C3%A9.
    EXPECT_EQ(UrlEncode("com.korvane.block fall&x=1/é"), "com.korvane.block%20fall%26x%3D1%2F%C3%A9");
}

// A key and a certificate for 127.0.0.1 signed by that key itself: right name, right dates, no
// authority anyone trusts.
struct SelfSignedCertificate {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* certificate = X509_new();

    SelfSignedCertificate() {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until an hour from now, in seconds, so a small difference between
        // clocks doesn't matter and the dates can't be the reason for a refusal.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // The issuer is the certificate's own subject, which is what makes it self-signed.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // The address goes in as an alternative name of type IP, because that is where clients
        // look when the URL holds an address instead of a host name.
        if (X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(certificate, altName, -1);
            // X509_add_ext stores a copy, so this one still has to be freed here.
            X509_EXTENSION_free(altName);
        }
        // Signing comes last, since the signature covers all the fields set above; a change after
        // it would make the signature invalid.
        X509_sign(certificate, key, EVP_sha256());
    }
    ~SelfSignedCertificate() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TEST(HttpsTest, AServerWithASelfSignedCertificateIsRefusedBeforeTheRequestIsSent) {
    SelfSignedCertificate credentials;
    ASSERT_NE(credentials.key, nullptr);
    httplib::SSLServer server(credentials.certificate, credentials.key);
    ASSERT_TRUE(server.is_valid());
    // Atomic, because the handler runs on the server's side while the count is read on the test's
    // thread.
    std::atomic<int> served{0};
    server.Get("/configs", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    HttpClient client;
    const HttpRequestHandle call = client.Get("https://127.0.0.1:" + std::to_string(port) + "/configs", 5.0f);
    for (int i = 0; i < 10000 && !call.IsDone(); ++i) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The server is stopped and its thread joined before the assertions. One that failed earlier
    // would leave the test with the thread still joinable, and destroying such a thread ends the
    // program.
    server.stop();
    thread.join();
    ASSERT_TRUE(call.IsDone());
    EXPECT_EQ(call.GetResponse().result, Result::NETWORK_ERROR) << "an untrusted certificate is no answer";
    EXPECT_EQ(call.GetResponse().status, 0);
    EXPECT_FALSE(call.GetResponse().error.empty());
    // The name and the dates are right, so the missing authority is what's left to refuse. The
    // connection has to end in the handshake, before the request goes out.
    EXPECT_EQ(served.load(), 0) << "nothing reached the server's handler";
}

}  // namespace
