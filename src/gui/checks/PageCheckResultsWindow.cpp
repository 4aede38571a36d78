#include "checks/PageCheckResultsWindow.h"

#include "widgets/TableWindow.h"

namespace vantorel {
namespace {

constexpr PageStatus kStatuses[] = {PageStatus::Ok, PageStatus::FieldsMissing, PageStatus::NoForm, PageStatus::Dead};

} // namespace

PageCheckResultsWindow::PageCheckResultsWindow(Gtk::Window& parent, std::vector<PageCheckResult> results,
                                                 ActivateHandler onActivate)
    : m_results(std::move(results)), m_onActivate(std::move(onActivate)) {
    set_title("Submission Page Check");
    set_transient_for(parent);
    set_default_size(820, 420);
    set_border_width(8);

    m_store = Gtk::ListStore::create(m_columns);
    std::size_t counts[4] = {};
    for (const PageCheckResult& result : m_results) {
        ++counts[static_cast<int>(result.status)];
        Gtk::TreeModel::Row row = *m_store->append();
        row[m_columns.status] = PageStatusName(result.status);
        row[m_columns.rank] = static_cast<int>(result.status);
        row[m_columns.directory] = result.directory;
        row[m_columns.details] = PageCheckSummary(result);
        row[m_columns.address] = result.address;
    }
    m_filtered = Gtk::TreeModelFilter::create(m_store);
    m_filtered->set_visible_func([this](const Gtk::TreeModel::const_iterator& it) {
        return !m_shown || (*it)[m_columns.rank] == static_cast<int>(*m_shown);
    });
    m_sorted = Gtk::TreeModelSort::create(m_filtered);
    m_view.set_model(m_sorted);
    AddColumn("Status", m_columns.status, m_columns.rank.index());
    AddColumn("Directory", m_columns.directory, m_columns.directory.index());
    AddColumn("Details", m_columns.details, m_columns.details.index());
    AddColumn("Address", m_columns.address, m_columns.address.index());
    m_view.set_search_column(m_columns.directory);
    m_view.signal_row_activated().connect(sigc::mem_fun(*this, &PageCheckResultsWindow::OnRowActivated));

    m_filter.append("all", "All directories");
    for (PageStatus status : kStatuses) {
        m_filter.append(PageStatusName(status), PageStatusName(status));
    }
    m_filter.set_active_id("all");
    m_filter.signal_changed().connect(sigc::mem_fun(*this, &PageCheckResultsWindow::OnFilterChanged));
    m_filterLabel.set_mnemonic_widget(m_filter);
    m_counts.set_text(std::to_string(counts[0]) + " ok, " + std::to_string(counts[1]) + " fields missing, " +
                      std::to_string(counts[2]) + " no form, " + std::to_string(counts[3]) + " dead");
    m_exportButton.signal_clicked().connect(sigc::mem_fun(*this, &PageCheckResultsWindow::OnExport));
    m_closeButton.signal_clicked().connect(sigc::mem_fun(*this, &PageCheckResultsWindow::hide));

    LayOutTableWindow(m_layout, m_toolbar, {&m_filterLabel, &m_filter, &m_counts}, {&m_exportButton, &m_closeButton},
                      m_scroller, m_view);
    add(m_layout);
    show_all_children();
    m_view.grab_focus();
}

void PageCheckResultsWindow::AddColumn(const char* title, const Gtk::TreeModelColumn<Glib::ustring>& column,
                                        int sortColumn) {
    AppendSortableColumn(m_view, title, column, sortColumn);
}

void PageCheckResultsWindow::SetStatusFilter(std::optional<PageStatus> status) {
    m_filter.set_active_id(status ? PageStatusName(*status) : "all");
}

void PageCheckResultsWindow::OnFilterChanged() {
    const Glib::ustring id = m_filter.get_active_id();
    m_shown.reset();
    for (PageStatus status : kStatuses) {
        if (id == PageStatusName(status)) {
            m_shown = status;
        }
    }
    m_filtered->refilter();
}

std::vector<std::string> PageCheckResultsWindow::ShownDirectories() const {
    std::vector<std::string> names;
    for (const Gtk::TreeModel::Row& row : m_sorted->children()) {
        names.push_back(Glib::ustring(row[m_columns.directory]));
    }
    return names;
}

void PageCheckResultsWindow::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    Gtk::TreeModel::iterator it = m_sorted->get_iter(path);
    if (it && m_onActivate) {
        m_onActivate(Glib::ustring((*it)[m_columns.directory]));
    }
}

bool PageCheckResultsWindow::ExportCsv(const std::string& path, std::string& error) const {
    return WritePageChecksCsv(path, m_results, error);
}

void PageCheckResultsWindow::OnExport() {
    ExportThroughChooser(*this, "Export Check Results", "submission-pages.csv", "The results could not be exported",
                         [this](const std::string& path, std::string& error) { return ExportCsv(path, error); });
}

} // namespace vantorel
