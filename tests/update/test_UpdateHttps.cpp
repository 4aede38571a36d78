// The update over https: certificates are checked, and a server whose
// certificate is trusted works like a plain http one.

#include "update/UpdateWorker.h"

#include "support/TempDir.h"
#include "update/UpdateTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr release OpenSSL objects through their own free functions, chosen at compile
// time.
template <typename T, void (*Free)(T*)> struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;

// Adds one X509v3 extension from its text form, with the certificate as both subject and issuer
// since it signs itself; X509_add_ext keeps its own copy, so the local extension is freed here.
void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    ASSERT_NE(extension, nullptr);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for the address 127.0.0.1 (and no host name),
// written as PEM files.
void MakeCertificate(const fs::path& certificatePath, const fs::path& keyPath) {
    // A key on the P-256 curve, which OpenSSL names prime256v1.
    KeyPtr key(EVP_EC_gen("prime256v1"));
    ASSERT_TRUE(key);
    CertPtr certificate(X509_new());
    // The value 2 means an X.509 v3 certificate, which the extensions need.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from an hour ago for a day, so a small clock difference cannot make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vantorel test"), -1,
                               -1, 0);
    // Issuer and subject are the same name: the certificate is self-signed.
    X509_set_issuer_name(certificate.get(), name);
    // Marked as a CA, so that, given as caFile, it can serve as its own trust anchor.
    AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1");
    // Signed with its own key.
    ASSERT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);

    FILE* file = std::fopen(certificatePath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    PEM_write_X509(file, certificate.get());
    std::fclose(file);
    file = std::fopen(keyPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

class UpdateHttpsTest : public ::testing::Test {
protected:
    // Makes the certificate, the old database and an https server on a free local port; the server
    // listens on its own thread, and SetUp waits up to ten seconds for it to run.
    void SetUp() override {
        MakeCertificate(m_folder / "cert.pem", m_folder / "key.pem");
        test::WriteFileBytes(DatabasePath(), kOldDatabase);
        m_server =
            std::make_unique<httplib::SSLServer>((m_folder / "cert.pem").c_str(), (m_folder / "key.pem").c_str());
        ASSERT_TRUE(m_server->is_valid());
        m_server->Get("/dirdata.xml", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<r><directory name='secure'/></r>", "application/xml");
        });
        test::ServeSignature(*m_server, "/dirdata.xml", "<r><directory name='secure'/></r>");
        m_port = m_server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }

    // Stops only a server whose thread was started; a SetUp that failed before that leaves nothing
    // to join.
    void TearDown() override {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    fs::path DatabasePath() const { return m_database / "dirdata.xml"; }

    // caFile is set only when the server is to be trusted; otherwise its self-signed certificate
    // is unknown to the client.
    UpdateParameters Parameters(const std::string& host, bool trustTheServer) const {
        // Generous time-outs: a handshake on a busy machine (or under the sanitizers)
        // must not pass for a refusal, nor a refusal for a time-out.
        UpdateParameters parameters =
            test::TestParameters("https://" + host + ":" + std::to_string(m_port) + "/dirdata.xml", DatabasePath(),
                                 std::chrono::seconds(30));
        parameters.connectTimeout = std::chrono::seconds(30);
        if (trustTheServer) {
            parameters.caFile = (m_folder / "cert.pem").string();
        }
        return parameters;
    }

    // The database before any update; a refused update must leave it unchanged.
    const std::string kOldDatabase = "<r><directory name='old'/></r>";
    // The certificate and key live apart from the database folder, so the folder check sees only
    // dirdata.xml.
    test::TempDir m_folder;
    test::TempDir m_database;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// With the certificate trusted, the update installs exactly the served document.
TEST_F(UpdateHttpsTest, TrustedServerIsInstalled) {
    const UpdateOutcome report = RunUpdate(Parameters("127.0.0.1", true));
    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_EQ(test::ReadFileBytes(DatabasePath()), "<r><directory name='secure'/></r>");
}

TEST_F(UpdateHttpsTest, UntrustedOrMisnamedServerIsRefused) {
    const std::pair<const char*, UpdateParameters> cases[] = {
        {"certificate not trusted", Parameters("127.0.0.1", false)},
        {"trusted certificate for another name", Parameters("localhost", true)},
    };
    for (const auto& [name, parameters] : cases) {
        const UpdateOutcome report = RunUpdate(parameters);
        // A certificate that is not trusted and a certificate for another name both count as
        // connection failures, and nothing is retrieved.
        EXPECT_EQ(report.result, UpdateOutcome::NotRetrieved) << name;
        EXPECT_EQ(report.failure, UpdateFailure::Connection) << name << ": " << report.detail;
        EXPECT_EQ(test::ReadFileBytes(DatabasePath()), kOldDatabase) << name;
        // No temporary or timestamp file is left beside the database.
        EXPECT_EQ(test::FolderEntries(m_database.Path()), std::set<std::string>{"dirdata.xml"}) << name;
    }
}

} // namespace
} // namespace vantorel
