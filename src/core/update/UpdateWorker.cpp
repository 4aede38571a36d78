#include "update/UpdateWorker.h"

#include "platform/Settings.h"
#include "platform/CallbackGuard.h"
#include "platform/DataFolder.h"
#include "platform/ReplacementFile.h"
#include "update/BackgroundDatabaseCheck.h"
#include "update/CurlHandles.h"
#include "update/HtmlMarkerScanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vantorel {

namespace {

// How often a transfer that is waiting for the network looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPollInterval{100};
constexpr long kMaxRedirects = 5;
// libcurl's receive buffer: large deliveries mean few writes and few hand-overs to the parse.
constexpr long kReceiveBufferBytes = 64 * 1024;

// A technical account of a failed replacement, for the report's detail.
std::string Describe(const ReplaceFailure& failure) {
    const char* what = "cannot replace";
    switch (failure.step) {
    case ReplaceFailure::Step::Create:
        what = "cannot create a temporary file in";
        break;
    case ReplaceFailure::Step::Write:
        what = "cannot write";
        break;
    case ReplaceFailure::Step::Finish:
        what = "cannot finish";
        break;
    case ReplaceFailure::Step::None:
    case ReplaceFailure::Step::Rename:
        break;
    }
    return std::string(what) + " " + failure.path.string() + ": " + std::strerror(failure.error);
}

// Takes the document as libcurl delivers it. Each delivery is looked at for
// the HTML tags in pieces of at most 4095 bytes; when it is clean it is
// written to the temporary file whole and handed to the parse, which runs
// beside the download. The first delivery that fails any of the three ends
// the download.
class DownloadSink {
public:
    explicit DownloadSink(ReplacementFile& file) : m_file(file) {}

    bool Accept(const char* data, std::size_t size) {
        for (std::size_t offset = 0; offset < size; offset += HtmlMarkerScanner::kChunkSize) {
            const std::size_t length = std::min(HtmlMarkerScanner::kChunkSize, size - offset);
            if (m_scanner.Feed(std::string_view(data + offset, length))) {
                return Refuse(UpdateFailure::HtmlPage, "the answer is an HTML page");
            }
        }
        if (!m_file.Write(data, size)) {
            return Refuse(UpdateFailure::TemporaryFile, Describe(m_file.Failure()));
        }
        return m_check.Feed(data, size) || Refuse(UpdateFailure::NotDirectoryDatabase, kNotDatabase);
    }

    // After the last byte: true when the whole answer was a directory database.
    bool Finish() { return m_check.Finish() || Refuse(UpdateFailure::NotDirectoryDatabase, kNotDatabase); }

    UpdateFailure Failure() const { return m_failure; }
    const std::string& Detail() const { return m_detail; }

private:
    static constexpr const char* kNotDatabase = "the answer is not a directory database";

    bool Refuse(UpdateFailure failure, std::string detail) {
        m_failure = failure;
        m_detail = std::move(detail);
        return false;
    }

    ReplacementFile& m_file;
    HtmlMarkerScanner m_scanner;
    BackgroundDatabaseCheck m_check;
    UpdateFailure m_failure = UpdateFailure::None;
    std::string m_detail;
};

struct TransferContext {
    const UpdateParameters& parameters;
    DownloadSink& sink;
    curl_off_t reported = -1;

    bool Cancelled() const { return parameters.cancel != nullptr && parameters.cancel->load(); }
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* context) {
    const std::size_t bytes = size * count;
    // Fewer bytes than given makes libcurl end the transfer with an error.
    return GuardCallback("the download's data callback", std::size_t{0}, [&] {
        return static_cast<TransferContext*>(context)->sink.Accept(data, bytes) ? bytes : std::size_t{0};
    });
}

int OnTransferProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    // A non-zero answer makes libcurl end the transfer.
    return GuardCallback("the download's progress callback", 1, [&] {
        auto* transfer = static_cast<TransferContext*>(context);
        if (transfer->Cancelled()) {
            return 1;
        }
        const UpdateProgressCallback& report = transfer->parameters.onProgress;
        if (report && now != transfer->reported) {
            transfer->reported = now;
            std::optional<std::uint64_t> known;
            if (total > 0) {
                known = static_cast<std::uint64_t>(total);
            }
            report(static_cast<std::uint64_t>(now), known);
        }
        return 0;
    });
}

bool Configure(CurlEasy& easy, TransferContext& context) {
    const UpdateParameters& parameters = context.parameters;
    const long stallSeconds = std::max<long>(1, static_cast<long>(parameters.stallTimeout.count()));
    const WebRequestSettings request{parameters.updateUrl, kUpdateUserAgent, parameters.connectTimeout, kMaxRedirects,
                                     parameters.caFile};
    return ConfigureWebRequest(easy, request) && easy.Set(CURLOPT_FAILONERROR, 1L) &&
           easy.Set(CURLOPT_LOW_SPEED_LIMIT, 1L) && easy.Set(CURLOPT_LOW_SPEED_TIME, stallSeconds) &&
           easy.Set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes) && easy.Set(CURLOPT_WRITEFUNCTION, &OnData) &&
           easy.Set(CURLOPT_WRITEDATA, &context) && easy.Set(CURLOPT_NOPROGRESS, 0L) &&
           easy.Set(CURLOPT_XFERINFOFUNCTION, &OnTransferProgress) && easy.Set(CURLOPT_XFERINFODATA, &context);
}

UpdateOutcome Failed(UpdateFailure failure, std::string detail) {
    return UpdateOutcome(UpdateOutcome::NotRetrieved, failure, std::move(detail));
}

// Turns the end of a transfer into the update's failure, or None when the
// answer arrived whole with a success status.
UpdateOutcome TransferOutcome(CURLcode code, const CurlEasy& easy, const TransferContext& context) {
    if (context.sink.Failure() != UpdateFailure::None) {
        return Failed(context.sink.Failure(), context.sink.Detail());
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && context.Cancelled()) {
        return Failed(UpdateFailure::Cancelled, "cancelled");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return Failed(UpdateFailure::TimedOut, easy.ErrorText(code));
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        return Failed(UpdateFailure::HttpStatus, easy.ErrorText(code));
    }
    if (code != CURLE_OK) {
        return Failed(UpdateFailure::Connection, easy.ErrorText(code));
    }
    long status = 0;
    curl_easy_getinfo(easy.Get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        return Failed(UpdateFailure::HttpStatus, "HTTP status " + std::to_string(status));
    }
    return UpdateOutcome::Installed;
}

} // namespace

UpdateParameters DefaultUpdateParameters() {
    UpdateParameters parameters;
    parameters.updateUrl = Settings::Current().updateUrl;
    parameters.databasePath = DatabasePath();
    return parameters;
}

UpdateOutcome RunUpdate(const UpdateParameters& parameters) {
    if (parameters.updateUrl.empty() || parameters.databasePath.empty()) {
        return Failed(UpdateFailure::InvalidParameters, "no update address or no database path");
    }
    ReplacementFile file(kDataFileMode);
    if (!file.Create(parameters.databasePath)) {
        return Failed(UpdateFailure::TemporaryFile, Describe(file.Failure()));
    }
    DownloadSink sink(file);
    TransferContext context{parameters, sink};
    CurlEasy easy;
    if (!easy || !Configure(easy, context)) {
        return Failed(UpdateFailure::Connection, "cannot set up the HTTP client");
    }
    CURLcode code = CURLE_OK;
    {
        CurlTransfer transfer(easy);
        code = transfer.Run([&context] { return context.Cancelled(); }, kCancelPollInterval);
    }
    UpdateOutcome report = TransferOutcome(code, easy, context);
    if (report != UpdateOutcome::Installed) {
        return report;
    }
    if (!sink.Finish()) {
        return Failed(sink.Failure(), sink.Detail());
    }
    if (!file.Install()) {
        return Failed(UpdateFailure::Install, Describe(file.Failure()));
    }
    return report;
}

} // namespace vantorel
