// The Jet side of the old-database copy: a thin reader over libmdb. Everything it gives is
// typed text (or bytes for pictures); the conversion lives with the copy.

#include "uOldDatabase.h"

#include <mdbtools.h>

#include <QFileInfo>

#include <cstdlib>
#include <vector>

namespace {
// Maps libmdb's column type codes onto the copy's own enum; any code not listed here becomes
// Other.
TOldColumnType typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return TOldColumnType::Boolean;
    case MDB_BYTE: return TOldColumnType::Byte;
    case MDB_INT: return TOldColumnType::Integer;
    case MDB_LONGINT: return TOldColumnType::LongInteger;
    case MDB_MONEY: return TOldColumnType::Currency;
    case MDB_FLOAT: return TOldColumnType::Single;
    case MDB_DOUBLE: return TOldColumnType::Double;
    case MDB_DATETIME: return TOldColumnType::DateTime;
    case MDB_BINARY: return TOldColumnType::Binary;
    case MDB_TEXT: return TOldColumnType::Text;
    case MDB_OLE: return TOldColumnType::OLE;
    case MDB_MEMO: return TOldColumnType::Memo;
    case MDB_NUMERIC: return TOldColumnType::Numeric;
    default: return TOldColumnType::Other;
    }
}

class TJetTable : public TOldTable {
public:
    // Reads the column definitions, rewinds to the first row, then binds each column to its own
    // buffer of MDB_BIND_SIZE bytes and its own length slot. libmdb numbers columns from 1, hence
    // i + 1. Both vectors are sized before binding and never resized afterwards, because libmdb
    // keeps the addresses handed to it here.
    TJetTable(MdbHandle* mdb, MdbTableDef* table) : m_mdb(mdb), m_table(table)
    {
        mdb_read_columns(m_table);
        mdb_rewind_table(m_table);
        const int n = int(m_table->num_cols);
        m_buffers.assign(size_t(n), std::vector<char>(MDB_BIND_SIZE));
        m_lengths.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            m_columns.append({QString::fromUtf8(col->name), typeOf(col->col_type)});
            mdb_bind_column(m_table, i + 1, m_buffers[size_t(i)].data(), &m_lengths[size_t(i)]);
        }
    }
    // Frees only the table definition. The MdbHandle belongs to TJetDatabase and is closed there,
    // so a table must not outlive the database that opened it.
    ~TJetTable() override { mdb_free_tabledef(m_table); }

    QList<TOldColumn> Columns() const override { return m_columns; }

    // mdb_fetch_row rewrites the bound buffers and lengths for each row. The cells are therefore
    // copied out of them here, before the next fetch overwrites them.
    bool Next(QList<TOldCell>* row) override
    {
        if (!mdb_fetch_row(m_table))
            return false;
        row->clear();
        for (int i = 0; i < m_columns.size(); ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            TOldCell cell;
            if (m_columns[i].type == TOldColumnType::OLE) {
                size_t size = 0;
                // A bound length above zero means the row holds an object. Its full bytes are read
                // separately, copied into the cell and then released with std::free; a zero length
                // or a failed read gives a null cell.
                void* bytes = m_lengths[size_t(i)] > 0 ? mdb_ole_read_full(m_mdb, col, &size) : nullptr;
                cell.isNull = bytes == nullptr;
                if (bytes) {
                    cell.data = QByteArray(static_cast<const char*>(bytes), qsizetype(size));
                    std::free(bytes);
                }
            } else if (m_columns[i].type == TOldColumnType::Boolean) {
                // A Yes/No column is never null; libmdb writes "1" or "0".
                cell.isNull = false;
                cell.data = QByteArray(m_buffers[size_t(i)].data(), m_lengths[size_t(i)]);
            } else {
                // A length of zero or below counts as null, so an empty text reaches the
                // conversion as null rather than as an empty string.
                cell.isNull = m_lengths[size_t(i)] <= 0;
                cell.data = QByteArray(m_buffers[size_t(i)].data(), qMax(0, m_lengths[size_t(i)]));
            }
            row->append(cell);
        }
        return true;
    }

private:
    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    QList<TOldColumn> m_columns;
    std::vector<std::vector<char>> m_buffers;
    std::vector<int> m_lengths;
};

class TJetDatabase : public TOldDatabase {
public:
    // The date format set here is the first one oldDate tries. Only catalog entries that are user
    // tables are listed, and a null catalog leaves the list empty.
    explicit TJetDatabase(MdbHandle* mdb) : m_mdb(mdb)
    {
        mdb_set_date_fmt(m_mdb, "%Y-%m-%d %H:%M:%S");
        GPtrArray* catalog = mdb_read_catalog(m_mdb, MDB_TABLE);
        for (guint i = 0; catalog && i < catalog->len; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                m_names << QString::fromUtf8(entry->object_name);
        }
    }
    ~TJetDatabase() override { mdb_close(m_mdb); }

    QStringList TableNames() const override { return m_names; }

    // Looks the name up in the catalog. An unknown name or an unreadable table gives null, which
    // UpgradeDatabase turns into an error.
    std::unique_ptr<TOldTable> OpenTable(const QString& name) override
    {
        const QByteArray n = name.toUtf8();
        MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(m_mdb, n.constData());
        MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
        if (!table)
            return nullptr;
        return std::make_unique<TJetTable>(m_mdb, table);
    }

private:
    MdbHandle* m_mdb;
    QStringList m_names;
};
} // namespace

// The file check comes before libmdb opens the path, so a missing file and an unreadable file give
// different messages in *error.
std::unique_ptr<TOldDatabase> OpenJetDatabase(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：") + path;
        return nullptr;
    }
    // The old program's Jet 3 files hold their text in the Chinese legacy code page.
    qputenv("MDB_JET3_CHARSET", "GB18030");
    // QFile::encodeName gives the path in the local 8-bit file-name encoding that the C library
    // expects.
    const QByteArray file = QFile::encodeName(path);
    MdbHandle* mdb = mdb_open(file.constData(), MDB_NOFLAGS);
    if (!mdb) {
        if (error)
            *error = QStringLiteral("不是可以读取的数据库文件：") + path;
        return nullptr;
    }
    return std::make_unique<TJetDatabase>(mdb);
}
