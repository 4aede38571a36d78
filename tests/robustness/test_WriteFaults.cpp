// Installing a database update and saving the state file when the disk lets
// them down: a fault injected at each step of the update's install, and a
// real full disk (a small tmpfs in a mount namespace of its own, where the
// system allows one) and a real file size limit (RLIMIT_FSIZE) for both
// writers. Every time the old file stays byte for byte as it was, no
// temporary file is left, and the failure is reported, not passed off as done.

#include "FileFaults.h"
#include "profiles/StateFile.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "update/UpdateTestSupport.h"
#include "update/UpdateWorker.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::FileFault;
using test::FileStep;
using test::TempDir;

const std::string kOldDatabase = "<r><directory name='Old' submiturl='http://old.example/'/></r>\n";

std::string LargeDatabase(std::size_t directories) {
    std::string xml = "<r>\n";
    for (std::size_t i = 0; i < directories; ++i) {
        xml += "<directory name='New " + std::to_string(i) + "' submiturl='http://new.example/" + std::to_string(i) +
               "' onsubmit='Thank you'><item name='url' type='edit' value='#url#'/></directory>\n";
    }
    return xml + "</r>\n";
}

std::set<std::string> FolderEntries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

UpdateParameters Parameters(const std::string& url, const fs::path& database) {
    UpdateParameters parameters;
    parameters.updateUrl = url;
    parameters.databasePath = database;
    parameters.timestampPath = database.parent_path() / "dirdata.timestamp";
    parameters.connectTimeout = std::chrono::seconds(5);
    parameters.stallTimeout = std::chrono::seconds(5);
    parameters.publicKey = test::SharedTestKey().PublicKeyLine();
    return parameters;
}

struct InstallFault {
    const char* label;
    FileFault fault;
    UpdateFailure failure;
    const char* reason;
};

TEST(UpdateInstallFaults, AFaultAtEachStepLeavesTheOldDatabaseAndNoTemporaryFile) {
    const std::string database = LargeDatabase(20000); // about 2 MB: many writes
    test::TestHttpServer server;
    server.Server().Get("/dirdata.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    test::ServeSignature(server.Server(), "/dirdata.xml", database);
    server.Start();
    const InstallFault faults[] = {
        {"create the temporary file", {FileStep::Create, EMFILE}, UpdateFailure::TemporaryFile, "Too many open files"},
        {"first write", {FileStep::Write, ENOSPC}, UpdateFailure::TemporaryFile, "No space left on device"},
        {"write midway", {FileStep::WriteMidway, EDQUOT}, UpdateFailure::TemporaryFile, "Disk quota exceeded"},
        {"set the mode", {FileStep::Chmod, EPERM}, UpdateFailure::Install, "Operation not permitted"},
        {"flush to disk", {FileStep::Sync, EIO}, UpdateFailure::Install, "Input/output error"},
        {"close", {FileStep::Close, EIO}, UpdateFailure::Install, "Input/output error"},
        {"rename", {FileStep::Rename, EXDEV}, UpdateFailure::Install, "Invalid cross-device link"},
    };
    for (const InstallFault& fault : faults) {
        SCOPED_TRACE(fault.label);
        TempDir folder;
        test::WriteFileBytes(folder / "dirdata.xml", kOldDatabase);
        test::InjectFileFault(fault.fault);
        const UpdateOutcome report = RunUpdate(Parameters(server.Url("/dirdata.xml"), folder / "dirdata.xml"));
        const int struck = test::FaultsStruck();
        test::InjectFileFault({});
        EXPECT_GE(struck, 1) << "the fault was never reached";
        EXPECT_EQ(report.result, UpdateOutcome::NotRetrieved);
        EXPECT_STREQ(UpdateFailureName(report.failure), UpdateFailureName(fault.failure)) << report.detail;
        EXPECT_NE(report.detail.find(fault.reason), std::string::npos) << report.detail;
        EXPECT_EQ(test::ReadFileBytes(folder / "dirdata.xml"), kOldDatabase);
        EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"dirdata.xml"});
    }
    // The same calls without a fault install the update.
    TempDir folder;
    test::WriteFileBytes(folder / "dirdata.xml", kOldDatabase);
    const UpdateOutcome report = RunUpdate(Parameters(server.Url("/dirdata.xml"), folder / "dirdata.xml"));
    EXPECT_EQ(report.result, UpdateOutcome::Installed) << report.detail;
    EXPECT_TRUE(test::ReadFileBytes(folder / "dirdata.xml") == database);
    EXPECT_EQ(fs::path(test::LastTemporaryFile()).parent_path(), folder.Path()) << "written beside the database";
}

// Runs `body` in a child process and gives back what it reports: empty when
// all was well, "skip: why" when the system does not allow the set-up, or what
// went wrong. The child has only this thread and ends with _exit.
std::string InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string outcome;
        try {
            outcome = body();
        } catch (const std::exception& error) {
            outcome = std::string("exception: ") + error.what();
        }
        const ssize_t ignored = ::write(channel[1], outcome.data(), outcome.size());
        static_cast<void>(ignored);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string outcome;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        outcome.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child ended abnormally (status " + std::to_string(status) + ")";
    }
    return outcome;
}

CProfileList ManyProfiles(std::size_t count) {
    CProfileList list;
    for (std::size_t i = 0; i < count; ++i) {
        CProfile profile;
        profile.m_strName = "Profile " + std::to_string(i);
        profile.m_strDescription = std::string(200, 'd');
        list.AddProfile(profile);
        list.MarkSent(profile.m_strName, "Directory " + std::to_string(i));
    }
    return list;
}

// Both writers on a folder that cannot take the new file: each must fail with
// the reason, keep the old file and leave nothing behind.
// `signature` is the update's, made before the limits were set: minisign
// writes files of its own.
std::string WritersOnAFullFolder(const fs::path& folder, const std::string& reason, const std::string& signature) {
    std::string problems;
    const auto check = [&](bool condition, const std::string& what) {
        if (!condition) {
            problems += what + "; ";
        }
    };
    test::WriteFileBytes(folder / "dirdata.xml", kOldDatabase);
    const std::string oldState = "Site\n1\nSite\n\n\n\n\n\n\n\n\n\n0\n";
    test::WriteFileBytes(folder / "sv.dat", oldState);

    std::string error;
    check(!WriteStateFile(folder / "sv.dat", "Profile 1", ManyProfiles(2000), error), "the state file was written");
    check(error == "Could not save your profiles to " + (folder / "sv.dat").string() + ": " + reason,
          "state file message: " + error);
    check(test::ReadFileBytes(folder / "sv.dat") == oldState, "the old state file changed");

    const std::string database = LargeDatabase(20000);
    test::TestHttpServer server;
    server.Server().Get("/dirdata.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(database, "application/xml");
    });
    server.Server().Get("/dirdata.xml.minisig", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(signature, "text/plain");
    });
    server.Start();
    const UpdateOutcome report = RunUpdate(Parameters(server.Url("/dirdata.xml"), folder / "dirdata.xml"));
    server.Stop();
    check(report.result == UpdateOutcome::NotRetrieved, "the update was installed");
    check(report.failure == UpdateFailure::TemporaryFile,
          std::string("update failure ") + UpdateFailureName(report.failure) + ": " + report.detail);
    check(report.detail.find(reason) != std::string::npos, "update detail: " + report.detail);
    check(test::ReadFileBytes(folder / "dirdata.xml") == kOldDatabase, "the old database changed");
    check(FolderEntries(folder) == std::set<std::string>{"dirdata.xml", "sv.dat"}, "a temporary file was left");
    return problems;
}

// The signature of the database WritersOnAFullFolder serves.
std::string FullFolderSignature() {
    return test::SharedTestKey().Sign(LargeDatabase(20000));
}

TEST(FullDisk, AFileSizeLimitFailsBothWritersCleanly) {
    TempDir folder;
    const std::string signature = FullFolderSignature();
    const std::string outcome = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return std::string("setrlimit: ") + std::strerror(errno);
        }
        return WritersOnAFullFolder(folder.Path(), "File too large", signature);
    });
    EXPECT_EQ(outcome, "");
}

TEST(FullDisk, ASmallTmpfsFailsBothWritersCleanly) {
    TempDir folder;
    const std::string signature = FullFolderSignature();
    const std::string outcome = InChild([&] {
        // A mount namespace of the child's own: the mount goes when it ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.Path().c_str(), "tmpfs", 0, "size=128k") != 0) {
            return std::string("skip: no tmpfs can be mounted here: ") + std::strerror(errno);
        }
        return WritersOnAFullFolder(folder.Path(), "No space left on device", signature);
    });
    if (outcome.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << outcome;
    }
    EXPECT_EQ(outcome, "");
}

} // namespace
} // namespace vantorel
