/*
 * Wraps SQLite's C calls so that failures arrive as thrown Error objects and handles are released
 * by destructors. A Connection owns the database handle; Statement, Transaction and readBlob
 * borrow it by reference and must end before it does. Result codes pass through Connection::check
 * or Statement::step to one helper, which builds the Error from the handle's last-error state. A
 * statement is bound, stepped, read by column, and reset before it is bound again.
 */
#include "event/sqlite.h"

#include "platform/system.h"

#include <QFile>

#include <sqlite3.h>

namespace event::sql {

namespace {

[[noreturn]] void fail(sqlite3 *db, int result)
{
    const int code = db ? sqlite3_extended_errcode(db) : result;
    const int system = db ? sqlite3_system_errno(db) : 0;
    // The text belongs to the handle and the next call on it may replace it, so Error takes a
    // copy.
    const char *text = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    // The handle's code may be stale when the failure was reported by the result alone.
    throw Error((code & 0xff) == (result & 0xff) ? code : result, system, text ? text : "");
}

} // namespace

Error::Error(int code, int systemErrno, std::string text)
    : code_(code),
      systemErrno_(systemErrno),
      text_(std::move(text))
{}

// SQLite takes the system's bytes on Linux and UTF-8 on Windows, as nativeName gives them.
Connection::Connection(const QString &path, int flags) : Connection(platform::nativeName(path), flags)
{}

Connection::Connection(const std::string &name, int flags)
{
    const int result = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (result != SQLITE_OK) {
        const int system = db_ ? sqlite3_system_errno(db_) : 0;
        const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
        // SQLite usually hands out a handle even when opening fails. This constructor throws, so
        // the destructor won't run and the handle must be closed here, after its error text has
        // been copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(result, system, text);
    }
}

Connection::~Connection()
{
    // Statements and transactions are gone by now; a failure here has no one to tell.
    if (db_)
        sqlite3_close_v2(db_);
}

Connection::Connection(Connection &&other) noexcept : db_(other.db_)
{
    // Leaves one owner to close the handle. Statements refer to the Connection object, not the
    // handle, so move it only while none exists.
    other.db_ = nullptr;
}

void Connection::close()
{
    if (!db_)
        return;
    // Unlike sqlite3_close_v2, this refuses with SQLITE_BUSY while a statement is unfinalized; db_
    // then stays set and the destructor still closes it.
    const int result = sqlite3_close(db_);
    if (result != SQLITE_OK)
        fail(db_, result);
    db_ = nullptr;
}

void Connection::check(int result) const
{
    if (result != SQLITE_OK)
        fail(db_, result);
}

void Connection::exec(const char *sql)
{
    char *message = nullptr;
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // Freed before check can throw; the error text is read from the handle instead.
    sqlite3_free(message);
    check(result);
}

QString Connection::queryText(const char *sql)
{
    Statement statement(*this, sql);
    return statement.step() ? statement.text(0) : QString();
}

qint64 Connection::queryInt(const char *sql)
{
    Statement statement(*this, sql);
    // No row and a NULL value both give 0.
    return statement.step() ? statement.int64(0) : 0;
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

bool Connection::inTransaction() const
{
    // Autocommit is off between BEGIN and the COMMIT or ROLLBACK that ends it.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

Statement::Statement(Connection &connection, const char *sql) : connection_(connection)
{
    connection_.check(sqlite3_prepare_v2(connection_.handle(), sql, -1, &stmt_, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement &Statement::bind(int index, qint64 value)
{
    connection_.check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    // SQLite keeps only the pointer. When keep_ grows, the QByteArray objects move but their heap
    // data stays put, so earlier bindings remain valid.
    keep_.push_back(value.toUtf8());
    const QByteArray &utf8 = keep_.back();
    connection_.check(
        sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

Statement &Statement::bindBlob(int index, QByteArrayView value)
{
    // An empty view may have no data pointer, which SQLite would store as NULL.
    static const char empty = 0;
    const char *data = value.isEmpty() ? &empty : value.data();
    connection_.check(sqlite3_bind_blob64(stmt_, index, data, sqlite3_uint64(value.size()), SQLITE_STATIC));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    connection_.check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::step()
{
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail(connection_.handle(), result);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // The result repeats the last step's error, which step has already thrown. Bindings are
    // cleared before keep_, so SQLite never points at freed text.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    keep_.clear();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::text(int column) const
{
    // Fetched before the size, since this call may convert the value to UTF-8 and change its
    // length. NULL gives an empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return QString::fromUtf8(data, size);
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return QByteArray(data, size);
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    connection_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // SQLite may have rolled back on its own already (a full disk, an I/O error).
    if (open_ && connection_.inTransaction())
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    connection_.exec("COMMIT");
    // Reached only when COMMIT succeeded; otherwise open_ stays true and the destructor rolls
    // back.
    open_ = false;
}

QByteArray readBlob(Connection &connection, const char *table, const char *column, qint64 rowid)
{
    sqlite3_blob *blob = nullptr;
    connection.check(sqlite3_blob_open(connection.handle(), "main", table, column, rowid, 0, &blob));
    const int size = sqlite3_blob_bytes(blob);
    QByteArray bytes;
    int result = SQLITE_OK;
    if (size > 0) {
        bytes.resize(size);
        result = sqlite3_blob_read(blob, bytes.data(), size, 0);
    }
    // Closed before either result is checked, because a throw would leak the blob handle. A read
    // error is reported ahead of a close error.
    const int closed = sqlite3_blob_close(blob);
    connection.check(result);
    connection.check(closed);
    return bytes;
}

} // namespace event::sql
