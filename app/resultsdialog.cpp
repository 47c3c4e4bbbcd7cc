#include "app/resultsdialog.h"

#include "platform/collation.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace app {

namespace {
enum Column { Number, Name, FirstName, Class, Counted, Uncounted, Amount, ColumnCount };
constexpr int SortRole = Qt::UserRole;

QString euro(sponsoring::Cents amount)
{
    return sponsoring::FormatCents(amount) + QStringLiteral(" €");
}
} // namespace

// The rows of the settlement; the sort role gives numbers as numbers.
class ResultsModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<sponsoring::ParticipantResult> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        // Texts sort under the program's collation; keys made once keep sorting fast.
        const platform::Collator &collator = platform::Collator::user();
        keys_.clear();
        keys_.reserve(rows_.size());
        for (const sponsoring::ParticipantResult &p : rows_)
            keys_.push_back({collator.sortKey(p.name), collator.sortKey(p.firstName), collator.sortKey(p.className)});
        endResetModel();
    }
    const sponsoring::ParticipantResult &row(int r) const { return rows_[std::size_t(r)]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const sponsoring::ParticipantResult &p = row(index.row());
        if (role == Qt::TextAlignmentRole) {
            const bool text = index.column() == Name || index.column() == FirstName || index.column() == Class;
            return QVariant::fromValue(Qt::Alignment(text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole && role != SortRole)
            return {};
        const bool display = role == Qt::DisplayRole;
        switch (index.column()) {
        case Number:
            return display ? QVariant(QString::number(p.number)) : QVariant(p.number);
        case Name:
            return display ? QVariant(p.name) : QVariant(keys_[std::size_t(index.row())].name);
        case FirstName:
            return display ? QVariant(p.firstName) : QVariant(keys_[std::size_t(index.row())].firstName);
        case Class:
            return display ? QVariant(p.className) : QVariant(keys_[std::size_t(index.row())].className);
        case Counted:
            return display ? QVariant(QString::number(p.counted)) : QVariant(p.counted);
        case Uncounted:
            return display ? QVariant(QString::number(p.uncounted)) : QVariant(p.uncounted);
        case Amount:
            return display ? QVariant(euro(p.amount)) : QVariant(p.amount);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char16_t *const titles[ColumnCount] = {
            u"Nr", u"Name", u"Vorname", u"Klasse", u"Runden gezählt", u"Runden nicht gezählt", u"Betrag"};
        return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QString();
    }

private:
    struct Keys {
        QByteArray name;
        QByteArray firstName;
        QByteArray className;
    };
    std::vector<sponsoring::ParticipantResult> rows_;
    std::vector<Keys> keys_;
};

// Matches the filter text, case ignored, in the number and the three text columns only, so
// that "12" does not find every amount with a 12 in it.
class ResultsFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setText(const QString &text)
    {
        text_ = text.trimmed();
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        if (text_.isEmpty())
            return true;
        for (const int column : {Number, Name, FirstName, Class}) {
            const QString shown = sourceModel()->index(sourceRow, column).data(Qt::DisplayRole).toString();
            if (shown.contains(text_, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    QString text_;
};

ResultsDialog::ResultsDialog(QWidget *parent)
    : QDialog(parent),
      model_(new ResultsModel(this)),
      proxy_(new ResultsFilter(this)),
      table_(new QTableView(this)),
      filter_(new QLineEdit(this)),
      totals_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Ergebnisse"));
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(SortRole);

    filter_->setPlaceholderText(QStringLiteral("Filtern nach Nummer, Name oder Klasse"));
    filter_->setClearButtonEnabled(true);

    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(Number, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(table_, 1);
    layout->addWidget(totals_);
    layout->addWidget(buttons);
    resize(720, 520);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString &text) {
        proxy_->setText(text);
        updateTotals();
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const QModelIndex source = proxy_->mapToSource(index);
        if (source.isValid())
            Q_EMIT participantActivated(model_->row(source.row()).number);
    });
    updateTotals();
}

ResultsDialog::~ResultsDialog() = default;

void ResultsDialog::setSettlement(const sponsoring::Settlement &settlement)
{
    const bool first = model_->rowCount() == 0;
    model_->setRows(settlement.participants);
    // Measuring thousands of rows costs more than the rest of a refresh; widths fitted once
    // stay good when only the counts change.
    if (first)
        table_->resizeColumnsToContents();
    updateTotals();
}

void ResultsDialog::updateTotals()
{
    qint64 counted = 0;
    qint64 uncounted = 0;
    sponsoring::Cents amount = 0;
    const int rows = proxy_->rowCount();
    for (int r = 0; r < rows; ++r) {
        const sponsoring::ParticipantResult &p = model_->row(proxy_->mapToSource(proxy_->index(r, 0)).row());
        counted += p.counted;
        uncounted += p.uncounted;
        amount += p.amount;
    }
    totals_->setText(ResultsTotalsText(rows, counted, uncounted, amount));
}

QString ResultsTotalsText(qint64 participants, qint64 counted, qint64 uncounted, sponsoring::Cents amount)
{
    return QStringLiteral("Summe: %1 Teilnehmer, %2 Runden gezählt, %3 nicht gezählt, %4")
        .arg(participants)
        .arg(counted)
        .arg(uncounted)
        .arg(euro(amount));
}

} // namespace app
