#include "import/DirectoryImport.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <optional>

#include "import/FieldRules.h"
#include "import/ImportAddresses.h"
#include "import/PageForms.h"
#include "learning/LearnedValue.h"
#include "net/HostRules.h"
#include "platform/AddressText.h"
#include "util/StoredText.h"

namespace vantorel {
namespace {

// Tags of the fetch queue: the address's position times this, plus the
// page's rank (0: the address's own page, then the links followed).
constexpr std::size_t kPagesPerTag = 8;
// The most bytes of a site's title a directory's name takes.
constexpr std::size_t kMaxNameBytes = 80;
// The least score of a link worth following (see SubmissionLinkScore).
constexpr int kLinkScoreToFollow = 2;

// A title as a directory name: control characters (C0, DEL and C1) and line
// breaks as spaces, no brackets (the list uses " [" for its marks), not too
// long.
std::string NameFromTitle(const std::string& title) {
    std::string name;
    for (std::size_t at = 0; at < title.size(); ++at) {
        const char c = title[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool c1 = byte == 0xC2 && at + 1 < title.size() && static_cast<unsigned char>(title[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(title[at + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            name += ' ';
            at += c1 ? 1 : 0;
        } else if (c == '[') {
            name += '(';
        } else if (c == ']') {
            name += ')';
        } else {
            name += c;
        }
    }
    // What else stored text may not hold (bytes that are not UTF-8, C1
    // controls, non-characters) becomes U+FFFD.
    MakeStorable(name);
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    CutUtf8(name, kMaxNameBytes);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

std::string Join(const std::vector<std::string>& words, const char* separator) {
    std::string joined;
    for (const std::string& word : words) {
        joined += (joined.empty() ? "" : separator) + word;
    }
    return joined;
}

// Why a page's fetch left the listed site: a redirect off it, or one that
// led to this machine or a private network.
std::optional<std::string> MovedOffReason(const FetchedPage& page) {
    if (page.failure == FetchFailure::OffSite || (page.failure == FetchFailure::Private && page.redirects > 0)) {
        return page.detail;
    }
    return std::nullopt;
}

// "posts elsewhere" when the form sends its data off the page's site, with where to.
std::optional<std::string> PostsElsewhere(const std::string& pageAddress, const PageForm& form) {
    const std::optional<std::string> action = ResolveLink(pageAddress, form.action.empty() ? pageAddress : form.action);
    if (!action) {
        return std::nullopt; // javascript: or nothing that leaves the page
    }
    const std::string host = AddressHost(*action);
    if (RegistrableSite(host) == RegistrableSite(AddressHost(pageAddress))) {
        return std::nullopt;
    }
    return "posts elsewhere: the form sends its data to " + host + " (" + *action + "), not to the listed site";
}

std::optional<std::string> DeadReason(const FetchedPage& page) {
    if (page.failure == FetchFailure::Private) {
        return std::string(FetchFailureName(page.failure)) + ": " + page.detail +
               "; a list reaches such a host only when it names it by its address or as localhost";
    }
    if (page.failure != FetchFailure::None) {
        return std::string(FetchFailureName(page.failure)) + ": " + page.detail;
    }
    if (page.httpStatus >= 400) {
        return "HTTP status " + std::to_string(page.httpStatus);
    }
    const std::string parked = ParkedDomainSign(page.body);
    if (!parked.empty()) {
        return "a parked or closed domain (\"" + parked + "\")";
    }
    return std::nullopt;
}

} // namespace

const char* ImportOutcomeName(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::Added:
        return "added";
    case ImportOutcome::NeedsReview:
        return "needs review";
    case ImportOutcome::AlreadyKnown:
        return "already known";
    case ImportOutcome::NoForm:
        return "no form";
    case ImportOutcome::Dead:
        return "dead";
    case ImportOutcome::MovedOff:
        return "moved off the listed site";
    case ImportOutcome::NotAnAddress:
        return "not an address";
    case ImportOutcome::Failed:
        return "failed";
    case ImportOutcome::Cancelled:
        break;
    }
    return "cancelled";
}

KnownDirectories KnownDirectories::FromDatabase(const CDirectoryDatabase& database) {
    KnownDirectories known;
    for (const DirectoryModel* model : {&database.Model(), &database.OwnModel()}) {
        for (const DirectoryRecord& record : model->Directories()) {
            const std::string name(model->Text(record.name).value_or(""));
            known.Add(name, std::string(model->Text(record.submiturl).value_or("")));
        }
    }
    return known;
}

void KnownDirectories::Add(const std::string& name, const std::string& address) {
    names.insert(name);
    const std::string key = DirectoryAddressKey(address);
    if (!key.empty()) {
        pages.emplace(key, name);
    }
}

// One address on its way: the pages fetched for it and the forms found.
struct DirectoryImport::Site {
    std::string title;        // the address's page's title
    std::string host;         // its host, for a name when the title says nothing
    std::size_t waiting = 0;  // linked pages not yet in
    std::size_t followed = 0; // linked pages asked for
    // The submission forms found on the linked pages, by the link's rank.
    std::vector<std::optional<std::pair<std::string, PageForm>>> found;
    FetchBounds bounds;       // where its fetches may go
    std::string movedOff;     // why a linked page left the site, the first time one did
    bool decided = false;
};

// Writes the batches of new entries one after the other on a thread of its
// own, and keeps what became of each until the run collects it. A batch that
// fails, or an entry of it that is refused, costs only itself: every later
// batch is written.
class DirectoryImport::WritingThread {
public:
    struct Batch {
        std::vector<OwnDirectory> directories;
        std::vector<std::size_t> indexes;
        std::string error;                // empty when written
        std::vector<std::string> refused; // each entry's own reason, when it was left out
    };

    explicit WritingThread(Writer writer) : m_writer(std::move(writer)), m_thread([this] { Work(); }) {}

    ~WritingThread() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_signal.notify_all();
        m_thread.join();
    }

    void Add(Batch batch) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_todo.push_back(std::move(batch));
        }
        m_signal.notify_all();
    }

    // The batches done so far; with wait, once every batch handed over is done.
    std::deque<Batch> Done(bool wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (wait) {
            m_signal.wait(lock, [this] { return m_todo.empty() && !m_busy; });
        }
        return std::exchange(m_done, {});
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_signal.wait(lock, [this] { return m_stopping || !m_todo.empty(); });
            if (m_todo.empty()) {
                return; // stopping, and nothing is left
            }
            Batch batch = std::move(m_todo.front());
            m_todo.pop_front();
            m_busy = true;
            lock.unlock();
            if (m_writer && !m_writer(batch.directories, batch.refused, batch.error) && batch.error.empty()) {
                batch.error = "the directories could not be written";
            }
            batch.directories.clear();
            lock.lock();
            m_busy = false;
            m_done.push_back(std::move(batch));
            m_signal.notify_all();
        }
    }

    Writer m_writer;
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<Batch> m_todo;
    std::deque<Batch> m_done;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once everything above is there
};

DirectoryImport::DirectoryImport(std::vector<ListedAddress> list, KnownDirectories known, const FamilyStore& families,
                                 ImportOptions options)
    : m_list(std::move(list)), m_known(std::move(known)), m_families(families), m_options(std::move(options)) {
    m_options.pagesPerSite = std::clamp<std::size_t>(m_options.pagesPerSite, 1, kPagesPerTag);
    m_options.fetch.cancel = &m_cancel;
    m_options.fetch.onProgress = nullptr;
}

DirectoryImport::~DirectoryImport() = default;

std::vector<ImportResult> DirectoryImport::Run() {
    m_results.assign(m_list.size(), ImportResult{});
    m_sites.assign(m_list.size(), Site{});
    m_done = 0;
    m_writing = std::make_unique<WritingThread>(m_writer);
    PageFetchQueue queue(m_options.fetch, [this](std::size_t tag, FetchedPage page) { OnPage(tag, std::move(page)); });
    m_queue = &queue;
    queue.SetTick([this] {
        Flush(false);
        CollectWritten(false);
    });
    std::map<std::string, std::size_t, std::less<>> listed; // page key to its first line
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        ImportResult& result = m_results[i];
        result.listed = m_list[i].text;
        result.line = m_list[i].line;
        result.address = NormaliseListedAddress(m_list[i].text);
        if (result.address.empty()) {
            Decide(i, ImportOutcome::NotAnAddress, "not an http or https address");
            continue;
        }
        const std::string key = DirectoryAddressKey(result.address);
        const auto known = m_known.pages.find(key);
        if (known != m_known.pages.end()) {
            result.directory = known->second;
            Decide(i, ImportOutcome::AlreadyKnown, "listed as " + known->second);
            continue;
        }
        const auto before = listed.emplace(key, result.line);
        if (!before.second) {
            Decide(i, ImportOutcome::AlreadyKnown, "the list has it on line " + std::to_string(before.first->second));
            continue;
        }
        m_sites[i].host = WebAddressHost(result.address);
        m_sites[i].bounds = FetchBounds::OfListedAddress(result.address);
        queue.Add(result.address, i * kPagesPerTag, m_sites[i].bounds);
    }
    queue.Run();
    m_queue = nullptr;
    Flush(true);
    CollectWritten(true);
    m_writing.reset();
    return std::move(m_results);
}

void DirectoryImport::OnPage(std::size_t tag, FetchedPage page) {
    const std::size_t index = tag / kPagesPerTag;
    const std::size_t rank = tag % kPagesPerTag;
    if (page.failure == FetchFailure::Cancelled || m_sites[index].decided) {
        return; // left as cancelled
    }
    if (rank == 0) {
        OnAddressPage(index, page);
    } else {
        OnLinkedPage(index, rank, page);
    }
    Flush(false);
    CollectWritten(false);
}

void DirectoryImport::CollectWritten(bool wait) {
    for (WritingThread::Batch& batch : m_writing->Done(wait)) {
        for (std::size_t i = 0; i < batch.indexes.size(); ++i) {
            ImportResult& result = m_results[batch.indexes[i]];
            const std::string* refused = i < batch.refused.size() && !batch.refused[i].empty() ? &batch.refused[i] : nullptr;
            if (!batch.error.empty()) {
                Decide(batch.indexes[i], ImportOutcome::Failed, "not added: " + batch.error);
            } else if (refused != nullptr) {
                Decide(batch.indexes[i], ImportOutcome::Failed, "not added: " + *refused);
            } else {
                Decide(batch.indexes[i], result.outcome, result.detail);
            }
        }
    }
}

void DirectoryImport::OnAddressPage(std::size_t index, FetchedPage& page) {
    Site& site = m_sites[index];
    if (const std::optional<std::string> moved = MovedOffReason(page)) {
        Decide(index, ImportOutcome::MovedOff, *moved);
        return;
    }
    if (const std::optional<std::string> dead = DeadReason(page)) {
        Decide(index, ImportOutcome::Dead, *dead);
        return;
    }
    const std::string base = page.finalUrl.empty() ? page.address : page.finalUrl;
    PageSummary summary = SummarisePage(page.body, page.contentType);
    page.body.clear();
    site.title = summary.title;
    if (const std::optional<std::size_t> form = ChooseSubmissionForm(summary)) {
        AddDirectory(index, base, summary.forms[*form]);
        return;
    }
    // The links that say they lead to the submission page, on the same site, strongest first.
    struct Candidate {
        int score;
        std::string address;
    };
    std::vector<Candidate> candidates;
    const std::string siteKey = SiteKey(base);
    const std::string pageKey = DirectoryAddressKey(base);
    for (const PageLink& link : summary.links) {
        const int score = SubmissionLinkScore(link);
        if (score < kLinkScoreToFollow) {
            continue;
        }
        const std::optional<std::string> address = ResolveLink(base, link.href);
        if (!address || SiteKey(*address) != siteKey || DirectoryAddressKey(*address) == pageKey) {
            continue;
        }
        const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const Candidate& c) { return c.address == *address; });
        if (!seen) {
            candidates.push_back(Candidate{score, *address});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const std::size_t follow = std::min(candidates.size(), m_options.pagesPerSite - 1);
    if (follow == 0) {
        Decide(index, ImportOutcome::NoForm, "no submission form on the page, and no link to a submission page");
        return;
    }
    site.found.assign(follow + 1, std::nullopt);
    site.waiting = follow;
    site.followed = follow;
    for (std::size_t i = 0; i < follow; ++i) {
        m_queue->Add(candidates[i].address, index * kPagesPerTag + i + 1, site.bounds);
    }
}

void DirectoryImport::OnLinkedPage(std::size_t index, std::size_t rank, FetchedPage& page) {
    Site& site = m_sites[index];
    if (const std::optional<std::string> moved = MovedOffReason(page)) {
        if (site.movedOff.empty()) {
            site.movedOff = "the submission page " + page.address + " " + *moved;
        }
    } else if (!DeadReason(page)) {
        PageSummary summary = SummarisePage(page.body, page.contentType);
        if (const std::optional<std::size_t> form = ChooseSubmissionForm(summary)) {
            site.found[rank].emplace(page.finalUrl.empty() ? page.address : page.finalUrl,
                                     std::move(summary.forms[*form]));
        }
    }
    if (--site.waiting == 0) {
        DecideFromCandidates(index);
    }
}

void DirectoryImport::DecideFromCandidates(std::size_t index) {
    Site& site = m_sites[index];
    for (auto& found : site.found) {
        if (found) {
            AddDirectory(index, found->first, found->second);
            return;
        }
    }
    if (!site.movedOff.empty()) {
        Decide(index, ImportOutcome::MovedOff, site.movedOff);
        return;
    }
    Decide(index, ImportOutcome::NoForm,
           "no submission form on the page, nor on the " + std::to_string(site.followed) +
               (site.followed == 1 ? " page" : " pages") + " it links to as submission pages");
}

void DirectoryImport::AddDirectory(std::size_t index, const std::string& pageAddress, const PageForm& form) {
    ImportResult& result = m_results[index];
    Site& site = m_sites[index];
    result.submissionPage = pageAddress;
    const auto known = m_known.pages.find(DirectoryAddressKey(pageAddress));
    if (known != m_known.pages.end()) {
        result.directory = known->second;
        Decide(index, ImportOutcome::AlreadyKnown, "listed as " + known->second);
        return;
    }
    result.mapping = MapForm(form, m_families);
    if (std::optional<std::string> elsewhere = PostsElsewhere(pageAddress, form)) {
        result.mapping.needsReview = true;
        result.mapping.doubts.push_back(std::move(*elsewhere));
    }
    OwnDirectory directory;
    directory.name = UniqueName(NameFromTitle(site.title), site.host);
    directory.submiturl = pageAddress;
    directory.items = MappingItems(result.mapping);
    directory.attributes.emplace_back("imported", result.mapping.mappedBy);
    directory.attributes.emplace_back("importedfrom", result.address);
    std::vector<std::string> names;
    for (const std::string& name : FormFieldNames(form)) {
        // A name with a space could not be told apart in the list.
        if (name.find_first_of(" \t\r\n") == std::string::npos) {
            names.push_back(name);
        }
    }
    directory.attributes.emplace_back("formfields", Join(names, " "));
    if (result.mapping.needsReview) {
        // The review bar shows these doubts the first time the directory is opened.
        directory.attributes.emplace_back("review", "yes");
        directory.attributes.emplace_back("reviewnote", Join(result.mapping.doubts, "\n"));
    }
    result.directory = directory.name;
    result.outcome = result.mapping.needsReview ? ImportOutcome::NeedsReview : ImportOutcome::Added;
    result.detail = result.mapping.needsReview ? Join(result.mapping.doubts, "; ") : result.mapping.mappedBy;
    m_known.Add(directory.name, pageAddress);
    site.decided = true;
    if (m_pending.empty()) {
        m_firstPending = std::chrono::steady_clock::now();
    }
    m_pending.push_back(std::move(directory));
    m_pendingIndexes.push_back(index);
}

void DirectoryImport::Decide(std::size_t index, ImportOutcome outcome, std::string detail) {
    ImportResult& result = m_results[index];
    result.outcome = outcome;
    result.detail = std::move(detail);
    // The row, the reports and the messages show what the list and the pages
    // said: as stored text, which cannot drive a terminal.
    for (std::string* text :
         {&result.listed, &result.address, &result.detail, &result.directory, &result.submissionPage}) {
        MakeStorable(*text);
    }
    for (MappedField& field : result.mapping.fields) {
        MakeStorable(field.name);
        MakeStorable(field.value);
        MakeStorable(field.basis);
    }
    for (std::string& doubt : result.mapping.doubts) {
        MakeStorable(doubt);
    }
    m_sites[index].decided = true;
    ++m_done;
    if (m_progress) {
        m_progress(index, result, m_done, m_results.size());
    }
}

void DirectoryImport::Flush(bool force) {
    if (m_pending.empty()) {
        return;
    }
    if (!force && m_pending.size() < m_options.batch &&
        std::chrono::steady_clock::now() - m_firstPending < m_options.batchWait) {
        return;
    }
    // In the list's order, whatever order the pages came in.
    std::vector<std::size_t> order(m_pending.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_pendingIndexes[a] < m_pendingIndexes[b];
    });
    std::vector<OwnDirectory> directories;
    std::vector<std::size_t> indexes;
    for (const std::size_t i : order) {
        directories.push_back(std::move(m_pending[i]));
        indexes.push_back(m_pendingIndexes[i]);
    }
    m_pending.clear();
    m_pendingIndexes.clear();
    m_writing->Add(WritingThread::Batch{std::move(directories), std::move(indexes), {}, {}});
}

std::string DirectoryImport::UniqueName(const std::string& wanted, const std::string& host) {
    const std::string base = wanted.empty() ? NameFromTitle(host) : wanted;
    if (!base.empty() && m_known.names.count(base) == 0) {
        return base;
    }
    if (!wanted.empty() && !host.empty()) {
        const std::string withHost = base + " (" + host + ")";
        if (m_known.names.count(withHost) == 0) {
            return withHost;
        }
    }
    for (std::size_t n = 2;; ++n) {
        const std::string numbered = (base.empty() ? std::string("Directory") : base) + " (" + std::to_string(n) + ")";
        if (m_known.names.count(numbered) == 0) {
            return numbered;
        }
    }
}

} // namespace vantorel
