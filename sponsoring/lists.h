#pragma once

#include "sponsoring/money.h"

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace sponsoring {

struct Participant {
    int number = 0; // 1..MaxParticipants
    QString name;
    QString firstName;
    QString className;
    qint64 line = 0;
};

// The Teilnehmerliste: every number at most once, in the list's order.
struct ParticipantList {
    QString path;
    std::vector<Participant> participants;
};

// One row of the Sponsorenliste. Empty amounts are 0; an empty Höchstbetrag is no cap.
struct Pledge {
    int number = 0;
    QString sponsor;
    Cents perLap = 0;
    Cents fixed = 0;
    std::optional<Cents> cap;
    // Lines of the address separated by LF; empty when the list has no Anschrift.
    QString address;
    // Column "Art" says "Firma": a company that sponsors for advertising gets an invoice, never
    // a donation receipt.
    bool company = false;
    qint64 line = 0;
};

struct SponsorList {
    QString path;
    std::vector<Pledge> pledges; // in the list's order
};

// Both read a list whole or not at all. Every error is a platform::AppError (a
// platform::ConversionError for a wrong value) positioned at path and the physical line where
// the record starts: the header's line for a missing column (line 1 when the list has no
// header), the second line of a duplicate number.
ParticipantList ReadParticipantList(QByteArrayView bytes, const QString &path);
SponsorList ReadSponsorList(QByteArrayView bytes, const QString &path);

// Read the file first; a file that cannot be read gives platform::FileOpenError.
ParticipantList LoadParticipantList(const QString &path);
SponsorList LoadSponsorList(const QString &path);

// "412 Teilnehmer, 980 Zusagen" for the status bar; a list not loaded is named as missing.
QString LoadedListsText(const std::optional<ParticipantList> &participants, const std::optional<SponsorList> &sponsors);

} // namespace sponsoring
