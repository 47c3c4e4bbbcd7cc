#pragma once

#include "payments/cash.h"
#include "payments/ledger.h"
#include "sponsoring/settlement.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace app {

class ErrorDisplay;

// A sponsor as the cash entry finds it: by number, by its name or by the runners it pledged for.
struct CashSponsor {
    int number = 0;
    QString sponsor;
    QString runners; // "Anna Müller (4a), Ben Müller"
    sponsoring::Cents open = 0;
};

// The sponsors of the ledger, by number, with the runners of their pledges in the settlement.
std::vector<CashSponsor> CashSponsors(const sponsoring::Settlement &settlement, const payments::Ledger &ledger);

// Indices of the sponsors that query finds: a number alone finds the sponsor of that number
// first, then those whose number starts with it; otherwise every word of the query must begin a
// word of the sponsor's name or of its runners' names, compared as payments::NameWords spells
// them ("Rö" and "Roe" find "Rößler"). In the order of sponsors otherwise; an empty query finds
// none.
std::vector<std::size_t> FindCashSponsors(const std::vector<CashSponsor> &sponsors, const QString &query);

// "Barzahlung erfassen": find the sponsor, enter amount, date (today) and who took the money;
// "Erfassen" stores the entry in the event at once. The entries of this dialog are listed, the
// last one can be taken back (Strg+Z), again and again.
class CashPaymentDialog : public QDialog {
    Q_OBJECT
public:
    struct Seams {
        // The sponsors with what they still owe, asked anew after each change.
        std::function<std::vector<CashSponsor>()> sponsors;
        // Stores an entry and returns it as kept (with its id); throws platform::AppError.
        std::function<payments::CashPayment(const payments::CashPayment &)> add;
        // Takes an entry back; throws platform::AppError.
        std::function<void(qint64 id)> remove;
    };

    CashPaymentDialog(Seams seams, ErrorDisplay &errors, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return search_; }
    QListWidget *matchList() const { return matches_; }
    QLineEdit *amountField() const { return amount_; }
    QDateEdit *dateField() const { return date_; }
    QLineEdit *receivedByField() const { return receivedBy_; }
    QPushButton *enterButton() const { return enter_; }
    QPushButton *undoButton() const { return undo_; }
    QListWidget *entryList() const { return entries_; }
    QLabel *messageLabel() const { return message_; }

    // What "Erfassen" does: true when the entry was stored. Says in the dialog what is missing.
    bool enter();
    // Takes the last entry of this dialog back; false when there is none or it failed.
    bool undoLast();
    // The entries made here and not taken back, in order.
    const std::vector<payments::CashPayment> &entries() const { return made_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshSponsors();
    void showMatches();
    void sponsorChosen();
    void showEntries();
    const CashSponsor *chosen() const;

    Seams seams_;
    ErrorDisplay &errors_;
    std::vector<CashSponsor> sponsors_;
    std::vector<std::size_t> shown_;
    std::vector<payments::CashPayment> made_;
    QLineEdit *search_;
    QListWidget *matches_;
    QLineEdit *amount_;
    QDateEdit *date_;
    QLineEdit *receivedBy_;
    QPushButton *enter_;
    QPushButton *undo_;
    QListWidget *entries_;
    QLabel *message_;
};

} // namespace app
