#include "update/UpdateWorker.h"

#include "net/CurlHandles.h"
#include "platform/CallbackGuard.h"
#include "platform/Settings.h"
#include "platform/ReplacementFile.h"
#include "update/BackgroundDatabaseCheck.h"
#include "update/DatabaseTimestamp.h"
#include "update/HtmlMarkerScanner.h"
#include "update/MinisignSignature.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

// Where a transfer's bytes go. Accept answers false to end the transfer,
// with the failure and its detail kept.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    virtual bool Accept(const char* data, std::size_t size) = 0;

    UpdateFailure Failure() const { return m_failure; }
    const std::string& Detail() const { return m_detail; }

protected:
    bool Refuse(UpdateFailure failure, std::string detail) {
        m_failure = failure;
        m_detail = std::move(detail);
        return false;
    }

private:
    UpdateFailure m_failure = UpdateFailure::None;
    std::string m_detail;
};

constexpr const char* kSignatureTooLong = "The signature file is not a minisign signature: it is too long.";

// Keeps the signature file in memory, up to the longest one minisign writes.
class SignatureSink : public TransferSink {
public:
    bool Accept(const char* data, std::size_t size) override {
        if (size > kMaxSignatureFileBytes - m_text.size()) {
            return Refuse(UpdateFailure::Signature, kSignatureTooLong);
        }
        m_text.append(data, size);
        return true;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Takes the document as libcurl delivers it. Each delivery is counted against
// the size limit and looked at for the HTML tags in pieces of at most 4095
// bytes; when it is clean it is written to the temporary file whole, handed
// to the signature check and to the parse, which runs beside the download.
// The first delivery that fails any of these ends the download.
class DownloadSink : public TransferSink {
public:
    DownloadSink(ReplacementFile& file, MinisignFileCheck& signature, ContentHash& hash, std::uint64_t sizeLimit)
        : m_file(file), m_signature(signature), m_hash(hash), m_sizeLimit(sizeLimit) {}

    bool Accept(const char* data, std::size_t size) override {
        if (size > m_sizeLimit - m_received) {
            return Refuse(UpdateFailure::TooLarge, TooLargeDetail(m_sizeLimit));
        }
        m_received += size;
        for (std::size_t offset = 0; offset < size; offset += HtmlMarkerScanner::kChunkSize) {
            const std::size_t length = std::min(HtmlMarkerScanner::kChunkSize, size - offset);
            if (m_scanner.Feed(std::string_view(data + offset, length))) {
                return Refuse(UpdateFailure::HtmlPage, "the answer is an HTML page");
            }
        }
        if (!m_file.Write(data, size)) {
            return Refuse(UpdateFailure::TemporaryFile, Describe(m_file.Failure()));
        }
        m_signature.Feed(data, size);
        m_hash.Feed(data, size);
        return m_check.Feed(data, size) || Refuse(UpdateFailure::NotDirectoryDatabase, kNotDatabase);
    }

    // After the last byte: true when the whole answer was a directory database.
    bool Finish() { return m_check.Finish() || Refuse(UpdateFailure::NotDirectoryDatabase, kNotDatabase); }

    static std::string TooLargeDetail(std::uint64_t limit) {
        return "the document is larger than the size limit of " + std::to_string(limit) + " bytes";
    }

private:
    static constexpr const char* kNotDatabase = "the answer is not a directory database";

    ReplacementFile& m_file;
    MinisignFileCheck& m_signature;
    ContentHash& m_hash;
    const std::uint64_t m_sizeLimit;
    std::uint64_t m_received = 0;
    HtmlMarkerScanner m_scanner;
    BackgroundDatabaseCheck m_check;
};

// One transfer: the update's parameters, where the bytes go, whether the
// progress is reported (the document's, not the signature's) and the time
// by which the whole update must be over.
struct TransferContext {
    const UpdateParameters& parameters;
    TransferSink& sink;
    bool reportProgress;
    std::chrono::steady_clock::time_point deadline;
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
        if (transfer->reportProgress && report && now != transfer->reported) {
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

bool Configure(CurlEasy& easy, const std::string& url, std::uint64_t maxBytes, TransferContext& context) {
    const UpdateParameters& parameters = context.parameters;
    const long stallSeconds = std::max<long>(1, static_cast<long>(parameters.stallTimeout.count()));
    // What is left of the update's time; at least a millisecond, as 0 would mean no limit.
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(context.deadline - std::chrono::steady_clock::now());
    const long remainingMs = static_cast<long>(
        std::clamp<std::chrono::milliseconds::rep>(remaining.count(), 1, std::numeric_limits<long>::max()));
    const WebRequestSettings request{url, kUserAgent, parameters.connectTimeout, kMaxRedirects,
                                     parameters.caFile};
    return ConfigureWebRequest(easy, request) && easy.Set(CURLOPT_FAILONERROR, 1L) &&
           easy.Set(CURLOPT_TIMEOUT_MS, remainingMs) &&
           easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(
                                                   maxBytes, std::numeric_limits<curl_off_t>::max()))) &&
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
    if (code == CURLE_FILESIZE_EXCEEDED) {
        return Failed(UpdateFailure::TooLarge, easy.ErrorText(code));
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        return Failed(UpdateFailure::HttpStatus, easy.ErrorText(code));
    }
    if (code != CURLE_OK) {
        return Failed(UpdateFailure::Connection, easy.ErrorText(code));
    }
    const long status = easy.ResponseCode();
    if (status < 200 || status > 299) {
        return Failed(UpdateFailure::HttpStatus, "HTTP status " + std::to_string(status));
    }
    return UpdateOutcome::Installed;
}

// Runs one GET of `url` into the context's sink, and how it ended: Installed
// when the answer arrived whole with a success status.
UpdateOutcome Transfer(const std::string& url, std::uint64_t maxBytes, TransferContext& context) {
    CurlEasy easy;
    if (!easy || !Configure(easy, url, maxBytes, context)) {
        return Failed(UpdateFailure::Connection, "cannot set up the HTTP client");
    }
    CURLcode code = CURLE_OK;
    {
        CurlTransfer transfer(easy);
        code = transfer.Run([&context] { return context.Cancelled(); }, kCancelPollInterval);
    }
    return TransferOutcome(code, easy, context);
}

// Fetches the document's signature and checks it against the key, before
// anything of the document is downloaded. An answer with an error status
// means there is no signature; a failed connection, a time-out or a cancel
// ends the update as it would for the document.
UpdateOutcome FetchSignature(const UpdateParameters& parameters, const MinisignPublicKey& key,
                             std::chrono::steady_clock::time_point deadline, std::optional<MinisignSignature>& parsed) {
    const std::string url = parameters.updateUrl + ".minisig";
    SignatureSink sink;
    TransferContext context{parameters, sink, false, deadline};
    UpdateOutcome fetched = Transfer(url, kMaxSignatureFileBytes, context);
    if (fetched.failure == UpdateFailure::HttpStatus) {
        return Failed(UpdateFailure::Signature, "The update has no signature (" + url + ": " + fetched.detail + ").");
    }
    if (fetched.failure == UpdateFailure::TooLarge) {
        return Failed(UpdateFailure::Signature, kSignatureTooLong);
    }
    if (fetched != UpdateOutcome::Installed) {
        return fetched;
    }
    std::string error;
    parsed = ParseMinisignSignature(sink.Text(), error);
    if (!parsed) {
        return Failed(UpdateFailure::Signature, error);
    }
    error = CheckSignatureAgainstKey(key, *parsed);
    if (!error.empty()) {
        return Failed(UpdateFailure::Signature, error);
    }
    return UpdateOutcome::Installed;
}

} // namespace

UpdateParameters DefaultUpdateParameters(const DataPaths& paths) {
    const Settings settings = Settings::Current();
    UpdateParameters parameters;
    parameters.updateUrl = settings.updateUrl;
    parameters.databasePath = paths.database;
    parameters.timestampPath = paths.databaseTimestamp;
    parameters.publicKey = settings.updatePublicKey;
    parameters.sizeLimit = settings.updateSizeLimit;
    parameters.timeLimit = settings.updateTimeLimit;
    return parameters;
}

UpdateOutcome RunUpdate(const UpdateParameters& parameters) {
    if (parameters.updateUrl.empty() || parameters.databasePath.empty() || parameters.timestampPath.empty()) {
        return Failed(UpdateFailure::InvalidParameters, "no update address, no database path or no timestamp path");
    }
    const auto deadline = std::chrono::steady_clock::now() + parameters.timeLimit;
    std::string keyError;
    const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(parameters.publicKey, keyError);
    if (!key) {
        return Failed(UpdateFailure::Signature, keyError);
    }
    std::optional<MinisignSignature> signature;
    UpdateOutcome report = FetchSignature(parameters, *key, deadline, signature);
    if (report != UpdateOutcome::Installed) {
        return report;
    }
    // The signed comment: which file, and when. No older database replaces a newer one.
    std::string stampError;
    const std::optional<SignedStamp> stamp = ParseTrustedComment(signature->trustedComment, stampError);
    if (!stamp) {
        return Failed(UpdateFailure::Signature, stampError);
    }
    const std::optional<InstalledStamp> installed = ReadInstalledStamp(parameters.timestampPath, stampError);
    if (!stampError.empty()) {
        return Failed(UpdateFailure::Signature, stampError);
    }
    stampError = RefuseStampBeforeDownload(*stamp, UpdateFileName(parameters.updateUrl), installed);
    if (!stampError.empty()) {
        return Failed(UpdateFailure::Signature, stampError);
    }
    ReplacementFile file(kDataFileMode);
    if (!file.Create(parameters.databasePath)) {
        return Failed(UpdateFailure::TemporaryFile, Describe(file.Failure()));
    }
    MinisignFileCheck signatureCheck(*signature);
    ContentHash hash;
    DownloadSink sink(file, signatureCheck, hash, parameters.sizeLimit);
    TransferContext context{parameters, sink, true, deadline};
    report = Transfer(parameters.updateUrl, parameters.sizeLimit, context);
    if (report != UpdateOutcome::Installed) {
        return report;
    }
    if (!sink.Finish()) {
        return Failed(sink.Failure(), sink.Detail());
    }
    const std::string signatureError = signatureCheck.Finish(*key);
    if (!signatureError.empty()) {
        return Failed(UpdateFailure::Signature, signatureError);
    }
    const InstalledStamp next{stamp->timestamp, hash.Finish()};
    stampError = RefuseStampAfterDownload(*stamp, next.hash, installed);
    if (!stampError.empty()) {
        return Failed(UpdateFailure::Signature, stampError);
    }
    // The record first: should the program stop before the database follows,
    // the record names the newer database, which a later update installs,
    // and an older one is still refused. A database that cannot be put in
    // place takes the record back.
    if (!WriteInstalledStamp(parameters.timestampPath, next, stampError)) {
        return Failed(UpdateFailure::Install, stampError);
    }
    if (!file.Install()) {
        // (Should the old record not go back, the new one stays: it errs
        // towards refusing.)
        std::error_code ignored;
        if (!installed) {
            std::filesystem::remove(parameters.timestampPath, ignored);
        } else {
            WriteInstalledStamp(parameters.timestampPath, *installed, stampError);
        }
        return Failed(UpdateFailure::Install, Describe(file.Failure()));
    }
    return report;
}

} // namespace vantorel
