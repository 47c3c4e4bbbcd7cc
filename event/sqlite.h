#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <exception>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of SQLite's handles: every result code is checked, every handle released.
namespace event::sql {

// A failed SQLite call: its extended result code, the errno of the system call behind it (0
// when none) and SQLite's own English text, for the caller to turn into a message.
class Error : public std::exception {
public:
    Error(int code, int systemErrno, std::string text);
    int code() const noexcept { return code_; }
    int primaryCode() const noexcept { return code_ & 0xff; }
    int systemErrno() const noexcept { return systemErrno_; }
    const char *what() const noexcept override { return text_.c_str(); }

private:
    int code_;
    int systemErrno_;
    std::string text_;
};

class Connection {
public:
    // flags as sqlite3_open_v2 takes them; SQLITE_OPEN_EXRESCODE is always added.
    Connection(const QString &path, int flags);
    // A name as SQLite takes it: the system's bytes, or a URI with SQLITE_OPEN_URI.
    Connection(const std::string &name, int flags);
    ~Connection();
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&) = delete;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return db_; }
    // Runs one or more statements that return no rows the caller needs.
    void exec(const char *sql);
    // The first column of the first row of a query as text; empty when there is no row.
    QString queryText(const char *sql);
    qint64 queryInt(const char *sql);
    qint64 lastInsertId() const;
    bool inTransaction() const;
    // Closes now, reporting a failure; the destructor closes silently.
    void close();

    // Throws Error for a result code other than SQLITE_OK.
    void check(int result) const;

private:
    sqlite3 *db_ = nullptr;
};

class Statement {
public:
    Statement(Connection &connection, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters count from 1. Text and blobs are bound without a copy: they must outlive step().
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, const QString &value);
    Statement &bindBlob(int index, QByteArrayView value);
    Statement &bindNull(int index);

    // True while there is a row; false when done.
    bool step();
    // Steps a statement that returns no row.
    void run();
    void reset();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    Connection &connection_;
    sqlite3_stmt *stmt_ = nullptr;
    // The UTF-8 of bound texts, kept until the statement is reset.
    std::vector<QByteArray> keep_;
};

// BEGIN IMMEDIATE, so a change never starts and then finds another writer; rolled back unless
// committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &connection_;
    bool open_ = true;
};

// Reads a whole blob into one QByteArray without an intermediate copy.
QByteArray readBlob(Connection &connection, const char *table, const char *column, qint64 rowid);

} // namespace event::sql
